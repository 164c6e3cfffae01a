// The I-V analysis of one curve (x the bias current in amperes, y the
// junction voltage in volts): the switching currents Ic+ and Ic-, the
// retrapping currents Ir+ and Ir-, the normal resistance Rn of the ohmic
// branches with its standard error, the excess current, IcRn, and the fit
// of the overdamped (RSJ) junction V = Rn sqrt(I^2 - Ic^2).
//
// The curve is cut where the sweep turns and where it passes zero current.
// A piece that moves away from zero current is where the junction switches
// (Ic+ on a rising sweep at positive current, Ic- on a falling one at
// negative current); a piece that moves towards zero is where it retraps
// (Ir+ falling at positive current, Ir- rising at negative current). The
// first piece of each kind decides. Every current found this way lies
// between two measured points; it is given as their midpoint with half
// their distance as its resolution.
#pragma once

#include <optional>
#include <string>

#include "analysis/least_squares.h"
#include "curves/curve_store.h"

namespace quorbit::analysis {

enum class SwitchCriterion : int {
    // The junction is in the zero-voltage state while |V| < threshold.
    VoltageThreshold = 0,
    // The transition is the step between two points with the steepest
    // rise of |V| against |I|; it must be at least eight times the median
    // slope of the piece, or the piece has no transition.
    MaxDvDi = 1,
    // The transition is where |V| crosses the fraction of the largest jump
    // of the piece, counted from the voltage at the piece's end nearest to
    // zero current; the jump must be at least eight times the median change
    // of |V| between points.
    JumpFraction = 2,
};

struct IvOptions {
    SwitchCriterion criterion = SwitchCriterion::VoltageThreshold;
    double threshold = 5e-6;   // volts
    double jumpFraction = 0.5; // of the voltage jump, 0..1
    // Rn is fitted to the points with |I| beyond this multiple of |Ic| of
    // their polarity.
    double rnFromIc = 1.0;
    bool rsjFit = false;
    // The iteration limit of the nonlinear fit.
    int fitIterations = 200;
};

struct OhmicBranch {
    LineFit line;           // V = intercept + Rn I
    Estimate excessCurrent; // the current where the line reaches V = 0
    double fromI = 0, toI = 0; // the smallest and largest current fitted
};

struct RsjResult {
    Estimate ic; // amperes, positive
    Estimate rn; // ohms
    int points = 0;
};

struct IvResult {
    // Empty when the curve was analysed; otherwise why not, and nothing
    // else is set.
    std::string failure;
    std::optional<Estimate> icPlus, icMinus, irPlus, irMinus; // amperes, signed
    std::optional<OhmicBranch> positive, negative;            // each polarity on its own
    std::optional<Estimate> rn;                               // both polarities, one slope
    // Both polarities: the mean of the intercepts, each counted away from
    // zero current, so that an excess current is positive on either side.
    std::optional<Estimate> excessCurrent;
    std::optional<Estimate> icRn; // volts: mean |Ic| times Rn
    // The RSJ fit, when asked for: its result or why it failed.
    std::optional<RsjResult> rsj;
    std::string rsjFailure;
};

IvResult AnalyseIv(const Curve& curve, const IvOptions& options);

// The RSJ model |V| = Rn sqrt(I^2 - Ic^2) fitted to the points with
// |I| > icEstimate, starting from the estimates given.
std::optional<RsjResult> FitRsj(const Curve& curve, double icEstimate, double rnEstimate,
                                std::string& failure, int maxIterations = 200);

// The minimum number of points of a curve worth analysing.
constexpr int kMinimumIvPoints = 5;

} // namespace quorbit::analysis
