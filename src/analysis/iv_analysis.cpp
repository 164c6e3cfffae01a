#include "analysis/iv_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <span>
#include <vector>

namespace quorbit::analysis {

namespace {

// One piece of the sweep in the frame of its polarity: a = s I and v = s V
// with s the sign of the current, so that the resistive state has v > 0
// on either side.
struct Piece {
    std::vector<double> a, v;
    int sign = 1;
    bool outbound = true; // |I| grows along the piece
};

void AddPoint(Piece& piece, const CurvePoint& p) {
    piece.a.push_back(piece.sign * static_cast<double>(p.x));
    piece.v.push_back(piece.sign * static_cast<double>(p.y));
}

// Cuts the curve where the sweep turns and where it passes zero current.
// The piece towards zero ends with the first point at or past zero and the
// piece away from zero starts with the last point before it, so that a
// transition between those two points belongs to both.
std::vector<Piece> CutIntoPieces(std::span<const CurvePoint> points) {
    std::vector<Piece> pieces;
    const std::size_t n = points.size();
    std::size_t start = 0;
    while (start + 1 < n) {
        // The run: as long as x keeps moving one way (steps of zero join it).
        int direction = 0;
        std::size_t end = start;
        while (end + 1 < n) {
            const float dx = points[end + 1].x - points[end].x;
            const int d = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
            if (direction != 0 && d != 0 && d != direction)
                break;
            if (direction == 0)
                direction = d;
            ++end;
        }
        if (direction == 0)
            break; // only equal currents remain
        // In a rising run the negative currents come first and move towards
        // zero; in a falling run the positive ones do.
        const auto before = [&](std::size_t i) {
            const float x = points[i].x;
            return direction > 0 ? x < 0 : x > 0;
        };
        std::size_t cross = start;
        while (cross <= end && before(cross))
            ++cross;
        Piece towards, away;
        towards.sign = direction > 0 ? -1 : 1;
        towards.outbound = false;
        away.sign = direction > 0 ? 1 : -1;
        away.outbound = true;
        for (std::size_t i = start; i < cross; ++i)
            AddPoint(towards, points[i]);
        if (cross <= end && !towards.a.empty())
            AddPoint(towards, points[cross]);
        if (cross > start && cross <= end)
            AddPoint(away, points[cross - 1]);
        for (std::size_t i = cross; i <= end; ++i)
            AddPoint(away, points[i]);
        if (towards.a.size() >= 2)
            pieces.push_back(std::move(towards));
        if (away.a.size() >= 2)
            pieces.push_back(std::move(away));
        start = end;
    }
    return pieces;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// How much larger than the typical change between points a transition
// must be to count as one rather than as noise or the ohmic slope.
constexpr double kJumpOverMedian = 8.0;

bool StandsOut(const Piece& p, std::size_t k) {
    std::vector<double> changes;
    for (std::size_t i = 1; i < p.v.size(); ++i)
        changes.push_back(std::fabs(p.v[i] - p.v[i - 1]));
    const double jump = std::fabs(p.v[k] - p.v[k - 1]);
    return jump > 0 && jump >= kJumpOverMedian * Median(changes);
}

// The index k of the transition, between points k - 1 and k; 0 for none.
std::size_t ThresholdTransition(const Piece& p, double threshold) {
    // Away from zero: zero voltage first, then the first point above the
    // threshold. Towards zero: the other way round.
    const auto zero = [&](std::size_t i) { return std::fabs(p.v[i]) < threshold; };
    std::size_t i = 0;
    while (i < p.v.size() && zero(i) != p.outbound)
        ++i;
    for (++i; i < p.v.size(); ++i)
        if (zero(i) != p.outbound)
            return i;
    return 0;
}

std::size_t SteepestTransition(const Piece& p) {
    std::size_t best = 0;
    double steepest = 0.0;
    for (std::size_t i = 1; i < p.v.size(); ++i) {
        const double da = p.a[i] - p.a[i - 1];
        if (da == 0)
            continue;
        const double slope = (p.v[i] - p.v[i - 1]) / da;
        if (slope > steepest) {
            steepest = slope;
            best = i;
        }
    }
    return best != 0 && StandsOut(p, best) ? best : 0;
}

std::size_t JumpFractionTransition(const Piece& p, double fraction) {
    // The largest rise away from zero current, the largest drop towards it.
    const double dir = p.outbound ? 1.0 : -1.0;
    std::size_t jump = 0;
    double largest = 0.0;
    for (std::size_t i = 1; i < p.v.size(); ++i) {
        const double change = dir * (p.v[i] - p.v[i - 1]);
        if (change > largest) {
            largest = change;
            jump = i;
        }
    }
    if (jump == 0 || !StandsOut(p, jump))
        return 0;
    // From the voltage at the end nearest zero current to the resistive
    // side of the jump.
    const double low = p.outbound ? p.v.front() : p.v.back();
    const double high = p.outbound ? p.v[jump] : p.v[jump - 1];
    const double level = low + fraction * (high - low);
    for (std::size_t i = 1; i < p.v.size(); ++i) {
        const bool crossed = p.outbound ? (p.v[i - 1] < level && p.v[i] >= level)
                                        : (p.v[i - 1] >= level && p.v[i] < level);
        if (crossed)
            return i;
    }
    return jump;
}

std::size_t Transition(const Piece& p, const IvOptions& options) {
    switch (options.criterion) {
    case SwitchCriterion::VoltageThreshold:
        return ThresholdTransition(p, options.threshold);
    case SwitchCriterion::MaxDvDi:
        return SteepestTransition(p);
    case SwitchCriterion::JumpFraction:
        return JumpFractionTransition(p, options.jumpFraction);
    }
    return 0;
}

// The points beyond `from` amperes of the polarity, for the ohmic fit.
void OhmicPoints(std::span<const CurvePoint> points, int sign, double from, std::vector<double>& x,
                 std::vector<double>& y) {
    for (const CurvePoint& p : points) {
        if (sign * static_cast<double>(p.x) > from) {
            x.push_back(p.x);
            y.push_back(p.y);
        }
    }
}

// Where the line reaches zero voltage, counted away from zero current on
// the branch's side, with the error from the fit's covariance.
Estimate ExcessCurrent(const LineFit& line, int sign) {
    const double r = line.slope.value, c = line.intercept.value;
    if (r == 0)
        return {0.0, 0.0};
    const double value = -c / r;
    const double var = line.intercept.error * line.intercept.error / (r * r) +
                       c * c * line.slope.error * line.slope.error / (r * r * r * r) -
                       2 * c * line.covariance / (r * r * r);
    return {sign * value, std::sqrt(std::max(var, 0.0))};
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

IvResult AnalyseIv(const Curve& curve, const IvOptions& options) {
    IvResult r;
    const std::vector<CurvePoint> points = FinitePoints(curve);
    if (static_cast<int>(points.size()) < kMinimumIvPoints) {
        r.failure = "too few points (" + std::to_string(points.size()) + "; at least " +
                    std::to_string(kMinimumIvPoints) + " are needed)";
        return r;
    }
    for (const Piece& p : CutIntoPieces(points)) {
        std::optional<Estimate>& slot =
            p.outbound ? (p.sign > 0 ? r.icPlus : r.icMinus) : (p.sign > 0 ? r.irPlus : r.irMinus);
        if (slot)
            continue;
        const std::size_t k = Transition(p, options);
        if (k == 0)
            continue;
        slot = Estimate{p.sign * 0.5 * (p.a[k - 1] + p.a[k]), 0.5 * std::fabs(p.a[k] - p.a[k - 1])};
    }
    if (!r.icPlus && !r.icMinus) {
        const IvResult empty;
        r = empty;
        r.failure = "no switching: the junction never leaves the zero-voltage state by the "
                    "criterion";
        return r;
    }
    const double icPlus = r.icPlus ? r.icPlus->value : -r.icMinus->value;
    const double icMinus = r.icMinus ? -r.icMinus->value : r.icPlus->value;

    std::vector<double> xp, yp, xn, yn;
    OhmicPoints(points, 1, options.rnFromIc * icPlus, xp, yp);
    OhmicPoints(points, -1, options.rnFromIc * icMinus, xn, yn);
    // A fit has points, so each branch's currents have an extent.
    auto branch = [](const LineFit& line, int sign, const std::vector<double>& x) {
        const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        return OhmicBranch{line, ExcessCurrent(line, sign), *lo, *hi};
    };
    if (const auto line = FitLine(xp, yp))
        r.positive = branch(*line, 1, xp);
    if (const auto line = FitLine(xn, yn))
        r.negative = branch(*line, -1, xn);
    if (r.positive && r.negative) {
        if (const auto shared = FitSharedSlope(xp, yp, xn, yn)) {
            r.rn = shared->slope;
            const Estimate a = ExcessCurrent(shared->branch[0], 1);
            const Estimate b = ExcessCurrent(shared->branch[1], -1);
            r.excessCurrent =
                Estimate{0.5 * (a.value + b.value), 0.5 * std::hypot(a.error, b.error)};
        }
    } else if (r.positive || r.negative) {
        const OhmicBranch& only = r.positive ? *r.positive : *r.negative;
        r.rn = only.line.slope;
        r.excessCurrent = only.excessCurrent;
    }
    if (!r.rn) {
        const std::string ic = Number(options.rnFromIc);
        IvResult empty;
        empty.failure = "no ohmic branch: fewer than 3 points beyond " + ic + " x Ic";
        return empty;
    }

    double icSum = 0;
    double icVar = 0;
    int icCount = 0;
    for (const auto& ic : {r.icPlus, r.icMinus}) {
        if (!ic)
            continue;
        icSum += std::fabs(ic->value);
        icVar += ic->error * ic->error;
        ++icCount;
    }
    const double ic = icSum / icCount, icErr = std::sqrt(icVar) / icCount;
    r.icRn = Estimate{ic * r.rn->value, std::hypot(r.rn->value * icErr, ic * r.rn->error)};

    if (options.rsjFit) {
        std::string failure;
        r.rsj = FitRsj(curve, ic, r.rn->value, failure, options.fitIterations);
        if (!r.rsj)
            r.rsjFailure = failure;
    }
    return r;
}

std::optional<RsjResult> FitRsj(const Curve& curve, double icEstimate, double rnEstimate,
                                std::string& failure, int maxIterations) {
    std::vector<double> x, y;
    for (const CurvePoint& p : FinitePoints(curve)) {
        const double current = std::fabs(p.x);
        if (current > icEstimate) {
            x.push_back(current);
            y.push_back(std::fabs(p.y));
        }
    }
    const Model rsj = [](double i, std::span<const double> p, std::span<double> d) {
        const double ic = p[0], rn = p[1];
        const double root = std::sqrt(std::max(i * i - ic * ic, 0.0));
        d[0] = root > 0 ? -rn * ic / root : 0.0;
        d[1] = root;
        return rn * root;
    };
    const double start[] = {icEstimate, rnEstimate};
    const auto fit = FitNonlinear(rsj, x, y, start, failure, maxIterations);
    if (!fit)
        return std::nullopt;
    RsjResult r;
    r.ic = {std::fabs(fit->parameters[0].value), fit->parameters[0].error};
    r.rn = fit->parameters[1];
    r.points = static_cast<int>(x.size());
    return r;
}

} // namespace quorbit::analysis
