#include "math/point_transforms.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "math/scratch_buffer.h"
#include "shell/error_report.h"

namespace quorbit {

namespace {

using math_detail::AllocatorOf;
using math_detail::ScratchBuffer;

constexpr const char* kModule = "mathfun";

// The widest window the Math Setup dialog accepts; up to it the window sum
// is formed term by term in single precision, as the slope is defined.
constexpr std::int32_t kDeriveDirectLimit = 128;

template <class F> void ForEachPoint(CurveSet& picture, F f) {
    for (std::size_t i = 0; i < picture.count; ++i) {
        Curve& curve = picture.curves[i];
        for (std::size_t j = 0; j < curve.count; ++j)
            f(curve.points[j]);
    }
}

// Sum of k (y[j + k] - y[j - k]) over k = 1..n, each index held inside the
// curve's b points.
float WindowSumDirect(const CurvePoint* p, std::int32_t b, std::int32_t j, std::int32_t n) {
    float sum = 0.0f;
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t left = k < j ? j - k : 0;
        const std::int32_t right = j + k < b ? j + k : b - 1;
        sum += static_cast<float>(k) * (p[right].y - p[left].y);
    }
    return sum;
}

double Triangle(std::int32_t n) {
    return 0.5 * static_cast<double>(n) * (static_cast<double>(n) + 1.0);
}

// The same sum from prefix sums of y (sumY) and of m * y (sumMY), for
// windows wider than the dialog allows: the part of the window inside the
// curve in closed form, the part beyond an end as the end value times the
// remaining weights.
double WindowSumRunning(const CurvePoint* p, const double* sumY, const double* sumMY,
                        std::int32_t b, std::int32_t j, std::int32_t n) {
    const double dj = j;
    const std::int32_t kr = std::min(n, b - 1 - j);
    const double right = (sumMY[j + kr + 1] - sumMY[j + 1]) -
                         dj * (sumY[j + kr + 1] - sumY[j + 1]) +
                         static_cast<double>(p[b - 1].y) * (Triangle(n) - Triangle(kr));
    const std::int32_t kl = std::min(n, j);
    const double left = dj * (sumY[j] - sumY[j - kl]) - (sumMY[j] - sumMY[j - kl]) +
                        static_cast<double>(p[0].y) * (Triangle(n) - Triangle(kl));
    return right - left;
}

int DeriveCurve(const Curve& source, const MathSettings& settings, DerivativeKind kind,
                Curve& destination) {
    const std::int32_t b = source.count;
    const std::int32_t n = settings.derivePoints;
    std::int32_t c = b;
    if (settings.deriveDiscardEdge != 0) {
        c = std::max(b - 2 * n, 8);
        // A curve too short to lose its edges keeps them all.
        c = std::min(c, b);
    }
    const std::int32_t s = (b - c) / 2;
    if (ResizeCurve(destination, static_cast<std::uint16_t>(c)) < 0)
        return -1;
    if (c == 0)
        return 1;

    const CurvePoint* p = source.points;
    // Each half of the curve is differentiated with the mean x step over its
    // own points, the first half x[0] .. x[h - 1] and the second x[h] ..
    // x[b - 1]: so every evenly spaced sweep, in one direction or forth and
    // back (with its turning point measured once or twice), gives the exact
    // slope on both branches. A half of fewer than two points takes the mean
    // step of the whole curve.
    const std::int32_t h = b / 2;
    const auto meanStep = [p](std::int32_t first, std::int32_t last) {
        return (static_cast<double>(p[last].x) - p[first].x) / (last - first);
    };
    const double wholeStep = b > 1 ? meanStep(0, b - 1) : 0.0;
    double dx = h >= 2 ? meanStep(0, h - 1) : wholeStep;
    const double secondStep = b - 1 - h >= 1 ? meanStep(h, b - 1) : wholeStep;
    // N (N + 1) (2N + 1) / 3 is the sum of the squared offsets -N..N of the
    // window: dividing by it and the step makes the sum the least-squares
    // slope.
    const double weight = static_cast<double>(n) * (n + 1.0) * (2.0 * n + 1.0);

    const bool running = n > kDeriveDirectLimit;
    Allocator& allocator = AllocatorOf(source);
    ScratchBuffer<double> sumY(allocator, running ? static_cast<std::size_t>(b) + 1 : 0);
    ScratchBuffer<double> sumMY(allocator, running ? static_cast<std::size_t>(b) + 1 : 0);
    if (!sumY.Ok() || !sumMY.Ok()) {
        ResizeCurve(destination, 0);
        return -1;
    }
    if (running) {
        sumY[0] = 0.0;
        sumMY[0] = 0.0;
        for (std::int32_t m = 0; m < b; ++m) {
            sumY[m + 1] = sumY[m] + p[m].y;
            sumMY[m + 1] = sumMY[m] + static_cast<double>(m) * p[m].y;
        }
    }

    for (std::int32_t i = 0; i < c; ++i) {
        const std::int32_t j = s + i;
        CurvePoint& out = destination.points[i];
        out.x = kind == DerivativeKind::X ? p[j].x : p[j].y;
        const double sum = running ? WindowSumRunning(p, sumY.Data(), sumMY.Data(), b, j, n)
                                   : static_cast<double>(WindowSumDirect(p, b, j, n));
        const double denominator = dx * weight;
        out.y = denominator != 0.0 ? static_cast<float>(3.0 * sum / denominator) : 0.0f;
        // From the middle on, the step of the second half, so that the way
        // back of a sweep keeps the sign of its slope.
        if (j == h && settings.deriveDiscardDir != 0)
            dx = secondStep;
    }
    return 1;
}

} // namespace

void ShiftPicture(CurveSet& picture, const ShiftValues& shift) {
    ForEachPoint(picture, [&](CurvePoint& p) {
        p.x = static_cast<float>(static_cast<double>(p.x) + shift.dx);
        p.y = static_cast<float>(static_cast<double>(p.y) + shift.dy);
    });
}

void ScalePicture(CurveSet& picture, const ScaleValues& scale) {
    ForEachPoint(picture, [&](CurvePoint& p) {
        p.x = static_cast<float>(static_cast<double>(p.x) / scale.xDiv * scale.xMul);
        p.y = static_cast<float>(static_cast<double>(p.y) / scale.yDiv * scale.yMul);
    });
}

void ExchangeAxes(CurveSet& picture) {
    ForEachPoint(picture, [](CurvePoint& p) { std::swap(p.x, p.y); });
    std::swap(picture.info.xUnit, picture.info.yUnit);
}

void ReversePoints(CurveSet& picture) {
    for (std::size_t i = 0; i < picture.count; ++i) {
        Curve& curve = picture.curves[i];
        if (curve.count > 1)
            std::reverse(curve.points, curve.points + curve.count);
    }
}

bool NormaliseCurve(Curve& curve, NormaliseKind kind) {
    const float ymin = CurveMinY(curve);
    const float divisor = kind == NormaliseKind::ByYmin ? ymin : CurveMaxY(curve);
    if (divisor == 0.0f)
        return false;
    for (std::size_t j = 0; j < curve.count; ++j) {
        float& y = curve.points[j].y;
        y = static_cast<float>(100.0 * (static_cast<double>(y) - ymin) / divisor);
    }
    return true;
}

void PlotAgainstCurve(CurveSet& picture, std::uint16_t reference, std::uint16_t n) {
    if (reference >= picture.count)
        return;
    const Curve& ref = picture.curves[reference];
    for (std::size_t k = 0; k < picture.count; ++k) {
        if (k == reference)
            continue;
        Curve& curve = picture.curves[k];
        const std::size_t m = std::min<std::size_t>({n, curve.count, ref.count});
        for (std::size_t j = 0; j < m; ++j)
            curve.points[j].x = ref.points[j].y;
    }
    picture.info.xUnit = picture.info.yUnit;
    DeleteCurves(picture, reference, reference);
}

int ComputeDerivative(Ui& ui, const CurveSet& source, const MathSettings& settings,
                      DerivativeKind kind, CurveSet& destination) {
    if (&source == &destination)
        return -1;
    ClearCurveSet(destination);
    CopyPictureInfo(source, destination);
    if (ResizeCurveSet(destination, source.count) < 0)
        return -1;
    int result = 1;
    for (std::size_t i = 0; i < source.count; ++i)
        if (DeriveCurve(source.curves[i], settings, kind, destination.curves[i]) < 0)
            result = -1;

    const PictureInfo& from = source.info;
    PictureInfo& to = destination.info;
    if (!to.yUnit.Assign(from.yUnit.str() + "/" + from.xUnit.str()))
        ReportInternalError(ui, InternalErrorStringInternal, MathfunDerivativeUnit, kModule);
    if (kind == DerivativeKind::Y)
        to.xUnit = from.yUnit;
    const char* prefix = kind == DerivativeKind::X ? "dY/dX(X) " : "dY/dX(Y) ";
    if (!to.graphName.Assign(prefix + from.graphName.str()))
        ReportInternalError(ui, InternalErrorStringInternal, MathfunDerivativeName, kModule);
    return result;
}

int CopyDerivativeIntoPicture(const CurveSet& derivative, CurveSet& picture) {
    if (&derivative == &picture)
        return 1;
    // Built aside and exchanged whole, so a refused block leaves the picture
    // as it was.
    CurveSet fresh(*picture.allocator);
    CopyPictureInfo(derivative, fresh);
    if (ResizeCurveSet(fresh, derivative.count) < 0)
        return -1;
    for (std::size_t i = 0; i < derivative.count; ++i) {
        const Curve& from = derivative.curves[i];
        Curve& to = fresh.curves[i];
        if (ResizeCurve(to, from.count) < 0)
            return -1;
        if (from.count > 0)
            std::memcpy(to.points, from.points, from.count * sizeof(CurvePoint));
    }
    SwapCurveSets(fresh, picture);
    return 1;
}

} // namespace quorbit
