// The Analysis window over the fake window system: the listing follows the
// choices made in it, a bad field changes nothing, "Add Curves" adds the
// fitted curves and the results with an undo snapshot, and a picture that
// cannot be analysed is left alone.
#include "analysis/analysis_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis_test_util.h"
#include "curves/undo.h"
#include "fakes/fake_dialog.h"
#include "fakes/fake_host.h"

namespace quorbit::analysis {
namespace {

using testing::Fill;
using testing::Sweep;

double Pattern(double h, bool) {
    const double u = std::numbers::pi * h / 1e-3;
    return 2e-3 * std::fabs(u == 0 ? 1.0 : std::sin(u) / u) + 0.05e-3;
}

double Hysteretic(double i, bool rising) {
    return std::fabs(i) > (rising == (i > 0) ? 1.0005e-3 : 0.2005e-3) ? 10 * i : 0.0;
}

class AnalysisWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui.mainWindow = host.NewWindow({0, 0, 800, 600});
        ResizeCurveSet(pictures.CurrentPicture, 1);
    }
    void SetCurve(const std::vector<CurvePoint>& points) {
        Fill(pictures.CurrentPicture.curves[0], points);
        pictures.CurrentPicture.curves[0].name.Assign("J1");
    }
    fakes::FakeDialog& Open() {
        EXPECT_TRUE(OpenAnalysisWindow(window, context));
        return static_cast<fakes::FakeDialog&>(*window.dialog);
    }

    fakes::FakeHost host;
    Ui ui{host};
    Pictures pictures;
    AnalysisSettings settings;
    float icHCriterion = 1e-4f;
    int changes = 0;
    AnalysisWindowContext context{ui, pictures, settings, icHCriterion, [this] { ++changes; }};
    AnalysisWindow window;
};

TEST_F(AnalysisWindowTest, ListsTheChosenAnalysisAndKeepsTheChoicesInTheSettings) {
    SetCurve(Sweep(-2e-3, 2e-3, 1e-5, true, Hysteretic));
    fakes::FakeDialog& d = Open();
    EXPECT_EQ(d.CheckState(kAnalysisIv), 1);
    EXPECT_EQ(d.CheckState(kAnalysisThreshold), 1);
    EXPECT_EQ(d.Text(kAnalysisRnFromIc), "1");
    // The threshold 0 falls back on the Ic(H) criterion.
    EXPECT_NE(d.Text(kAnalysisResults).find("voltage threshold 100 uV"), std::string::npos)
        << d.Text(kAnalysisResults);
    EXPECT_NE(d.Text(kAnalysisResults).find("Ic+ (rising sweep) = 1.005 mA"), std::string::npos);

    d.Type(kAnalysisRnFromIc, "1.5");
    d.Click(kAnalysisDvDi);
    EXPECT_EQ(settings.criterion, 1);
    EXPECT_FLOAT_EQ(settings.rnFromIc, 1.5f);
    EXPECT_NE(d.Text(kAnalysisResults).find("dV/dI maximum; Rn beyond 1.5 x Ic"), std::string::npos)
        << d.Text(kAnalysisResults);

    // Ic(H) on an I-V curve: a clear line for the curve.
    d.Click(kAnalysisFraunhofer);
    EXPECT_EQ(settings.kind, 1);
    EXPECT_NE(d.Text(kAnalysisResults).find("0 \"J1\": no two minima"), std::string::npos)
        << d.Text(kAnalysisResults);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(AnalysisWindowTest, BadFieldIsFlaggedAndChangesNothing) {
    SetCurve(Sweep(-2e-3, 2e-3, 1e-5, true, Hysteretic));
    fakes::FakeDialog& d = Open();
    const std::string before = d.Text(kAnalysisResults);
    d.Type(kAnalysisRnFromIc, "2");
    d.Type(kAnalysisJumpFraction, "1.5"); // beyond 0..1
    d.Click(kAnalysisRun);
    EXPECT_FLOAT_EQ(settings.rnFromIc, 1.0f) << "no field taken while one is bad";
    EXPECT_FLOAT_EQ(settings.jumpFraction, 0.5f);
    EXPECT_EQ(d.Text(kAnalysisResults), before);
    EXPECT_FALSE(host.beeps.empty());
    EXPECT_EQ(d.FocusedControl(), kAnalysisJumpFraction);
}

TEST_F(AnalysisWindowTest, AddCurvesAddsFitAndProfileWithUndoAndComment) {
    settings.kind = 1;
    settings.fieldCalibration = 0.01f;
    SetCurve(Sweep(-2.5e-3, 2.5e-3, 1e-5, false, Pattern));
    pictures.CurrentPicture.info.comment.Assign("cooled down\r\n");
    std::vector<CurveAnalysis> added;
    context.resultsAdded = [&](const std::vector<CurveAnalysis>& results) { added = results; };
    fakes::FakeDialog& d = Open();
    // J(x) runs over junction widths, not field: only when asked for.
    d.Click(kAnalysisAddProfile);
    EXPECT_EQ(settings.addProfile, 1);
    d.Click(kAnalysisAddCurves);
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 4);
    // The results are handed on (to the catalog) as they went into the picture.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(added[0].Failure().empty());
    ASSERT_TRUE(added[0].fraunhofer.fit);
    EXPECT_NEAR(added[0].fraunhofer.fit->ic0.value, 2e-3, 1e-5);
    EXPECT_EQ(picture.curves[1].name, "Fit J1");
    EXPECT_EQ(picture.curves[2].name, "Symmetrised J1");
    EXPECT_EQ(picture.curves[3].name, "J(x) J1");
    const std::string comment = picture.info.comment.str();
    EXPECT_EQ(comment.rfind("cooled down\r\nCurve 0: Ic0 2 mA", 0), 0u) << comment;
    EXPECT_NE(comment.find("Aeff 206.78 um^2"), std::string::npos) << comment;
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(host.messages.empty());

    // Undo brings back the picture as it was.
    ASSERT_EQ(UndoCommand(pictures), 1);
    EXPECT_EQ(pictures.CurrentPicture.count, 1);
    EXPECT_EQ(pictures.CurrentPicture.info.comment.str(), "cooled down\r\n");
}

TEST_F(AnalysisWindowTest, AddCurvesLeavesJOfXOutUnlessAskedFor) {
    settings.kind = 1;
    SetCurve(Sweep(-2.5e-3, 2.5e-3, 1e-5, false, Pattern));
    fakes::FakeDialog& d = Open();
    EXPECT_EQ(d.CheckState(kAnalysisAddProfile), 0);
    d.Click(kAnalysisAddCurves);
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 3);
    EXPECT_EQ(picture.curves[1].name, "Fit J1");
    EXPECT_EQ(picture.curves[2].name, "Symmetrised J1");
    // Every added curve stays within the field range of the pattern, so
    // the plot's x axis is still the pattern's.
    for (std::uint16_t k = 1; k < picture.count; ++k)
        for (std::uint16_t i = 0; i < picture.curves[k].count; ++i)
            EXPECT_LE(std::fabs(picture.curves[k].points[i].x), 2.5e-3 + 1e-9) << k;
}

TEST_F(AnalysisWindowTest, OpensWithThePicturesKindAndFollowsAPictureOfAnotherKind) {
    // Stored: I-V. The picture is an Ic(H) pattern as the measurement names it.
    SetCurve(Sweep(-2.5e-3, 2.5e-3, 1e-5, false, Pattern));
    pictures.CurrentPicture.info.graphName.Assign("Ic(H) graph");
    fakes::FakeDialog& d = Open();
    EXPECT_EQ(d.CheckState(kAnalysisFraunhofer), 1);
    EXPECT_EQ(d.CheckState(kAnalysisIv), 0);
    EXPECT_EQ(d.Text(kAnalysisResults).find("no switching"), std::string::npos)
        << d.Text(kAnalysisResults);
    EXPECT_NE(d.Text(kAnalysisResults).find("Ic0"), std::string::npos) << d.Text(kAnalysisResults);
    // Analysing again is no choice of kind: the stored one stays.
    d.Click(kAnalysisRun);
    EXPECT_EQ(settings.kind, 0);

    // The user's click wins while the picture keeps its kind.
    d.Click(kAnalysisIv);
    EXPECT_EQ(settings.kind, 0);
    d.Refresh();
    EXPECT_EQ(d.CheckState(kAnalysisIv), 1);
    EXPECT_EQ(d.Text(kAnalysisResults).find("Ic0"), std::string::npos) << d.Text(kAnalysisResults);
    d.Click(kAnalysisFraunhofer);
    EXPECT_EQ(settings.kind, 1) << "the last click is kept";

    // A picture of another kind (an I-V opened) brings its own; the stored
    // choice is left as the user made it.
    SetCurve(Sweep(-2e-3, 2e-3, 1e-5, true, Hysteretic));
    pictures.CurrentPicture.info.graphName.Assign("IVC");
    d.Refresh();
    EXPECT_EQ(d.CheckState(kAnalysisIv), 1);
    EXPECT_EQ(d.CheckState(kAnalysisFraunhofer), 0);
    EXPECT_NE(d.Text(kAnalysisResults).find("Ic+ (rising sweep)"), std::string::npos);
    EXPECT_EQ(settings.kind, 1);
    // A picture that does not tell keeps what is shown.
    pictures.CurrentPicture.info.graphName.Assign("V(T)");
    d.Refresh();
    EXPECT_EQ(d.CheckState(kAnalysisIv), 1);

    // Opened anew on such a picture: the stored kind.
    d.Click(platform::IdCancel);
    fakes::FakeDialog& again = Open();
    EXPECT_EQ(again.CheckState(kAnalysisFraunhofer), 1);
}

TEST_F(AnalysisWindowTest, NothingToAddLeavesThePictureAndTheUndoCopyAlone) {
    SetCurve({{0, 0}, {1, 1}, {2, 2}});
    fakes::FakeDialog& d = Open();
    d.Click(kAnalysisAddCurves);
    EXPECT_EQ(pictures.CurrentPicture.count, 1);
    EXPECT_FALSE(pictures.undoAvailable) << "no snapshot was taken";
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "No curve could be analysed: nothing to add.");
    EXPECT_NE(d.Text(kAnalysisResults).find("too few points (3"), std::string::npos);
}

TEST_F(AnalysisWindowTest, FollowsThePictureAndOpensOnce) {
    SetCurve({{0, 0}, {1, 1}, {2, 2}});
    fakes::FakeDialog& d = Open();
    SetCurve(Sweep(-2e-3, 2e-3, 1e-5, true, Hysteretic));
    d.Refresh();
    EXPECT_NE(d.Text(kAnalysisResults).find("Ic+ (rising sweep)"), std::string::npos);
    EXPECT_TRUE(OpenAnalysisWindow(window, context));
    EXPECT_EQ(host.modelessCreated.size(), 1u) << "the open window is kept";
    d.Click(platform::IdCancel);
    EXPECT_FALSE(window.Open());
    EXPECT_TRUE(OpenAnalysisWindow(window, context));
    EXPECT_EQ(host.modelessCreated.size(), 2u);
    static_cast<fakes::FakeDialog&>(*window.dialog).PressEscape();
    EXPECT_FALSE(window.Open()) << "Escape closes it too";
}

} // namespace
} // namespace quorbit::analysis
