// Feeds arbitrary curves to the junction analysis: points from the bytes
// (not-a-number, infinities and extremes included) and arbitrary options.
// Neither analysis may crash, and every result must be either a failure
// with nothing else set or a set of finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <fuzzer/FuzzedDataProvider.h>

#include "analysis/analysis_report.h"
#include "curves/curve_store.h"

namespace {

using namespace quorbit;
using namespace quorbit::analysis;

// Traps instead of using assert, so the check also works in builds with NDEBUG and the fuzzer sees
// a failure as a crash.
void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// An absent estimate passes; only one that is present must be finite.
void CheckFinite(const std::optional<Estimate>& e) {
    if (e)
        Check(std::isfinite(e->value) && std::isfinite(e->error));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    AnalysisOptions options;
    options.iv.criterion = static_cast<SwitchCriterion>(in.ConsumeIntegralInRange<int>(0, 2));
    options.iv.threshold = in.ConsumeFloatingPoint<float>();
    options.iv.jumpFraction = in.ConsumeProbability<float>();
    options.iv.rnFromIc = in.ConsumeFloatingPointInRange<float>(0.0f, 10.0f);
    options.iv.rsjFit = in.ConsumeBool();
    options.iv.fitIterations = in.ConsumeIntegralInRange<int>(1, 50);
    options.fraunhofer.fieldCalibration = in.ConsumeFloatingPoint<float>();
    options.fraunhofer.fitIterations = options.iv.fitIterations;
    // The two ends are drawn independently, so the window may be reversed. Without it, the default
    // limits stay.
    if (in.ConsumeBool()) {
        options.fraunhofer.fieldFrom = in.ConsumeFloatingPoint<float>();
        options.fraunhofer.fieldTo = in.ConsumeFloatingPoint<float>();
    }
    if (in.ConsumeBool())
        options.fraunhofer.profilePeriod = in.ConsumeFloatingPoint<float>();

    CurveSet picture;
    if (ResizeCurveSet(picture, 1) != 1)
        return 0;
    Curve& curve = picture.curves[0];
    const std::size_t n = in.remaining_bytes() / 8;
    // The cap comes before the cast, so a large input cannot wrap the 16-bit count: 80 bytes left
    // ask for 10 points, 40000 bytes for 4000 instead of 5000. Zero points are allowed too.
    if (ResizeCurve(curve, static_cast<std::uint16_t>(n > 4000 ? 4000 : n)) < 0)
        return 0;
    for (std::uint16_t i = 0; i < curve.count; ++i)
        curve.points[i] = {in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>()};

    // The same curve goes through both analyses, whatever its shape.
    for (const AnalysisKind kind : {AnalysisKind::Iv, AnalysisKind::Fraunhofer}) {
        options.kind = kind;
        const auto results = AnalysePicture(picture, options);
        // One curve must give one result, and results[0] below relies on it.
        Check(results.size() == 1);
        const CurveAnalysis& c = results[0];
        if (kind == AnalysisKind::Iv && c.iv.failure.empty()) {
            CheckFinite(c.iv.icPlus);
            CheckFinite(c.iv.icMinus);
            CheckFinite(c.iv.irPlus);
            CheckFinite(c.iv.irMinus);
            // A successful analysis must have this value, while the four estimates above may be
            // absent.
            Check(c.iv.rn.has_value());
        } else if (kind == AnalysisKind::Iv) {
            Check(!c.iv.icPlus && !c.iv.rn && !c.iv.rsj);
        } else if (!c.fraunhofer.failure.empty()) {
            Check(!c.fraunhofer.fit && c.fraunhofer.minima.empty() && c.fraunhofer.profile.empty());
        }
        // The texts are discarded; the calls only have to survive these results, failures
        // included.
        ReportText(results, options);
        JsonText(results);
        const auto curves = FittedCurves(picture, results, true);
        // 65535 is the most points a 16-bit curve count can hold.
        for (const AnalysisCurve& fitted : curves)
            Check(fitted.points.size() <= 65535);
    }
    return 0;
}
