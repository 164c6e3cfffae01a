/*
 * Checks the storage of curves and curve sets: how point arrays grow and shrink, how curves are
 * copied, deleted and swapped, how extremes are found, and what remains when memory is refused.
 * Curves and sets are built on the fixture's TestAllocator, which knows its live blocks and their
 * sizes and can be told to refuse. FillSet derives a curve's name, parameter, point count and
 * values from one number, so ExpectPointsFollowNames can tell whether whole records moved
 * together. Sets must be local to a test, because TearDown expects their blocks to be gone.
 */
#include "curves/curve_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "curves/test_allocator.h"
#include "fakes/fake_host.h"
#include "platform/host.h"

namespace quorbit {
namespace {

using platform::BeepKind;
namespace mb = platform::mb;

// An empty curve has its extents inverted, maxima at -Big and minima at +Big, so the first point
// that widens them sets both ends.
constexpr float Big = CurveExtentBound;

using test::TestAllocator;

// Every test builds its sets on `alloc`; whatever they leave behind after
// their destruction is a leak.
class CurveStoreTest : public ::testing::Test {
protected:
    // Runs after the test body, when its local curves are destroyed, but before the fixture's own
    // members are. A set kept as a fixture member would be counted as a leak.
    void TearDown() override { EXPECT_EQ(alloc.LiveBlocks(), 0u) << "blocks leaked"; }

    // A curve with points (k, 10k + tag) for k = 0..n-1.
    static void Fill(Curve& c, int n, float tag = 0.0f) {
        // The expected result k + 1 requires a curve that is empty at the start. With tag 5, point
        // 2 is (2, 25).
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(AppendPoint(c, static_cast<float>(k), 10.0f * k + tag), k + 1);
    }
    // A set of curves named "c0".., curve i holding i+1 points tagged i.
    void FillSet(CurveSet& set, int curves) {
        ASSERT_EQ(ResizeCurveSet(set, static_cast<std::uint16_t>(curves)), curves);
        for (int i = 0; i < curves; ++i) {
            Curve& c = CurveAt(set, static_cast<std::uint16_t>(i));
            c.name.Assign("c" + std::to_string(i));
            c.parameter = 0.5f * i;
            // Curve 2 gets three points, (0, 2), (1, 12) and (2, 22). Since no two curves have the
            // same length or values, a mixed-up array cannot go unnoticed.
            Fill(c, i + 1, static_cast<float>(i));
        }
    }
    static std::vector<std::string> Names(const CurveSet& set) {
        std::vector<std::string> names;
        for (std::uint16_t i = 0; i < set.count; ++i)
            names.push_back(CurveAt(set, i).name.str());
        return names;
    }
    // Each curve still holds the points its name says it was filled with.
    static void ExpectPointsFollowNames(const CurveSet& set, std::uint16_t curves = 65535) {
        // The default of 65535 is the highest count a set can have and so means all curves. A
        // smaller limit leaves out curves that have no "c" name to read.
        for (std::uint16_t i = 0; i < std::min(set.count, curves); ++i) {
            const Curve& c = CurveAt(set, i);
            const int tag = std::stoi(c.name.str().substr(1));
            // Asserted before the points are read, so a curve that is too short ends the check
            // instead of being read past its end.
            ASSERT_EQ(c.count, tag + 1) << c.name.str();
            for (int k = 0; k < c.count; ++k) {
                EXPECT_EQ(c.points[k].x, static_cast<float>(k));
                EXPECT_EQ(c.points[k].y, 10.0f * k + tag);
            }
        }
    }
    // The parameter is left out on purpose: InitCurve keeps it, so a fresh curve may carry any
    // value there. Tests that expect zero check it themselves.
    static void ExpectFresh(const Curve& c) {
        EXPECT_EQ(c.count, 0);
        EXPECT_EQ(c.capacity, 0);
        EXPECT_EQ(c.points, nullptr);
        EXPECT_TRUE(c.name.empty());
        EXPECT_EQ(c.maxX, -Big);
        EXPECT_EQ(c.maxY, -Big);
        EXPECT_EQ(c.minX, Big);
        EXPECT_EQ(c.minY, Big);
    }

    TestAllocator alloc;
    fakes::FakeHost host;
};

// --- single curves ---

TEST_F(CurveStoreTest, InitCurveEmptiesButLeavesParameter) {
    OwnedCurve c(alloc);
    Fill(c, 3);
    c.name.Assign("junction 4");
    // Appending points does not touch the extents, so they are widened by hand; otherwise they
    // would already hold their reset values and the check below would prove nothing.
    WidenExtents(c, 1.0f, 2.0f);
    c.parameter = 3.5e-3f;
    FreeCurvePoints(c);
    InitCurve(c);
    ExpectFresh(c);
    EXPECT_EQ(c.parameter, 3.5e-3f);
}

TEST_F(CurveStoreTest, AppendPointGrowsByEight) {
    struct Case {
        int appends;
        int capacity;
    };
    // The counts lie on both sides of each step: the 8th point still fits, the 9th takes the array
    // to 16 and the 17th to 24. Growth is by a fixed 8, not by doubling.
    const Case cases[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}};
    for (const Case& t : cases) {
        OwnedCurve c(alloc);
        Fill(c, t.appends, 0.25f);
        EXPECT_EQ(c.count, t.appends);
        EXPECT_EQ(c.capacity, t.capacity) << t.appends << " appends";
        // Asks the allocator for the block's real size, so a capacity field that ran ahead of the
        // memory would be caught.
        EXPECT_EQ(alloc.BytesOf(c.points), t.capacity * sizeof(CurvePoint));
        for (int k = 0; k < t.appends; ++k) {
            EXPECT_EQ(c.points[k].x, static_cast<float>(k));
            EXPECT_EQ(c.points[k].y, 10.0f * k + 0.25f);
        }
    }
}

TEST_F(CurveStoreTest, AppendPointStopsAtTheSixteenBitLimit) {
    OwnedCurve c(alloc);
    // Count and capacity are both 65530 now, so the next append has to grow. 65530 + 8 = 65538
    // would become 2 in sixteen bits.
    ASSERT_EQ(ResizeCurve(c, 65530), 65530);
    // Growing by 8 would pass 65535: the array stops there instead of
    // wrapping round to a tiny capacity.
    EXPECT_EQ(AppendPoint(c, 1.0f, 2.0f), 65531);
    EXPECT_EQ(c.capacity, 65535);
    for (int n = 65532; n <= 65535; ++n)
        ASSERT_EQ(AppendPoint(c, 1.0f, 2.0f), n);
    // No index is left for another point, so the append is refused and count and capacity stay as
    // they are.
    EXPECT_EQ(AppendPoint(c, 3.0f, 4.0f), -1);
    EXPECT_EQ(c.count, 65535);
    EXPECT_EQ(c.capacity, 65535);
    // The last slot still holds 1, so the refused point (3, 4) was not written over it.
    EXPECT_EQ(c.points[65534].x, 1.0f);
}

TEST_F(CurveStoreTest, ReserveCurveSetsCapacityAndTruncates) {
    struct Case {
        int n;
        int count;
    };
    // Ten points in use before each reservation.
    const Case cases[] = {{4, 4}, {10, 10}, {25, 10}, {0, 0}};
    for (const Case& t : cases) {
        OwnedCurve c(alloc);
        Fill(c, 10, 7.0f);
        // The result is the number of points still in use, not the capacity: reserving 4 cuts ten
        // points to 4, reserving 25 leaves 10.
        EXPECT_EQ(ReserveCurve(c, static_cast<std::uint16_t>(t.n)), t.count) << "n=" << t.n;
        EXPECT_EQ(c.capacity, t.n);
        EXPECT_EQ(c.count, t.count);
        // Compares two conditions: the array is null exactly when nothing is reserved.
        EXPECT_EQ(c.points == nullptr, t.n == 0);
        if (t.n > 0) {
            EXPECT_EQ(alloc.BytesOf(c.points), t.n * sizeof(CurvePoint));
        }
        for (int k = 0; k < t.count; ++k)
            EXPECT_EQ(c.points[k].y, 10.0f * k + 7.0f);
    }
}

TEST_F(CurveStoreTest, ResizeCurveSetsCountToN) {
    OwnedCurve c(alloc);
    Fill(c, 3);
    // Unlike ReserveCurve this also raises the count, so slots 3 to 11 are in use at once. Their
    // values are not checked, and a caller should write them before reading.
    EXPECT_EQ(ResizeCurve(c, 12), 12);
    EXPECT_EQ(c.count, 12);
    EXPECT_EQ(c.capacity, 12);
    EXPECT_EQ(c.points[2].y, 20.0f);
    EXPECT_EQ(ResizeCurve(c, 2), 2);
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.capacity, 2);
}

TEST_F(CurveStoreTest, RefusedPointAllocationKeepsTheCurve) {
    struct Case {
        const char* what;
        int (*op)(Curve&);
    };
    // Shrinking is among the cases because it too needs the allocator and can be refused. The
    // curve then keeps all eight points instead of being cut to three.
    const Case cases[] = {
        {"ReserveCurve", [](Curve& c) { return ReserveCurve(c, 100); }},
        {"ResizeCurve", [](Curve& c) { return ResizeCurve(c, 100); }},
        {"AppendPoint", [](Curve& c) { return AppendPoint(c, 99.0f, 99.0f); }},
        {"ReserveCurve shrinking", [](Curve& c) { return ReserveCurve(c, 3); }},
    };
    for (const Case& t : cases) {
        OwnedCurve c(alloc);
        Fill(c, 8, 1.0f); // full: the append has to grow
        CurvePoint* const block = c.points;
        alloc.RefuseAll();
        EXPECT_EQ(t.op(c), -1) << t.what;
        alloc.AllowAll();
        // The same block at the same address: a refused change must not have released or moved the
        // points, because callers go on using them.
        EXPECT_EQ(c.points, block) << t.what;
        EXPECT_EQ(c.count, 8) << t.what;
        EXPECT_EQ(c.capacity, 8) << t.what;
        EXPECT_EQ(alloc.BytesOf(block), 8 * sizeof(CurvePoint)) << t.what;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(c.points[k].y, 10.0f * k + 1.0f) << t.what;
    }
}

TEST_F(CurveStoreTest, RefusedFirstAllocationLeavesNoArray) {
    OwnedCurve c(alloc);
    alloc.RefuseAll();
    EXPECT_EQ(AppendPoint(c, 1.0f, 1.0f), -1);
    // A failed first append leaves the curve as if it had never been used, with no capacity
    // recorded for an array that does not exist.
    ExpectFresh(c);
}

TEST_F(CurveStoreTest, PointAtInRangeIsTheStoredPoint) {
    OwnedCurve c(alloc);
    Fill(c, 5);
    // The result is a reference into the array, so writing through it changes the stored point.
    PointAt(c, 3, host).y = -4.5f;
    EXPECT_EQ(c.points[3].y, -4.5f);
    EXPECT_EQ(&PointAt(c, 4, host), &c.points[4]);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.beeps.empty());
}

TEST_F(CurveStoreTest, PointAtBeyondCountWarnsOnceAndYieldsPointZero) {
    OwnedCurve c(alloc);
    Fill(c, 5, 3.0f); // capacity 8: slot 5 exists but is not in use
    const CurvePoint& p = PointAt(c, 5, host);
    // The limit is the count, not the capacity. The tag 3 makes point 0 equal (0, 3), which sets
    // it apart from the zero point given for a curve without points.
    EXPECT_EQ(&p, &c.points[0]);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 3.0f);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Index out of Curve bound \nAssume index=0");
    EXPECT_EQ(host.messages[0].title, "Error");
    EXPECT_EQ(host.messages[0].style, mb::Ok | mb::IconQuestion);
    EXPECT_EQ(host.beeps, std::vector<BeepKind>{BeepKind::Question});
}

TEST_F(CurveStoreTest, PointAtOnCurveWithoutPointsYieldsAZeroPoint) {
    struct Case {
        const char* what;
        int reserve; // slots allocated, none in use
    };
    const Case cases[] = {{"no array", 0}, {"unwritten slots", 4}};
    for (const Case& t : cases) {
        host.messages.clear();
        OwnedCurve c(alloc);
        ASSERT_EQ(ReserveCurve(c, static_cast<std::uint16_t>(t.reserve)), 0);
        // Index 0 is out of range as well when the count is zero. With four slots reserved there
        // is memory at slot 0, but nobody has written it, so its content must not be handed out.
        CurvePoint& p = PointAt(c, 0, host);
        EXPECT_EQ(p.x, 0.0f) << t.what;
        EXPECT_EQ(p.y, 0.0f) << t.what;
        p.x = 8.0f; // a caller writing through it must not change the next answer
        // The const reference selects the overload for curves that may not be changed; it has to
        // follow the same rule.
        const Curve& view = c;
        EXPECT_EQ(PointAt(view, 7, host).x, 0.0f) << t.what;
        EXPECT_EQ(PointAt(c, 65535, host).x, 0.0f) << t.what;
        // Each of the three calls warns, including the one for index 0.
        EXPECT_EQ(host.messages.size(), 3u) << t.what;
    }
}

TEST_F(CurveStoreTest, CopyCurveCopiesEverythingIntoItsOwnArray) {
    OwnedCurve src(alloc);
    Fill(src, 11, 2.0f);
    src.name.Assign("Ic(H) step 2");
    src.parameter = 1.25e-4f;
    WidenExtents(src, -3.0f, 40.0f);
    OwnedCurve dst(alloc);
    Fill(dst, 30); // more points than the source: the copy shrinks it
    ASSERT_EQ(CopyCurve(src, dst), 1);
    EXPECT_NE(dst.points, src.points);
    EXPECT_EQ(dst.count, 11);
    // The source has grown to capacity 16 for its 11 points; the copy takes only what is in use.
    EXPECT_EQ(dst.capacity, 11);
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(dst.points[k].x, src.points[k].x);
        EXPECT_EQ(dst.points[k].y, src.points[k].y);
    }
    EXPECT_EQ(dst.name, "Ic(H) step 2");
    EXPECT_EQ(dst.parameter, 1.25e-4f);
    // Both ends are equal because the source was widened by a single point. The extents are copied
    // as they stand and not worked out from the points, whose x values run from 0 to 10.
    EXPECT_EQ(dst.minX, -3.0f);
    EXPECT_EQ(dst.maxX, -3.0f);
    EXPECT_EQ(dst.minY, 40.0f);
    EXPECT_EQ(dst.maxY, 40.0f);
    // Changing the source afterwards shows that the two curves share no memory.
    src.points[0].y = 77.0f;
    EXPECT_EQ(dst.points[0].y, 2.0f);
}

TEST_F(CurveStoreTest, RefusedCopyLeavesDestinationUnchanged) {
    OwnedCurve src(alloc);
    Fill(src, 20);
    OwnedCurve dst(alloc);
    Fill(dst, 3, 5.0f);
    dst.name.Assign("keep");
    CurvePoint* const block = dst.points;
    alloc.RefuseAll();
    // Copying reports failure with 0 and success with 1, whereas the resizing functions report
    // failure with -1.
    EXPECT_EQ(CopyCurve(src, dst), 0);
    alloc.AllowAll();
    EXPECT_EQ(dst.points, block);
    EXPECT_EQ(dst.count, 3);
    // The name is still the old one, so a refusal must be noticed before any field of the
    // destination is overwritten.
    EXPECT_EQ(dst.name, "keep");
    EXPECT_EQ(dst.points[2].y, 25.0f);
}

TEST_F(CurveStoreTest, InitCopyCurveReleasesTheOldDestinationPoints) {
    OwnedCurve src(alloc);
    Fill(src, 2);
    OwnedCurve dst(alloc);
    Fill(dst, 40);
    dst.name.Assign("old");
    InitCopyCurve(src, dst);
    EXPECT_EQ(dst.count, 2);
    EXPECT_TRUE(dst.name.empty());
    // One block for each of the two curves. A third would mean that the old array was dropped
    // without being released.
    EXPECT_EQ(alloc.LiveBlocks(), 2u); // the old 40-point array is gone
}

TEST_F(CurveStoreTest, ScaleCopyCurveScalesSourceWidensItsExtentsAndCopies) {
    OwnedCurve src(alloc);
    AppendPoint(src, 1.0f, -2.0f);
    AppendPoint(src, -3.0f, 0.5f);
    AppendPoint(src, 2.0f, 4.0f);
    src.name.Assign("dxb");
    OwnedCurve dst(alloc);
    Fill(dst, 9);
    // The source itself is scaled in place and then copied: (1, -2) becomes (2, 20) in both
    // curves. Calling this twice on one source would scale it twice.
    Curve& result = ScaleCopyCurve(src, 2.0f, -10.0f, dst);
    EXPECT_EQ(&result, &dst);
    const CurvePoint want[] = {{2.0f, 20.0f}, {-6.0f, -5.0f}, {4.0f, -40.0f}};
    // The casts give both entries the same type, which the braced list needs.
    for (const Curve* c : {static_cast<const Curve*>(&src), static_cast<const Curve*>(&dst)}) {
        ASSERT_EQ(c->count, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(c->points[k].x, want[k].x);
            EXPECT_EQ(c->points[k].y, want[k].y);
        }
        // The extents come from the scaled points: x is 2, -6 and 4, so it runs from -6 to 4. The
        // negative factor turns the lowest y, -2, into 20, near the top of the range instead of
        // the bottom.
        EXPECT_EQ(c->minX, -6.0f);
        EXPECT_EQ(c->maxX, 4.0f);
        EXPECT_EQ(c->minY, -40.0f);
        EXPECT_EQ(c->maxY, 20.0f);
        EXPECT_EQ(c->name, "dxb");
    }
    EXPECT_NE(dst.points, src.points);
}

TEST_F(CurveStoreTest, WidenExtentsOnlyWidens) {
    Curve c;
    WidenExtents(c, 5.0f, -1.0f);
    EXPECT_EQ(c.minX, 5.0f);
    EXPECT_EQ(c.maxX, 5.0f);
    EXPECT_EQ(c.minY, -1.0f);
    EXPECT_EQ(c.maxY, -1.0f);
    // The three calls each move some ends and leave the others: (7, -2) raises maxX and lowers
    // minY, (6, 3) raises only maxY, and (-1, 0) lowers only minX.
    WidenExtents(c, 7.0f, -2.0f);
    WidenExtents(c, 6.0f, 3.0f);
    WidenExtents(c, -1.0f, 0.0f);
    EXPECT_EQ(c.minX, -1.0f);
    EXPECT_EQ(c.maxX, 7.0f);
    EXPECT_EQ(c.minY, -2.0f);
    EXPECT_EQ(c.maxY, 3.0f);
}

TEST_F(CurveStoreTest, CurveExtremesScanThePointsInUse) {
    struct Case {
        const char* what;
        float (*scan)(const Curve&);
        float empty;
        float filled;
    };
    const Case cases[] = {
        {"MaxX", CurveMaxX, -Big, 3.0f},
        {"MaxY", CurveMaxY, -Big, 9.0f},
        {"MinX", CurveMinX, Big, -4.0f},
        {"MinY", CurveMinY, Big, -0.5f},
    };
    for (const Case& t : cases) {
        OwnedCurve c(alloc);
        EXPECT_EQ(t.scan(c), t.empty) << t.what;
        AppendPoint(c, 1.0f, 9.0f);
        AppendPoint(c, -4.0f, -0.5f);
        AppendPoint(c, 3.0f, 2.0f);
        AppendPoint(c, 100.0f, -100.0f); // stored, then dropped from use
        // The fourth point stays in memory but no longer counts. If it were scanned, MaxX would
        // give 100 and MinY -100.
        c.count = 3;
        WidenExtents(c, 50.0f, 50.0f); // the extent fields are not consulted
        EXPECT_EQ(t.scan(c), t.filled) << t.what;
    }
}

// --- sets ---

TEST_F(CurveStoreTest, NewSetIsEmpty) {
    CurveSet set(alloc);
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.curves, nullptr);
    EXPECT_EQ(set.info.date, 0);
    EXPECT_EQ(set.info.timeSpent, 0.0f);
    EXPECT_TRUE(set.info.graphName.empty());
    EXPECT_TRUE(set.info.comment.empty());
}

TEST_F(CurveStoreTest, CurveAtClampsToCurveZero) {
    CurveSet set(alloc);
    FillSet(set, 3);
    EXPECT_EQ(&CurveAt(set, 2), &set.curves[2]);
    // Index 3 equals the count and is the first one out of range. Unlike PointAt this takes no
    // host, so the fallback to curve 0 is silent.
    EXPECT_EQ(&CurveAt(set, 3), &set.curves[0]);
    EXPECT_EQ(&CurveAt(set, 65535), &set.curves[0]);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CurveStoreTest, CurveAtOnEmptySetYieldsAnEmptyCurveOutsideTheSet) {
    CurveSet set(alloc);
    // An empty set has no curve 0 to fall back on, so the set lends a spare curve that is not
    // counted in it.
    Curve& spare = CurveAt(set, 0);
    ExpectFresh(spare);
    Fill(spare, 12); // a careless caller fills it
    spare.name.Assign("stray");
    EXPECT_EQ(set.count, 0);
    // Asking again gives the spare reset, without the twelve points and the name it was given
    // above.
    ExpectFresh(CurveAt(set, 4));
    Fill(CurveAt(set, 0), 3); // left filled: the set's destruction releases it
}

TEST_F(CurveStoreTest, ResizeCurveSetShrinkFreesAndRegrowGivesFreshCurves) {
    CurveSet set(alloc);
    FillSet(set, 5);
    EXPECT_EQ(alloc.LiveBlocks(), 6u); // curve array + five point arrays
    ASSERT_EQ(ResizeCurveSet(set, 2), 2);
    // The curve array and two point arrays remain: shrinking releases the points of the three
    // curves cut off.
    EXPECT_EQ(alloc.LiveBlocks(), 3u);
    EXPECT_EQ(alloc.BytesOf(set.curves), 2 * sizeof(Curve));
    EXPECT_EQ(Names(set), (std::vector<std::string>{"c0", "c1"}));
    ExpectPointsFollowNames(set);
    ASSERT_EQ(ResizeCurveSet(set, 4), 4);
    // Limited to two curves because the new ones have empty names, and taking the substring from
    // position 1 of an empty string throws.
    ExpectPointsFollowNames(set, 2); // curves 0 and 1 untouched ...
    for (std::uint16_t i = 2; i < 4; ++i) {
        ExpectFresh(CurveAt(set, i)); // ... curves 2 and 3 fresh
        EXPECT_EQ(CurveAt(set, i).parameter, 0.0f);
    }
    ASSERT_EQ(ResizeCurveSet(set, 0), 0);
    EXPECT_EQ(set.curves, nullptr);
    EXPECT_EQ(alloc.LiveBlocks(), 0u);
}

TEST_F(CurveStoreTest, RefusedCurveArrayKeepsTheSet) {
    CurveSet set(alloc);
    FillSet(set, 3);
    Curve* const block = set.curves;
    alloc.RefuseAll();
    // Growing the curve array is all or nothing: on refusal the old array, its count and every
    // point stay valid.
    EXPECT_EQ(ResizeCurveSet(set, 7), -1);
    alloc.AllowAll();
    EXPECT_EQ(set.curves, block);
    EXPECT_EQ(set.count, 3);
    ExpectPointsFollowNames(set);
}

TEST_F(CurveStoreTest, DeleteCurvesRemovesARangeAndKeepsTheOrder) {
    struct Case {
        int first;
        int last;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {4, 4, {"c0", "c1", "c2", "c3"}},       // the last curve
        {1, 1, {"c0", "c2", "c3", "c4"}},       // an inner curve
        {0, 0, {"c1", "c2", "c3", "c4"}},       // the first
        {1, 3, {"c0", "c4"}},                   // a range
        {3, 4, {"c0", "c1", "c2"}},             // a range to the end
        {0, 4, {}},                             // everything
        {5, 5, {"c0", "c1", "c2", "c3", "c4"}}, // first beyond the curves
        {2, 5, {"c0", "c1", "c2", "c3", "c4"}}, // last beyond the curves
        {3, 1, {"c0", "c1", "c2", "c3", "c4"}}, // reversed range
    };
    for (const Case& t : cases) {
        CurveSet set(alloc);
        FillSet(set, 5);
        // Both ends belong to the range, so 1..3 removes three curves and c4 moves to index 1. The
        // result is 0 even when a bad range removes nothing; only the count tells a caller what
        // happened.
        EXPECT_EQ(DeleteCurves(set, static_cast<std::uint16_t>(t.first),
                               static_cast<std::uint16_t>(t.last)),
                  0);
        EXPECT_EQ(Names(set), t.left) << t.first << ".." << t.last;
        ExpectPointsFollowNames(set);
        // One block per curve left, plus the curve array while there is one.
        EXPECT_EQ(alloc.LiveBlocks(), t.left.size() + (t.left.empty() ? 0 : 1));
        // With no curves left there is no curve array whose size could be asked for.
        if (!t.left.empty()) {
            EXPECT_EQ(alloc.BytesOf(set.curves), t.left.size() * sizeof(Curve));
        }
    }
}

TEST_F(CurveStoreTest, DeleteCurvesKeepsTheLargerArrayWhenShrinkingIsRefused) {
    CurveSet set(alloc);
    FillSet(set, 4);
    Curve* const block = set.curves;
    alloc.RefuseAll();
    // The deletion itself needs no memory, so it succeeds although the array cannot be made
    // smaller: two curves in use in a block for four.
    EXPECT_EQ(DeleteCurves(set, 1, 2), 0);
    alloc.AllowAll();
    EXPECT_EQ(set.curves, block);
    EXPECT_EQ(Names(set), (std::vector<std::string>{"c0", "c3"}));
    ExpectPointsFollowNames(set);
    ASSERT_EQ(ResizeCurveSet(set, 3), 3);
    // Slot 2 held c2 before the deletion. Growing back over it must give an empty curve and not
    // the old record with its released points.
    ExpectFresh(CurveAt(set, 2));
}

TEST_F(CurveStoreTest, SwapCurvesExchangesRecordsWhole) {
    struct Case {
        int a;
        int b;
        int result;
        std::vector<std::string> order;
    };
    // Either index out of range gives -1 and changes nothing, which is why 3 is tried in both
    // positions. Swapping a curve with itself succeeds.
    const Case cases[] = {
        {0, 2, 0, {"c2", "c1", "c0"}},  {2, 1, 0, {"c0", "c2", "c1"}},
        {1, 1, 0, {"c0", "c1", "c2"}},  {0, 3, -1, {"c0", "c1", "c2"}},
        {3, 0, -1, {"c0", "c1", "c2"}},
    };
    for (const Case& t : cases) {
        CurveSet set(alloc);
        FillSet(set, 3);
        EXPECT_EQ(SwapCurves(set, static_cast<std::uint16_t>(t.a), static_cast<std::uint16_t>(t.b)),
                  t.result);
        EXPECT_EQ(Names(set), t.order) << t.a << "<->" << t.b;
        ExpectPointsFollowNames(set);
        for (std::uint16_t i = 0; i < set.count; ++i) {
            const Curve& c = CurveAt(set, i);
            // The parameter is half the number in the name, so c2 must carry 1.0 wherever it now
            // stands.
            EXPECT_EQ(c.parameter, 0.5f * std::stoi(c.name.str().substr(1)));
        }
    }
}

TEST_F(CurveStoreTest, CopyCurveSetIsDeepAndKeepsTheDestinationDate) {
    CurveSet src(alloc);
    FillSet(src, 3);
    src.info.date = 812345678;
    src.info.timeSpent = 12.5f;
    src.info.graphName.Assign("I-V Characteristics");
    src.info.xUnit.Assign("A");
    src.info.yUnit.Assign("V");
    src.info.designer.Assign("lab 2");
    src.info.chipName.Assign("chip 7");
    src.info.circuitName.Assign("JJ 3");
    src.info.comment.Assign("4.2 K\r\nshielded");
    CurveSet dst(alloc);
    // More curves than the source has, so the copy must also release the two left over.
    FillSet(dst, 5);
    dst.info.date = 700000000;
    dst.info.comment.Assign("old");

    ASSERT_EQ(CopyCurveSet(src, dst), 1);
    EXPECT_EQ(Names(dst), Names(src));
    ExpectPointsFollowNames(dst);
    for (std::uint16_t i = 0; i < 3; ++i)
        EXPECT_NE(dst.curves[i].points, src.curves[i].points);
    // The date is the one field of the picture's data that stays with the destination;
    // CopyPictureInfo below does copy it.
    EXPECT_EQ(dst.info.date, 700000000);
    EXPECT_EQ(dst.info.timeSpent, 12.5f);
    EXPECT_EQ(dst.info.graphName, "I-V Characteristics");
    EXPECT_EQ(dst.info.xUnit, "A");
    EXPECT_EQ(dst.info.yUnit, "V");
    EXPECT_EQ(dst.info.designer, "lab 2");
    EXPECT_EQ(dst.info.chipName, "chip 7");
    EXPECT_EQ(dst.info.circuitName, "JJ 3");
    EXPECT_EQ(dst.info.comment, "4.2 K\r\nshielded");
    src.curves[1].points[0].y = -1.0f;
    // Point 0 of curve 1 was filled with tag 1 and keeps that value although the source now holds
    // -1.
    EXPECT_EQ(dst.curves[1].points[0].y, 1.0f);
}

TEST_F(CurveStoreTest, CopyCurveSetOfAnEmptySetEmptiesTheDestination) {
    CurveSet src(alloc);
    src.info.graphName.Assign("blank");
    CurveSet dst(alloc);
    FillSet(dst, 2);
    ASSERT_EQ(CopyCurveSet(src, dst), 1);
    EXPECT_EQ(dst.count, 0);
    // The picture's data is copied even when there are no curves to go with it.
    EXPECT_EQ(dst.info.graphName, "blank");
}

TEST_F(CurveStoreTest, CopyCurveSetFailures) {
    struct Case {
        const char* what;
        long grants; // destination allocations served before refusing
        int count;   // destination curves afterwards
        bool cleared;
    };
    // The destination holds 2 curves; the source 4. The first grant is the
    // curve array, then one per curve copied.
    const Case cases[] = {
        {"curve array refused", 0, 2, false},
        {"third curve refused", 3, 0, true},
    };
    for (const Case& t : cases) {
        TestAllocator other; // the source's blocks, never refused
        CurveSet src(other);
        FillSet(src, 4);
        CurveSet dst(alloc);
        FillSet(dst, 2);
        dst.info.date = 5;
        dst.info.chipName.Assign("mine");
        // Set after FillSet, so the grants are counted from the copy alone.
        alloc.grants = t.grants;
        // The 0 does not say which failure happened. A caller must look at the count to learn
        // whether its old curves are still there.
        EXPECT_EQ(CopyCurveSet(src, dst), 0) << t.what;
        alloc.AllowAll();
        EXPECT_EQ(dst.count, t.count) << t.what;
        // A refusal at the first step comes before anything is changed, so date and chip name
        // survive. Later on the old contents are already gone and the data is reset with the
        // curves.
        EXPECT_EQ(dst.info.date, t.cleared ? 0 : 5) << t.what;
        EXPECT_EQ(dst.info.chipName, t.cleared ? "" : "mine") << t.what;
        if (t.cleared) {
            EXPECT_EQ(alloc.LiveBlocks(), 0u) << t.what;
        } else {
            ExpectPointsFollowNames(dst);
        }
    }
}

TEST_F(CurveStoreTest, CopyPictureInfoCopiesTheDateAndLeavesCurves) {
    CurveSet src(alloc);
    src.info.date = 1234;
    src.info.timeSpent = 0.75f;
    src.info.yUnit.Assign("%");
    CurveSet dst(alloc);
    FillSet(dst, 2);
    CopyPictureInfo(src, dst);
    EXPECT_EQ(dst.info.date, 1234);
    EXPECT_EQ(dst.info.timeSpent, 0.75f);
    EXPECT_EQ(dst.info.yUnit, "%");
    EXPECT_EQ(dst.count, 2);
    ExpectPointsFollowNames(dst);
}

TEST_F(CurveStoreTest, ClearCurveSetReleasesCurvesAndInfo) {
    CurveSet set(alloc);
    FillSet(set, 3);
    set.info.date = 99;
    set.info.timeSpent = 4.0f;
    set.info.designer.Assign("x");
    ClearCurveSet(set);
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.curves, nullptr);
    EXPECT_EQ(set.info.date, 0);
    EXPECT_EQ(set.info.timeSpent, 0.0f);
    EXPECT_TRUE(set.info.designer.empty());
    // Checked while the set is still alive, so it is the clearing that released the blocks and not
    // the destructor.
    EXPECT_EQ(alloc.LiveBlocks(), 0u);
}

TEST_F(CurveStoreTest, InitCurveSetOnAFilledSetReleasesItsCurves) {
    CurveSet set(alloc);
    FillSet(set, 3);
    // The set may already own curves; merely resetting its pointer would leave their four blocks
    // without an owner.
    InitCurveSet(set);
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(alloc.LiveBlocks(), 0u);
}

TEST_F(CurveStoreTest, SwapCurveSetsExchangesEverything) {
    // Declared outside the inner block so that it outlives both sets. TearDown looks only at
    // alloc, so this allocator is checked separately at the end.
    TestAllocator other;
    {
        CurveSet a(alloc);
        FillSet(a, 2);
        a.info.date = 1;
        CurveSet b(other);
        FillSet(b, 3);
        b.info.date = 2;
        Curve* const aCurves = a.curves;
        // The arrays change hands by pointer and nothing is copied. Each allocator goes along with
        // its blocks, or they would later be given back to the wrong one.
        SwapCurveSets(a, b);
        EXPECT_EQ(b.curves, aCurves);
        EXPECT_EQ(a.count, 3);
        EXPECT_EQ(b.count, 2);
        EXPECT_EQ(a.info.date, 2);
        EXPECT_EQ(b.info.date, 1);
        ExpectPointsFollowNames(a);
        // Growing a now takes blocks from the allocator its curves came from.
        ASSERT_EQ(AppendPoint(CurveAt(a, 0), 1.0f, 10.0f), 2);
        ASSERT_EQ(ResizeCurveSet(a, 4), 4);
    }
    EXPECT_EQ(other.LiveBlocks(), 0u);
}

TEST_F(CurveStoreTest, SetExtremesOverAllCurves) {
    struct Case {
        const char* what;
        float (*scan)(const CurveSet&);
        float empty;
        float filled;
    };
    const Case cases[] = {
        {"MaxX", CurveSetMaxX, -Big, 5.0f},
        {"MaxY", CurveSetMaxY, -Big, 2.0f},
        {"MinX", CurveSetMinX, Big, -1.0f},
        {"MinY", CurveSetMinY, Big, -8.0f},
    };
    for (const Case& t : cases) {
        CurveSet set(alloc);
        EXPECT_EQ(t.scan(set), t.empty) << t.what;
        ASSERT_EQ(ResizeCurveSet(set, 3), 3);
        AppendPoint(set.curves[0], -1.0f, 2.0f);
        AppendPoint(set.curves[0], 0.0f, 1.0f);
        // The empty curve reports -Big and +Big as its extremes, and these must not win over the
        // real values of curves 0 and 2.
        AppendPoint(set.curves[2], 5.0f, -8.0f); // curve 1 stays empty
        EXPECT_EQ(t.scan(set), t.filled) << t.what;
    }
}

TEST_F(CurveStoreTest, ResizeAllCurvesGivesEveryCurveNPoints) {
    CurveSet set(alloc);
    FillSet(set, 3);
    ASSERT_EQ(ResizeAllCurves(set, 6), 6);
    for (std::uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(set.curves[i].count, 6);
        EXPECT_EQ(set.curves[i].capacity, 6);
        // The first point of each curve survives, so the resize keeps existing data while bringing
        // curves of 1, 2 and 3 points to six.
        EXPECT_EQ(set.curves[i].points[0].y, static_cast<float>(i));
    }
}

TEST_F(CurveStoreTest, ResizeAllCurvesStopsAtTheFirstRefusal) {
    CurveSet set(alloc);
    FillSet(set, 3);
    CurvePoint* const second = set.curves[1].points;
    // Enough for curve 0 only. Its new size is not taken back when curve 1 is refused, so after a
    // -1 the curves may have different lengths.
    alloc.grants = 1;
    EXPECT_EQ(ResizeAllCurves(set, 100), -1);
    alloc.AllowAll();
    EXPECT_EQ(set.curves[0].count, 100);
    EXPECT_EQ(set.curves[0].capacity, 100);
    EXPECT_EQ(set.curves[1].points, second);
    EXPECT_EQ(set.curves[1].count, 2);
    EXPECT_EQ(set.curves[2].count, 3);
    EXPECT_EQ(alloc.refusals, 1); // the third curve was not tried
}

TEST_F(CurveStoreTest, AllocationsAboveABudgetAreRefused) {
    CurveSet set(alloc);
    FillSet(set, 2);
    // A request of exactly this size is still granted; one point more is refused and leaves the
    // curve with its two points.
    alloc.maxBytes = 1000 * sizeof(CurvePoint);
    EXPECT_EQ(ResizeCurve(set.curves[0], 1000), 1000);
    EXPECT_EQ(ResizeCurve(set.curves[1], 1001), -1);
    alloc.AllowAll();
    EXPECT_EQ(set.curves[1].count, 2);
}

} // namespace
} // namespace quorbit
