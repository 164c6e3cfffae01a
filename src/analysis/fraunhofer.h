// The Fraunhofer analysis of an Ic(H) curve (x the field current in
// amperes, y the critical current in amperes; a negative bias gives
// negative y, and the magnitude is used). One sweep or forth and back: the
// points are sorted by field and points at the same field are averaged.
//
// Of a uniform, short junction the pattern is
//   Ic(H) = Ic0 |sin(pi (H - H0) / dH) / (pi (H - H0) / dH)| + Ib,
// with H0 the field offset (a trapped flux or the coil's remanence), dH the
// field of one flux quantum in the junction and Ib a background (the
// residual of the search, or a parallel path). The central lobe is 2 dH
// wide, the side lobes dH.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/least_squares.h"
#include "curves/curve_store.h"

namespace quorbit::analysis {

// The flux quantum h / 2e in webers.
constexpr double kFluxQuantum = 2.067833848e-15;

struct FraunhoferOptions {
    // Tesla per ampere of field current; 0: unknown, no effective area.
    double fieldCalibration = 0.0;
    // Only points with fieldFrom <= H <= fieldTo; both 0: every point.
    double fieldFrom = 0.0;
    double fieldTo = 0.0;
    // The period the current-density profile is computed with, in amperes
    // of field current; 0: the fitted period (or, without a fit, half the
    // distance of the first minima).
    double profilePeriod = 0.0;
    // The iteration limit of the nonlinear fit.
    int fitIterations = 200;
};

// A side lobe n (1 the first beside the central one, negative on the side
// of lower field): its height above the background relative to Ic0, and
// the ideal junction's 1 / ((|n| + 1/2) pi).
struct Lobe {
    int order = 0;
    double field = 0.0; // where its maximum lies
    double relativeHeight = 0.0;
    double ideal = 0.0;
};

struct FraunhoferFit {
    Estimate ic0, offset, period, background;
    double chiSquared = 0.0;
};

struct FraunhoferResult {
    // Empty when the curve was analysed; otherwise why not, and nothing
    // else is set.
    std::string failure;
    // The centre of the central lobe from the first minima on either side,
    // with the resolution of the field steps.
    Estimate offsetFromMinima;
    std::vector<double> minima; // field of each minimum found, ascending
    std::vector<Lobe> lobes;    // in field order
    // The fit, or why it failed (the other results stay).
    std::optional<FraunhoferFit> fit;
    std::string fitFailure;
    // Phi0 / (dH x calibration) in square metres, with a calibration.
    std::optional<Estimate> effectiveArea;
    // Sum |Ic(H0 + h) - Ic(H0 - h)| / sum (Ic(H0 + h) + Ic(H0 - h)) over the
    // field range both sides cover: 0 for a symmetric pattern.
    double asymmetry = 0.0;
    // (Ic(H0 + h) + Ic(H0 - h)) / 2 against h >= 0.
    std::vector<CurvePoint> symmetrised;
    // The Dynes-Fulton profile J(x): x in units of the junction's width
    // (the junction from -1/2 to 1/2), J in amperes per width, so that its
    // integral is the critical current at the offset. Empty when it could not
    // be computed.
    std::vector<CurvePoint> profile;
};

FraunhoferResult AnalyseFraunhofer(const Curve& curve, const FraunhoferOptions& options);

// The model at field h for the fit's parameters.
double FraunhoferModel(const FraunhoferFit& fit, double h);

constexpr int kMinimumFraunhoferPoints = 8;

} // namespace quorbit::analysis
