// The curve store: every curve the program measures, loads, draws or
// transforms. A Curve is a named, growable array of single-precision (x, y)
// points; a CurveSet is an ordered list of curves with the PictureInfo that
// describes them.
//
// Records are plain data. A set owns its array of curve records and each
// record owns its point array; the store moves records bytewise (a swap, a
// deletion moving the tail down), which moves the ownership of the points
// with them. No two records ever share a point array: copies allocate their
// own. Counts and indexes are 16 bit, as in the stored files, so a curve
// holds at most 65535 points and a set at most 65535 curves.
//
// Results follow the program's convention: n or 1 on success, 0 for a copy
// that failed, -1 when the allocator refused a block. A refused allocation
// always leaves the previous block and the record as they were.
#pragma once

#include <cstdint>
#include <type_traits>

#include "curves/allocator.h"
#include "curves/picture_info.h"
#include "platform/fixed_text.h"

namespace quorbit::platform {
class Host;
}

namespace quorbit {

// Start value of the extents: maxima start at -bound, minima at +bound, so
// the first real value replaces them. This is the float nearest to 1e38.
constexpr float CurveExtentBound = 1.0e38f;

struct CurvePoint {
    float x;
    float y;
};
static_assert(sizeof(CurvePoint) == 8 && std::is_trivially_copyable_v<CurvePoint>);

struct Curve {
    Curve() = default;
    // Copying a record would share its point array; use CopyCurve. Moving
    // transfers the array and is what the store does inside a set.
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;
    Curve(Curve&&) = default;
    Curve& operator=(Curve&&) = default;

    std::uint16_t capacity = 0; // point slots allocated
    std::uint16_t count = 0;    // points in use, never more than capacity
    // Bookkeeping of ScaleCopyCurve only; the plot and the math scan the
    // points (CurveMaxX and its siblings).
    float maxX = -CurveExtentBound;
    float maxY = -CurveExtentBound;
    float minX = CurveExtentBound;
    float minY = CurveExtentBound;
    // The stepped value that labels the curve within a family (the I-V
    // family stores its current in amperes); 0 in a curve nobody labelled.
    float parameter = 0.0f;
    FixedText<128> name;
    CurvePoint* points = nullptr;   // null until the first allocation
    Allocator* allocator = nullptr; // null: DefaultAllocator()
    // What PointAt hands out for a curve that has no point in use.
    mutable CurvePoint nullPoint{};
};
static_assert(std::is_trivially_copyable_v<Curve>, "the store moves curve records bytewise");

struct CurveSet {
    // The allocator must outlive the set.
    explicit CurveSet(Allocator& allocator = DefaultAllocator());
    ~CurveSet();
    CurveSet(const CurveSet&) = delete;
    CurveSet& operator=(const CurveSet&) = delete;

    std::uint16_t count = 0;
    PictureInfo info;
    Curve* curves = nullptr; // count records, index 0 first; null when none
    Allocator* allocator;
    // What CurveAt hands out for a set without curves; never one of its curves.
    mutable Curve emptyCurve;
};

// A curve outside any set, e.g. the scratch curve of a computation, that
// releases its points when it goes out of scope.
class OwnedCurve : public Curve {
public:
    explicit OwnedCurve(Allocator& a = DefaultAllocator()) { allocator = &a; }
    ~OwnedCurve();
    OwnedCurve(const OwnedCurve&) = delete;
    OwnedCurve& operator=(const OwnedCurve&) = delete;
};

// --- curves ---

// Empties the record: no point array, count and capacity 0, extents at
// their start values, empty name; parameter and allocator untouched. It does
// not release an array the record may hold (the record may have been moved
// away from); call FreeCurvePoints first for that.
Curve& InitCurve(Curve& curve);
// Releases the point array; the record stays, with count and capacity 0.
void FreeCurvePoints(Curve& curve);
// Reallocates the point array to exactly n slots (0 releases it), keeping
// the first min(n, count) points; capacity := n, count cut to n. Returns
// the new count, or -1 with the curve unchanged.
int ReserveCurve(Curve& curve, std::uint16_t n);
// ReserveCurve, then count := n (new slots are unwritten). n or -1.
int ResizeCurve(Curve& curve, std::uint16_t n);
// Appends (x, y), growing the array by 8 slots when full. The new count,
// or -1 with nothing appended (refused, or the curve already holds 65535).
int AppendPoint(Curve& curve, float x, float y);

namespace detail {
// Shows the out-of-range message and returns the substitute point.
CurvePoint& PointOutOfRange(const Curve& curve, platform::Host& host);
Curve& EmptyCurveOf(const CurveSet& set);
} // namespace detail

// Point i. An index beyond the points in use shows "Index out of Curve
// bound" and yields point 0 (a zero point on a curve without points); the
// caller goes on with it.
inline CurvePoint& PointAt(Curve& curve, std::uint16_t i, platform::Host& host) {
    if (i < curve.count) [[likely]]
        return curve.points[i];
    return detail::PointOutOfRange(curve, host);
}
inline const CurvePoint& PointAt(const Curve& curve, std::uint16_t i, platform::Host& host) {
    if (i < curve.count) [[likely]]
        return curve.points[i];
    return detail::PointOutOfRange(curve, host);
}

// Makes destination a copy of source: points, extents, parameter, name
// (capacity becomes the source count). 1, or 0 with destination unchanged.
int CopyCurve(const Curve& source, Curve& destination);
// Releases destination's points, empties it and copies source into it.
Curve& InitCopyCurve(const Curve& source, Curve& destination);
// Scales the source in place (x by fx, y by fy), widening the source's
// extents by every scaled point, then InitCopyCurve into destination.
Curve& ScaleCopyCurve(Curve& source, float fx, float fy, Curve& destination);
void WidenExtents(Curve& curve, float x, float y);
// Extremes over the points in use; an empty curve gives -1e38 (maxima) or
// +1e38 (minima).
float CurveMaxX(const Curve& curve);
float CurveMaxY(const Curve& curve);
float CurveMinX(const Curve& curve);
float CurveMinY(const Curve& curve);

// --- sets ---

// Empties the set: no curves, date 0, time spent 0, all texts empty. Curves
// the set still holds are released first.
void InitCurveSet(CurveSet& set);
// Releases every curve's points and the curve array; count 0. The picture
// info stays.
void DestroyCurveSet(CurveSet& set);
// DestroyCurveSet, then InitCurveSet: the picture info is cleared too.
void ClearCurveSet(CurveSet& set);
// Gives the set n curves: removes curves n.. (releasing their points), or
// appends fresh empty ones. n, or -1 when the curve array could not be
// reallocated (curves already removed stay removed).
int ResizeCurveSet(CurveSet& set, std::uint16_t n);

// Curve i; an index beyond the curves yields curve 0 without a message, and
// a set without curves yields an empty curve that is not part of it.
inline Curve& CurveAt(CurveSet& set, std::uint16_t i) {
    if (i < set.count) [[likely]]
        return set.curves[i];
    return set.count > 0 ? set.curves[0] : detail::EmptyCurveOf(set);
}
inline const Curve& CurveAt(const CurveSet& set, std::uint16_t i) {
    if (i < set.count) [[likely]]
        return set.curves[i];
    return set.count > 0 ? set.curves[0] : detail::EmptyCurveOf(set);
}

// Removes curves first..last inclusive; the following curves move down in
// order. Nothing happens when first or last is beyond the curves, or
// first > last. Always 0.
int DeleteCurves(CurveSet& set, std::uint16_t first, std::uint16_t last);
// Exchanges curve records a and b whole. 0, or -1 when an index is beyond
// the curves.
int SwapCurves(CurveSet& set, std::uint16_t a, std::uint16_t b);
// Deep copy of the curves and the picture info except the date, which the
// destination keeps. 1; 0 when the curve array could not be resized
// (destination as it was, or with surplus curves removed) or when a curve
// could not be copied (destination cleared).
int CopyCurveSet(const CurveSet& source, CurveSet& destination);
// Copies the whole picture info, date included; curves untouched.
void CopyPictureInfo(const CurveSet& source, CurveSet& destination);
// Exchanges two sets whole (curves, picture info with its date, allocator)
// without touching a point.
void SwapCurveSets(CurveSet& a, CurveSet& b);
// Extremes over all curves; an empty set gives +1e38 (minima) or -1e38
// (maxima).
float CurveSetMinX(const CurveSet& set);
float CurveSetMinY(const CurveSet& set);
float CurveSetMaxX(const CurveSet& set);
float CurveSetMaxY(const CurveSet& set);
// Gives every curve exactly n slots and n points in use, in order; -1 at
// the first curve that cannot be resized (earlier ones stay resized).
int ResizeAllCurves(CurveSet& set, std::uint16_t n);

} // namespace quorbit
