// quorbit-curves --analyse: the junction analysis of the picture after the
// operations, printed as the Analysis window's table or as JSON, and the
// fitted curves added to the file that is written.
#pragma once

#include <optional>
#include <string>

#include "analysis/analysis_report.h"
#include "app/program.h"

namespace quorbit::tools {

struct AnalysisArguments {
    bool requested = false;
    analysis::AnalysisKind kind = analysis::AnalysisKind::Iv;
    bool json = false;
    bool fitCurves = false;
    bool profile = false; // --profile: J(x) among the fitted curves

    bool rsj = false;
    // Given on the command line; the settings' values otherwise.
    std::optional<analysis::SwitchCriterion> criterion;
    std::optional<double> threshold, jumpFraction, rnFromIc, fieldCalibration;
    std::optional<std::pair<double, double>> fields;
};

// Takes argv[i] (and its value, moving i on) when it is one of the options
// above: 1 when taken, 0 when it is none of them, -1 when its value is bad
// (said on stderr).
int ParseAnalysisOption(int argc, char** argv, int& i, AnalysisArguments& args);

// After the operations: the analysis printed on stdout and, with
// --fit-curves, the fitted curves added to the picture; J(x) among them
// with --profile or when the settings' "Add J(x)" of the Analysis window is
// on, as the window adds it. The curves that
// cannot be analysed are said in the output and change nothing. False when
// memory for the curves was refused (said on stderr).
bool RunAnalysis(app::Program& program, const AnalysisArguments& args);

} // namespace quorbit::tools
