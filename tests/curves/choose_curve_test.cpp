/*
 * Runs the curve-choosing dialog against a fake host and checks both what the dialog shows and
 * what it does to the picture. A test fills the picture with Fill and hands Run a script; the
 * script is queued first and acts on the dialog while RunChooseCurve is still executing, so checks
 * on the picture and the result come after Run returns. Each script has to end its dialog itself,
 * by a click or a close. Fill ties a curve's name to its point, which lets Order notice a name
 * that moved without its data. A second fixture drives CurveManagement, where the undo copy comes
 * before the dialog.
 */
#include "curves/choose_curve.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "curves/test_allocator.h"
#include "fakes/fake_host.h"
#include "resources/dialog_templates.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::ControlKind;

// What the list shows for a curve, built independently of the dialog.
std::string Line(unsigned index, const std::string& name) {
    // Name and blanks together make 128 characters: "c0" gets 126 blanks. A name longer than 128
    // would wrap the unsigned subtraction round to a huge length and std::string would throw, so
    // pass only names that fit a curve.
    return std::to_string(index) + "\t" + name + std::string(128 - name.size(), ' ');
}

// The number is what tells the reports apart: a cut comment for one curve and a cut comment for
// all curves give the same text with different values here. The comparison is exact, blanks and
// line breaks included.
std::string InternalErrorText(int line) {
    return "String internal error\n File: dialog     Line: " + std::to_string(line) +
           "\nContact Tolvan\nYou would better close Quorbit and start it again";
}

class ChooseCurveTest : public ::testing::Test {
protected:
    // The ui is built on the host, so host must stay declared before ui: members are constructed
    // in the order of their declaration.
    ChooseCurveTest() : ui(host) { ui.mainWindow = host.NewWindow({100, 100, 900, 700}); }

    // Curves c0, c1, ...; curve i holds the single point (i, 10 i), so the
    // points show whether whole records moved.
    void Fill(int curves) {
        // Clearing first lets a test call Fill once per table row. Resizing alone would keep the
        // surviving curves with their points, and the append below would then return more than 1.
        ClearCurveSet(picture);
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on.
        ASSERT_EQ(ResizeCurveSet(picture, static_cast<std::uint16_t>(curves)), curves);
        for (int i = 0; i < curves; ++i) {
            Curve& c = picture.curves[i];
            c.name.Assign("c" + std::to_string(i));
            // The result is the new point count, so 1 also shows that the curve was empty.
            ASSERT_EQ(AppendPoint(c, float(i), float(10 * i)), 1);
        }
    }
    // The original numbers of the curves, in their present order.
    std::vector<int> Order() const {
        std::vector<int> order;
        for (std::uint16_t i = 0; i < picture.count; ++i) {
            const Curve& c = picture.curves[i];
            // Works only on names of the form "c" and a number; std::stoi throws on a retyped name
            // such as "probe A". Tests that change names compare Names() instead.
            const int n = std::stoi(c.name.str().substr(1));
            EXPECT_EQ(c.points[0].x, float(n)) << "name and points parted";
            order.push_back(n);
        }
        return order;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (std::uint16_t i = 0; i < picture.count; ++i)
            names.push_back(picture.curves[i].name.str());
        return names;
    }
    // The list, 1139, 1140 and the selection agree with the picture and the
    // current curve.
    void ExpectShows(const FakeDialog& d, unsigned current) const {
        // The count is asserted first so that the loop asks for no row the list lacks. The picture
        // needs at least one curve here, because curves[current] is read below; the test on an
        // empty picture checks the controls directly.
        ASSERT_EQ(d.ListCount(ChooseCurveList), picture.count);
        for (std::uint16_t i = 0; i < picture.count; ++i)
            EXPECT_EQ(d.ListItem(ChooseCurveList, i), Line(i, picture.curves[i].name.str()));
        EXPECT_EQ(d.ListSelection(ChooseCurveList), int(current));
        EXPECT_EQ(d.Text(ChooseCurveComment), picture.curves[current].name.str());
        EXPECT_EQ(d.Text(ChooseCurveCurrent), "C&urrent Curve: " + std::to_string(current));
    }
    int Run(std::uint16_t start, FakeHost::DialogScript script) {
        // The queue is filled before the call because the script runs inside it. That is also why
        // scripts may capture a test's local variables by reference.
        host.dialogScripts.push_back(std::move(script));
        return RunChooseCurve(ui, picture, start);
    }

    FakeHost host;
    Ui ui;
    CurveSet picture;
};

TEST_F(ChooseCurveTest, TemplateHoldsTheControls) {
    const platform::DialogTemplate* t = resources::FindDialogTemplate(ChooseCurveTemplate);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, "Choose Curve");
    struct Expected {
        int id;
        ControlKind kind;
        const char* text;
    };
    // The label's text is a format: the dialog puts the current index in place of %u, which gives
    // the "C&urrent Curve: 3" that ExpectShows looks for.
    const Expected controls[] = {
        {1138, ControlKind::ListBox, ""},        {1140, ControlKind::Label, "C&urrent Curve: %u"},
        {1139, ControlKind::Edit, ""},           {1, ControlKind::DefaultButton, "&OK"},
        {2, ControlKind::Button, "&Cancel"},     {3, ControlKind::Button, "Make &First"},
        {4, ControlKind::Button, "Make &Last"},  {5, ControlKind::Button, "A&dd Comment"},
        {6, ControlKind::Button, "Add to &All"}, {7, ControlKind::Button, "&Delete"},
    };
    for (const auto& e : controls) {
        const platform::ControlTemplate* c = t->Find(e.id);
        ASSERT_NE(c, nullptr) << e.id;
        EXPECT_EQ(c->kind, e.kind) << e.id;
        EXPECT_EQ(c->text, e.text) << e.id;
    }
    // The list keeps the picture's order and reports double clicks.
    const platform::ControlTemplate* list = t->Find(ChooseCurveList);
    // A sorted list would compare the rows as text and put "10" before "2", and a row number would
    // no longer be the index of its curve.
    EXPECT_EQ(list->style & platform::style::Sort, 0u);
    EXPECT_NE(list->style & platform::style::NotifyDoubleClick, 0u);
}

TEST_F(ChooseCurveTest, ShowsEveryCurveAndStartsAtTheGivenCurve) {
    struct Case {
        int curves;
        std::uint16_t start;
        unsigned current;
    };
    const Case cases[] = {
        {3, 0, 0},
        {3, 2, 2},
        {12, 11, 11}, // two-digit indexes
        {3, 7, 0},    // beyond the curves: the first curve
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curves << " curves from " << c.start);
        Fill(c.curves);
        // The checks sit inside the script, so if the dialog never opened none of them would run
        // and the test would pass. The flag rules that out.
        bool ran = false;
        Run(c.start, [&](FakeDialog& d) {
            ran = true;
            ExpectShows(d, c.current);
            d.Click(platform::IdCancel);
        });
        EXPECT_TRUE(ran);
    }
    // One dialog for each row of the table: a new row means raising this number.
    ASSERT_EQ(host.dialogsRun.size(), 4u);
    EXPECT_EQ(host.dialogsRun[0].number, 168);
}

TEST_F(ChooseCurveTest, LinePadsTheNameToTheWidthOfANameBuffer) {
    Fill(2);
    const std::string longest(127, 'n');
    picture.curves[1].name.Assign(longest);
    Run(0, [&](FakeDialog& d) {
        // Both rows come to 128 characters after the tab: 2 + 126 here and 127 + 1 below. Even the
        // longest name keeps one blank.
        EXPECT_EQ(d.ListItem(ChooseCurveList, 0), "0\tc0" + std::string(126, ' '));
        EXPECT_EQ(d.ListItem(ChooseCurveList, 1), "1\t" + longest + " ");
        d.Click(platform::IdOk);
    });
}

TEST_F(ChooseCurveTest, OpensCentredOverTheMainWindow) {
    Fill(1);
    Run(0, [&](FakeDialog& d) {
        platform::Rect r;
        ASSERT_TRUE(host.GetWindowRect(d.Handle(), r));
        // The main window reaches from (100, 100) to (900, 700), so its centre is (100 + 900) / 2
        // = 500 across and (100 + 700) / 2 = 400 down.
        EXPECT_EQ(r.left + r.Width() / 2, 500);
        EXPECT_EQ(r.top + r.Height() / 2, 400);
        d.Click(platform::IdOk);
    });
}

TEST_F(ChooseCurveTest, ClickInTheListMakesTheCurveCurrent) {
    Fill(5);
    Run(0, [&](FakeDialog& d) {
        d.SelectItem(ChooseCurveList, 3);
        ExpectShows(d, 3);
        // The buttons act on the clicked curve.
        d.Click(ChooseCurveMakeFirst);
        // The selection follows the moved curve: it was at 3 and is now at 0, still the same
        // record.
        ExpectShows(d, 0);
        d.Click(platform::IdCancel);
    });
    // The move survives Cancel, because the buttons work on the picture itself and not on a copy.
    EXPECT_EQ(Order(), (std::vector<int>{3, 0, 1, 2, 4}));
}

TEST_F(ChooseCurveTest, MakeFirstAndMakeLastKeepTheOthersInOrder) {
    struct Case {
        int curves;
        std::uint16_t current;
        int button;
        std::vector<int> order;
        unsigned currentAfter;
    };
    // The moved curve is taken out and the ones it passes shift by one place. A plain exchange
    // would fail the first row, since swapping 3 with 0 gives {3, 1, 2, 0, 4} instead of {3, 0, 1,
    // 2, 4}. The last three rows move a curve to where it already is, which must change nothing.
    const Case cases[] = {
        {5, 3, ChooseCurveMakeFirst, {3, 0, 1, 2, 4}, 0},
        {5, 1, ChooseCurveMakeLast, {0, 2, 3, 4, 1}, 4},
        {5, 4, ChooseCurveMakeFirst, {4, 0, 1, 2, 3}, 0},
        {5, 0, ChooseCurveMakeLast, {1, 2, 3, 4, 0}, 4},
        {5, 0, ChooseCurveMakeFirst, {0, 1, 2, 3, 4}, 0},
        {5, 4, ChooseCurveMakeLast, {0, 1, 2, 3, 4}, 4},
        {1, 0, ChooseCurveMakeLast, {0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.current << " button " << c.button);
        // Filled anew for each row, as the order left by the previous row stays in the picture.
        Fill(c.curves);
        Run(c.current, [&](FakeDialog& d) {
            d.Click(c.button);
            ExpectShows(d, c.currentAfter);
            d.Click(platform::IdCancel);
        });
        EXPECT_EQ(Order(), c.order);
    }
}

TEST_F(ChooseCurveTest, CommentsAreCutToACurveNameAndReported) {
    struct Case {
        const char* what;
        std::string typed;
        int button;
        std::vector<std::string> names; // of c0, c1, c2 afterwards; current is 1
        int reportLine;                 // 0: no report
    };
    const std::string s200(200, 'x');
    const std::string s127(127, 'y');
    // The letter changes exactly after character 127, so a cut one place too late would let a 'b'
    // through. The 'z' after the 127 'y' in the table does the same job.
    const std::string s300 = std::string(127, 'a') + std::string(173, 'b');
    const Case cases[] = {
        {"short comment", "probe A", ChooseCurveAddComment, {"c0", "probe A", "c2"}, 0},
        {"empty comment", "", ChooseCurveAddComment, {"c0", "", "c2"}, 0},
        {"127 characters fit", s127, ChooseCurveAddComment, {"c0", s127, "c2"}, 0},
        {"128 characters",
         s127 + "z",
         ChooseCurveAddComment,
         {"c0", s127, "c2"},
         DialogCheckCurveComment},
        {"200 characters",
         s200,
         ChooseCurveAddComment,
         {"c0", s200.substr(0, 127), "c2"},
         DialogCheckCurveComment},
        {"to all", "run 7", ChooseCurveAddToAll, {"run 7", "run 7", "run 7"}, 0},
        {"300 characters to all",
         s300,
         ChooseCurveAddToAll,
         {s300.substr(0, 127), s300.substr(0, 127), s300.substr(0, 127)},
         DialogCheckCommentToAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(3);
        // The host gathers messages over all dialogs, so without this a row would also count the
        // reports of the rows before it.
        host.messages.clear();
        Run(1, [&](FakeDialog& d) {
            d.Type(ChooseCurveComment, c.typed);
            d.Click(c.button);
            // The edit field must hold the name as stored: after a cut it shows 127 characters,
            // not the longer text that was typed.
            ExpectShows(d, 1);
            d.Click(platform::IdCancel);
        });
        EXPECT_EQ(Names(), c.names);
        if (c.reportLine == 0) {
            EXPECT_TRUE(host.messages.empty());
        } else {
            ASSERT_EQ(host.messages.size(), 1u) << "one report per button press";
            EXPECT_EQ(host.messages[0].text, InternalErrorText(c.reportLine));
            EXPECT_EQ(host.messages[0].title, "Quorbit Error!");
            EXPECT_EQ(host.messages[0].style, platform::mb::IconHand);
        }
    }
}

TEST_F(ChooseCurveTest, DeleteKeepsAtLeastOneCurve) {
    struct Case {
        int curves;
        std::uint16_t current;
        std::vector<int> order;
        unsigned currentAfter;
        bool beep;
    };
    // The current index stays where it is and the next curve moves into it: deleting curve 1 of
    // {0, 1, 2} leaves index 1 on curve 2. Only when the last curve goes does the index drop by
    // one. A single curve is kept and answered with a beep.
    const Case cases[] = {
        {3, 1, {0, 2}, 1, false}, {3, 0, {1, 2}, 0, false},
        {3, 2, {0, 1}, 1, false}, // the new last curve becomes current
        {2, 1, {0}, 0, false},    {1, 0, {0}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curves << " curves, delete " << c.current);
        Fill(c.curves);
        host.beeps.clear();
        Run(c.current, [&](FakeDialog& d) {
            d.Click(ChooseCurveDelete);
            ExpectShows(d, c.currentAfter);
            d.Click(platform::IdCancel);
        });
        EXPECT_EQ(Order(), c.order) << "Cancel does not take the deletion back";
        EXPECT_EQ(host.beeps, c.beep ? std::vector<platform::BeepKind>{platform::BeepKind::Default}
                                     : std::vector<platform::BeepKind>{});
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(ChooseCurveTest, EndsWithTheSelectionOnOkOrDoubleClickAndMinusOneOtherwise) {
    struct Case {
        const char* what;
        int curves;
        std::function<void(FakeDialog&)> act;
        int result;
    };
    // Every run starts at curve 2, so a plain OK gives 2. OK with nothing selected gives -1, the
    // same as Cancel, and a caller cannot tell the two apart.
    const Case cases[] = {
        {"OK", 4, [](FakeDialog& d) { d.Click(platform::IdOk); }, 2},
        {"OK after a click", 4,
         [](FakeDialog& d) {
             d.SelectItem(ChooseCurveList, 3);
             d.Click(platform::IdOk);
         },
         3},
        {"double click", 4, [](FakeDialog& d) { d.DoubleClickItem(ChooseCurveList, 1); }, 1},
        {"OK without a selection", 4,
         [](FakeDialog& d) {
             d.SetListSelection(ChooseCurveList, -1);
             d.Click(platform::IdOk);
         },
         -1},
        {"OK on an empty picture", 0, [](FakeDialog& d) { d.Click(platform::IdOk); }, -1},
        {"Cancel", 4, [](FakeDialog& d) { d.Click(platform::IdCancel); }, -1},
        {"system close", 4, [](FakeDialog& d) { d.Close(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(c.curves);
        // Shows that the action itself closed the dialog. It is read at the end of the script,
        // before Run returns.
        bool ended = false;
        EXPECT_EQ(Run(2,
                      [&](FakeDialog& d) {
                          c.act(d);
                          ended = d.Ended();
                      }),
                  c.result);
        EXPECT_TRUE(ended);
    }
}

TEST_F(ChooseCurveTest, DialogThatCannotBeCreatedGivesMinusOne) {
    Fill(2);
    host.refuseDialogs = true;
    // Called directly and without a script, since no dialog opens to run one.
    EXPECT_EQ(RunChooseCurve(ui, picture, 0), -1);
}

TEST_F(ChooseCurveTest, RefreshMessageRereadsThePicture) {
    Fill(3);
    Run(2, [&](FakeDialog& d) {
        picture.curves[0].name.Assign("renamed");
        // With two curves left the valid indexes are 0 and 1, so the current curve 2 is out of
        // range when the refresh arrives.
        ASSERT_EQ(ResizeCurveSet(picture, 2), 2);
        d.Refresh();
        EXPECT_EQ(d.ListItem(ChooseCurveList, 0), Line(0, "renamed"));
        // The current curve went away with the refresh: the first one.
        ExpectShows(d, 0);
        d.Click(platform::IdCancel);
    });
}

TEST_F(ChooseCurveTest, ButtonsOnAnEmptyPictureChangeNothing) {
    Fill(0);
    Run(0, [&](FakeDialog& d) {
        for (int button : {ChooseCurveMakeFirst, ChooseCurveMakeLast, ChooseCurveAddComment,
                           ChooseCurveAddToAll, ChooseCurveDelete}) {
            // Typed afresh before each button, so that the two comment buttons have text they
            // could wrongly store.
            d.Type(ChooseCurveComment, "note");
            d.Click(button);
            EXPECT_EQ(d.ListCount(ChooseCurveList), 0);
            EXPECT_EQ(d.Text(ChooseCurveCurrent), "C&urrent Curve: 0");
        }
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(picture.count, 0);
    EXPECT_TRUE(picture.emptyCurve.name.empty()) << "the stand-in curve is not renamed";
}

// Curve Management takes the undo copy first and runs the dialog from the
// first curve.
class CurveManagementTest : public ::testing::Test {
protected:
    // The pictures take their memory from alloc, so alloc has to be declared before them and is
    // destroyed after them.
    CurveManagementTest() : pictures(alloc), ui(host) {
        ui.mainWindow = host.NewWindow({0, 0, 640, 480});
        ResizeCurveSet(pictures.CurrentPicture, 3);
        for (std::uint16_t i = 0; i < 3; ++i)
            pictures.CurrentPicture.curves[i].name.Assign("c" + std::to_string(i));
    }
    test::TestAllocator alloc;
    Pictures pictures;
    FakeHost host;
    Ui ui;
};

TEST_F(CurveManagementTest, SnapshotThenDialog) {
    std::string current;
    host.dialogScripts.push_back([&](FakeDialog& d) {
        current = d.Text(ChooseCurveCurrent);
        d.Click(ChooseCurveDelete);
        d.Click(platform::IdOk);
    });
    // The dialog's own selection is 0 at this point, as curve 0 was deleted and the next one took
    // its place. The 1 therefore means that the command ran, not which curve was chosen.
    EXPECT_EQ(CurveManagement(ui, pictures), 1);
    EXPECT_EQ(current, "C&urrent Curve: 0");
    EXPECT_EQ(pictures.CurrentPicture.count, 2);
    EXPECT_EQ(pictures.UndoPicture.count, 3) << "the snapshot was taken before the dialog";
    EXPECT_TRUE(pictures.undoAvailable);
}

TEST_F(CurveManagementTest, DeclinedSnapshotStopsBeforeTheDialog) {
    // With every allocation refused the undo copy cannot be made. The No queued below declines to
    // go on without it, and the command gives 0 with the picture untouched.
    alloc.RefuseAll();
    host.answers = {platform::AnswerNo};
    EXPECT_EQ(CurveManagement(ui, pictures), 0);
    EXPECT_TRUE(host.dialogsRun.empty());
    EXPECT_EQ(pictures.CurrentPicture.count, 3);
    alloc.AllowAll();
}

} // namespace
} // namespace quorbit
