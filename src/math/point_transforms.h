// Rewriting the points of a picture: shift, scale, exchange of the axes,
// reversal of the point order, the two normalisations, the plot against a
// reference curve, and the numerical derivative that the derivative windows
// show.
#pragma once

#include <cstdint>

#include "curves/curve_store.h"
#include "math/math_settings.h"
#include "shell/ui.h"

namespace quorbit {

// Check numbers of module "mathfun" for texts that did not fit.
enum MathfunCheck : int {
    MathfunDerivativeUnit = 1, // the composed y unit of a derivative
    MathfunDerivativeName = 2, // the composed graph name of a derivative
};

// x := x + dx, y := y + dy for every point.
void ShiftPicture(CurveSet& picture, const ShiftValues& shift);
// x := x / xDiv * xMul, y := y / yDiv * yMul for every point.
void ScalePicture(CurveSet& picture, const ScaleValues& scale);
// Exchanges x and y of every point and the picture's two unit texts.
void ExchangeAxes(CurveSet& picture);
// Reverses the order of the points of every curve.
void ReversePoints(CurveSet& picture);

enum class NormaliseKind {
    ByYmin, // 100 (y - ymin) / ymin
    ByYmax, // 100 (y - ymin) / ymax
};
// Normalises one curve; false, leaving it as it was, when the divisor (its
// smallest or largest y) is 0.
bool NormaliseCurve(Curve& curve, NormaliseKind kind);

// Each curve's x becomes the y of the reference curve at the same index,
// over the first `n` points and never beyond either curve; then the x unit
// takes the y unit and the reference curve is deleted. The reference must
// be one of the curves.
void PlotAgainstCurve(CurveSet& picture, std::uint16_t reference, std::uint16_t n);

enum class DerivativeKind {
    X, // dY/dX plotted against x
    Y, // dY/dX plotted against y
};

// Fills `destination` with the derivative of every curve of `source`: the
// least-squares slope over 2N + 1 points (N = "DerivePoints"), the window
// clamped at the ends, the x step taken as the mean step of the first half
// of the curve (and of the second half from the middle on when
// "DeriveDiscardDir" is set, so a sweep forth and back keeps the sign of its
// slope). With "DeriveDiscardEdge" N points are dropped at each end, but at
// least 8 points are kept; curves shorter than 8 points keep all their
// points, and a curve of one point gets slope 0. The picture info is copied
// and the y unit and graph name composed (cut and reported when too long).
// 1, or -1 when memory was refused (curves that could not be made stay
// empty). Source and destination must be different sets.
int ComputeDerivative(Ui& ui, const CurveSet& source, const MathSettings& settings,
                      DerivativeKind kind, CurveSet& destination);

// Makes `picture` a copy of the derivative set: its picture info and the
// points of every curve (curve names and parameters are not carried over).
// 1, or -1 with the picture unchanged when memory was refused.
int CopyDerivativeIntoPicture(const CurveSet& derivative, CurveSet& picture);

} // namespace quorbit
