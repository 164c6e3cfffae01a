// The behaviour every implementation of the platform seam shares: one suite,
// run against the fake and against the Qt host. A test program includes this
// header in exactly one source file and instantiates DialogContract with a
// factory for its driver.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace quorbit::contract {

// A host to test plus the hands of a user on the dialogs it made.
class PlatformDriver {
public:
    // Virtual because the fixture holds the driver through a std::unique_ptr to this base class,
    // which deletes the concrete driver by way of the base pointer.
    virtual ~PlatformDriver() = default;
    // Returned by reference, so the driver has to outlive the dialogs made through it. The fixture
    // releases its dialog in TearDown, while the driver still exists.
    virtual platform::Host& Host() = 0;

    // User actions on a dialog the host made; each does what a person can do
    // and nothing more (a hidden or disabled control cannot be reached).
    virtual void Click(platform::Dialog& d, int id) = 0;
    // Replaces the field's whole text by typing `text`.
    virtual void Type(platform::Dialog& d, int id, std::string_view text) = 0;
    // Serves list boxes and combo boxes alike. Unlike SetListSelection, which the tests expect to
    // be silent, it must lead to a ListSelChange command.
    virtual void SelectItem(platform::Dialog& d, int id, int index) = 0;
    // The item becomes selected even when the list lacks the NotifyDoubleClick style; the style
    // decides just whether a ListDblClk command follows.
    virtual void DoubleClickItem(platform::Dialog& d, int id, int index) = 0;
    // LineUp, LineDown, PageUp, PageDown, Top or Bottom.
    virtual void Scroll(platform::Dialog& d, int id, int code) = 0;
    // Drags the thumb to `position` and lets it go.
    virtual void DragThumb(platform::Dialog& d, int id, int position) = 0;
    // The close button of the title bar.
    virtual void Close(platform::Dialog& d) = 0;
    // Gives the running timers of the dialog the time to fire at least once.
    virtual void LetTimersRun(platform::Dialog& d) = 0;
    // Runs `action` while the next modal dialog runs, after its initialisation.
    virtual void WhileModal(std::function<void()> action) = 0;
    // A top-level window of the host with this rectangle.
    virtual platform::WindowHandle NewWindow(platform::Rect r) = 0;
    // The window that is active now (NoWindow when none).
    virtual platform::WindowHandle ActiveWindow() = 0;
};

using DriverFactory = std::function<std::unique_ptr<PlatformDriver>()>;

// One implementation under test. SetUp calls the factory anew for each test, so no dialog, timer
// or selection passes from one test to the next through the driver.
struct DriverParam {
    std::string name;
    DriverFactory make;
};

// The name stands for the whole parameter in test output, since the factory beside it has no
// readable form. Without this overload and PrintTo, googletest would fall back to printing the raw
// bytes of the object.
inline std::string PrintToString(const DriverParam& p) {
    return p.name;
}
inline void PrintTo(const DriverParam& p, std::ostream* os) {
    *os << p.name;
}

// Control numbers of the test dialog.
enum : int {
    // The enumeration is unscoped and built on int, so these names go straight into calls that
    // take an int control number, and into Event::control for comparison.
    Name = 100,
    Field = 101,
    Second = 102,
    Option = 110,
    RadioA0 = 120,
    RadioA1 = 121,
    RadioA2 = 122,
    RadioA3 = 123, // after a check box, still in the first group
    Box = 130,
    // The numbers of this group deliberately disagree with the template, which lists 141, 143,
    // 142. A host that walked groups by number instead of by position would be noticed.
    RadioB0 = 141,
    RadioB2 = 143,
    RadioB1 = 142,
    Locked = 150,
    LockedCheck = 151,
    Invisible = 152,
    Curves = 160,
    Sorted = 161,
    Choice = 170,
    DropList = 171,
    Meter = 190, // an Indicator
    Spinner = 180,
    // ContractTemplate has no control with this number, and must not get one: the tests use it to
    // check how calls on an absent control behave.
    Missing = 9999,
};

// Builds the dialog that the fixture and the tests share. Much of the suite depends on its
// details, so a change of order, style or starting text here can alter what a test proves without
// touching that test.
inline platform::DialogTemplate ContractTemplate() {
    using K = platform::ControlKind;
    namespace s = platform::style;
    platform::DialogTemplate t;
    t.number = 4242;
    t.caption = "Contract";
    t.x = 10;
    t.y = 10;
    t.cx = 220;
    t.cy = 200;
    // The order of the entries matters. A control marked Group opens a radio group that runs to
    // the next such mark: RadioA0 to RadioA3 with the check box inside, then from Box over the
    // three B buttons, ended by Locked. Field is the first entry with TabStop, which makes it the
    // expected initial focus although Name stands before it.
    t.controls = {
        {Name, K::Label, "&Name:", 4, 4, 40, 10, 0, {}},
        {Field, K::Edit, "", 48, 4, 100, 12, s::TabStop, {}},
        {Second, K::Edit, "", 48, 20, 100, 12, s::TabStop, {}},
        {RadioA0, K::RadioButton, "a0", 4, 36, 40, 10, s::Group | s::TabStop, {}},
        {RadioA1, K::RadioButton, "a1", 48, 36, 40, 10, 0, {}},
        {RadioA2, K::RadioButton, "a2", 92, 36, 40, 10, 0, {}},
        {Option, K::CheckBox, "Option", 136, 36, 50, 10, 0, {}},
        {RadioA3, K::RadioButton, "a3", 190, 36, 26, 10, 0, {}},
        {Box, K::GroupBox, "Second group", 2, 50, 216, 26, s::Group, {}},
        {RadioB0, K::RadioButton, "b0", 8, 60, 40, 10, 0, {}},
        {RadioB2, K::RadioButton, "b2", 52, 60, 40, 10, 0, {}},
        {RadioB1, K::RadioButton, "b1", 96, 60, 40, 10, 0, {}},
        {Locked, K::Button, "Locked", 4, 80, 50, 14, s::Group | s::Disabled, {}},
        {LockedCheck, K::CheckBox, "Locked check", 58, 80, 70, 10, s::Disabled, {}},
        {Invisible, K::Button, "Invisible", 132, 80, 50, 14, s::Hidden, {}},
        {Curves, K::ListBox, "", 4, 98, 100, 50, s::NotifyDoubleClick | s::TabStop, {}},
        {Sorted, K::ListBox, "", 108, 98, 60, 50, s::Sort, {}},
        {Choice, K::ComboBox, "", 4, 152, 100, 60, 0, {}},
        {DropList, K::ComboBox, "", 108, 152, 60, 60, s::DropDownList, {}},
        {Meter, K::Custom, "*****", 4, 166, 164, 10, 0, "Indicator"},
        {Spinner, K::ScrollBar, "", 200, 98, 10, 50, s::Vertical, {}},
        {platform::IdOk, K::DefaultButton, "OK", 40, 180, 50, 14, s::TabStop, {}},
        {platform::IdCancel, K::Button, "Cancel", 110, 180, 50, 14, s::TabStop, {}},
    };
    return t;
}

// A procedure that writes down everything it receives.
struct Event {
    // The other members depend on the kind. A Timer event keeps the timer number in control and
    // leaves code and position 0, a Command has position 0, a Close has zeros throughout, and a
    // Scroll fills them all.
    enum Kind { Command, Scroll, Timer, Close } kind;
    int control;
    int code;
    int position;
    // Compares all four members, which lets the scroll test check a complete event, position
    // included, in one expectation.
    friend bool operator==(const Event&, const Event&) = default;
};

// The kind appears as its number, since an unscoped enumerator converts to int: a Scroll event
// from control 180 with code 0 at position 40 prints as {1, 180, 0, 40}.
inline std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{" << e.kind << ", " << e.control << ", " << e.code << ", " << e.position << "}";
}

// Stands in for an application's dialog code. It logs first and then calls the optional hook, so a
// test can both steer the dialog and see what arrived. Initialisation is not logged, so an empty
// list means that no command, scroll, timer or close call has come, including during creation.
class RecordingProcedure : public platform::DialogProcedure {
public:
    std::vector<Event> events;
    std::intptr_t initParam = 0;
    // What OnInit answers. True asks the host to focus the first tab stop; false keeps the focus
    // that the procedure has set itself.
    bool focusFirst = true;
    std::function<void(platform::Dialog&)> onInit;
    std::function<void(platform::Dialog&, int, int)> onCommand;
    std::function<void(platform::Dialog&, int, int, int)> onScroll;
    // Not owned, and set in OnInit. Tests of modal dialogs need it, because RunModalDialog returns
    // a code and never hands the dialog to its caller. It dangles once the dialog is destroyed.
    platform::Dialog* dialog = nullptr;

    bool OnInit(platform::Dialog& d, std::intptr_t param) override {
        // Stored before the hook runs, so the pointer and the parameter are already there when the
        // hook uses or even ends the dialog.
        dialog = &d;
        initParam = param;
        if (onInit)
            onInit(d);
        return focusFirst;
    }
    void OnCommand(platform::Dialog& d, int control, int code) override {
        // Logged ahead of the hook, so the command is counted even when the hook ends the dialog,
        // and events that the hook itself causes come after it.
        events.push_back({Event::Command, control, code, 0});
        if (onCommand)
            onCommand(d, control, code);
    }
    void OnScroll(platform::Dialog& d, int control, int code, int position) override {
        events.push_back({Event::Scroll, control, code, position});
        if (onScroll)
            onScroll(d, control, code, position);
    }
    void OnTimer(platform::Dialog& d, int timer) override {
        // The timer number goes where other events have their control number, so timer 3 is found
        // with Count(Event::Timer, 3, 0).
        events.push_back({Event::Timer, timer, 0, 0});
    }
    void OnClose(platform::Dialog& d) override { events.push_back({Event::Close, 0, 0, 0}); }

    // Position is left out of the match, so all ThumbTrack events of one drag count together
    // wherever the thumb was. Each comparison adds 0 or 1 to the sum.
    int Count(Event::Kind kind, int control, int code) const {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind && e.control == control && e.code == code;
        return n;
    }
    int Commands(int control, int code) const { return Count(Event::Command, control, code); }
};

// Gives each test a fresh driver and one open modeless dialog whose calls arrive in proc. Tests
// that need another procedure or a modal dialog make their own from the same driver and template.
class DialogContract : public ::testing::TestWithParam<DriverParam> {
protected:
    void SetUp() override {
        driver = GetParam().make();
        tmpl = ContractTemplate();
        // The 7 is an arbitrary parameter that has to reach OnInit unchanged. The procedure is
        // passed by reference and goes on receiving calls after this returns, so it must live as
        // long as the dialog.
        dialog = driver->Host().CreateModelessDialog(tmpl, platform::NoWindow, proc, 7);
        // A fatal failure here makes googletest skip the test body, so the tests can use the
        // dialog without checking it again.
        ASSERT_NE(dialog, nullptr);
    }
    // Destroys the dialog while the procedure and the driver it may still call upon are alive.
    void TearDown() override { dialog.reset(); }

    std::unique_ptr<PlatformDriver> driver;
    platform::DialogTemplate tmpl;
    RecordingProcedure proc;
    // Declared last, so that even without TearDown it would be destroyed before proc and driver,
    // as members go in reverse order.
    std::unique_ptr<platform::Dialog> dialog;
};

TEST_P(DialogContract, InitialisationGetsParameterAndFocusesFirstTabStop) {
    EXPECT_EQ(proc.initParam, 7);
    EXPECT_EQ(proc.dialog, dialog.get());
    // Name comes first in the template but has no TabStop, so the focus has to pass over it.
    EXPECT_EQ(dialog->FocusedControl(), Field);
    EXPECT_EQ(dialog->Caption(), "Contract");
}

TEST_P(DialogContract, FocusSetByProcedureStaysWhenInitAnswersFalse) {
    RecordingProcedure p2;
    p2.focusFirst = false;
    p2.onInit = [](platform::Dialog& d) { d.SetFocus(Second); };
    // A second dialog beside the fixture's. Its procedure is declared before it and therefore
    // outlives it. Without the false answer the host would move the focus from Second to Field.
    auto d2 = driver->Host().CreateModelessDialog(tmpl, platform::NoWindow, p2, 0);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->FocusedControl(), Second);
}

TEST_P(DialogContract, UserClickOnRadioUnchecksItsGroupInTemplateOrder) {
    // RadioA0 and RadioA3 can both be checked here because SetCheck does not enforce groups.
    // RadioB0 and Option are checked too, as neighbours that the click must leave alone.
    dialog->SetCheck(RadioA0, 1);
    dialog->SetCheck(RadioA3, 1);
    dialog->SetCheck(RadioB0, 1);
    dialog->SetCheck(Option, 1);

    driver->Click(*dialog, RadioA1);
    EXPECT_EQ(dialog->CheckState(RadioA1), 1);
    EXPECT_EQ(dialog->CheckState(RadioA0), 0);
    EXPECT_EQ(dialog->CheckState(RadioA2), 0);
    // The check box between the radio buttons does not end the group.
    EXPECT_EQ(dialog->CheckState(RadioA3), 0);
    EXPECT_EQ(dialog->CheckState(Option), 1);
    // The group box marked Group starts the next group.
    EXPECT_EQ(dialog->CheckState(RadioB0), 1);
    EXPECT_EQ(proc.Commands(RadioA1, platform::notify::Clicked), 1);

    // Template order, not number order: 143 sits between 141 and 142.
    driver->Click(*dialog, RadioB2);
    EXPECT_EQ(dialog->CheckState(RadioB2), 1);
    EXPECT_EQ(dialog->CheckState(RadioB0), 0);
    EXPECT_EQ(dialog->CheckState(RadioB1), 0);
    EXPECT_EQ(dialog->CheckState(RadioA1), 1);

    // Clicking the checked button keeps it checked.
    driver->Click(*dialog, RadioB2);
    EXPECT_EQ(dialog->CheckState(RadioB2), 1);
    EXPECT_EQ(proc.Commands(RadioB2, platform::notify::Clicked), 2);
}

TEST_P(DialogContract, ProgrammaticCheckTouchesOnlyThatButton) {
    dialog->SetCheck(RadioA0, 1);
    dialog->SetCheck(RadioA2, 1);
    EXPECT_EQ(dialog->CheckState(RadioA0), 1);
    EXPECT_EQ(dialog->CheckState(RadioA2), 1);
    dialog->SetCheck(RadioA0, 0);
    dialog->SetCheck(RadioA2, 0);
    EXPECT_EQ(dialog->CheckState(RadioA0), 0);
    EXPECT_EQ(dialog->CheckState(RadioA2), 0);
    // SetCheck is silent for the procedure in both directions; a Clicked command belongs to user
    // clicks.
    EXPECT_TRUE(proc.events.empty());
}

TEST_P(DialogContract, CheckBoxTogglesOnClickAndReportsItsState) {
    EXPECT_EQ(dialog->CheckState(Option), 0);
    driver->Click(*dialog, Option);
    EXPECT_EQ(dialog->CheckState(Option), 1);
    driver->Click(*dialog, Option);
    EXPECT_EQ(dialog->CheckState(Option), 0);
    EXPECT_EQ(proc.Commands(Option, platform::notify::Clicked), 2);
    dialog->SetCheck(Option, 5); // any non-zero state checks
    EXPECT_EQ(dialog->CheckState(Option), 1);
    // Push buttons have no check state.
    dialog->SetCheck(platform::IdOk, 1);
    // The state reads 0 although 1 was just set, so a SetCheck on a push button must not be
    // remembered either.
    EXPECT_EQ(dialog->CheckState(platform::IdOk), 0);
}

TEST_P(DialogContract, SetTextNotifiesChangeLikeAUserEdit) {
    dialog->SetText(Field, "12.5");
    // Exactly one notification for one SetText. A host that clears the field and then inserts the
    // text, reporting both steps, would fail here.
    EXPECT_EQ(proc.Commands(Field, platform::notify::Change), 1);
    // The same text again is a change all the same.
    dialog->SetText(Field, "12.5");
    EXPECT_EQ(proc.Commands(Field, platform::notify::Change), 2);

    driver->Type(*dialog, Second, "abc");
    // At least one, not exactly one, because a driver may type character by character and cause a
    // Change for each.
    EXPECT_GE(proc.Commands(Second, platform::notify::Change), 1);
    EXPECT_EQ(dialog->Text(Second), "abc");

    // Labels, buttons and combo boxes do not notify when their text is set.
    const auto before = proc.events.size();
    // The count is taken just before these calls, since the earlier edits have already filled the
    // log.
    dialog->SetText(Name, "Other:");
    dialog->SetText(platform::IdOk, "&Do It");
    dialog->SetText(Choice, "typed");
    EXPECT_EQ(proc.events.size(), before);
}

TEST_P(DialogContract, TextRoundTrips) {
    // 600 characters, well beyond a short field, to catch a fixed buffer or a default length limit
    // in the host.
    const std::string longText(600, 'x');
    const struct {
        int id;
        std::string text;
    } cases[] = {
        {Field, ""},
        {Field, "1.5E-03"},
        {Field, longText},
        {Field, "with && amp"},
        {Field, "\xC2\xB5V"},
        {Name, "&Label:"},
        {platform::IdOk, "&Do It"},
        {Option, "Check"},
        {Box, "Frame text"},
        {Choice, "typed in"},
    };
    // Several cases write to the same field in turn, so a text must also replace its predecessor
    // completely. Ampersands come back as written, although a label or button may show them as an
    // access key, and the two bytes C2 B5 must survive as UTF-8.
    for (const auto& c : cases) {
        dialog->SetText(c.id, c.text);
        EXPECT_EQ(dialog->Text(c.id), c.text) << "control " << c.id;
    }
    dialog->SetCaption("Measurements -- I-V");
    EXPECT_EQ(dialog->Caption(), "Measurements -- I-V");
    // The template's texts are there from the start.
    EXPECT_EQ(dialog->Text(RadioB2), "b2");
}

TEST_P(DialogContract, DisabledAndHiddenControlsIgnoreTheUser) {
    EXPECT_FALSE(dialog->IsEnabled(Locked));
    EXPECT_FALSE(dialog->IsEnabled(LockedCheck));
    EXPECT_TRUE(dialog->IsEnabled(Option));
    // Clicks on the disabled and the hidden controls must not leave a trace. The events are
    // checked once after all three, which covers each of them.
    driver->Click(*dialog, Locked);
    driver->Click(*dialog, LockedCheck);
    EXPECT_EQ(dialog->CheckState(LockedCheck), 0);

    EXPECT_FALSE(dialog->IsVisible(Invisible));
    EXPECT_TRUE(dialog->IsVisible(Locked));
    driver->Click(*dialog, Invisible);
    EXPECT_TRUE(proc.events.empty());

    // The same click now counts once, which shows that the earlier silence came from the disabled
    // state and not from a driver that cannot reach the button.
    dialog->Enable(Locked, true);
    EXPECT_TRUE(dialog->IsEnabled(Locked));
    driver->Click(*dialog, Locked);
    EXPECT_EQ(proc.Commands(Locked, platform::notify::Clicked), 1);

    dialog->Enable(Option, false);
    EXPECT_FALSE(dialog->IsEnabled(Option));
    driver->Click(*dialog, Option);
    // Option started unchecked, so a click that got through would have toggled it to 1.
    EXPECT_EQ(dialog->CheckState(Option), 0);
    EXPECT_EQ(proc.Commands(Option, platform::notify::Clicked), 0);

    dialog->Show(Invisible, true);
    EXPECT_TRUE(dialog->IsVisible(Invisible));
    driver->Click(*dialog, Invisible);
    EXPECT_EQ(proc.Commands(Invisible, platform::notify::Clicked), 1);
    dialog->Show(Locked, false);
    EXPECT_FALSE(dialog->IsVisible(Locked));
}

TEST_P(DialogContract, FocusAndSelectAllFlagAField) {
    dialog->SetText(Second, "12x");
    dialog->SetFocus(Second);
    // An end of -1 stands for the end of the text: with "12x" the selection reads back as 0 to 3.
    dialog->SelectText(Second, 0, -1);
    EXPECT_EQ(dialog->FocusedControl(), Second);
    // Started at -1, which is no expected answer, so a GetSelection that writes nothing fails the
    // checks below.
    int start = -1, end = -1;
    dialog->GetSelection(Second, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);

    dialog->SelectText(Second, 1, 2);
    dialog->GetSelection(Second, start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);

    // Setting a text puts the caret at its start.
    dialog->SetText(Second, "4567");
    dialog->GetSelection(Second, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);

    // A disabled control does not take the focus.
    dialog->SetFocus(Locked);
    EXPECT_EQ(dialog->FocusedControl(), Second);
}

TEST_P(DialogContract, ListItemsAndSelection) {
    EXPECT_EQ(dialog->ListCount(Curves), 0);
    EXPECT_EQ(dialog->ListSelection(Curves), -1);
    // AddListItem answers the index at which the item landed. In this unsorted list that is the
    // old item count: 0, 1, 2.
    EXPECT_EQ(dialog->AddListItem(Curves, "0\tV_0"), 0);
    EXPECT_EQ(dialog->AddListItem(Curves, "1\tV_1"), 1);
    EXPECT_EQ(dialog->AddListItem(Curves, "2\tV_2"), 2);
    EXPECT_EQ(dialog->ListCount(Curves), 3);
    EXPECT_EQ(dialog->ListItem(Curves, 1), "1\tV_1");
    // With three items the valid indexes are 0 to 2. Asking for 3 gives an empty text rather than
    // an error.
    EXPECT_EQ(dialog->ListItem(Curves, 3), "");
    EXPECT_EQ(dialog->ListSelection(Curves), -1); // adding selects nothing

    dialog->SetListSelection(Curves, 2);
    EXPECT_EQ(dialog->ListSelection(Curves), 2);
    dialog->SetListSelection(Curves, -1);
    EXPECT_EQ(dialog->ListSelection(Curves), -1);
    // Selects an item first; otherwise the selection would already be -1 and the next call would
    // prove nothing.
    dialog->SetListSelection(Curves, 1);
    dialog->SetListSelection(Curves, 3); // beyond the end clears
    EXPECT_EQ(dialog->ListSelection(Curves), -1);
    EXPECT_TRUE(proc.events.empty()) << "programmatic selection does not notify";

    driver->SelectItem(*dialog, Curves, 1);
    EXPECT_EQ(dialog->ListSelection(Curves), 1);
    // A host may report the change more than once for one click, so a minimum is enough. The
    // double click below is held to exactly one ListDblClk.
    EXPECT_GE(proc.Commands(Curves, platform::notify::ListSelChange), 1);
    driver->DoubleClickItem(*dialog, Curves, 2);
    EXPECT_EQ(dialog->ListSelection(Curves), 2);
    EXPECT_EQ(proc.Commands(Curves, platform::notify::ListDblClk), 1);

    dialog->ClearList(Curves);
    EXPECT_EQ(dialog->ListCount(Curves), 0);
    EXPECT_EQ(dialog->ListSelection(Curves), -1);
}

TEST_P(DialogContract, SortedListInsertsWithoutRegardToCase) {
    // Each index is the place at the moment of insertion. "charlie" goes to 1, between Alpha and
    // delta; "Bravo" then takes 1 and pushes it on. "ALPHA" equals "Alpha" when case is ignored
    // and lands after it, at 1, so equal items keep their order of arrival. "zulu" follows the
    // five others at 5.
    const struct {
        const char* text;
        int index;
    } adds[] = {{"delta", 0}, {"Alpha", 0}, {"charlie", 1},
                {"Bravo", 1}, {"ALPHA", 1}, {"zulu", 5}};
    for (const auto& a : adds)
        EXPECT_EQ(dialog->AddListItem(Sorted, a.text), a.index) << a.text;
    const char* order[] = {"Alpha", "ALPHA", "Bravo", "charlie", "delta", "zulu"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog->ListItem(Sorted, i), order[i]);
}

TEST_P(DialogContract, ListWithoutDoubleClickStyleReportsNoDoubleClick) {
    dialog->AddListItem(Sorted, "a");
    dialog->AddListItem(Sorted, "b");
    driver->DoubleClickItem(*dialog, Sorted, 1);
    // The first click of the pair still selects, so the missing style silences the notification
    // and not the selection.
    EXPECT_EQ(dialog->ListSelection(Sorted), 1);
    EXPECT_EQ(proc.Commands(Sorted, platform::notify::ListDblClk), 0);
}

TEST_P(DialogContract, ComboBoxListAndEditPart) {
    EXPECT_EQ(dialog->AddListItem(Choice, "first@example"), 0);
    EXPECT_EQ(dialog->AddListItem(Choice, "second@example"), 1);
    EXPECT_EQ(dialog->ListSelection(Choice), -1);
    // Filling the list leaves the edit part empty. It takes a text when an item is selected, by
    // program or by user.
    EXPECT_EQ(dialog->Text(Choice), "");
    dialog->SetListSelection(Choice, 0);
    EXPECT_EQ(dialog->ListSelection(Choice), 0);
    EXPECT_EQ(dialog->Text(Choice), "first@example");
    EXPECT_TRUE(proc.events.empty());

    driver->SelectItem(*dialog, Choice, 1);
    EXPECT_EQ(dialog->ListSelection(Choice), 1);
    EXPECT_EQ(dialog->Text(Choice), "second@example");
    EXPECT_EQ(proc.Commands(Choice, platform::notify::ListSelChange), 1);

    driver->Type(*dialog, Choice, "own");
    EXPECT_EQ(dialog->Text(Choice), "own");
    // The edit part of a combo box reports EditChange, while a plain edit field reports Change.
    // Procedures tell the two apart by code, so the second must stay at 0 here.
    EXPECT_GE(proc.Commands(Choice, platform::notify::EditChange), 1);
    EXPECT_EQ(proc.Commands(Choice, platform::notify::Change), 0);

    dialog->ClearList(Choice);
    EXPECT_EQ(dialog->ListCount(Choice), 0);
    // Clearing the list also empties the edit part, even though "own" was typed and never came
    // from an item.
    EXPECT_EQ(dialog->Text(Choice), "");
}

TEST_P(DialogContract, DropDownListOffersOnlyItsItems) {
    dialog->AddListItem(DropList, "Constant");
    dialog->AddListItem(DropList, "+Sweep/Define Ic");
    dialog->SetListSelection(DropList, 1);
    // Typing must change neither the text nor the selection and must not report an edit, because
    // this style has no free edit part.
    driver->Type(*dialog, DropList, "Garbage");
    EXPECT_EQ(dialog->Text(DropList), "+Sweep/Define Ic");
    EXPECT_EQ(dialog->ListSelection(DropList), 1);
    EXPECT_EQ(proc.Commands(DropList, platform::notify::EditChange), 0);
    driver->SelectItem(*dialog, DropList, 0);
    EXPECT_EQ(dialog->Text(DropList), "Constant");
    EXPECT_EQ(proc.Commands(DropList, platform::notify::ListSelChange), 1);
}

TEST_P(DialogContract, IndicatorFieldsStartAtTheDefaultsAndTakeNewValues) {
    platform::IndicatorFields f;
    f.value = 1;
    ASSERT_TRUE(dialog->GetIndicator(Meter, f));
    // A new Indicator holds the same values as a default-constructed IndicatorFields, so a
    // procedure can read, alter one member and write back.
    EXPECT_EQ(f, platform::IndicatorFields{});
    EXPECT_EQ(dialog->Text(Meter), "*****");

    f.barColour = 0xFF0000;
    f.textColour = 0x00FFFF;
    f.minimum = 100;
    f.maximum = 65000;
    f.value = 40000;
    dialog->SetIndicator(Meter, f);
    dialog->SetText(Meter, "+1.250  V");
    platform::IndicatorFields back;
    ASSERT_TRUE(dialog->GetIndicator(Meter, back));
    EXPECT_EQ(back, f);
    EXPECT_EQ(dialog->Text(Meter), "+1.250  V");
    EXPECT_TRUE(proc.events.empty()) << "an Indicator's text is no edit";

    platform::IndicatorFields untouched;
    untouched.value = 7;
    // On a control of another kind, or on none, the call answers false and leaves the caller's
    // structure as it was; the 7 set above shows that.
    EXPECT_FALSE(dialog->GetIndicator(Field, untouched));
    EXPECT_FALSE(dialog->GetIndicator(Missing, untouched));
    EXPECT_EQ(untouched.value, 7);
    dialog->SetIndicator(Field, f); // ignored
    dialog->SetIndicator(Missing, f);
}

TEST_P(DialogContract, ControlsTakeTheDialogsFontUntilGivenOne) {
    const auto font = dialog->Font();
    ASSERT_TRUE(font.has_value());
    // ContractTemplate does not set the font members, so the comparison is with the defaults of
    // DialogTemplate.
    EXPECT_EQ(font->face, tmpl.fontFace);
    EXPECT_EQ(font->points, tmpl.fontPoints);
    EXPECT_EQ(font->weight, 700) << "dialog text is bold";
    EXPECT_EQ(dialog->ControlFont(Name), font);
    platform::DialogFont plain = *font;
    plain.weight = 400;
    dialog->SetControlFont(Name, plain);
    dialog->SetControlFont(Meter, plain);
    EXPECT_EQ(dialog->ControlFont(Name), plain);
    EXPECT_EQ(dialog->ControlFont(Meter), plain);
    // Field was given no font, so it still reports the dialog's. A font set on one control must
    // not spread to others.
    EXPECT_EQ(dialog->ControlFont(Field), font);
    EXPECT_EQ(dialog->ControlFont(Missing), std::nullopt);
    dialog->SetControlFont(Missing, plain);
}

TEST_P(DialogContract, TextLimitStopsTheUserOnly) {
    dialog->SetTextLimit(Field, 5);
    driver->Type(*dialog, Field, "abcdefgh");
    // Typing eight characters under a limit of 5 keeps the first five instead of rejecting the
    // whole input. SetText then stores ten in spite of the same limit.
    EXPECT_EQ(dialog->Text(Field), "abcde");
    dialog->SetText(Field, "0123456789");
    EXPECT_EQ(dialog->Text(Field), "0123456789");
    // Without a limit set the user can type long texts.
    const std::string longText(300, '7');
    driver->Type(*dialog, Second, longText);
    EXPECT_EQ(dialog->Text(Second), longText);
}

TEST_P(DialogContract, ScrollBarWaitsForTheProcedureToMove) {
    int min = -1, max = -1;
    dialog->GetScrollRange(Spinner, min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    dialog->SetScrollRange(Spinner, 0, 100);
    dialog->SetScrollPos(Spinner, 40);
    EXPECT_EQ(dialog->ScrollPos(Spinner), 40);
    // Positions are clamped to the range: 500 becomes 100 and -3 becomes 0.
    dialog->SetScrollPos(Spinner, 500);
    EXPECT_EQ(dialog->ScrollPos(Spinner), 100);
    dialog->SetScrollPos(Spinner, -3);
    EXPECT_EQ(dialog->ScrollPos(Spinner), 0);
    dialog->SetScrollPos(Spinner, 40);
    // Narrowing the range pulls the position from 40 to 30. Both are then set back, since the
    // checks below count on position 40 within 0 to 100.
    dialog->SetScrollRange(Spinner, 0, 30); // the position stays inside
    EXPECT_EQ(dialog->ScrollPos(Spinner), 30);
    dialog->SetScrollRange(Spinner, 0, 100);
    dialog->SetScrollPos(Spinner, 40);
    dialog->GetScrollRange(Spinner, min, max);
    EXPECT_EQ(max, 100);
    EXPECT_TRUE(proc.events.empty());

    namespace sc = platform::scroll;
    for (int code : {sc::LineUp, sc::LineDown, sc::PageUp, sc::PageDown, sc::Top, sc::Bottom}) {
        proc.events.clear();
        driver->Scroll(*dialog, Spinner, code);
        ASSERT_EQ(proc.events.size(), 1u) << "code " << code;
        // The event carries the position before the scroll, not a proposed new one, and the bar
        // itself has not moved. The procedure works out the new position and sets it.
        EXPECT_EQ(proc.events[0], (Event{Event::Scroll, Spinner, code, 40}));
        EXPECT_EQ(dialog->ScrollPos(Spinner), 40) << "code " << code;
    }

    proc.events.clear();
    driver->DragThumb(*dialog, Spinner, 70);
    ASSERT_FALSE(proc.events.empty());
    // A drag may send several ThumbTrack events on the way, but its last event is ThumbPosition
    // with the final 70. The bar still reads 40 afterwards, because no procedure has moved it.
    EXPECT_EQ(proc.events.back(), (Event{Event::Scroll, Spinner, sc::ThumbPosition, 70}));
    EXPECT_GE(proc.Count(Event::Scroll, Spinner, sc::ThumbTrack), 1);
    EXPECT_EQ(dialog->ScrollPos(Spinner), 40);

    // A procedure that follows the rules moves the thumb itself.
    proc.onScroll = [](platform::Dialog& d, int id, int code, int pos) {
        // From 40, one LineDown gives 41. ThumbTrack is ignored, so a drag takes effect when the
        // thumb is released, at 65.
        if (code == sc::LineDown)
            d.SetScrollPos(id, d.ScrollPos(id) + 1);
        if (code == sc::ThumbPosition)
            d.SetScrollPos(id, pos);
    };
    driver->Scroll(*dialog, Spinner, sc::LineDown);
    EXPECT_EQ(dialog->ScrollPos(Spinner), 41);
    driver->DragThumb(*dialog, Spinner, 65);
    EXPECT_EQ(dialog->ScrollPos(Spinner), 65);
}

TEST_P(DialogContract, TimersRunUntilKilled) {
    // The interval is short so that the driver's wait is bound to span it. Timer numbers are
    // separate from control numbers.
    EXPECT_TRUE(dialog->SetTimer(3, 10));
    driver->LetTimersRun(*dialog);
    EXPECT_GE(proc.Count(Event::Timer, 3, 0), 1);
    dialog->KillTimer(3);
    // Cleared after KillTimer, so ticks from before the kill do not count against the check below.
    proc.events.clear();
    driver->LetTimersRun(*dialog);
    EXPECT_EQ(proc.Count(Event::Timer, 3, 0), 0);
}

TEST_P(DialogContract, CloseButtonAsksTheProcedure) {
    driver->Close(*dialog);
    // One Close event and nothing else: the close button must not also arrive as a command, nor
    // end the dialog by itself.
    ASSERT_EQ(proc.events.size(), 1u);
    EXPECT_EQ(proc.events[0].kind, Event::Close);
    platform::Rect r;
    EXPECT_TRUE(driver->Host().GetWindowRect(dialog->Handle(), r)) << "still open";
    dialog->EndDialog(0);
    // Whether the window still exists is judged by GetWindowRect, which answers false once it is
    // gone. The Dialog object lives on, held by the fixture, and has to tolerate calls such as
    // SetTimer and a user click.
    EXPECT_FALSE(driver->Host().GetWindowRect(dialog->Handle(), r)) << "gone after EndDialog";
    EXPECT_FALSE(dialog->SetTimer(4, 10)) << "an ended dialog runs no timer";
    driver->Click(*dialog, platform::IdOk);
    EXPECT_EQ(proc.Commands(platform::IdOk, platform::notify::Clicked), 0);
}

TEST_P(DialogContract, MissingControlNumbersAreHarmless) {
    EXPECT_FALSE(dialog->HasControl(Missing));
    EXPECT_TRUE(dialog->HasControl(Field));
    // The calls without a result come first, the questions after them, so the answers also show
    // that none of the writes was kept for the absent number.
    dialog->SetText(Missing, "x");
    dialog->SetTextLimit(Missing, 3);
    dialog->SetCheck(Missing, 1);
    dialog->Enable(Missing, true);
    dialog->Show(Missing, true);
    dialog->SetFocus(Missing);
    dialog->SelectText(Missing, 0, -1);
    dialog->ClearList(Missing);
    dialog->SetListSelection(Missing, 0);
    dialog->SetScrollRange(Missing, 0, 10);
    dialog->SetScrollPos(Missing, 5);
    EXPECT_EQ(dialog->Text(Missing), "");
    EXPECT_EQ(dialog->CheckState(Missing), 0);
    EXPECT_FALSE(dialog->IsEnabled(Missing));
    EXPECT_FALSE(dialog->IsVisible(Missing));
    EXPECT_EQ(dialog->AddListItem(Missing, "x"), -1);
    EXPECT_EQ(dialog->ListCount(Missing), 0);
    EXPECT_EQ(dialog->ListItem(Missing, 0), "");
    EXPECT_EQ(dialog->ListSelection(Missing), -1);
    EXPECT_EQ(dialog->ScrollPos(Missing), 0);
    EXPECT_EQ(dialog->ControlRect(Missing), platform::Rect{});
    int s = -1, e = -1;
    dialog->GetSelection(Missing, s, e);
    // Both ends are written as 0, unlike GetIndicator, which leaves its output untouched for a
    // missing control.
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(dialog->FocusedControl(), Field);
    EXPECT_TRUE(proc.events.empty());
}

TEST_P(DialogContract, ControlRectanglesFollowTheTemplate) {
    // Compares the rectangles with one another and not with fixed numbers, since template units
    // turn into pixels differently with the font and the device.
    const platform::Rect a = dialog->ControlRect(Field);
    const platform::Rect b = dialog->ControlRect(Second);
    const platform::Rect ok = dialog->ControlRect(platform::IdOk);
    EXPECT_GT(a.Width(), 0);
    EXPECT_GT(a.Height(), 0);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_LT(a.top, b.top);
    EXPECT_EQ(ok.Width(), dialog->ControlRect(platform::IdCancel).Width());
    EXPECT_GT(ok.top, b.bottom);
}

TEST_P(DialogContract, MoveWindowKeepsTheSizeAndTheActiveWindow) {
    platform::Host& host = driver->Host();
    platform::Rect before;
    ASSERT_TRUE(host.GetWindowRect(dialog->Handle(), before));
    EXPECT_GT(before.Width(), 0);
    const platform::WindowHandle other = driver->NewWindow({300, 200, 500, 350});
    // Read after the new window exists, because creating it may itself change which window is
    // active. From here on just the moves are under test.
    const platform::WindowHandle active = driver->ActiveWindow();

    host.MoveWindow(dialog->Handle(), before.left + 37, before.top + 21);
    host.MoveWindow(other, 120, 90);
    platform::Rect after;
    ASSERT_TRUE(host.GetWindowRect(dialog->Handle(), after));
    EXPECT_EQ(after.left, before.left + 37);
    EXPECT_EQ(after.top, before.top + 21);
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(after.Height(), before.Height());
    platform::Rect o;
    ASSERT_TRUE(host.GetWindowRect(other, o));
    // The window was 200 wide and 150 high, so with its corner at 120, 90 it must end at 320, 240.
    EXPECT_EQ(o, (platform::Rect{120, 90, 320, 240}));
    EXPECT_EQ(driver->ActiveWindow(), active);

    EXPECT_FALSE(host.GetWindowRect(0xDEAD, after));
    host.MoveWindow(0xDEAD, 1, 1); // unknown windows are ignored
}

TEST_P(DialogContract, EndDialogDuringInitReturnsThatCodeAtOnce) {
    RecordingProcedure p;
    p.onInit = [](platform::Dialog& d) { d.EndDialog(17); };
    // The dialog ends before its modal loop gets any user input, so no WhileModal action is needed
    // and the call returns 17 by itself. A host that entered the loop regardless would hang here.
    EXPECT_EQ(driver->Host().RunModalDialog(tmpl, platform::NoWindow, p, 0), 17);
    EXPECT_TRUE(p.events.empty());
}

TEST_P(DialogContract, ModalDialogEndsWithTheCodeItsProcedureGives) {
    RecordingProcedure p;
    p.onCommand = [](platform::Dialog& d, int id, int code) {
        // The code depends on the check box, 5 when checked and 1 when not, so the result shows
        // both that the click on Option took effect and that it did so before OK.
        if (id == platform::IdOk && code == platform::notify::Clicked)
            d.EndDialog(d.CheckState(Option) ? 5 : 1);
    };
    // Registered beforehand because RunModalDialog blocks until the dialog ends. The action
    // captures p by reference and reaches the dialog through the pointer that OnInit stored.
    driver->WhileModal([&] {
        // A failed assertion leaves just this lambda, not the test, so the modal dialog would
        // still be running with nobody to press OK.
        ASSERT_NE(p.dialog, nullptr);
        driver->Click(*p.dialog, Option);
        driver->Click(*p.dialog, platform::IdOk);
    });
    EXPECT_EQ(driver->Host().RunModalDialog(tmpl, platform::NoWindow, p, 3), 5);
    EXPECT_EQ(p.initParam, 3);
    EXPECT_EQ(p.Commands(platform::IdOk, platform::notify::Clicked), 1);
}

} // namespace quorbit::contract
