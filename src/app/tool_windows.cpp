#include "app/tool_windows.h"

#include <algorithm>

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
    const analysis::AnalysisWindowContext ctx{program.ui, program.pictures,
                                              program.analysisSettings,
                                              program.icHSettings.Criterion, [&program] {
                                                  program.AutoScale = true;
                                                  RefreshAllViews(program);
                                              }};
    return analysis::OpenAnalysisWindow(program.analysisWindow, ctx) ? 1 : -1;
}

} // namespace quorbit::app
