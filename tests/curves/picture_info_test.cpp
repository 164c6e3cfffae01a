/*
 * Tests the picture info window through a fake host, with no real windows. The fixture fills the
 * current picture's info, Open toggles the window and finds the fake dialog behind it, and the
 * tests then type, click or close as a user would. Results are read in three places: the dialog's
 * texts, the picture's info, and the window's own state with its check mark. Edits are expected to
 * reach the picture on Apply or Ok only.
 */
#include "curves/picture_info_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "curves/pictures.h"
#include "curves/undo.h"
#include "fakes/fake_host.h"
#include "resources/dialog_templates.h"

// The dates below are read in UTC: the test runs with TZ=UTC.

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::ControlKind;

// That is 20443 whole days and 55800 seconds after the epoch. In a time zone nine hours ahead it
// would already be 22 December, and the date text expected below would not match.
constexpr std::int32_t Dec21st2025 = 1766331000; // 2025-12-21 15:30 UTC

class PictureInfoTest : public ::testing::Test {
protected:
    // The window is built before the info is filled in, yet the tests expect it to show these
    // values, so it has to read the picture when it opens and not when it is constructed.
    PictureInfoTest() : ui(host), window(ui, pictures.CurrentPicture) {
        ui.mainWindow = host.NewWindow({0, 0, 640, 480});
        PictureInfo& info = pictures.CurrentPicture.info;
        info.date = Dec21st2025;
        info.timeSpent = 12.5f;
        info.graphName.Assign("I-V Characteristics");
        info.xUnit.Assign("A");
        info.yUnit.Assign("V");
        info.designer.Assign("anonymous");
        info.chipName.Assign("SIS-12");
        info.circuitName.Assign("J4");
        info.comment.Assign("4.2 K\r\nshielded");
    }
    // Call it only while the window is closed, since Toggle would close an open one. It uses
    // EXPECT because the ASSERT macros return without a value and cannot stand in a function that
    // returns a reference.
    FakeDialog& Open() {
        window.Toggle();
        EXPECT_TRUE(window.Checked());
        platform::Dialog* w = window.Window();
        EXPECT_NE(w, nullptr);
        FakeDialog* d = host.FindDialog(w ? w->Handle() : platform::NoWindow);
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // Each text differs from the fixture's, so a field that was not stored shows up. This only
    // fills the controls; the picture's info is left for the button pressed afterwards.
    void TypeEverything(FakeDialog& d) {
        d.Type(PictureInfoGraphName, "Ic(H)");
        d.Type(PictureInfoChipName, "chip 2");
        d.Type(PictureInfoCircuitName, "J9");
        d.Type(PictureInfoDesigner, "Smith");
        d.Type(PictureInfoXUnit, "T");
        d.Type(PictureInfoYUnit, "mA");
        d.Type(PictureInfoComment, "line 1\r\nline 2\r\nline 3");
    }

    // The order matters: members are constructed from the top down, ui needs host, and window
    // needs ui and pictures.
    FakeHost host;
    Ui ui;
    Pictures pictures;
    PictureInfoWindow window;
};

TEST_F(PictureInfoTest, TemplateHoldsTheControls) {
    const platform::DialogTemplate* t = resources::FindDialogTemplate(PictureInfoTemplate);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, "Picture Info");
    struct Expected {
        int id;
        ControlKind kind;
        const char* text;
        std::uint32_t style; // bits that must be set
    };
    namespace style = platform::style;
    // The ids are written as numbers, not by name, so that changing a constant's value along with
    // the template is still noticed here.
    const Expected controls[] = {
        {1082, ControlKind::Edit, "", 0},
        {1078, ControlKind::Edit, "", style::ReadOnly},
        {1085, ControlKind::Edit, "", style::ReadOnly},
        {1077, ControlKind::Edit, "", 0},
        {1080, ControlKind::Edit, "", 0},
        {1084, ControlKind::Edit, "", 0},
        {1079, ControlKind::Edit, "", 0},
        {1083, ControlKind::Edit, "", 0},
        {1081, ControlKind::Edit, "", style::Multiline},
        {1093, ControlKind::DefaultButton, "&Apply", 0},
        {1, ControlKind::Button, "&Ok", 0},
        {2, ControlKind::Button, "&Cancel", 0},
    };
    for (const auto& e : controls) {
        const platform::ControlTemplate* c = t->Find(e.id);
        ASSERT_NE(c, nullptr) << e.id;
        EXPECT_EQ(c->kind, e.kind) << e.id;
        EXPECT_EQ(c->text, e.text) << e.id;
        // Only the listed bits are compared: an expected style of 0 passes with any style, so
        // extra bits in the template do no harm.
        EXPECT_EQ(c->style & e.style, e.style) << e.id;
    }
    // The labels of the edited fields.
    for (const char* label : {"&Graph name:", "&X:", "&Y:", "&Designer:", "Chip &Name:",
                              "Ci&rcuit name:", "Comment:"}) {
        bool found = false;
        for (const auto& c : t->controls)
            found |= c.kind == ControlKind::Label && c.text == label;
        EXPECT_TRUE(found) << label;
    }
}

TEST_F(PictureInfoTest, OpensCheckedAndShowsThePicture) {
    EXPECT_FALSE(window.Checked());
    FakeDialog& d = Open();
    ASSERT_EQ(host.modelessCreated.size(), 1u);
    // The number of the dialog template that the host was asked for.
    EXPECT_EQ(host.modelessCreated[0].number, 137);
    EXPECT_EQ(d.Text(PictureInfoDate), "21-Dec-2025");
    // 12.5 has an exact binary form, so the three decimals cannot be upset by rounding.
    EXPECT_EQ(d.Text(PictureInfoTimeSpent), "12.500 s");
    EXPECT_EQ(d.Text(PictureInfoGraphName), "I-V Characteristics");
    EXPECT_EQ(d.Text(PictureInfoChipName), "SIS-12");
    EXPECT_EQ(d.Text(PictureInfoCircuitName), "J4");
    EXPECT_EQ(d.Text(PictureInfoDesigner), "anonymous");
    EXPECT_EQ(d.Text(PictureInfoXUnit), "A");
    EXPECT_EQ(d.Text(PictureInfoYUnit), "V");
    EXPECT_EQ(d.Text(PictureInfoComment), "4.2 K\r\nshielded");
    struct Limit {
        int control;
        int chars;
    };
    // The dialog's limits are one more than what the picture keeps: 64 characters may be typed and
    // 63 are stored, as FullFieldsLoseTheirLastCharacter checks.
    for (const Limit& l :
         {Limit{PictureInfoGraphName, 64}, Limit{PictureInfoChipName, 64},
          Limit{PictureInfoCircuitName, 64}, Limit{PictureInfoDesigner, 64},
          Limit{PictureInfoXUnit, 16}, Limit{PictureInfoYUnit, 16}, Limit{PictureInfoComment, 512}})
        EXPECT_EQ(d.TextLimit(l.control), l.chars) << l.control;
}

TEST_F(PictureInfoTest, ApplyOkAndCancel) {
    struct Case {
        const char* what;
        std::function<void(FakeDialog&)> press;
        bool applied;
        bool staysOpen;
    };
    const Case cases[] = {
        {"Apply", [](FakeDialog& d) { d.Click(PictureInfoApply); }, true, true},
        {"Ok", [](FakeDialog& d) { d.Click(platform::IdOk); }, true, false},
        {"Cancel", [](FakeDialog& d) { d.Click(platform::IdCancel); }, false, false},
        {"system close", [](FakeDialog& d) { d.Close(); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureInfo& info = pictures.CurrentPicture.info;
        // A copy, since info refers to the live picture. It serves as the expected value when
        // nothing is applied and restores the picture after each round.
        const PictureInfo before = info;
        FakeDialog& d = Open();
        TypeEverything(d);
        c.press(d);

        EXPECT_EQ(window.Checked(), c.staysOpen) << "the check mark of menu item 135";
        // The dialog object is still read after its window has closed, so the fake host has to
        // keep it alive that long.
        EXPECT_EQ(d.Ended(), !c.staysOpen);
        EXPECT_EQ(window.Window() != nullptr, c.staysOpen);
        if (c.applied) {
            EXPECT_EQ(info.graphName, "Ic(H)");
            EXPECT_EQ(info.chipName, "chip 2");
            EXPECT_EQ(info.circuitName, "J9");
            EXPECT_EQ(info.designer, "Smith");
            EXPECT_EQ(info.xUnit, "T");
            EXPECT_EQ(info.yUnit, "mA");
            EXPECT_EQ(info.comment, "line 1\r\nline 2\r\nline 3");
        } else {
            // Three of the seven edited fields stand for the rest here; the applied case checks
            // all of them.
            EXPECT_EQ(info.graphName, before.graphName.view());
            EXPECT_EQ(info.comment, before.comment.view());
            EXPECT_EQ(info.xUnit, before.xUnit.view());
        }
        EXPECT_EQ(info.date, Dec21st2025) << "the date is not edited";
        EXPECT_EQ(info.timeSpent, 12.5f);
        EXPECT_TRUE(host.messages.empty());

        // Apply leaves the window open, and the next round's Open would then close it instead of
        // opening it.
        if (window.Checked())
            window.Toggle();
        info = before;
    }
    // One creation for each of the four cases; reusing a closed dialog would give fewer.
    EXPECT_EQ(host.modelessCreated.size(), 4u) << "a closed window opens again on the next toggle";
}

// A unit field takes 16 characters but keeps 15. The first case types 19 and expects the first 15,
// the second fills the field with exactly 16 and loses the last, and the third types 15 and loses
// nothing.
TEST_F(PictureInfoTest, FullFieldsLoseTheirLastCharacter) {
    struct Case {
        int control;
        std::string typed;
        std::string stored;
    };
    const std::string graph(70, 'g');
    const std::string comment(600, 'c');
    const Case cases[] = {
        {PictureInfoXUnit, "0123456789abcdefXYZ", "0123456789abcde"},
        {PictureInfoYUnit, "0123456789abcdef", "0123456789abcde"},
        {PictureInfoYUnit, "0123456789abcde", "0123456789abcde"},
        {PictureInfoGraphName, graph, graph.substr(0, 63)},
        {PictureInfoDesigner, graph, graph.substr(0, 63)},
        {PictureInfoComment, comment, comment.substr(0, 511)},
    };
    // A single dialog serves all cases because Apply keeps it open; each case types over one field
    // and looks at that field alone.
    FakeDialog& d = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        d.Type(c.control, c.typed);
        d.Click(PictureInfoApply);
        const PictureInfo& info = pictures.CurrentPicture.info;
        std::string stored;
        switch (c.control) {
        case PictureInfoXUnit:
            stored = info.xUnit.str();
            break;
        case PictureInfoYUnit:
            stored = info.yUnit.str();
            break;
        case PictureInfoGraphName:
            stored = info.graphName.str();
            break;
        case PictureInfoDesigner:
            stored = info.designer.str();
            break;
        // Everything not listed above is read as the comment, so a case for another control, such
        // as the chip name, needs its own branch.
        default:
            stored = info.comment.str();
            break;
        }
        EXPECT_EQ(stored, c.stored);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PictureInfoTest, RefreshRereadsThePictureAndDropsUnappliedEdits) {
    FakeDialog& d = Open();
    d.Type(PictureInfoGraphName, "not applied");
    // Undo brings another picture with its own info.
    pictures.UndoPicture.info.graphName.Assign("older");
    pictures.UndoPicture.info.timeSpent = 0.25f;
    // The swap changes what CurrentPicture holds, not which object the window was given, so
    // rereading that same object is enough to show the other picture.
    SwapWithUndo(pictures);
    d.Refresh();
    EXPECT_EQ(d.Text(PictureInfoGraphName), "older");
    EXPECT_EQ(d.Text(PictureInfoTimeSpent), "0.250 s");
    // The undo picture's date was never set, and zero seconds after the epoch reads as this day.
    // The day is written without a leading zero.
    EXPECT_EQ(d.Text(PictureInfoDate), "1-Jan-1970");
    EXPECT_EQ(d.Text(PictureInfoXUnit), "");
    EXPECT_EQ(d.Text(PictureInfoComment), "");
}

TEST_F(PictureInfoTest, ActivationMakesItTheActiveModelessWindow) {
    FakeDialog& d = Open();
    d.Activate(true);
    EXPECT_EQ(ui.ActiveModelessDialog, d.Handle());
    d.Activate(false);
    EXPECT_EQ(ui.ActiveModelessDialog, platform::NoWindow);
}

TEST_F(PictureInfoTest, SecondToggleClosesAndDropsUnappliedEdits) {
    FakeDialog& d = Open();
    d.Type(PictureInfoChipName, "not applied");
    // The window is closed from the menu side here, not with one of its buttons, and the typed
    // text must be lost just as with Cancel.
    window.Toggle();
    EXPECT_FALSE(window.Checked());
    EXPECT_EQ(window.Window(), nullptr);
    EXPECT_TRUE(host.openDialogs.empty()) << "the handle is forgotten";
    EXPECT_EQ(pictures.CurrentPicture.info.chipName, "SIS-12");

    // A new dialog is created and filled from the picture; the earlier one is not shown again.
    FakeDialog& again = Open();
    EXPECT_EQ(again.Text(PictureInfoChipName), "SIS-12");
    EXPECT_EQ(host.modelessCreated.size(), 2u);
}

TEST_F(PictureInfoTest, WindowThatCannotBeCreatedLeavesTheItemUnchecked) {
    host.refuseDialogs = true;
    window.Toggle();
    EXPECT_FALSE(window.Checked());
    EXPECT_EQ(window.Window(), nullptr);
    host.refuseDialogs = false;
    // Open toggles once and expects the check mark, so it would fail if the refused attempt had
    // left the window counted as open. The refused attempt is not among the created dialogs
    // either.
    Open();
    EXPECT_EQ(host.modelessCreated.size(), 1u);
}

} // namespace
} // namespace quorbit
