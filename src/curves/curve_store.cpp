#include "curves/curve_store.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/host.h"
#include "shell/message.h"

namespace quorbit {

namespace {

constexpr std::uint16_t MaxCount = std::numeric_limits<std::uint16_t>::max();
// A full point array grows by this many slots at a time.
constexpr std::uint16_t PointGrowth = 8;

Allocator& AllocatorOf(const Curve& curve) {
    return curve.allocator != nullptr ? *curve.allocator : DefaultAllocator();
}

// Resizes a block of records to `count` of them; 0 releases it. False when
// the allocator refused, and then the block stays as it was.
template <class T> bool ReallocateBlock(Allocator& allocator, T*& block, std::size_t count) {
    if (count == 0) {
        allocator.Free(block);
        block = nullptr;
        return true;
    }
    const std::size_t bytes = count * sizeof(T);
    void* grown = block != nullptr ? allocator.Reallocate(block, bytes) : allocator.Allocate(bytes);
    if (grown == nullptr)
        return false;
    block = static_cast<T*>(grown);
    return true;
}

// Begins the life of an empty curve record in a slot of the curve array.
void PlaceEmptyCurve(Curve* slot, Allocator* allocator) {
    Curve* curve = new (slot) Curve();
    curve->allocator = allocator;
}

template <class Extreme> float ScanPoints(const Curve& curve, float start, Extreme pick) {
    float value = start;
    for (std::size_t i = 0; i < curve.count; ++i)
        value = pick(value, curve.points[i]);
    return value;
}

template <class Extreme> float ScanCurves(const CurveSet& set, float start, Extreme pick) {
    float value = start;
    for (std::size_t i = 0; i < set.count; ++i)
        value = pick(value, set.curves[i]);
    return value;
}

} // namespace

CurveSet::CurveSet(Allocator& a) : allocator(&a) {
    emptyCurve.allocator = &a;
}

CurveSet::~CurveSet() {
    DestroyCurveSet(*this);
}

OwnedCurve::~OwnedCurve() {
    FreeCurvePoints(*this);
}

// --- curves ---

Curve& InitCurve(Curve& curve) {
    curve.capacity = 0;
    curve.count = 0;
    curve.points = nullptr;
    curve.maxX = -CurveExtentBound;
    curve.maxY = -CurveExtentBound;
    curve.minX = CurveExtentBound;
    curve.minY = CurveExtentBound;
    curve.name.Clear();
    return curve;
}

void FreeCurvePoints(Curve& curve) {
    AllocatorOf(curve).Free(curve.points);
    curve.points = nullptr;
    // Points in use without an array would be read from freed memory.
    curve.capacity = 0;
    curve.count = 0;
}

int ReserveCurve(Curve& curve, std::uint16_t n) {
    if (!ReallocateBlock(AllocatorOf(curve), curve.points, n))
        return -1;
    curve.capacity = n;
    if (curve.count > n)
        curve.count = n;
    return curve.count;
}

int ResizeCurve(Curve& curve, std::uint16_t n) {
    if (ReserveCurve(curve, n) < 0)
        return -1;
    curve.count = n;
    return n;
}

int AppendPoint(Curve& curve, float x, float y) {
    if (curve.count == curve.capacity) {
        // The 16-bit count cannot go past 65535; growing by 8 from near the
        // top would wrap the capacity round and cut the curve.
        if (curve.capacity == MaxCount)
            return -1;
        const auto grown =
            static_cast<std::uint16_t>(std::min<int>(curve.capacity + PointGrowth, MaxCount));
        if (ReserveCurve(curve, grown) < 0)
            return -1;
    }
    curve.points[curve.count] = CurvePoint{x, y};
    return ++curve.count;
}

namespace detail {

CurvePoint& PointOutOfRange(const Curve& curve, platform::Host& host) {
    ShowMessage(host, platform::NoWindow, "Index out of Curve bound \nAssume index=0", "Error",
                platform::mb::Ok | platform::mb::IconQuestion);
    if (curve.count > 0)
        return curve.points[0];
    // No point in use: slot 0 is unwritten or absent. Hand out a zero point
    // of the record, cleared again in case the last caller wrote to it.
    curve.nullPoint = CurvePoint{0.0f, 0.0f};
    return curve.nullPoint;
}

Curve& EmptyCurveOf(const CurveSet& set) {
    Curve& empty = set.emptyCurve;
    // A caller may have filled it since the last time.
    FreeCurvePoints(empty);
    InitCurve(empty);
    empty.parameter = 0.0f;
    empty.allocator = set.allocator;
    return empty;
}

} // namespace detail

int CopyCurve(const Curve& source, Curve& destination) {
    if (&source == &destination)
        return 1;
    if (ResizeCurve(destination, source.count) < 0)
        return 0;
    if (source.count > 0)
        std::memcpy(destination.points, source.points, source.count * sizeof(CurvePoint));
    destination.maxX = source.maxX;
    destination.maxY = source.maxY;
    destination.minX = source.minX;
    destination.minY = source.minY;
    destination.parameter = source.parameter;
    destination.name = source.name;
    return 1;
}

Curve& InitCopyCurve(const Curve& source, Curve& destination) {
    if (&source == &destination)
        return destination;
    FreeCurvePoints(destination);
    InitCurve(destination);
    CopyCurve(source, destination);
    return destination;
}

Curve& ScaleCopyCurve(Curve& source, float fx, float fy, Curve& destination) {
    for (std::size_t i = 0; i < source.count; ++i) {
        CurvePoint& p = source.points[i];
        p.x *= fx;
        p.y *= fy;
        WidenExtents(source, p.x, p.y);
    }
    return InitCopyCurve(source, destination);
}

void WidenExtents(Curve& curve, float x, float y) {
    if (curve.maxX < x)
        curve.maxX = x;
    if (curve.minX > x)
        curve.minX = x;
    if (curve.maxY < y)
        curve.maxY = y;
    if (curve.minY > y)
        curve.minY = y;
}

float CurveMaxX(const Curve& curve) {
    return ScanPoints(curve, -CurveExtentBound,
                      [](float v, const CurvePoint& p) { return p.x > v ? p.x : v; });
}

float CurveMaxY(const Curve& curve) {
    return ScanPoints(curve, -CurveExtentBound,
                      [](float v, const CurvePoint& p) { return p.y > v ? p.y : v; });
}

float CurveMinX(const Curve& curve) {
    return ScanPoints(curve, CurveExtentBound,
                      [](float v, const CurvePoint& p) { return p.x < v ? p.x : v; });
}

float CurveMinY(const Curve& curve) {
    return ScanPoints(curve, CurveExtentBound,
                      [](float v, const CurvePoint& p) { return p.y < v ? p.y : v; });
}

// --- sets ---

void InitCurveSet(CurveSet& set) {
    if (set.curves != nullptr)
        DestroyCurveSet(set);
    set.count = 0;
    set.info = PictureInfo{};
}

void DestroyCurveSet(CurveSet& set) {
    for (std::size_t i = 0; i < set.count; ++i)
        FreeCurvePoints(set.curves[i]);
    set.allocator->Free(set.curves);
    set.curves = nullptr;
    set.count = 0;
    FreeCurvePoints(set.emptyCurve);
}

void ClearCurveSet(CurveSet& set) {
    DestroyCurveSet(set);
    InitCurveSet(set);
}

int ResizeCurveSet(CurveSet& set, std::uint16_t n) {
    if (n < set.count)
        DeleteCurves(set, n, static_cast<std::uint16_t>(set.count - 1));
    if (!ReallocateBlock(*set.allocator, set.curves, n))
        return -1;
    for (std::size_t i = set.count; i < n; ++i)
        PlaceEmptyCurve(&set.curves[i], set.allocator);
    set.count = n;
    return n;
}

int DeleteCurves(CurveSet& set, std::uint16_t first, std::uint16_t last) {
    if (first >= set.count || last >= set.count || first > last)
        return 0;
    for (std::size_t i = first; i <= last; ++i)
        FreeCurvePoints(set.curves[i]);
    const std::size_t removed = static_cast<std::size_t>(last) - first + 1;
    const std::size_t following = set.count - 1 - static_cast<std::size_t>(last);
    if (following > 0)
        std::memmove(static_cast<void*>(&set.curves[first]), &set.curves[last + 1],
                     following * sizeof(Curve));
    const std::size_t kept = set.count - removed;
    // The vacated records at the end become empty ones, so a larger array
    // kept below holds no stale owners.
    for (std::size_t i = kept; i < set.count; ++i)
        PlaceEmptyCurve(&set.curves[i], set.allocator);
    set.count = static_cast<std::uint16_t>(kept);
    // Giving memory back is a courtesy: if it is refused the larger array
    // simply stays.
    ReallocateBlock(*set.allocator, set.curves, kept);
    return 0;
}

int SwapCurves(CurveSet& set, std::uint16_t a, std::uint16_t b) {
    if (a >= set.count || b >= set.count)
        return -1;
    if (a != b)
        std::swap(set.curves[a], set.curves[b]);
    return 0;
}

int CopyCurveSet(const CurveSet& source, CurveSet& destination) {
    if (&source == &destination)
        return 1;
    if (ResizeCurveSet(destination, source.count) < 0)
        return 0;
    for (std::size_t i = 0; i < source.count; ++i) {
        if (!CopyCurve(source.curves[i], destination.curves[i])) {
            ClearCurveSet(destination);
            return 0;
        }
    }
    // The copy carries everything but the date: the destination keeps its own.
    const std::int32_t date = destination.info.date;
    destination.info = source.info;
    destination.info.date = date;
    return 1;
}

void CopyPictureInfo(const CurveSet& source, CurveSet& destination) {
    destination.info = source.info;
}

void SwapCurveSets(CurveSet& a, CurveSet& b) {
    std::swap(a.count, b.count);
    std::swap(a.info, b.info);
    std::swap(a.curves, b.curves);
    // The curve arrays go back to the allocator they came from.
    std::swap(a.allocator, b.allocator);
}

float CurveSetMinX(const CurveSet& set) {
    return ScanCurves(set, CurveExtentBound,
                      [](float v, const Curve& c) { return std::min(v, CurveMinX(c)); });
}

float CurveSetMinY(const CurveSet& set) {
    return ScanCurves(set, CurveExtentBound,
                      [](float v, const Curve& c) { return std::min(v, CurveMinY(c)); });
}

float CurveSetMaxX(const CurveSet& set) {
    return ScanCurves(set, -CurveExtentBound,
                      [](float v, const Curve& c) { return std::max(v, CurveMaxX(c)); });
}

float CurveSetMaxY(const CurveSet& set) {
    return ScanCurves(set, -CurveExtentBound,
                      [](float v, const Curve& c) { return std::max(v, CurveMaxY(c)); });
}

int ResizeAllCurves(CurveSet& set, std::uint16_t n) {
    for (std::size_t i = 0; i < set.count; ++i) {
        if (ReserveCurve(set.curves[i], n) < 0)
            return -1;
        set.curves[i].count = n;
    }
    return n;
}

} // namespace quorbit
