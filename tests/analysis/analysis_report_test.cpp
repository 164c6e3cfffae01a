// The forms the analysis results take: the key-value pairs and JSON with
// exactly their keys, null where nothing was found; the comment lines that
// must fit the comment; the fitted curves added to the picture.
#include "analysis/analysis_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "analysis_test_util.h"

namespace quorbit::analysis {
namespace {

using testing::Fill;
using testing::Sweep;

double Hysteretic(double i, bool rising) {
    // Switches at 1 mA, retraps at 0.2 mA, 10 Ohm; a two-way sweep from 0.
    if (rising)
        return i > 1.0005e-3 ? 10 * i : 0.0;
    return i > 0.2005e-3 ? 10 * i : 0.0;
}

double Pattern(double h, bool) {
    const double u = std::numbers::pi * h / 1e-3;
    return 2e-3 * std::fabs(u == 0 ? 1.0 : std::sin(u) / u) + 0.05e-3;
}

// Curve 0 analysable, curve 1 too short.
void MakePicture(CurveSet& picture, double (*f)(double, bool), double from, double to) {
    ResizeCurveSet(picture, 2);
    Fill(picture.curves[0], Sweep(from, to, 1e-5, true, f));
    picture.curves[0].name.Assign("Junction");
    Fill(picture.curves[1], {{0, 0}, {1, 1}});
    picture.curves[1].name.Assign("Short");
}

std::vector<std::string> Keys(const CurveAnalysis& c) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : KeyValues(c))
        keys.push_back(k);
    return keys;
}

std::string Value(const CurveAnalysis& c, const std::string& key) {
    for (const auto& [k, v] : KeyValues(c))
        if (k == key)
            return v;
    return "missing";
}

TEST(AnalysisReport, IvKeysAreExactlyTheDocumentedOnesWithNullsOnFailure) {
    CurveSet picture;
    MakePicture(picture, Hysteretic, 0, 2e-3);
    AnalysisOptions options;
    options.iv.threshold = 1e-4;
    const auto results = AnalysePicture(picture, options);
    ASSERT_EQ(results.size(), 2u);
    const std::vector<std::string> keys = {"curve",   "ic_plus",        "ic_minus",
                                           "ir_plus", "ir_minus",       "rn",
                                           "rn_err",  "excess_current", "icrn"};
    for (const CurveAnalysis& c : results)
        EXPECT_EQ(Keys(c), keys);
    EXPECT_EQ(Value(results[0], "curve"), "0");
    EXPECT_NEAR(std::stod(Value(results[0], "ic_plus")), 1.005e-3, 1e-9);
    EXPECT_NEAR(std::stod(Value(results[0], "ir_plus")), 0.205e-3, 1e-9);
    EXPECT_EQ(Value(results[0], "ic_minus"), "null") << "no negative currents";
    EXPECT_NEAR(std::stod(Value(results[0], "rn")), 10, 1e-4);
    EXPECT_NEAR(std::stod(Value(results[0], "icrn")), 1.005e-2, 1e-6);
    EXPECT_EQ(Value(results[1], "curve"), "1");
    for (const std::string& key : keys)
        if (key != "curve")
            EXPECT_EQ(Value(results[1], key), "null") << key;

    const std::string text = ReportText(results, options);
    EXPECT_NE(text.find("1 \"Short\": too few points (2; at least 5 are needed)\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Ic+ (rising sweep) = 1.005 mA +- 5 uA"), std::string::npos) << text;
}

TEST(AnalysisReport, FraunhoferKeysAndJson) {
    CurveSet picture;
    MakePicture(picture, Pattern, -2.5e-3, 2.5e-3);
    AnalysisOptions options;
    options.kind = AnalysisKind::Fraunhofer;
    options.fraunhofer.fieldCalibration = 0.01;
    const auto results = AnalysePicture(picture, options);
    ASSERT_EQ(results.size(), 2u);
    const std::vector<std::string> keys = {"curve",          "ic0",    "ic0_err",    "offset",
                                           "offset_err",     "period", "period_err", "background",
                                           "background_err", "minima", "aeff"};
    EXPECT_EQ(Keys(results[0]), keys);
    EXPECT_EQ(Keys(results[1]), keys);
    EXPECT_NEAR(std::stod(Value(results[0], "period")), 1e-3, 1e-8);
    EXPECT_NEAR(std::stod(Value(results[0], "aeff")), 2.067833848e-10, 1e-14);
    const std::string minima = Value(results[0], "minima");
    ASSERT_EQ(minima.front(), '[');
    EXPECT_EQ(std::count(minima.begin(), minima.end(), ','), 3) << minima << ": four minima";
    EXPECT_EQ(Value(results[1], "minima"), "null");
    EXPECT_EQ(Value(results[1], "aeff"), "null");

    const std::string json = JsonText(results);
    EXPECT_EQ(json.substr(0, 14), "[\n  {\"curve\": ");
    EXPECT_NE(json.find("\"aeff\": null}\n]\n"), std::string::npos) << json;
    EXPECT_EQ(JsonText({}), "[]\n");
}

TEST(AnalysisReport, CommentTakesWholeLinesWhileTheyFit) {
    PictureInfo info;
    info.comment.Assign(std::string(480, 'c'));
    EXPECT_EQ(AppendToComment(info, {"short", std::string(40, 'x'), "ok"}), 1);
    EXPECT_EQ(info.comment.str(), std::string(480, 'c') + "short\r\nok\r\n");
    EXPECT_LT(info.comment.size(), info.comment.capacity());
}

TEST(AnalysisReport, TheGraphNameTellsTheKindWhereItCan) {
    const struct {
        const char* name;
        std::optional<AnalysisKind> kind;
    } cases[] = {
        {"Ic(H) graph", AnalysisKind::Fraunhofer}, // Ic(H) and Imax(H)
        {"  ic(h) graph", AnalysisKind::Fraunhofer},
        {"Imax(H)", AnalysisKind::Fraunhofer},
        {"IVC", AnalysisKind::Iv},
        {"IVF", AnalysisKind::Iv},
        {"I-V of J3", AnalysisKind::Iv},
        {"Ic(T) graph", std::nullopt},
        {"V(T)", std::nullopt},
        {"WaveForm", std::nullopt},
        {"dY/dX(X) Ic(H) graph", std::nullopt}, // a derivative is no pattern
        {"IVCurves", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfGraph(c.name), c.kind) << '"' << c.name << '"';
}

TEST(AnalysisReport, FittedCurvesJoinThePictureNamedAfterTheirSource) {
    CurveSet picture;
    MakePicture(picture, Pattern, -2.5e-3, 2.5e-3);
    AnalysisOptions options;
    options.kind = AnalysisKind::Fraunhofer;
    const auto results = AnalysePicture(picture, options);
    // Without J(x): the fit and the symmetrised pattern only.
    const auto withoutProfile = FittedCurves(picture, results, false);
    ASSERT_EQ(withoutProfile.size(), 2u);
    EXPECT_EQ(withoutProfile[1].name, "Symmetrised Junction");
    const auto curves = FittedCurves(picture, results, true);
    ASSERT_EQ(curves.size(), 3u) << "the fit, the symmetrised pattern and J(x) of curve 0, "
                                    "nothing of curve 1";
    EXPECT_EQ(curves[0].name, "Fit Junction");
    EXPECT_EQ(curves[1].name, "Symmetrised Junction");
    EXPECT_EQ(curves[2].name, "J(x) Junction");
    // The pattern is symmetric about 0: its symmetrised form is itself.
    for (const CurvePoint& p : curves[1].points)
        EXPECT_NEAR(p.y, Pattern(p.x, true), 1e-8) << p.x;
    EXPECT_EQ(curves[0].points.size(), 4u * picture.curves[0].count + 1);
    for (const CurvePoint& p : curves[0].points)
        EXPECT_NEAR(p.y, Pattern(p.x, true), 1e-8) << p.x;
    ASSERT_EQ(AddCurves(picture, curves), 3);
    ASSERT_EQ(picture.count, 5);
    EXPECT_EQ(picture.curves[2].name, "Fit Junction");
    EXPECT_EQ(picture.curves[4].name, "J(x) Junction");
    EXPECT_EQ(picture.curves[4].count, curves[2].points.size());
    EXPECT_EQ(picture.curves[4].points[5].y, curves[2].points[5].y);

    // Of an I-V curve: the ohmic line over the currents it was fitted to.
    CurveSet iv;
    MakePicture(iv, Hysteretic, 0, 2e-3);
    options.kind = AnalysisKind::Iv;
    options.iv.threshold = 1e-4;
    const auto lines = FittedCurves(iv, AnalysePicture(iv, options), true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, "Rn+ fit Junction");
    ASSERT_EQ(lines[0].points.size(), 2u);
    EXPECT_NEAR(lines[0].points[0].x, 1.01e-3, 1e-9);
    EXPECT_NEAR(lines[0].points[1].x, 2e-3, 1e-9);
    EXPECT_NEAR(lines[0].points[1].y, 2e-2, 1e-7);

    // Fitted from 1.5 |Ic| on, the line starts there too, at the first
    // current taken into the fit, not at the first one past Ic.
    options.iv.rnFromIc = 1.5;
    const auto fitted = AnalysePicture(iv, options);
    ASSERT_FALSE(fitted.empty());
    ASSERT_TRUE(fitted[0].iv.icPlus);
    const double from = 1.5 * fitted[0].iv.icPlus->value;
    double first = 1e300;
    for (std::uint16_t i = 0; i < iv.curves[0].count; ++i)
        if (iv.curves[0].points[i].x > from)
            first = std::min(first, static_cast<double>(iv.curves[0].points[i].x));
    const auto later = FittedCurves(iv, fitted, true);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_GT(first, 1.4e-3);
    EXPECT_FLOAT_EQ(later[0].points[0].x, static_cast<float>(first));
    EXPECT_NEAR(later[0].points[1].x, 2e-3, 1e-9);
}

} // namespace
} // namespace quorbit::analysis
