/*
 * Drives the cursors window through a fake dialog and checks what it writes, which state it keeps
 * and which pixels it leaves on a raster. Marks are drawn by XOR, so drawing one a second time
 * removes it, and the window has to know at each moment which marks are on the screen. Most tests
 * build a picture, open the window, send scroll, menu or close events, and then compare texts,
 * state and pixels. The picture is changed in place behind the window's back, and a repaint or a
 * reopening lets the window catch up.
 */
#include "plot/cursors.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "plot/raster_canvas.h"
#include "shell/unit_prefix.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::Colour;
using testing_raster::RasterCanvas;
namespace scroll = platform::scroll;

// A picture of `curves` curves; curve k has points[k] points on y = 2x,
// x stepping by 1.
void MakePicture(CurveSet& set, const std::vector<int>& points) {
    // Clearing first lets a test call this again for a smaller picture without keeping points of
    // the earlier one.
    ClearCurveSet(set);
    // A failed ASSERT leaves just this function, not the calling test, and it compiles here
    // because the function returns void.
    ASSERT_EQ(ResizeCurveSet(set, static_cast<std::uint16_t>(points.size())),
              static_cast<int>(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k)
        for (int i = 0; i < points[k]; ++i)
            ASSERT_GT(AppendPoint(set.curves[k], static_cast<float>(i), 2.0f * i), 0);
    set.info.xUnit.Assign("A");
    set.info.yUnit.Assign("V");
}

// The main window's screen as a raster, the view mapping one data unit to
// ten pixels from (20, 180).
struct CursorsFixture : testing::Test {
    // Data point (x, y) lands on pixel (20 + 10x, 180 - 10y), so (4, 8) is at (60, 100). The tests
    // rely on these numbers to keep neighbouring marks apart.
    CursorsFixture() {
        view.plotLeft = 20;
        view.plotBottom = 180;
        view.minX = 0;
        view.minY = 0;
        view.xPerPixel = 0.1;
        view.yPerPixel = 0.1;
    }

    FakeDialog& Open() {
        // Toggle opens a closed window and closes an open one, so this must be called while the
        // window is closed. After a reopening, use the newly returned dialog.
        window.Toggle();
        EXPECT_TRUE(window.Checked());
        return *dynamic_cast<FakeDialog*>(window.Window());
    }
    // What the main window does when it is drawn again: a fresh picture
    // without the marks, then the refresh of its tool windows.
    void Repaint(FakeDialog& dialog) {
        // The raster must be blank before the refresh: XORing the marks over their old copies
        // would erase them.
        screen = RasterCanvas(200, 200);
        dialog.Refresh();
    }
    // The offset is in pixels with dy pointing down. A mark leaves its own point free, so tests
    // look at (3, -3), which lies on the upper right stroke.
    Colour Pixel(double x, double y, int dx, int dy) const {
        platform::Point p;
        MapToPixel(view, x, y, p);
        return screen.At(p.x + dx, p.y + dy);
    }

    FakeHost host;
    Ui ui{host};
    CurveSet picture;
    PlotView view;
    RasterCanvas screen{200, 200};
    int checkChanges = 0;
    // Keep this member last. It is built from the ones above, and its callbacks reach the screen
    // and the counter, so these must be constructed before it and destroyed after it.
    CursorsWindow window{
        ui, picture, view,
        CursorsWindowServices{
            [this](const std::function<void(platform::Canvas&)>& draw) { draw(screen); },
            [this] { ++checkChanges; }}};
};

TEST(CursorMarkTest, SecondDrawingTakesTheMarkOut) {
    RasterCanvas canvas(100, 100);
    // On white, XOR gives the complement of the pen colour. The fixture's raster starts out as
    // zero, where XOR leaves the pen colour itself.
    canvas.FillRect({0, 0, 100, 100}, platform::Rgb(255, 255, 255));
    PlotView view;
    view.plotLeft = 10;
    view.plotBottom = 90;
    view.xPerPixel = view.yPerPixel = 0.1;
    const std::vector<Colour> before = canvas.Pixels();

    // (4, 4) maps to 10 + 40 across and 90 - 40 down, which is pixel (50, 50).
    DrawCursorMark(canvas, view, 4.0, 4.0, kCursorPens[0]);
    // The four strokes around (50, 50), the point itself left free.
    EXPECT_EQ(canvas.At(50, 50), platform::Rgb(255, 255, 255));
    EXPECT_EQ(canvas.At(53, 53), platform::Rgb(255, 0, 0)); // white XOR cyan
    EXPECT_EQ(canvas.At(47, 53), platform::Rgb(255, 0, 0));
    EXPECT_EQ(canvas.At(47, 47), platform::Rgb(255, 0, 0));
    EXPECT_EQ(canvas.At(53, 47), platform::Rgb(255, 0, 0));
    EXPECT_EQ(canvas.At(59, 59), platform::Rgb(255, 255, 255)); // end pixel left out
    // Without this check, a function that draws nothing would also pass the final comparison.
    EXPECT_NE(canvas.Pixels(), before);

    DrawCursorMark(canvas, view, 4.0, 4.0, kCursorPens[0]);
    EXPECT_EQ(canvas.Pixels(), before);
}

TEST(CursorMenuTest, ColumnsOfTenAndOfTwentyAboveSixtyCurves) {
    struct Case {
        int curves;
        std::vector<int> columnStarts;
    };
    // The first item counts as the start of a column. With 60 curves there are still six columns
    // of ten; one more curve changes the length to twenty and gives four.
    const Case cases[] = {
        {1, {0}},
        {25, {0, 10, 20}},
        {60, {0, 10, 20, 30, 40, 50}},
        {61, {0, 20, 40, 60}},
    };
    for (const Case& c : cases) {
        CurveSet set;
        MakePicture(set, std::vector<int>(static_cast<std::size_t>(c.curves), 3));
        const auto items = CursorCurveMenu(set, 2);
        ASSERT_EQ(items.size(), static_cast<std::size_t>(c.curves));
        std::vector<int> starts;
        for (std::size_t k = 0; k < items.size(); ++k) {
            EXPECT_EQ(items[k].id, kCursorCurveItem + static_cast<int>(k));
            // The cursor curve is index 2, so in the case of a single curve no item is checked.
            EXPECT_EQ(items[k].checked, k == 2);
            if (items[k].newColumn)
                starts.push_back(static_cast<int>(k));
        }
        EXPECT_EQ(starts, c.columnStarts) << c.curves << " curves";
    }
}

TEST(CursorMenuTest, ItemTextIsIndexAndPointCount) {
    CurveSet set;
    MakePicture(set, {3, 1234});
    const auto items = CursorCurveMenu(set, 0);
    ASSERT_EQ(items.size(), 2u);
    // The index is padded with zeros to three places and the count with blanks to four, so texts
    // of different curves have equal length.
    EXPECT_EQ(items[0].text, "000 (   3)");
    EXPECT_EQ(items[1].text, "001 (1234)");
}

TEST_F(CursorsFixture, BothCursorsOnOnePointShowOneMarkAndInfiniteSlopes) {
    MakePicture(picture, {10});
    FakeDialog& dialog = Open();
    EXPECT_EQ(window.State().position[0], 0);
    EXPECT_EQ(window.State().position[1], 0);
    // The test leaves open which of the two marks is shown, but it must be exactly one. Cyan and
    // magenta XORed on the same pixels would give yellow, which belongs to neither cursor.
    EXPECT_EQ(window.State().shown[0] + window.State().shown[1], 1);
    EXPECT_EQ(dialog.Text(CursorDx), FormatWithUnitPrefix(0.0f, "A"));
    EXPECT_EQ(dialog.Text(CursorDy), FormatWithUnitPrefix(0.0f, "V"));
    // With dx and dy both zero, each quotient has a zero divisor and is written as a word instead
    // of being calculated.
    EXPECT_EQ(dialog.Text(CursorDyDx), "infinity");
    EXPECT_EQ(dialog.Text(CursorDxDy), "infinity");
    EXPECT_EQ(dialog.Caption(), "Cursor 0:(0,0)");

    // Only one colour on the screen: one mark.
    const Colour mark = Pixel(0, 0, 3, -3);
    EXPECT_TRUE(mark == kCursorPens[0].colour || mark == kCursorPens[1].colour);
    for (Colour c : screen.Pixels())
        EXPECT_TRUE(c == Colour{} || c == mark);
}

TEST_F(CursorsFixture, ValuesSlopesAndTitleOfTwoPoints) {
    MakePicture(picture, {10});
    FakeDialog& dialog = Open();
    // Point 4 lies at (4, 8) and cursor 1 stays at the origin, so the slopes are 8 / 4 = 2 and 4 /
    // 8 = 0.5.
    dialog.Scroll(CursorScroll2, scroll::ThumbPosition, 4);
    EXPECT_EQ(dialog.Text(CursorX1), FormatWithUnitPrefix(0.0f, "A"));
    EXPECT_EQ(dialog.Text(CursorX2), FormatWithUnitPrefix(4.0f, "A"));
    EXPECT_EQ(dialog.Text(CursorY2), FormatWithUnitPrefix(8.0f, "V"));
    EXPECT_EQ(dialog.Text(CursorDx), FormatWithUnitPrefix(4.0f, "A"));
    EXPECT_EQ(dialog.Text(CursorDy), FormatWithUnitPrefix(8.0f, "V"));
    EXPECT_EQ(dialog.Text(CursorDyDx), FormatWithUnitPrefix(2.0f, "V/A"));
    EXPECT_EQ(dialog.Text(CursorDxDy), FormatWithUnitPrefix(0.5f, "A/V"));
    // The title gives the curve index, then the point indices of both cursors.
    EXPECT_EQ(dialog.Caption(), "Cursor 0:(0,4)");
    EXPECT_TRUE(window.State().shown[0]);
    EXPECT_TRUE(window.State().shown[1]);
    EXPECT_EQ(Pixel(0, 0, 3, -3), platform::Rgb(0, 255, 255));
    EXPECT_EQ(Pixel(4, 8, 3, -3), platform::Rgb(255, 0, 255));
}

TEST_F(CursorsFixture, ScrollingStopsAtTheEndsWithABeep) {
    struct Case {
        int start;
        int code;
        int expected;
        std::size_t beeps;
    };
    // A page is four points here. From 5 it lands exactly on the last index, 9, and stays silent;
    // from 7 it would reach 11, so it is limited to 9 and beeps. The same holds downwards from 4
    // and from 2.
    const Case cases[] = {
        {7, scroll::PageDown, 9, 1}, // from the last but two points
        {5, scroll::PageDown, 9, 0},   {9, scroll::LineDown, 9, 1}, {8, scroll::LineDown, 9, 0},
        {2, scroll::PageUp, 0, 1},     {0, scroll::LineUp, 0, 1},   {4, scroll::PageUp, 0, 0},
        {4, scroll::ThumbTrack, 4, 0}, // the position stays until the thumb is let go
    };
    MakePicture(picture, {10});
    FakeDialog& dialog = Open();
    for (const Case& c : cases) {
        dialog.Scroll(CursorScroll1, scroll::ThumbPosition, c.start);
        // Beeps from placing the cursor must not count towards the step under test.
        host.beeps.clear();
        dialog.Scroll(CursorScroll1, c.code);
        EXPECT_EQ(window.State().position[0], c.expected) << c.start << " code " << c.code;
        EXPECT_EQ(dialog.ScrollPos(CursorScroll1), c.expected);
        EXPECT_EQ(host.beeps.size(), c.beeps) << c.start << " code " << c.code;
    }
}

TEST_F(CursorsFixture, MovingACursorTakesItsOldMarkOut) {
    MakePicture(picture, {10});
    FakeDialog& dialog = Open();
    dialog.Scroll(CursorScroll2, scroll::ThumbPosition, 3);
    EXPECT_EQ(Pixel(3, 6, 3, -3), platform::Rgb(255, 0, 255));
    dialog.Scroll(CursorScroll2, scroll::LineDown);
    EXPECT_EQ(Pixel(3, 6, 3, -3), Colour{});
    EXPECT_EQ(Pixel(4, 8, 3, -3), platform::Rgb(255, 0, 255));
    // Onto cursor 1 and off again: cursor 1 keeps its mark all the while.
    dialog.Scroll(CursorScroll2, scroll::ThumbPosition, 0);
    EXPECT_EQ(Pixel(4, 8, 3, -3), Colour{});
    EXPECT_EQ(Pixel(0, 0, 3, -3), platform::Rgb(0, 255, 255));
    // While both cursors share a point, cursor 2 has no mark of its own there. Taking one out on
    // leaving would XOR cursor 2's colour into cursor 1's mark and spoil it.
    dialog.Scroll(CursorScroll2, scroll::LineDown);
    EXPECT_EQ(Pixel(0, 0, 3, -3), platform::Rgb(0, 255, 255));
    EXPECT_EQ(Pixel(1, 2, 3, -3), platform::Rgb(255, 0, 255));
}

TEST_F(CursorsFixture, RepaintAndRefreshDrawTheMarksOnceMore) {
    MakePicture(picture, {10});
    FakeDialog& dialog = Open();
    dialog.Scroll(CursorScroll2, scroll::ThumbPosition, 5);
    const std::vector<Colour> marked = screen.Pixels();
    Repaint(dialog);
    // Comparing the whole raster catches a missing mark as well as one drawn twice, which would
    // have vanished.
    EXPECT_EQ(screen.Pixels(), marked);
}

TEST_F(CursorsFixture, ClosingTakesTheMarksOutAndKeepsTheState) {
    MakePicture(picture, {10, 6});
    FakeDialog& dialog = Open();
    // Menu ids are the base value plus the curve index, so this selects the curve with six points.
    dialog.ChooseWindowMenu(kCursorCurveItem + 1);
    dialog.Scroll(CursorScroll1, scroll::ThumbPosition, 2);
    dialog.Scroll(CursorScroll2, scroll::ThumbPosition, 5);
    EXPECT_GT(screen.Painted(), 0);
    ASSERT_EQ(dialog.WindowMenu().size(), 2u);
    EXPECT_FALSE(dialog.WindowMenu()[0].checked);
    EXPECT_TRUE(dialog.WindowMenu()[1].checked);

    dialog.Click(platform::IdCancel); // "&Close"
    EXPECT_TRUE(dialog.Ended());
    EXPECT_FALSE(window.Checked());
    // Opening and closing together raise a single notice.
    EXPECT_EQ(checkChanges, 1);
    // The marks were the sole content of this raster, so an exact removal leaves no painted pixel.
    EXPECT_EQ(screen.Painted(), 0);

    // Reopened: where they were, limited to the curve's length.
    ResizeCurve(picture.curves[1], 4);
    FakeDialog& again = Open();
    EXPECT_EQ(window.State().curve, 1);
    EXPECT_EQ(window.State().position[0], 2);
    EXPECT_EQ(window.State().position[1], 3);
    EXPECT_EQ(again.Caption(), "Cursor 1:(2,3)");
    int lo = 0, hi = 0;
    again.GetScrollRange(CursorScroll2, lo, hi);
    EXPECT_EQ(hi, 3);

    // Command 132 closes it as well.
    window.Toggle();
    EXPECT_FALSE(window.Checked());
    EXPECT_EQ(screen.Painted(), 0);
}

TEST_F(CursorsFixture, DeletedCursorCurveMovesTheCursorsToCurveZero) {
    MakePicture(picture, {10, 10, 10});
    FakeDialog& dialog = Open();
    dialog.ChooseWindowMenu(kCursorCurveItem + 2);
    EXPECT_EQ(window.State().curve, 2);
    // The new picture has no curve 2, so the index that the window holds is out of range until the
    // repaint makes it look again.
    MakePicture(picture, {10, 10});
    Repaint(dialog);
    EXPECT_EQ(window.State().curve, 0);
    EXPECT_EQ(dialog.Caption(), "Cursor 0:(0,0)");
    ASSERT_EQ(dialog.WindowMenu().size(), 2u);
    EXPECT_TRUE(dialog.WindowMenu()[0].checked);
}

TEST_F(CursorsFixture, EmptyPictureOrCurveBeepsOnScrolling) {
    MakePicture(picture, {0});
    FakeDialog& dialog = Open();
    host.beeps.clear();
    dialog.Scroll(CursorScroll1, scroll::LineDown);
    EXPECT_EQ(host.beeps.size(), 1u);
    // A curve without points has no place for a mark, so the screen stays blank.
    EXPECT_EQ(screen.Painted(), 0);
    ClearCurveSet(picture);
    Repaint(dialog);
    EXPECT_TRUE(dialog.WindowMenu().empty());
    dialog.Scroll(CursorScroll2, scroll::LineDown);
    // The beeps were not cleared in between, so this count includes the one from the empty curve.
    EXPECT_EQ(host.beeps.size(), 2u);
}

} // namespace
} // namespace quorbit
