// What only the fake does: scripts, records and the clock that tests rely on.
#include "fakes/fake_host.h"

#include <gtest/gtest.h>

namespace quorbit::fakes {
namespace {

namespace mb = platform::mb;
using platform::ControlKind;

// The tests lean on these controls: 10 is read-only and holds "ro", 11 is editable and starts
// empty, and IdOk is the button that scripts click.
platform::DialogTemplate SmallTemplate(int number) {
    platform::DialogTemplate t;
    t.number = number;
    t.caption = "Small";
    t.x = 5;
    t.y = 7;
    t.cx = 100;
    t.cy = 40;
    t.controls = {
        {10, ControlKind::Edit, "ro", 4, 4, 60, 12, platform::style::ReadOnly, {}},
        {11, ControlKind::Edit, "", 4, 20, 60, 12, platform::style::TabStop, {}},
        {platform::IdOk, ControlKind::DefaultButton, "OK", 70, 4, 26, 14, 0, {}},
    };
    return t;
}

// Counts the Change notifications and then forwards every command to onCommand, changes included.
// A callback that cares about one control must therefore check the id itself.
struct CountingProcedure : platform::DialogProcedure {
    int changes = 0;
    std::function<void(platform::Dialog&, int)> onCommand;
    void OnCommand(platform::Dialog& d, int id, int code) override {
        if (code == platform::notify::Change)
            ++changes;
        if (onCommand)
            onCommand(d, id);
    }
};

// Icon and default-button bits must not affect the answer: YesNoCancel with DefButton3 still gives
// Yes, the first button, and not Cancel, the third.
TEST(FakeHost, UnscriptedMessageBoxAnswersWithTheFirstButton) {
    const struct {
        std::uint32_t style;
        int answer;
    } cases[] = {
        {mb::Ok, platform::AnswerOk},
        {mb::OkCancel | mb::IconQuestion, platform::AnswerOk},
        {mb::AbortRetryIgnore, platform::AnswerAbort},
        {mb::YesNoCancel | mb::DefButton3, platform::AnswerYes},
        {mb::YesNo | mb::IconExclamation, platform::AnswerYes},
        {mb::RetryCancel | mb::IconHand, platform::AnswerRetry},
    };
    FakeHost host;
    for (const auto& c : cases)
        EXPECT_EQ(host.MessageBox(3, "t", "x", c.style), c.answer) << c.style;
    ASSERT_EQ(host.messages.size(), 6u);
    EXPECT_EQ(host.messages[1].style, mb::OkCancel | mb::IconQuestion);
    EXPECT_TRUE(host.beeps.empty()) << "a message box itself does not beep";
}

TEST(FakeHost, ScriptedAnswersAreUsedInOrderAndRecorded) {
    FakeHost host;
    // Two answers serve three calls, so the last box finds the queue empty and falls back to its
    // first button, Yes.
    host.answers = {platform::AnswerNo, platform::AnswerCancel};
    EXPECT_EQ(host.MessageBox(9, "Save?", "Quorbit", mb::YesNoCancel), platform::AnswerNo);
    EXPECT_EQ(host.MessageBox(0, "Again?", "Q2", mb::YesNoCancel), platform::AnswerCancel);
    EXPECT_EQ(host.MessageBox(0, "Last", "Q3", mb::YesNoCancel), platform::AnswerYes);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].owner, 9u);
    EXPECT_EQ(host.messages[0].text, "Save?");
    EXPECT_EQ(host.messages[0].title, "Quorbit");
    host.Beep(platform::BeepKind::Error);
    host.Beep(platform::BeepKind::Default);
    EXPECT_EQ(host.beeps, (std::vector{platform::BeepKind::Error, platform::BeepKind::Default}));
}

// A query returns the current tick and then advances it. From 0xFFFFFFF0 in steps of 10 the second
// answer is 0xFFFFFFFA, and the third passes 2^32 and wraps to 4.
TEST(FakeHost, ClockAdvancesOnEveryQueryAndWraps) {
    FakeHost host;
    host.tick = 0xFFFFFFF0u;
    host.tickStep = 10;
    EXPECT_EQ(host.TickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(host.TickCount(), 0xFFFFFFFAu);
    EXPECT_EQ(host.TickCount(), 4u);
}

TEST(FakeHost, ModalDialogsTakeScriptsInOrderAndEndWithCancelWhenLeftOpen) {
    FakeHost host;
    CountingProcedure inner;
    CountingProcedure outer;
    const auto innerTemplate = SmallTemplate(2);
    std::vector<int> order;
    int innerResult = 0;
    // Opens the second dialog from inside the first one's command handler, so two modal runs are
    // nested when the inner one looks for its script.
    outer.onCommand = [&](platform::Dialog&, int id) {
        if (id == platform::IdOk)
            innerResult = host.RunModalDialog(innerTemplate, platform::NoWindow, inner, 0);
    };
    // The outer script has to be off the queue before it runs, otherwise the inner dialog would
    // take it again instead of the second one.
    host.dialogScripts.push_back([&](FakeDialog& d) {
        order.push_back(1);
        d.Click(platform::IdOk); // opens the inner dialog, which takes script 2
        d.EndDialog(1);
    });
    // This script never calls EndDialog, so the inner run has to end by itself with IdCancel.
    host.dialogScripts.push_back([&](FakeDialog& d) {
        order.push_back(2);
        EXPECT_EQ(d.Template().number, 2);
    }); // left open
    // The outer result is 1, from its own script's EndDialog, and is not disturbed by the Cancel
    // of the dialog nested in it.
    EXPECT_EQ(host.RunModalDialog(SmallTemplate(1), platform::NoWindow, outer, 0), 1);
    EXPECT_EQ(innerResult, platform::IdCancel);
    EXPECT_EQ(order, (std::vector{1, 2}));
    ASSERT_EQ(host.dialogsRun.size(), 2u);
    EXPECT_EQ(host.dialogsRun[0].number, 1);
    EXPECT_EQ(host.dialogsRun[1].number, 2);
    // Without a script the dialog ends with Cancel at once.
    EXPECT_EQ(host.RunModalDialog(SmallTemplate(3), platform::NoWindow, outer, 0),
              platform::IdCancel);
    EXPECT_TRUE(host.openDialogs.empty());
}

// The two ways of opening fail differently: the modal call returns -1, which no button id here
// uses, and the modeless call returns a null pointer. Neither may consume the script or leave a
// record in dialogsRun.
TEST(FakeHost, RefusedDialogsReportFailureAndKeepTheirScripts) {
    FakeHost host;
    CountingProcedure p;
    host.refuseDialogs = true;
    host.dialogScripts.push_back([](FakeDialog& d) { d.EndDialog(1); });
    EXPECT_EQ(host.RunModalDialog(SmallTemplate(1), platform::NoWindow, p, 0), -1);
    EXPECT_EQ(host.CreateModelessDialog(SmallTemplate(1), platform::NoWindow, p, 0), nullptr);
    EXPECT_EQ(host.dialogScripts.size(), 1u);
    EXPECT_TRUE(host.dialogsRun.empty());
}

TEST(FakeHost, DialogWindowOpensOverItsOwnerWhileItRuns) {
    FakeHost host;
    const auto owner = host.NewWindow({100, 50, 700, 450});
    CountingProcedure p;
    platform::Rect during;
    bool known = false;
    platform::WindowHandle handle = platform::NoWindow;
    // The handle and rectangle are captured inside the script because both lookups stop working
    // once the modal run returns.
    host.dialogScripts.push_back([&](FakeDialog& d) {
        handle = d.Handle();
        known = host.GetWindowRect(handle, during);
        EXPECT_EQ(host.FindDialog(handle), &d);
    });
    host.RunModalDialog(SmallTemplate(1), owner, p, 0);
    ASSERT_TRUE(known);
    // Template position (5, 7) and size (100, 40) at two pixels per unit.
    EXPECT_EQ(during, (platform::Rect{110, 64, 310, 144}));
    platform::Rect after;
    EXPECT_FALSE(host.GetWindowRect(handle, after));
    EXPECT_EQ(host.FindDialog(handle), nullptr);
}

TEST(FakeHost, ModelessDialogIsListedUntilDestroyed) {
    FakeHost host;
    CountingProcedure p;
    auto d = host.CreateModelessDialog(SmallTemplate(4), platform::NoWindow, p, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(host.openDialogs.size(), 1u);
    EXPECT_EQ(host.FindDialog(d->Handle()), d.get());
    EXPECT_EQ(host.modelessCreated.size(), 1u);
    platform::Rect r;
    EXPECT_TRUE(host.GetWindowRect(d->Handle(), r));
    // The handle is copied first, since d is null after the reset and could no longer be asked for
    // it.
    const auto handle = d->Handle();
    d.reset();
    EXPECT_TRUE(host.openDialogs.empty());
    EXPECT_FALSE(host.GetWindowRect(handle, r));
}

// The dialog is built directly, with a null last argument and no FakeHost, so only its own
// behaviour is under test.
TEST(FakeDialog, UserCannotEditReadOnlyFieldsAndUnchangedTextIsNoChange) {
    CountingProcedure p;
    FakeDialog d(SmallTemplate(1), p, 1, nullptr);
    d.Initialise(0);
    d.Type(10, "new");
    EXPECT_EQ(d.Text(10), "ro");
    // Field 11 is already empty, so typing an empty text leaves it as it was and must not send
    // Change.
    d.Type(11, "");
    EXPECT_EQ(p.changes, 0);
    // The whole text arrives as one change, not one for each character.
    d.Type(11, "42");
    EXPECT_EQ(p.changes, 1);
    int s = 0, e = 0;
    d.GetSelection(11, s, e);
    EXPECT_EQ(s, 2); // the caret after what was typed
    EXPECT_EQ(e, 2);
}

TEST(FakeDialog, TextLimitsAndTimersAreVisibleToTests) {
    CountingProcedure p;
    FakeDialog d(SmallTemplate(1), p, 1, nullptr);
    EXPECT_EQ(d.TextLimit(11), FakeDialog::DefaultTextLimit);
    d.SetTextLimit(11, 127);
    EXPECT_EQ(d.TextLimit(11), 127);
    // A limit of 0 does not block typing; it selects the largest limit, 65535. An id that is not
    // in the template, such as 77, reports 0 instead.
    d.SetTextLimit(11, 0);
    EXPECT_EQ(d.TextLimit(11), 65535);
    EXPECT_EQ(d.TextLimit(77), 0);
    d.SetTimer(1, 250);
    d.SetTimer(2, 1000);
    d.KillTimer(2);
    EXPECT_EQ(d.Timers(), (std::map<int, unsigned>{{1, 250}}));
    // Ending the dialog drops the timers that are still set, here number 1, without a KillTimer
    // call.
    d.EndDialog(1);
    EXPECT_TRUE(d.Timers().empty());
}

TEST(FakeDialog, EndedDialogIgnoresTheUser) {
    CountingProcedure p;
    int clicks = 0;
    // Counts any command, so it would notice a Change from Type as well as the button click.
    p.onCommand = [&](platform::Dialog&, int) { ++clicks; };
    FakeDialog d(SmallTemplate(1), p, 1, nullptr);
    d.EndDialog(4);
    d.Click(platform::IdOk);
    d.Type(11, "x");
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.EndCode(), 4);
}

} // namespace
} // namespace quorbit::fakes
