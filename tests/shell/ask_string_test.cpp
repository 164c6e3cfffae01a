/*
 * Drives the modal text prompt through a fake host. Each dialog test queues a script in
 * dialogScripts; AskString then runs it against the fake dialog, and the script has to press a
 * button or close it. The tests then look at the return value (1 for OK, 0 for cancel, -1 when no
 * dialog could be run) and at what became of the caller's text.
 */
#include "shell/ask_string.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "resources/dialog_templates.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using resources::AskStringEdit;
using resources::AskStringQuestion;

class AskStringTest : public ::testing::Test {
protected:
    AskStringTest() : ui(host) { ui.mainWindow = owner = host.NewWindow({100, 100, 500, 400}); }
    // Members are initialised in the order they are declared, so host has to stay above ui, whose
    // constructor takes it.
    FakeHost host;
    Ui ui;
    platform::WindowHandle owner;
};

TEST_F(AskStringTest, ShowsTitleQuestionAndTheCurrentTextSelected) {
    std::string text = "data";
    // Set by the script and checked afterwards; without it, a script that did not run would skip
    // its expectations unnoticed.
    bool seen = false;
    host.dialogScripts.push_back([&](FakeDialog& d) {
        seen = true;
        EXPECT_EQ(d.Caption(), "MkDir");
        EXPECT_EQ(d.Text(AskStringQuestion), "New folder name:");
        EXPECT_EQ(d.Text(AskStringEdit), "data");
        EXPECT_EQ(d.FocusedControl(), AskStringEdit);
        int start = -1, end = -1;
        d.GetSelection(AskStringEdit, start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 4);
        // The size of 16 passed below includes the terminating zero, which leaves 15 characters to
        // type.
        EXPECT_EQ(d.TextLimit(AskStringEdit), 15);
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(AskString(ui, owner, "MkDir", "New folder name:", text, 16), 0);
    EXPECT_TRUE(seen);
    ASSERT_EQ(host.dialogsRun.size(), 1u);
    EXPECT_EQ(host.dialogsRun[0].name, "ASKSTRING");
}

TEST_F(AskStringTest, OkCopiesTheAnswerAndCancelLeavesTheBufferAlone) {
    struct Case {
        int button;
        const char* typed;
        int result;
        const char* after;
    };
    // An empty answer confirmed with OK still counts as an answer: it returns 1 and clears the old
    // text.
    const Case cases[] = {
        {platform::IdOk, "runs", 1, "runs"},
        {platform::IdOk, "", 1, ""},
        {platform::IdCancel, "runs", 0, "old"},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        // The script captures locals by reference, which works because it runs inside the
        // AskString call below, within the same pass of the loop.
        host.dialogScripts.push_back([&](FakeDialog& d) {
            d.SetText(AskStringEdit, c.typed);
            d.Click(c.button);
        });
        EXPECT_EQ(AskString(ui, owner, "t", "q", text, 16), c.result);
        EXPECT_EQ(text, c.after);
    }
}

TEST_F(AskStringTest, TheSystemCloseCancels) {
    std::string text = "old";
    host.dialogScripts.push_back([](FakeDialog& d) { d.Close(); });
    EXPECT_EQ(AskString(ui, owner, "t", "q", text, 16), 0);
    EXPECT_EQ(text, "old");
}

TEST_F(AskStringTest, AnAnswerLongerThanTheBufferIsCut) {
    std::string text;
    host.dialogScripts.push_back([](FakeDialog& d) {
        d.SetText(AskStringEdit, "abcdefghij"); // set by program, past the typing limit
        d.Click(platform::IdOk);
    });
    // A size of 5 keeps four characters plus the terminating zero, and the cut answer still
    // returns 1.
    EXPECT_EQ(AskString(ui, owner, "t", "q", text, 5), 1);
    EXPECT_EQ(text, "abcd");
}

TEST_F(AskStringTest, TheDialogIsCentredOverItsOwner) {
    std::string text;
    platform::Rect after{};
    host.dialogScripts.push_back([&](FakeDialog& d) {
        // The rectangle is taken before the click that ends the dialog.
        after = host.windows[d.Handle()];
        d.Click(platform::IdOk);
    });
    AskString(ui, owner, "t", "q", text, 16);
    // The owner spans 100 to 500 across and 100 to 400 down, so its centre is (300, 250).
    EXPECT_EQ(after.left + after.Width() / 2, 300);
    EXPECT_EQ(after.top + after.Height() / 2, 250);
}

TEST_F(AskStringTest, ARefusedDialogGivesMinusOne) {
    host.refuseDialogs = true;
    std::string text = "old";
    EXPECT_EQ(AskString(ui, owner, "t", "q", text, 16), -1);
    EXPECT_EQ(text, "old");
}

} // namespace
} // namespace quorbit
