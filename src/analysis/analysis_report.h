// The junction analysis of a whole picture and the forms its results take:
// the text the Analysis window shows and quorbit-curves prints, a flat list
// of key-value pairs per curve (the JSON objects of quorbit-curves --json,
// and what a catalog of runs can store), short lines for the picture's
// comment, and the fitted curves added to the picture.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/fraunhofer.h"
#include "analysis/iv_analysis.h"
#include "curves/curve_store.h"

namespace quorbit::analysis {

enum class AnalysisKind : int { Iv = 0, Fraunhofer = 1 };

// The kind of analysis a picture calls for, read from the graph name its
// measurement gave it: "Ic(H) graph" (of Ic(H) and Imax(H), both a
// pattern over the field) asks for the Fraunhofer analysis, "IVC" and "IVF"
// (a characteristic, a family) and a name starting with "I-V" for the I-V
// analysis. None for every other picture (Ic(T), V(T), a waveform, a
// derivative, a name the user typed): the caller keeps its own choice.
std::optional<AnalysisKind> KindOfGraph(std::string_view graphName);

struct AnalysisOptions {
    AnalysisKind kind = AnalysisKind::Iv;
    IvOptions iv;
    FraunhoferOptions fraunhofer;
};

struct CurveAnalysis {
    int index = 0;
    std::string name;
    AnalysisKind kind = AnalysisKind::Iv;
    IvResult iv;                 // with kind Iv
    FraunhoferResult fraunhofer; // with kind Fraunhofer
    const std::string& Failure() const {
        return kind == AnalysisKind::Iv ? iv.failure : fraunhofer.failure;
    }
};

std::vector<CurveAnalysis> AnalysePicture(const CurveSet& picture, const AnalysisOptions& options);

// Lines separated by CR LF, as the window's edit control and the picture
// comment want them: the options used, one row per curve in a table, then
// per curve what the table has no room for (each polarity's fit, the RSJ
// fit, the minima and lobes, a failure). Numbers carry SI units with
// prefixes (A, Ohm, V); areas are in um^2.
std::string ReportText(const std::vector<CurveAnalysis>& results, const AnalysisOptions& options);

// The curve's results as (key, JSON value) pairs, "curve" first: for I-V
// "ic_plus", "ic_minus", "ir_plus", "ir_minus", "rn", "rn_err",
// "excess_current", "icrn"; for Ic(H) "ic0", "ic0_err", "offset",
// "offset_err", "period", "period_err", "background", "background_err",
// "minima" (an array), "aeff". Values in amperes, ohms, volts, square
// metres, written with 9 significant digits; null where nothing was found.
std::vector<std::pair<std::string, std::string>> KeyValues(const CurveAnalysis& result);

// A JSON array with one object of KeyValues per curve.
std::string JsonText(const std::vector<CurveAnalysis>& results);

// One short line per analysed curve for the picture's comment; curves that
// failed give none.
std::vector<std::string> CommentLines(const std::vector<CurveAnalysis>& results);

// Appends the lines to the comment, each followed by CR LF, as long as
// whole lines fit into it; returns how many did not fit.
int AppendToComment(PictureInfo& info, const std::vector<std::string>& lines);

// The curves the analysis made, named after their source: of an I-V curve
// the RSJ fit, or without one the straight lines of the ohmic branches over
// the points they were fitted to; of an Ic(H) curve the fitted pattern,
// the symmetrised pattern (against the field from the offset) and, when
// asked for, the current-density profile J(x). J(x) runs over junction
// widths (-1 to 1), not over the field, so beside the pattern it takes
// the plot's x axis from it. Curves that failed give none.
struct AnalysisCurve {
    std::string name;
    std::vector<CurvePoint> points;
};
std::vector<AnalysisCurve>
FittedCurves(const CurveSet& picture, const std::vector<CurveAnalysis>& results, bool withProfile);

// Appends the curves to the picture. Their number, or -1 when memory was
// refused (the picture then has the curves it had).
int AddCurves(CurveSet& picture, const std::vector<AnalysisCurve>& curves);

} // namespace quorbit::analysis
