// The Analysis window of Math > Analysis...: a modeless window over the
// main window that lists the junction analysis of every curve of the
// picture as copyable text. The kind of analysis, the criterion and the
// ranges are chosen in it and kept in the analysis settings (saved with
// the other settings); "Add Curves" adds the fitted curves and J(x) to the
// picture, after an undo snapshot, and appends the results to the
// picture's comment, so the info file keeps them.
//
// The kind of analysis follows the picture where its graph name tells
// (an Ic(H) pattern, an I-V): at the opening, and whenever the picture
// turns into one of another kind (File > Open, a new measurement). A click
// on a kind wins while the window stays open and is what the settings keep;
// a picture that does not tell opens with the kept kind.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/analysis_report.h"
#include "analysis/analysis_settings.h"
#include "curves/pictures.h"
#include "platform/dialog.h"
#include "shell/ui.h"

namespace quorbit::analysis {

constexpr int kAnalysisTemplate = 2400;
// Radio groups: the kind, then the criterion.
constexpr int kAnalysisIv = 2401;
constexpr int kAnalysisFraunhofer = 2402;
constexpr int kAnalysisThreshold = 2403;
constexpr int kAnalysisDvDi = 2404;
constexpr int kAnalysisJump = 2405;
// Fields.
constexpr int kAnalysisThresholdVolts = 2406;
constexpr int kAnalysisJumpFraction = 2407;
constexpr int kAnalysisRnFromIc = 2408;
constexpr int kAnalysisRsjFit = 2409; // check box
constexpr int kAnalysisFieldCalibration = 2410;
constexpr int kAnalysisFieldFrom = 2411;
constexpr int kAnalysisFieldTo = 2412;
// Buttons and the listing.
constexpr int kAnalysisRun = 2413;
constexpr int kAnalysisResults = 2414; // read-only, several lines
constexpr int kAnalysisAddCurves = 2415;
constexpr int kAnalysisAddProfile = 2416; // check box: "Add Curves" adds J(x) too

struct AnalysisWindowContext {
    Ui& ui;
    Pictures& pictures;
    AnalysisSettings& settings;
    // The "Ic<H> Criteria" in force: the threshold when the window's is 0.
    const float& icHCriterion;
    // The picture gained curves: redraw every view.
    std::function<void()> pictureChanged;
    // The results that "Add Curves" put into the picture (the catalog keeps
    // them with the run); none: nobody wants them.
    std::function<void(const std::vector<CurveAnalysis>&)> resultsAdded;
};

class AnalysisWindowProcedure final : public platform::DialogProcedure {
public:
    explicit AnalysisWindowProcedure(AnalysisWindowContext context);

    // The settings go into the controls and the picture is analysed.
    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    // "Analyse" reads the fields and analyses again, as does a click on a
    // radio button or the check box; a bad field is flagged and nothing
    // changes. "Add Curves" as above; "Close" and the close box close.
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;
    // The picture changed: the listing follows it.
    void OnRefresh(platform::Dialog& dialog) override;
    void OnClose(platform::Dialog& dialog) override;

    bool Closed() const { return closed_; }
    const std::string& Listing() const { return listing_; }

private:
    bool ReadControls(platform::Dialog& dialog);
    void WriteControls(platform::Dialog& dialog);
    void Analyse(platform::Dialog& dialog);
    void AddCurvesToPicture(platform::Dialog& dialog);

    void ShowKind(platform::Dialog& dialog);

    AnalysisWindowContext ctx_;
    AnalysisKind kind_ = AnalysisKind::Iv;    // the one shown and analysed
    std::optional<AnalysisKind> pictureKind_; // what the picture asked for last
    std::string listing_;
    bool closed_ = false;
};

struct AnalysisWindow {
    std::unique_ptr<AnalysisWindowProcedure> procedure;
    std::unique_ptr<platform::Dialog> dialog; // null when it could not be created
    bool Open() const { return dialog && procedure && !procedure->Closed(); }
};

// Opens the window over the main window, unless it is open already (then it
// only analyses again). False when the window could not be made.
bool OpenAnalysisWindow(AnalysisWindow& window, const AnalysisWindowContext& context);

} // namespace quorbit::analysis
