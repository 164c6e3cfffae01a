/*
 * Drives the table dialog with scripted user actions against a fake host. Each table row ties a
 * control to a live variable and an ini key, and number rows add a range. Opening copies the live
 * values into working cells and on into the controls; OK reads the controls back, checks them and
 * applies them, Save writes them to the file without applying, and Load refills the controls from
 * the file. Text rows need a temporary working text on the way, so many tests check that none is
 * left. The closing tests call the copying functions directly.
 */
#include "settings/table_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_host.h"
#include "platform/fixed_text.h"
#include "temp_dir.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::BeepKind;
using platform::ControlKind;
using platform::DialogTemplate;
using testing::FileExists;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
namespace style = platform::style;

// The ids link three places: the template creates a control, the table binds a row to it, and the
// scripts act on it.
constexpr int kSigned = 101;
constexpr int kUnsigned = 102;
constexpr int kReal = 103;
constexpr int kText = 104;
constexpr int kCheck = 105;
// A radio group of three whose row starts at its middle button, so the
// walk wraps: 111 = 0, 112 = 1, 110 = 2.
constexpr int kRadioFirst = 110;
constexpr int kRadioRow = 111;
constexpr int kRadioLast = 112;
constexpr int kDisabled = 120;

// Order matters here: a control with style::Group starts a group that lasts until the next such
// control. The radio buttons therefore form the group 110, 111, 112, closed by the Group style on
// the disabled field.
DialogTemplate TestTemplate() {
    DialogTemplate t;
    t.number = 0;
    t.caption = "Test Options";
    t.cx = 200;
    t.cy = 120;
    t.controls = {
        {900, ControlKind::Label, "Signed:", 4, 4, 40, 10, 0, {}},
        {kSigned, ControlKind::Edit, "", 50, 4, 40, 12, style::TabStop, {}},
        {kUnsigned, ControlKind::Edit, "", 50, 18, 40, 12, style::TabStop, {}},
        {kReal, ControlKind::Edit, "", 50, 32, 40, 12, style::TabStop, {}},
        {kText, ControlKind::Edit, "", 50, 46, 40, 12, style::TabStop, {}},
        {kCheck, ControlKind::CheckBox, "Check", 50, 60, 40, 10, style::TabStop, {}},
        {kRadioFirst, ControlKind::RadioButton, "A", 4, 74, 20, 10, style::Group, {}},
        {kRadioRow, ControlKind::RadioButton, "B", 30, 74, 20, 10, 0, {}},
        {kRadioLast, ControlKind::RadioButton, "C", 60, 74, 20, 10, 0, {}},
        {kDisabled, ControlKind::Edit, "", 50, 88, 40, 12, style::Group | style::Disabled, {}},
        {platform::IdOk, ControlKind::DefaultButton, "OK", 150, 4, 40, 14, style::Group, {}},
        {platform::IdCancel, ControlKind::Button, "Cancel", 150, 20, 40, 14, 0, {}},
        {kTableDialogSave, ControlKind::Button, "Save", 150, 36, 40, 14, 0, {}},
        {kTableDialogLoad, ControlKind::Button, "Load", 150, 52, 40, 14, 0, {}},
    };
    return t;
}

// The variables a dialog edits. The starting values lie within the limits in MakeTable, so an
// unedited dialog passes validation.
struct Live {
    std::int16_t tick = -50;
    std::uint16_t grid = 10;
    float frequency = 8.795e9f;
    FixedText<8> name{std::string_view("Ann")};
    std::uint16_t check = 1;
    std::uint16_t radio = 2;
    std::uint16_t locked = 77;
};

// The rows are bound to the members of live, so live must outlive the table. Tests rely on the row
// order, for instance rows[3] for the name.
SettingTable MakeTable(Live& live) {
    SettingTable t;
    t.rows.push_back(SignedIntRow(kSigned, live.tick, "T", "Tick", -100, 100));
    t.rows.push_back(UnsignedIntRow(kUnsigned, live.grid, "T", "Grid", 2, 1000));
    t.rows.push_back(RealRow(kReal, live.frequency, "T", "Frequency", 1e-10f, 1e10f));
    t.rows.push_back(TextRow(kText, live.name, "T", "Name", 8));
    t.rows.push_back(CheckBoxRow(kCheck, live.check, "T", "Check"));
    t.rows.push_back(RadioGroupRow(kRadioRow, live.radio, "T", "Radio"));
    t.rows.push_back(UnsignedIntRow(kDisabled, live.locked, "T", "Locked", 0, 100));
    return t;
}

// True while a row still holds its temporary text; the tests use it to see that the buffers were
// released.
bool AnyWorkingText(const SettingTable& t) {
    for (const auto& row : t.rows)
        if (row.workingText)
            return true;
    return false;
}

class TableDialogTest : public ::testing::Test {
protected:
    // Declaration order carries dependencies: ui needs host, path needs dir, and table needs live.
    FakeHost host;
    Ui ui{host};
    TempDir dir;
    std::string path = dir.File("kyn.ini");
    DialogTemplate tmpl = TestTemplate();
    Live live;
    SettingTable table = MakeTable(live);
    platform::WindowHandle owner = host.NewWindow({100, 100, 700, 500});

    int Run(FakeHost::DialogScript script) {
        // The script is queued first because RunTableDialog returns only when the dialog is over;
        // the script plays the user in between.
        host.dialogScripts.push_back(std::move(script));
        return RunTableDialog(ui, tmpl, owner, table, path);
    }
};

TEST_F(TableDialogTest, InitialisationShowsTheLiveValues) {
    Run([&](FakeDialog& d) {
        EXPECT_EQ(d.Text(kSigned), "-50");
        EXPECT_EQ(d.Text(kUnsigned), "10");
        EXPECT_EQ(d.Text(kReal), "8.795E+09");
        EXPECT_EQ(d.Text(kText), "Ann");
        EXPECT_EQ(d.Text(kDisabled), "77");
        EXPECT_EQ(d.CheckState(kCheck), 1);
        // Index 2 walked from 111: 111, 112, then 110.
        EXPECT_EQ(d.CheckState(kRadioFirst), 1);
        EXPECT_EQ(d.CheckState(kRadioRow), 0);
        EXPECT_EQ(d.CheckState(kRadioLast), 0);
        // The field takes what the buffer of 8 keeps: 7 characters.
        EXPECT_EQ(d.TextLimit(kText), 7);
        // No working text lives on while the user edits.
        EXPECT_FALSE(AnyWorkingText(table));
    });
}

TEST_F(TableDialogTest, DialogIsCentredOverItsOwner) {
    Run([&](FakeDialog& d) {
        platform::Rect r;
        ASSERT_TRUE(host.GetWindowRect(d.Handle(), r));
        // The owner spans 100 to 700 and 100 to 500, so its centre is (800 / 2, 600 / 2) = (400,
        // 300).
        EXPECT_EQ(r.left + r.Width() / 2, 400);
        EXPECT_EQ(r.top + r.Height() / 2, 300);
    });
}

TEST_F(TableDialogTest, OkAppliesEveryRowAndEndsWithOne) {
    const int result = Run([&](FakeDialog& d) {
        d.Type(kSigned, "-100");
        d.Type(kUnsigned, "1000");
        d.Type(kReal, "2.5e-3");
        d.Type(kText, "Bob");
        d.Click(kCheck);
        // 112 is one step after 111 in the walk, so index 1 is stored.
        d.Click(kRadioLast);
        d.Click(platform::IdOk);
        EXPECT_TRUE(d.Ended());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(live.tick, -100);
    EXPECT_EQ(live.grid, 1000);
    EXPECT_EQ(live.frequency, 2.5e-3f);
    EXPECT_EQ(live.name.view(), "Bob");
    EXPECT_EQ(live.check, 0);
    EXPECT_EQ(live.radio, 1);
    EXPECT_FALSE(AnyWorkingText(table));
    EXPECT_TRUE(host.beeps.empty());
    // OK changes the live values but writes no file; that is left to Save.
    EXPECT_FALSE(FileExists(path));
}

TEST_F(TableDialogTest, CancelAndCloseBoxDiscardEdits) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
        // The second pass starts from the original live values only if the first one discarded its
        // edits.
        const int result = Run([&](FakeDialog& d) {
            d.Type(kSigned, "7");
            d.Type(kText, "Zed");
            d.Click(kRadioRow);
            if (way == 0)
                d.Click(platform::IdCancel);
            else
                d.Close();
            EXPECT_TRUE(d.Ended());
            EXPECT_EQ(d.EndCode(), 0);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(live.tick, -50);
        EXPECT_EQ(live.name.view(), "Ann");
        EXPECT_EQ(live.radio, 2);
        EXPECT_FALSE(AnyWorkingText(table));
    }
}

TEST_F(TableDialogTest, DialogLeftOpenCountsAsCancelled) {
    EXPECT_EQ(Run([&](FakeDialog& d) { d.Type(kSigned, "7"); }), 0);
    EXPECT_EQ(live.tick, -50);
}

TEST_F(TableDialogTest, SaveWritesTheDialogContentsWithoutApplying) {
    const int result = Run([&](FakeDialog& d) {
        d.Type(kSigned, "-7");
        d.Type(kReal, "0.25");
        d.Type(kText, "Bob");
        d.Click(kRadioRow);
        // Save reads and checks the fields like OK but sends the values to the file, leaving the
        // dialog open and the variables as they were.
        d.Click(kTableDialogSave);
        EXPECT_FALSE(d.Ended());
        EXPECT_FALSE(AnyWorkingText(table));
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(live.tick, -50);
    EXPECT_EQ(live.frequency, 8.795e9f);
    EXPECT_EQ(live.name.view(), "Ann");
    EXPECT_EQ(live.radio, 2);
    // The disabled row writes the value it had when the dialog opened.
    EXPECT_EQ(ReadBytes(path), "[T]\r\n"
                               "Tick=-7\r\n"
                               "Grid=10\r\n"
                               "Frequency=0.25\r\n"
                               "Name=Bob\r\n"
                               "Check=1\r\n"
                               "Radio=0\r\n"
                               "Locked=77\r\n");
}

TEST_F(TableDialogTest, LoadRefillsFromTheFileWithoutApplying) {
    // Grid is missing: it shows the live value, not the unsaved edit.
    WriteBytes(path, "[T]\r\nTick=-3\r\nFrequency=1E-05\r\nName=Eve\r\nCheck=0\r\nRadio=1\r\n");
    const int result = Run([&](FakeDialog& d) {
        // This edit must vanish: Load falls back on the live value for a key the file lacks, so
        // the field returns to 10.
        d.Type(kUnsigned, "500");
        d.Click(kTableDialogLoad);
        EXPECT_FALSE(d.Ended());
        EXPECT_EQ(d.Text(kSigned), "-3");
        EXPECT_EQ(d.Text(kUnsigned), "10");
        EXPECT_EQ(d.Text(kReal), "1E-05");
        EXPECT_EQ(d.Text(kText), "Eve");
        EXPECT_EQ(d.CheckState(kCheck), 0);
        EXPECT_EQ(d.CheckState(kRadioLast), 1);
        EXPECT_EQ(d.CheckState(kRadioFirst), 0);
        EXPECT_FALSE(AnyWorkingText(table));
        // Nothing is applied until OK.
        EXPECT_EQ(live.tick, -50);
        EXPECT_EQ(live.name.view(), "Ann");
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(live.tick, -50);
    EXPECT_EQ(live.radio, 2);
}

TEST_F(TableDialogTest, LoadThenOkAppliesTheFileValues) {
    WriteBytes(path, "[T]\r\nTick=-3\r\nName=Eve\r\nRadio=0\r\n");
    EXPECT_EQ(Run([&](FakeDialog& d) {
                  d.Click(kTableDialogLoad);
                  d.Click(platform::IdOk);
              }),
              1);
    EXPECT_EQ(live.tick, -3);
    EXPECT_EQ(live.name.view(), "Eve");
    EXPECT_EQ(live.radio, 0);
    EXPECT_EQ(live.grid, 10);
}

struct BadField {
    const char* name;
    int control;
    const char* text;
};

TEST_F(TableDialogTest, BadFieldIsFlaggedAndTheDialogStaysOpen) {
    // An unsigned -5 is refused rather than wrapped. Letters before a number fail too, whereas a
    // number followed by text is accepted in a later test.
    const BadField cases[] = {
        {"signed below its range", kSigned, "-101"},
        {"signed not a number", kSigned, "abc"},
        {"unsigned below its range", kUnsigned, "1"},
        {"unsigned above its range", kUnsigned, "1001"},
        {"unsigned with a minus sign", kUnsigned, "-5"},
        {"unsigned empty", kUnsigned, ""},
        {"real above its range", kReal, "2e10"},
        {"real below its range", kReal, "0"},
        {"real of letters only", kReal, "x12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the check below expects exactly two beeps, one for OK and
        // one for Save.
        host.beeps.clear();
        for (int button : {platform::IdOk, kTableDialogSave}) {
            Run([&](FakeDialog& d) {
                d.Type(kText, "Bob");
                d.Type(c.control, c.text);
                // Focus is moved elsewhere first, so finding it on the bad field shows that the
                // refusal put it there.
                d.SetFocus(kCheck);
                d.Click(button);
                EXPECT_FALSE(d.Ended());
                EXPECT_EQ(d.FocusedControl(), c.control);
                int start = -1, end = -1;
                d.GetSelection(c.control, start, end);
                EXPECT_EQ(start, 0);
                // The whole text is selected, so typing replaces it; for the empty case both ends
                // are 0.
                EXPECT_EQ(end, static_cast<int>(std::string(c.text).size()));
                EXPECT_FALSE(AnyWorkingText(table));
            });
        }
        EXPECT_EQ(host.beeps, (std::vector<BeepKind>{BeepKind::Error, BeepKind::Error}));
        EXPECT_EQ(live.tick, -50);
        EXPECT_EQ(live.name.view(), "Ann");
        EXPECT_FALSE(FileExists(path));
    }
}

TEST_F(TableDialogTest, LimitsAreInclusive) {
    EXPECT_EQ(Run([&](FakeDialog& d) {
                  d.Type(kSigned, "100");
                  d.Type(kUnsigned, "2");
                  // A float holds 1E+10 exactly, so the field equals the upper limit with no
                  // rounding in between.
                  d.Type(kReal, "1E+10");
                  d.Click(platform::IdOk);
              }),
              1);
    EXPECT_EQ(live.tick, 100);
    EXPECT_EQ(live.grid, 2);
    EXPECT_EQ(live.frequency, 1e10f);
}

TEST_F(TableDialogTest, RealFieldTakesTheNumberBeforeTrailingText) {
    EXPECT_EQ(Run([&](FakeDialog& d) {
                  d.Type(kReal, "12 GHz");
                  d.Click(platform::IdOk);
              }),
              1);
    EXPECT_EQ(live.frequency, 12.0f);
}

TEST_F(TableDialogTest, DisabledRowKeepsItsValueThroughOk) {
    EXPECT_EQ(Run([&](FakeDialog& d) {
                  // A value the dialog would refuse, in a field the user cannot reach.
                  d.SetText(kDisabled, "5000");
                  // The 5000 exceeds the limit of 100, but a disabled row is neither checked nor
                  // stored, so OK succeeds silently.
                  d.Click(platform::IdOk);
              }),
              1);
    EXPECT_EQ(live.locked, 77);
    EXPECT_TRUE(host.beeps.empty());
}

TEST_F(TableDialogTest, DisabledTextRowIsLeftAlone) {
    Run([&](FakeDialog& d) {
        d.Type(kText, "Bob");
        // Disabling after typing shows that the control's state at the time of OK counts, not the
        // style in the template.
        d.Enable(kText, false);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(live.name.view(), "Ann");
}

TEST_F(TableDialogTest, TextIsCutToItsBuffer) {
    Run([&](FakeDialog& d) {
        // Typing obeys the field's limit of 7 characters, whereas SetText below bypasses it and
        // depends on the cut at reading.
        d.Type(kText, "Bartholomew");
        EXPECT_EQ(d.Text(kText), "Barthol");
        // A text put in by other means is cut when read.
        d.SetText(kText, "Maximilian");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(live.name.view(), "Maximil");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(TableDialogTest, RadioGroupIndexRoundTrips) {
    // Button clicked -> index stored -> button shown checked when reopened.
    const int buttons[] = {kRadioRow, kRadioLast, kRadioFirst};
    // Two dialogs per index: the first stores the index of the clicked button, the second shows it
    // again from the live value. The buttons are listed in walk order from 111, so array position
    // and stored index agree.
    for (std::uint16_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Run([&](FakeDialog& d) {
                      d.Click(buttons[index]);
                      d.Click(platform::IdOk);
                  }),
                  1);
        EXPECT_EQ(live.radio, index);
        Run([&](FakeDialog& d) {
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(d.CheckState(buttons[j]), j == index ? 1 : 0);
        });
    }
}

TEST_F(TableDialogTest, RadioGroupWithNothingCheckedStoresItsSize) {
    Run([&](FakeDialog& d) {
        // Index 2 had checked 110, so clearing it leaves no button set. The stored 3 is one past
        // the last valid index.
        d.SetCheck(kRadioFirst, 0);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(live.radio, 3);
    // An index beyond the group checks no button.
    Run([&](FakeDialog& d) {
        EXPECT_EQ(d.CheckState(kRadioFirst) + d.CheckState(kRadioRow) + d.CheckState(kRadioLast),
                  0);
    });
}

TEST(RadioGroupOrder, FollowsTheTemplateAndWraps) {
    const DialogTemplate t = TestTemplate();
    EXPECT_EQ(RadioGroupOrder(t, kRadioFirst), (std::vector<int>{110, 111, 112}));
    EXPECT_EQ(RadioGroupOrder(t, kRadioRow), (std::vector<int>{111, 112, 110}));
    EXPECT_EQ(RadioGroupOrder(t, kRadioLast), (std::vector<int>{112, 110, 111}));
    // The first group runs from the start of the template.
    EXPECT_EQ(RadioGroupOrder(t, kSigned).front(), kSigned);
    // The label 900 and the five controls up to the check box come before the first Group style, 1
    // + 5 = 6; the kind of control plays no part.
    EXPECT_EQ(RadioGroupOrder(t, kSigned).size(), 6u);
    EXPECT_TRUE(RadioGroupOrder(t, 4242).empty());
}

TEST_F(TableDialogTest, HookSeesInitialisationAndEveryCommandFirst) {
    struct Call {
        int command;
        std::intptr_t parameter;
        std::string signedText; // what the field showed at the time
    };
    std::vector<Call> calls;
    // The hook gets a command before the dialog acts on it; returning 0 lets the dialog go on.
    table.hook = [&](platform::Dialog& d, int command, std::intptr_t parameter) {
        calls.push_back({command, parameter, d.Text(kSigned)});
        return 0;
    };
    platform::WindowHandle handle = 0;
    Run([&](FakeDialog& d) {
        handle = d.Handle();
        d.Click(kCheck);
        d.Click(platform::IdCancel);
    });
    // One call for initialisation, with command 0 and the window handle as parameter, then one for
    // each click.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].command, 0);
    EXPECT_EQ(calls[0].parameter, static_cast<std::intptr_t>(handle));
    EXPECT_EQ(calls[0].signedText, "-50"); // called after the controls were filled
    EXPECT_EQ(calls[1].command, kCheck);
    EXPECT_EQ(calls[1].parameter, platform::notify::Clicked);
    EXPECT_EQ(calls[2].command, platform::IdCancel);
}

TEST_F(TableDialogTest, HookCanSwallowACommand) {
    int swallowed = 0;
    table.hook = [&](platform::Dialog&, int command, std::intptr_t) {
        if (command == platform::IdOk || command == kTableDialogSave) {
            ++swallowed;
            // A nonzero result ends the handling: no validation, beep, file or end of the dialog
            // follows.
            return 1;
        }
        return 0;
    };
    const int result = Run([&](FakeDialog& d) {
        d.Type(kSigned, "999"); // out of range, but never validated
        d.Click(platform::IdOk);
        d.Click(kTableDialogSave);
        EXPECT_FALSE(d.Ended());
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(swallowed, 2);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(host.beeps.empty());
    EXPECT_EQ(live.tick, -50);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(TableDialogTest, HookSeesTheCloseBoxAsCancel) {
    std::vector<int> commands;
    table.hook = [&](platform::Dialog&, int command, std::intptr_t) {
        commands.push_back(command);
        return command == platform::IdCancel ? 1 : 0;
    };
    Run([&](FakeDialog& d) {
        // The close box reaches the hook as IdCancel, so a hook that swallows Cancel keeps the
        // dialog open here too.
        d.Close();
        EXPECT_FALSE(d.Ended()); // the hook kept it open
        // Removing the hook while the dialog runs takes effect at the next command, since the
        // table itself is consulted and not a copy taken at the start.
        table.hook = nullptr;
        d.Close();
        EXPECT_TRUE(d.Ended());
    });
    EXPECT_EQ(commands, (std::vector<int>{0, platform::IdCancel}));
}

TEST_F(TableDialogTest, DialogThatCannotBeCreatedGivesMinusOne) {
    host.refuseDialogs = true;
    // Called directly and not through Run, which would queue a script that no dialog consumes. The
    // -1 sets a failed creation apart from 0 for cancelled and 1 for OK.
    EXPECT_EQ(RunTableDialog(ui, tmpl, owner, table, path), -1);
    host.refuseDialogs = false;
    EXPECT_EQ(RunTableDialog(ui, 4242, owner, table, path), -1);
    EXPECT_TRUE(host.dialogsRun.empty());
    EXPECT_EQ(live.tick, -50);
}

// ControlsToTable on its own, against a dialog the test drives.
class ControlsToTableTest : public TableDialogTest {
protected:
    // FakeDialog needs a procedure object; this one adds no behaviour because the tests call the
    // copying functions themselves.
    struct NoProcedure : platform::DialogProcedure {};
    NoProcedure procedure;
    FakeDialog dialog{tmpl, procedure, 0x42, nullptr};

    // Does by hand what opening a dialog does. The snapshot must come first, as TableToControls
    // fills the controls from the working cells it leaves.
    void SetUp() override {
        TableSnapshot(ui, table);
        TableToControls(dialog, tmpl, table);
    }
};

TEST_F(ControlsToTableTest, SuccessReadsEveryEnabledRow) {
    dialog.Type(kSigned, "12");
    dialog.Type(kText, "Kim");
    EXPECT_EQ(ControlsToTable(host, dialog, tmpl, table), 0);
    EXPECT_EQ(CellSigned(table.rows[0].working), 12);
    EXPECT_EQ(WorkingTextView(table.rows[3]), "Kim");
    // On success the working text stays with the row for the caller to use, and the caller has to
    // release it.
    ReleaseWorkingText(table.rows[3]);
}

TEST_F(ControlsToTableTest, FailureGivesThePositionFromOneAndStopsThere) {
    dialog.Type(kSigned, "12");
    dialog.Type(kText, "Kim");
    dialog.Type(kReal, "none");
    // This click would give index 1, so a working value that is still 2 shows that the radio row
    // was not reached.
    dialog.Click(kRadioLast);
    // Positions count from 1 so that 0 can mean success: the real row is rows[2] and gives 3.
    EXPECT_EQ(ControlsToTable(host, dialog, tmpl, table), 3);
    EXPECT_EQ(CellSigned(table.rows[0].working), 12);   // read before the bad row
    EXPECT_EQ(CellUnsigned(table.rows[5].working), 2u); // not read after it
    EXPECT_FALSE(AnyWorkingText(table));

    // A bad field after the text row releases the buffer made in the pass.
    dialog.Type(kReal, "1");
    dialog.SetText(kUnsigned, "x");
    EXPECT_EQ(ControlsToTable(host, dialog, tmpl, table), 2);
    dialog.SetText(kUnsigned, "10");
    dialog.SetText(kDisabled, "x");
    // Without this the bad text would be skipped along with its disabled row, and the pass would
    // succeed.
    dialog.Enable(kDisabled, true);
    // The text row is fourth and has made its buffer by the time the seventh row fails, so this
    // failure has to free it.
    EXPECT_EQ(ControlsToTable(host, dialog, tmpl, table), 7);
    EXPECT_FALSE(AnyWorkingText(table));
}

TEST_F(ControlsToTableTest, RefusedTextBufferGivesTheComplementOfTheIndex) {
    dialog.Type(kSigned, "12");
    const int result =
        ControlsToTable(host, dialog, tmpl, table, [](SettingField&) { return false; });
    // The complement is negative even for index 0 (~0 = -1), so it cannot be mistaken for success
    // or for a position. The name row has index 3, which gives -4.
    EXPECT_EQ(result, ~3);
    EXPECT_LT(result, 0);
    EXPECT_FALSE(AnyWorkingText(table));
    EXPECT_TRUE(host.beeps.empty());                    // no message, no sound
    EXPECT_EQ(CellUnsigned(table.rows[4].working), 1u); // rows after it not read
}

TEST_F(ControlsToTableTest, TableToControlsCountsTheRows) {
    // Filling the controls in SetUp released the working texts, so a new snapshot is needed before
    // filling again.
    TableSnapshot(ui, table);
    EXPECT_EQ(TableToControls(dialog, tmpl, table), 7);
    EXPECT_FALSE(AnyWorkingText(table));
}

} // namespace
} // namespace quorbit
