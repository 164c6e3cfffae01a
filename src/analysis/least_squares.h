// The least-squares fits of the junction analysis, over GSL: straight lines
// (one line, or one slope shared by two branches with an intercept each) and
// a general nonlinear fit by the trust-region method. Standard errors come
// from the covariance matrix scaled by the scatter of the points around the
// fit (chi-squared per degree of freedom), as for unweighted data whose
// noise is not known beforehand.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "curves/curve_store.h"

namespace quorbit::analysis {

// The curve's points whose x and y are both finite numbers, in order: a
// file may hold "nan" or "inf", and no analysis takes them.
std::vector<CurvePoint> FinitePoints(const Curve& curve);

// A number with its uncertainty: a standard error from a fit, or the
// resolution the data allow (half the local step of a sampled curve).
struct Estimate {
    double value = 0.0;
    double error = 0.0;
};

// y = intercept + slope x.
struct LineFit {
    Estimate slope;
    Estimate intercept;
    double covariance = 0.0; // of intercept and slope
    int points = 0;
};

// At least 3 points of at least 2 distinct x; nothing otherwise.
std::optional<LineFit> FitLine(std::span<const double> x, std::span<const double> y);

// Two branches with a common slope and an intercept each:
// y = slope x + a (branch 0), y = slope x + b (branch 1).
struct SharedSlopeFit {
    Estimate slope;
    LineFit branch[2]; // each branch's intercept with the shared slope and its covariance
    int points = 0;
};

// Each branch needs 2 points; 5 points in all and distinct x within a branch.
std::optional<SharedSlopeFit> FitSharedSlope(std::span<const double> x0, std::span<const double> y0,
                                             std::span<const double> x1,
                                             std::span<const double> y1);

// The model's value at x for the parameters p, and its derivatives by each
// parameter into dfdp (of the size of p).
using Model = std::function<double(double x, std::span<const double> p, std::span<double> dfdp)>;

struct NonlinearFit {
    std::vector<Estimate> parameters;
    double chiSquared = 0.0; // the sum of squared residuals
    int iterations = 0;
};

// Fits the model to (x, y) from the start values; more points than
// parameters are needed. On failure `failure` says why: too few points, or
// the fit did not converge (the iteration limit, a singular Jacobian, a
// result that is not finite).
std::optional<NonlinearFit> FitNonlinear(const Model& model, std::span<const double> x,
                                         std::span<const double> y, std::span<const double> start,
                                         std::string& failure, int maxIterations = 200);

} // namespace quorbit::analysis
