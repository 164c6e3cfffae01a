/*
 * Runs PrintPicture and PrintCommand against an in-memory printer, dialog and host, so that the
 * job protocol and the messages can be read back. The fixture joins host, owner window, job
 * counter, picture and settings in one context, and a test changes those members before it prints.
 * A job goes through Start, Page and End in that order, and the fake printer fails the test when a
 * page or an end comes outside a started job. The counter lives in the fixture and carries over
 * from one print to the next.
 */
#include "plot/printing.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "fakes/recording_canvas.h"

namespace quorbit {
namespace {

using fakes::CanvasOp;

// The flag open is set by a successful Start and cleared by End, so a second End or a late Page is
// reported.
class FakePrinter : public PrintTarget {
public:
    bool accept = true;
    std::vector<std::string> started;
    int ended = 0;
    bool open = false;
    fakes::RecordingCanvas page;
    // PrintCommand gets its printer as a unique_ptr, so started may be gone once the call returns;
    // a vector owned by the test outlives it.
    std::vector<std::string>* log = nullptr; // also records the job names here

    FakePrinter() {
        // 2100 pixels over 210 mm give 10 pixels per millimetre, on a device with one bit per
        // pixel.
        page.caps = {210, 297, 2100, 2970, 1, 1};
        page.area = {0, 0, 2100, 2970};
    }
    bool Start(std::string_view jobName) override {
        started.emplace_back(jobName);
        if (log)
            log->emplace_back(jobName);
        // A refused start leaves the job closed, so touching the page or ending the job afterwards
        // fails the test.
        open = accept;
        return accept;
    }
    platform::Canvas& Page() override {
        EXPECT_TRUE(open) << "page outside a job";
        return page;
    }
    void End() override {
        EXPECT_TRUE(open) << "end without a start";
        open = false;
        ++ended;
    }
};

class FakePrintDialog : public PrintDialog {
public:
    std::unique_ptr<FakePrinter> next;
    platform::WindowHandle askedBy = platform::NoWindow;
    std::unique_ptr<PrintTarget> ChoosePrinter(platform::WindowHandle owner) override {
        askedBy = owner;
        // The move leaves next null, so a dialog that was not refilled answers like a cancelled
        // one.
        return std::move(next);
    }
};

class PrintingTest : public testing::Test {
protected:
    fakes::FakeHost host;
    AxesOptions axes;
    PageSetupOptions page;
    CurveStyleTable styles;
    PlotSettings settings{axes, page, styles};
    CurveSet picture;
    std::uint16_t counter = 0;
    // Must stay below the members it is built from, because members are initialised in the order
    // of their declaration.
    PrintContext context{host, 0x42, counter, picture, settings};
    FakePrinter printer;

    void AddPoints() {
        ASSERT_EQ(ResizeCurveSet(picture, 1), 1);
        AppendPoint(picture.curves[0], 0, 0);
        AppendPoint(picture.curves[0], 1, 1);
    }
};

TEST(PrintJobNameTest, NamesTheFileOrTheScreen) {
    EXPECT_EQ(PrintJobName("", 1), "Quorbit -- Screen (ID=1)");
    EXPECT_EQ(PrintJobName("C:\\data\\ivc.dat", 65535), "Quorbit -- C:\\data\\ivc.dat (ID=65535)");
}

TEST_F(PrintingTest, JobsAreNumberedFromOne) {
    AddPoints();
    EXPECT_EQ(PrintPicture(context, printer), 1);
    settings.dataFileName = "/home/lab/jj.dat";
    EXPECT_EQ(PrintPicture(context, printer), 1);
    EXPECT_EQ(printer.started, (std::vector<std::string>{"Quorbit -- Screen (ID=1)",
                                                         "Quorbit -- /home/lab/jj.dat (ID=2)"}));
    EXPECT_EQ(printer.ended, 2);
    EXPECT_EQ(counter, 2);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PrintingTest, ThePageCarriesThePaperLayout) {
    AddPoints();
    page.PageLayout = 5;
    ASSERT_EQ(PrintPicture(context, printer), 1);
    // The info box frames its cells; the plot frame sits in the upper half.
    EXPECT_FALSE(printer.page.Calls(CanvasOp::FrameRect).empty());
    // The first polyline is the plot frame, and its first point is the lower left corner. With y
    // growing downwards, a corner above 1485 puts the entire frame in the upper half.
    const auto frame = printer.page.Calls(CanvasOp::Polyline).at(0);
    EXPECT_LT(frame.points[0].y, 2970 / 2);
}

TEST_F(PrintingTest, AnEmptyPictureGivesAnEmptyPage) {
    ASSERT_EQ(PrintPicture(context, printer), 1);
    EXPECT_EQ(printer.started.size(), 1u);
    EXPECT_EQ(printer.ended, 1);
    EXPECT_TRUE(printer.page.calls.empty());
}

TEST_F(PrintingTest, AJobThatCannotStart) {
    AddPoints();
    printer.accept = false;
    EXPECT_EQ(PrintPicture(context, printer), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Unable to start print job");
    EXPECT_EQ(host.messages[0].title, "Print Error");
    // The mask cuts the icon out of the style, so the buttons may change without failing this
    // check.
    EXPECT_EQ(host.messages[0].style & platform::mb::IconMask, platform::mb::IconHand);
    EXPECT_EQ(host.messages[0].owner, 0x42u);
    EXPECT_EQ(host.beeps, (std::vector<platform::BeepKind>{platform::BeepKind::Error}));
    EXPECT_EQ(printer.ended, 0);
    EXPECT_TRUE(printer.page.calls.empty());
    // The failed job still took its number.
    printer.accept = true;
    PrintPicture(context, printer);
    EXPECT_EQ(printer.started.back(), "Quorbit -- Screen (ID=2)");
}

TEST_F(PrintingTest, CancellingTheDialogPrintsNothing) {
    AddPoints();
    FakePrintDialog dialog;
    EXPECT_EQ(PrintCommand(context, dialog), 0);
    EXPECT_EQ(dialog.askedBy, 0x42u);
    // A cancelled dialog takes no job number, unlike a printer that refuses to start, so the next
    // job is still ID=1.
    EXPECT_EQ(counter, 0);

    std::vector<std::string> jobs;
    dialog.next = std::make_unique<FakePrinter>();
    dialog.next->log = &jobs;
    EXPECT_EQ(PrintCommand(context, dialog), 1);
    EXPECT_EQ(jobs, (std::vector<std::string>{"Quorbit -- Screen (ID=1)"}));
    EXPECT_EQ(counter, 1);
}

} // namespace
} // namespace quorbit
