#include "curves/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/test_allocator.h"
#include "fakes/fake_host.h"

namespace quorbit {
namespace {

using fakes::FakeHost;
using test::TestAllocator;
namespace mb = platform::mb;

// Checks for leaks after the sets built on it are gone.
struct CheckedAllocator {
    ~CheckedAllocator() { EXPECT_EQ(alloc.LiveBlocks(), 0u) << "blocks leaked"; }
    TestAllocator alloc;
};

class UndoTest : public ::testing::Test {
protected:
    UndoTest() : pictures(checked.alloc), ui(host) {
        ui.mainWindow = host.NewWindow({0, 0, 640, 480});
    }

    // Curves named prefix0, prefix1, ...; curve i has i + 2 points (k, 100 i + k).
    static void Fill(CurveSet& set, int curves, const std::string& prefix) {
        ASSERT_EQ(ResizeCurveSet(set, static_cast<std::uint16_t>(curves)), curves);
        for (int i = 0; i < curves; ++i) {
            Curve& c = CurveAt(set, static_cast<std::uint16_t>(i));
            c.name.Assign(prefix + std::to_string(i));
            for (int k = 0; k < i + 2; ++k)
                ASSERT_GT(AppendPoint(c, float(k), float(100 * i + k)), 0);
        }
    }
    static std::vector<std::string> Names(const CurveSet& set) {
        std::vector<std::string> names;
        for (std::uint16_t i = 0; i < set.count; ++i)
            names.push_back(set.curves[i].name.str());
        return names;
    }
    static void ExpectPoints(const CurveSet& set) {
        for (std::uint16_t i = 0; i < set.count; ++i) {
            const Curve& c = set.curves[i];
            ASSERT_EQ(c.count, i + 2);
            for (int k = 0; k < c.count; ++k) {
                EXPECT_EQ(c.points[k].x, float(k));
                EXPECT_EQ(c.points[k].y, float(100 * i + k));
            }
        }
    }

    CheckedAllocator checked;
    TestAllocator& alloc = checked.alloc;
    Pictures pictures;
    FakeHost host;
    Ui ui;
    CurveSet& current = pictures.CurrentPicture;
    CurveSet& undo = pictures.UndoPicture;
};

TEST_F(UndoTest, SnapshotCopiesThePictureButNotItsDateAndEnablesUndo) {
    Fill(current, 3, "a");
    current.info.date = 1766331000;
    current.info.timeSpent = 2.5f;
    current.info.graphName.Assign("Ic(H)");
    EXPECT_FALSE(pictures.undoAvailable);

    EXPECT_EQ(TakeUndoSnapshot(ui, pictures), 1);

    EXPECT_TRUE(pictures.undoAvailable);
    EXPECT_EQ(Names(undo), (std::vector<std::string>{"a0", "a1", "a2"}));
    ExpectPoints(undo);
    EXPECT_NE(undo.curves[0].points, current.curves[0].points) << "the snapshot owns its points";
    EXPECT_EQ(undo.info.graphName, "Ic(H)");
    EXPECT_EQ(undo.info.timeSpent, 2.5f);
    EXPECT_EQ(undo.info.date, 0) << "the copy leaves the undo set's own date";
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(UndoTest, EmptyPictureTakesNoSnapshot) {
    // Never a snapshot: the menu item stays grayed.
    EXPECT_EQ(TakeUndoSnapshot(ui, pictures), 1);
    EXPECT_FALSE(pictures.undoAvailable);
    EXPECT_EQ(undo.count, 0);

    // An older snapshot survives a command on an empty picture.
    Fill(current, 2, "old");
    ASSERT_EQ(TakeUndoSnapshot(ui, pictures), 1);
    ClearCurveSet(current);
    EXPECT_EQ(TakeUndoSnapshot(ui, pictures), 1);
    EXPECT_EQ(Names(undo), (std::vector<std::string>{"old0", "old1"}));
    ExpectPoints(undo);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(UndoTest, RefusedCopyAsksWhetherToGoOnWithoutUndo) {
    struct Case {
        const char* what;
        bool olderSnapshot; // an older snapshot of one curve "old0"
        long grants;        // allocations served before the store runs dry
        int answer;
        int result;
        std::vector<std::string> undoAfter;
        bool undoAvailable;
    };
    const Case cases[] = {
        // The curve array cannot grow: the undo set stays as it was.
        {"no array, No", true, 0, platform::AnswerNo, 0, {"old0"}, true},
        {"no array, Yes", true, 0, platform::AnswerYes, 1, {"old0"}, true},
        // The array grows but a curve's points cannot be copied: the undo
        // set is emptied.
        {"no points, No", true, 1, platform::AnswerNo, 0, {}, true},
        {"no points, Yes", true, 1, platform::AnswerYes, 1, {}, true},
        // A failed first snapshot leaves the menu item grayed.
        {"first snapshot fails", false, 0, platform::AnswerYes, 1, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alloc.AllowAll();
        ClearCurveSet(current);
        ClearCurveSet(undo);
        pictures.undoAvailable = false;
        host.messages.clear();
        host.beeps.clear();
        if (c.olderSnapshot) {
            Fill(current, 1, "old");
            ASSERT_EQ(TakeUndoSnapshot(ui, pictures), 1);
            ClearCurveSet(current);
        }
        Fill(current, 4, "new");
        alloc.grants = c.grants;
        host.answers = {c.answer};

        EXPECT_EQ(TakeUndoSnapshot(ui, pictures), c.result);

        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Not enough memory to provide 'Undo'\nContinue Anyway?");
        EXPECT_EQ(host.messages[0].title, "Undo");
        EXPECT_EQ(host.messages[0].style, mb::YesNo | mb::IconQuestion);
        EXPECT_EQ(host.messages[0].owner, ui.mainWindow);
        EXPECT_EQ(host.beeps, (std::vector<platform::BeepKind>{platform::BeepKind::Question}));
        EXPECT_EQ(Names(undo), c.undoAfter);
        EXPECT_EQ(pictures.undoAvailable, c.undoAvailable);
        EXPECT_EQ(Names(current), (std::vector<std::string>{"new0", "new1", "new2", "new3"}))
            << "the picture is never touched";
        ExpectPoints(current);
    }
    alloc.AllowAll();
}

TEST_F(UndoTest, UndoExchangesThePicturesAndUndoAgainRestoresTheChange) {
    Fill(current, 2, "raw");
    current.info.date = 1000;
    ASSERT_EQ(TakeUndoSnapshot(ui, pictures), 1);
    // A command changes the picture: fewer curves, new names, a new date.
    ASSERT_EQ(ResizeCurveSet(current, 1), 1);
    current.curves[0].name.Assign("smooth0");
    current.info.date = 2000;
    current.info.graphName.Assign("smoothed");
    const CurvePoint* changedPoints = current.curves[0].points;

    ASSERT_EQ(UndoCommand(pictures), 1);
    EXPECT_EQ(Names(current), (std::vector<std::string>{"raw0", "raw1"}));
    ExpectPoints(current);
    EXPECT_EQ(current.info.date, 0) << "the undo set's own date comes with the first undo";
    EXPECT_EQ(Names(undo), (std::vector<std::string>{"smooth0"}));
    EXPECT_EQ(undo.curves[0].points, changedPoints) << "exchanged, not copied";

    ASSERT_EQ(UndoCommand(pictures), 1);
    EXPECT_EQ(Names(current), (std::vector<std::string>{"smooth0"}));
    EXPECT_EQ(current.info.date, 2000);
    EXPECT_EQ(current.info.graphName, "smoothed");
    EXPECT_EQ(current.curves[0].points, changedPoints);
    EXPECT_EQ(Names(undo), (std::vector<std::string>{"raw0", "raw1"}));
}

TEST_F(UndoTest, UndoDoesNothingWhileGrayed) {
    Fill(current, 2, "a");
    EXPECT_EQ(UndoCommand(pictures), 0);
    EXPECT_EQ(Names(current), (std::vector<std::string>{"a0", "a1"}));
}

TEST_F(UndoTest, ClearScreen) {
    struct Case {
        const char* what;
        int curves; // in the picture before the command
        bool refuse;
        int answer;
        int result;
        int curvesAfter;
        std::vector<std::string> undoAfter;
    };
    const Case cases[] = {
        {"clears after the snapshot", 3, false, 0, 1, 0, {"a0", "a1", "a2"}},
        {"empty picture, no snapshot", 0, false, 0, 1, 0, {"older0"}},
        {"no memory, No keeps the picture", 3, true, platform::AnswerNo, 0, 3, {"older0"}},
        {"no memory, Yes clears anyway", 3, true, platform::AnswerYes, 1, 0, {"older0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alloc.AllowAll();
        ClearCurveSet(current);
        ClearCurveSet(undo);
        Fill(current, 1, "older");
        ASSERT_EQ(TakeUndoSnapshot(ui, pictures), 1);
        ClearCurveSet(current);
        Fill(current, c.curves, "a");
        current.info.graphName.Assign("before");
        if (c.refuse)
            alloc.RefuseAll();
        host.answers = {c.answer};

        EXPECT_EQ(ClearScreen(ui, pictures), c.result);

        EXPECT_EQ(current.count, c.curvesAfter);
        EXPECT_EQ(current.info.graphName, c.result ? "" : "before");
        EXPECT_EQ(Names(undo), c.undoAfter);
    }
    alloc.AllowAll();
}

TEST_F(UndoTest, UndoAfterClearScreenBringsTheCurvesBack) {
    Fill(current, 3, "a");
    ASSERT_EQ(ClearScreen(ui, pictures), 1);
    ASSERT_EQ(current.count, 0);
    ASSERT_EQ(UndoCommand(pictures), 1);
    EXPECT_EQ(Names(current), (std::vector<std::string>{"a0", "a1", "a2"}));
    ExpectPoints(current);
}

} // namespace
} // namespace quorbit
