#include "app/tool_windows.h"

#include <algorithm>
#include <string>

#include "analysis/analysis_report.h"
#include "app/catalog_link.h"
#include "app/commands.h"

namespace quorbit::app {

void SendRefreshToOwnedWindows(Program& program) {
    if (platform::Dialog* info = program.pictureInfo.Window())
        program.pictureInfo.OnRefresh(*info);
    if (platform::Dialog* w = program.derivativeX.Window())
        program.derivativeX.OnRefresh(*w);
    if (platform::Dialog* w = program.derivativeY.Window())
        program.derivativeY.OnRefresh(*w);
    if (program.mapWindow && program.mapWindow->IsOpen())
        program.mapWindow->Refresh();
    // Last: its marks go on the main window as it has just been drawn.
    if (platform::Dialog* w = program.cursors.Window())
        program.cursors.OnRefresh(*w);
    if (program.analysisWindow.Open())
        program.analysisWindow.procedure->OnRefresh(*program.analysisWindow.dialog);
    for (CalculatedCurveParamsWindow& w : program.calculatedParamsWindows)
        if (w.dialog && !w.procedure->Closed())
            w.procedure->OnRefresh(*w.dialog);
}

int OpenCalculatedCurveParams(Program& program) {
    // Windows the user closed are let go here, so repeated use does not
    // gather dead windows.
    auto& windows = program.calculatedParamsWindows;
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [](const CalculatedCurveParamsWindow& w) {
                                     return !w.dialog || w.procedure->Closed();
                                 }),
                  windows.end());

    MathContext ctx = program.MakeMathContext();
    CalculatedCurveParamsWindow w = CreateCalculatedCurveParamsWindow(ctx);
    if (!w.dialog)
        return -1;
    windows.push_back(std::move(w));
    return 1;
}

int OpenAnalysis(Program& program) {
    analysis::AnalysisWindowContext ctx{program.ui, program.pictures,
                                        program.analysisSettings,
                                        program.icHSettings.Criterion, [&program] {
                                            program.AutoScale = true;
                                            RefreshAllViews(program);
                                        }};
    // What was added to the picture goes to the catalog under the picture's
    // run or file, one key per curve and quantity ("curve0.rn").
    ctx.resultsAdded = [&program](const std::vector<analysis::CurveAnalysis>& results) {
        for (const analysis::CurveAnalysis& r : results) {
            if (!r.Failure().empty())
                continue;
            const std::string prefix = "curve" + std::to_string(r.index) + ".";
            for (const auto& [key, value] : analysis::KeyValues(r))
                if (key != "curve")
                    RecordAnalysisResult(program, prefix + key, value);
        }
    };
    return analysis::OpenAnalysisWindow(program.analysisWindow, ctx) ? 1 : -1;
}

} // namespace quorbit::app
