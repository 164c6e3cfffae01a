/*
 * Checks the message boxes the program shows: the general one, the internal and common dialog
 * error reports, and the question before exit. It also covers centring one window over another and
 * the failure result of a modal dialog. Each case builds a fresh FakeHost, queues the user's
 * answer in host.answers where one matters, makes the call, and reads back the recorded boxes and
 * beeps. The functions that take a Ui reach the host through it, and ui.mainWindow becomes the
 * owner of the box.
 */
#include "shell/message.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "shell/error_report.h"

namespace quorbit {
namespace {

using fakes::FakeHost;
using platform::BeepKind;
namespace mb = platform::mb;

// Records beeps and boxes in one sequence, so the order is visible.
class OrderHost : public FakeHost {
public:
    std::vector<std::string> events;
    void Beep(BeepKind kind) override {
        events.push_back("beep " + std::to_string(static_cast<int>(kind)));
        // The call is passed on so that the base class keeps its own records and queued answers
        // working. The test reads host.messages and depends on the answer as well as on the order
        // of events.
        FakeHost::Beep(kind);
    }
    int MessageBox(platform::WindowHandle owner, std::string_view text, std::string_view title,
                   std::uint32_t style) override {
        events.push_back("box " + std::string(title));
        return FakeHost::MessageBox(owner, text, title, style);
    }
};

// The icon bits of the style choose the sound, and a style without an icon gets the default one.
// The last case adds DefButton2 to show that other bits do not disturb the choice.
TEST(ShowMessage, BeepsTheIconsSoundBeforeTheBox) {
    struct Case {
        std::uint32_t style;
        BeepKind beep;
    };
    const Case cases[] = {
        {mb::Ok, BeepKind::Default},
        {mb::YesNo | mb::IconHand, BeepKind::Error},
        {mb::YesNo | mb::IconQuestion, BeepKind::Question},
        {mb::OkCancel | mb::IconExclamation, BeepKind::Warning},
        {mb::Ok | mb::IconAsterisk | mb::DefButton2, BeepKind::Information},
    };
    for (const auto& c : cases) {
        OrderHost host;
        // No is queued even for boxes with only an OK button, which shows that ShowMessage hands
        // back the host's answer unchanged.
        host.answers.push_back(platform::AnswerNo);
        EXPECT_EQ(ShowMessage(host, 77, "text", "title", c.style), platform::AnswerNo);
        ASSERT_EQ(host.events.size(), 2u);
        EXPECT_EQ(host.events[0], "beep " + std::to_string(static_cast<int>(c.beep)));
        EXPECT_EQ(host.events[1], "box title");
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].owner, 77u);
        EXPECT_EQ(host.messages[0].style, c.style);
    }
}

TEST(ReportInternalError, ShowsTheKindsTextOverTheMainWindow) {
    struct Case {
        int kind;
        const char* text;
    };
    const Case cases[] = {
        {0, "Internal Error"},
        {1, "Load String Fail"},
        {3, "String internal error"},
        {4, "Dxb error"},
    };
    for (const auto& c : cases) {
        FakeHost host;
        Ui ui(host);
        ui.mainWindow = 5;
        ReportInternalError(ui, c.kind, 42, "setupdlg");
        ASSERT_EQ(host.messages.size(), 1u) << c.kind;
        EXPECT_EQ(host.messages[0].text,
                  std::string(c.text) +
                      "\n File: setupdlg     Line: 42\nContact Tolvan\nYou would better close "
                      "Quorbit and start it again");
        EXPECT_EQ(host.messages[0].title, "Quorbit Error!");
        // Only the icon bits are compared, so this test does not fix which buttons the box has.
        EXPECT_EQ(host.messages[0].style & mb::IconMask, mb::IconHand);
        EXPECT_EQ(host.messages[0].owner, 5u);
        EXPECT_EQ(host.beeps, std::vector<BeepKind>{BeepKind::Error});
    }
}

// 2 falls between the kinds that have a text, -1 lies below them, and 5 and 100 lie above. Such a
// kind gives 0, with neither a box nor a beep.
TEST(ReportInternalError, OtherKindsShowNothing) {
    for (int kind : {2, 5, -1, 100}) {
        FakeHost host;
        Ui ui(host);
        EXPECT_EQ(ReportInternalError(ui, kind, 1, "kyn"), 0);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.beeps.empty());
    }
}

// The texts are compared character by character, including the \n\r order of their line breaks, so
// a change to a message must be made here too.
TEST(ReportDialogError, MapsListedCodesToTheirTexts) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0xFFFF, "Creation of CD failed on call to DialogBox()"},
        {1, "Invalid structure size passed to CD"},
        {2, "Failure initializing CD.  Possibly\n\r do to insufficient memory."},
        {11, "No hook function passed to CD but ENABLEHOOK\n\r was passed as a flag"},
        {0x1003, "PD_RETURNDEFAULT flag was set but either the \n\rhDevMode or hDevNames field "
                 "was nonzero"},
        {0x100B, "Printer not found"},
        {0x2001, "No fonts exist"},
        {0x3002, "Invalide filename passed to FileOpen or FileSave"},
        {0x3003, "Buffer passed to CD too small to accomodate string"},
    };
    for (const auto& c : cases) {
        FakeHost host;
        Ui ui(host);
        ReportDialogError(ui, c.code);
        ASSERT_EQ(host.messages.size(), 1u) << c.code;
        EXPECT_EQ(host.messages[0].text, c.text);
        EXPECT_EQ(host.messages[0].title, "CommDlg");
        EXPECT_EQ(host.messages[0].style & mb::IconMask, mb::IconHand);
    }
}

// 0 is what a cancelled dialog reports. 12, 0x100C, 0x2002 and 0x3004 each come one after a code
// listed above. The last three have listed codes in their low 16 bits, for example 0x10001 holds
// 1, so the comparison must use all 32 bits.
TEST(ReportDialogError, CancelHighBitsAndUnlistedCodesShowNothing) {
    for (std::uint32_t code :
         {0u, 12u, 0x1000u, 0x100Cu, 0x2002u, 0x3004u, 0x10001u, 0xFFFF0001u, 0x1FFFFu}) {
        FakeHost host;
        Ui ui(host);
        ReportDialogError(ui, code);
        EXPECT_TRUE(host.messages.empty()) << code;
    }
}

// The new left is the reference's left plus half its width, minus half the window's width, and the
// top follows from the heights. In the first case that is 0 + 150 - 50 = 100 and 0 + 100 - 25 =
// 75. The result is not held to positive positions: a 400 wide window over a 100 wide one at 100
// goes to 100 + 50 - 200 = -50.
TEST(CenterOverWindow, PutsTheCentreOnTheReferenceCentreWithIntegerHalves) {
    struct Case {
        platform::Rect window, reference;
        int left, top;
    };
    const Case cases[] = {
        {{0, 0, 100, 50}, {0, 0, 300, 200}, 100, 75},
        {{10, 10, 11, 12}, {0, 0, 5, 7}, 2, 2},             // odd sizes round toward zero
        {{0, 0, 4, 4}, {-5, -9, 0, 0}, -5, -7},             // (-5 + 5/2) - 2, (-9 + 9/2) - 2
        {{0, 0, 400, 400}, {100, 100, 200, 200}, -50, -50}, // larger than the reference
    };
    for (const auto& c : cases) {
        FakeHost host;
        const auto w = host.NewWindow(c.window);
        const auto r = host.NewWindow(c.reference);
        CenterOverWindow(host, w, r);
        const platform::Rect moved = host.windows[w];
        EXPECT_EQ(moved.left, c.left);
        EXPECT_EQ(moved.top, c.top);
        EXPECT_EQ(moved.Width(), c.window.Width());
        EXPECT_EQ(moved.Height(), c.window.Height());
        EXPECT_EQ(host.windows[r], c.reference);
        // Centring must only move the window. Activating it as well would take the focus from the
        // user.
        EXPECT_TRUE(host.activated.empty());
    }
}

// An unknown number, an unknown name and a host that refuses the dialog look the same to the
// caller. The refusal is switched on only before the third call, so it cannot explain the first
// two results.
TEST(RunModalDialog, UnknownTemplateOrRefusedDialogGivesMinusOne) {
    FakeHost host;
    Ui ui(host);
    platform::DialogProcedure procedure;
    EXPECT_EQ(RunModalDialog(ui, 999999, 0, procedure), -1);
    EXPECT_EQ(RunModalDialog(ui, "NoSuchTemplate", 0, procedure), -1);
    host.refuseDialogs = true;
    EXPECT_EQ(RunModalDialog(ui, "ASKSTRING", 0, procedure), -1);
}

} // namespace
} // namespace quorbit

#include "shell/program_exit.h"

namespace quorbit {
namespace {

// Only Yes gives true. Cancel counts as staying, although the box itself offers just Yes and No.
TEST(ConfirmExit, AsksAndOnlyYesLeaves) {
    struct Case {
        int answer;
        bool leaves;
    };
    for (const Case c : {Case{platform::AnswerYes, true}, Case{platform::AnswerNo, false},
                         Case{platform::AnswerCancel, false}}) {
        fakes::FakeHost host;
        Ui ui(host);
        ui.mainWindow = 3;
        host.answers.push_back(c.answer);
        EXPECT_EQ(ConfirmExit(ui), c.leaves);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Are you sure you want to exit?");
        EXPECT_EQ(host.messages[0].title, "Quorbit");
        // The whole style is compared here, so even a changed default button would fail the test.
        EXPECT_EQ(host.messages[0].style, platform::mb::YesNo | platform::mb::IconQuestion);
        EXPECT_EQ(host.messages[0].owner, 3u);
        EXPECT_EQ(host.beeps, std::vector<platform::BeepKind>{platform::BeepKind::Question});
    }
}

} // namespace
} // namespace quorbit
