// The menu, the accelerator table and the command table against each other,
// and the dispatcher's rules for grayed items and unknown commands.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "curves/undo.h"
#include "measure/digital_waveforms.h"
#include "measure/measurement.h"
#include "resources/accelerators.h"
#include "resources/menu.h"

namespace quorbit::app {
namespace {

using resources::AcceleratorCommand;
using resources::AcceleratorTable;
using resources::FindMenuCommand;
using resources::MenuCommandItems;
namespace vk = resources::vk;
namespace mod = resources::key_mod;

TEST(CommandTable, EveryMenuItemAndEveryKeyHasAnEntry) {
    for (const resources::MenuItem* item : MenuCommandItems())
        EXPECT_NE(FindCommand(item->command), nullptr) << item->command << " " << item->text;
    for (const resources::Accelerator& a : AcceleratorTable())
        EXPECT_NE(FindCommand(a.command), nullptr) << a.command;
}

TEST(CommandTable, EntriesDoNotOverlapAndHandledOnesHaveHandlers) {
    std::set<int> seen;
    for (const CommandEntry& e : CommandTable()) {
        ASSERT_LE(e.first, e.last);
        for (int c = e.first; c <= e.last; ++c)
            EXPECT_TRUE(seen.insert(c).second) << "command " << c << " twice";
        EXPECT_EQ(e.handler != nullptr, e.status == CommandStatus::Handled) << e.first;
    }
}

TEST(CommandTable, EveryCommandOfTheTableIsReachable) {
    // Each command comes from a menu item or a key (1000-1015 from the
    // Program WaveForm items).
    for (const CommandEntry& e : CommandTable())
        for (int c = e.first; c <= e.last; ++c) {
            bool inMenu = FindMenuCommand(c) != nullptr;
            bool onKey = false;
            for (const resources::Accelerator& a : AcceleratorTable())
                onKey = onKey || a.command == c;
            EXPECT_TRUE(inMenu || onKey) << c;
        }
}

struct KeyCase {
    std::uint16_t key;
    std::uint8_t modifiers;
    int command;
};

TEST(AcceleratorTable, KeysSendTheirCommands) {
    const KeyCase cases[] = {
        {'O', mod::Control, 197},
        {'A', mod::Control, 198},
        {'S', mod::Control, 33},
        {'X', mod::Alt, 125},
        {vk::Back, mod::Control, 187},
        {vk::Back, mod::Alt, 191},
        {vk::F2, mod::None, 29},
        {vk::F3, mod::None, 213},
        {vk::F4, mod::None, 185},
        {vk::F5, mod::None, 186},
        // The table, not the menu's texts, binds F7 and F8.
        {vk::F7, mod::None, 154},
        {vk::F8, mod::None, 152},
        {'R', mod::Control, 132},
        {'T', mod::Control, 134},
        {'P', mod::Control, 135},
        {'M', mod::Control, 159},
        {'V', mod::Control, 147},
        {'I', mod::Control, 148},
        {vk::F1, mod::None, 195},
        {vk::F1, mod::Control, 196},
        {'D', mod::Control, 137},
        // Keys the menu shows that the table does not have.
        {vk::F6, mod::None, 0},
        {'C', mod::Control, 0},
        {vk::Back, mod::None, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(AcceleratorCommand(c.key, c.modifiers), c.command)
            << "key " << c.key << " modifiers " << int(c.modifiers);
}

TEST(AcceleratorTable, IcHWithResetAndVTHaveNoKey) {
    for (const resources::Accelerator& a : AcceleratorTable()) {
        EXPECT_NE(a.command, 151);
        EXPECT_NE(a.command, 153);
    }
}

TEST(Menu, GrayedItemsAndShortcutTexts) {
    struct ItemCase {
        int command;
        const char* text;
        bool grayed;
    };
    const ItemCase cases[] = {
        {187, "Undo\tCtrl+BkSp", true},
        {188, "Cut\tShift+Del", true},
        {190, "Paste\tShift+Ins", true},
        {192, "Copy as Text\tCtrl+C", true},
        {193, "Windows Metafile\tCtrl+Ins", true},
        {194, "Bitmap", true},
        {151, "Ic(H) with &Reset", true},
        {120, "Si&gma", true},
        {152, "Ic(T) \tF8", false},
        {153, "&V(T)", false},
        {154, "&Digital WaveForms\tF7", false},
        {125, "E&xit \t Alt-X", false},
        {191, "Clear Screen\t Alt+BkSp", false},
        {110, "Resistance && Ic", false},
        {1015, "1&5", false},
    };
    for (const ItemCase& c : cases) {
        const resources::MenuItem* item = FindMenuCommand(c.command);
        ASSERT_NE(item, nullptr) << c.command;
        EXPECT_STREQ(item->text, c.text);
        EXPECT_EQ(item->Grayed(), c.grayed) << c.command;
        EXPECT_FALSE(item->Checked()) << c.command;
    }
}

// The key text after the tab, read the way a user reads it ("Ctrl+O",
// " Alt-X", "Ctrl+BkSp", "F8"): {virtual key, modifiers}, or key 0 when the
// text names something else.
resources::Accelerator ShownKey(const std::string& text) {
    resources::Accelerator key{};
    const auto tab = text.find('\t');
    if (tab == std::string::npos)
        return key;
    std::string rest = text.substr(tab + 1);
    while (!rest.empty() && rest.front() == ' ')
        rest.erase(rest.begin());
    for (const auto& [prefix, m] :
         {std::pair{std::string("Ctrl+"), mod::Control}, std::pair{std::string("Alt+"), mod::Alt},
          std::pair{std::string("Alt-"), mod::Alt}, std::pair{std::string("Shift+"), mod::Shift}})
        if (rest.rfind(prefix, 0) == 0) {
            key.modifiers = m;
            rest = rest.substr(prefix.size());
            break;
        }
    if (rest == "BkSp")
        key.key = vk::Back;
    else if (rest.size() == 1)
        key.key = static_cast<std::uint16_t>(rest[0]);
    else if (rest.size() == 2 && rest[0] == 'F' && rest[1] >= '1' && rest[1] <= '8')
        key.key = static_cast<std::uint16_t>(vk::F1 + (rest[1] - '1'));
    return key;
}

TEST(Menu, ShownKeysAreTheKeysThatWork) {
    for (const resources::MenuItem* item : MenuCommandItems()) {
        const resources::Accelerator shown = ShownKey(item->text);
        // The clipboard entries are grayed for good and show their keys as
        // the menu was drawn; every other key text must be the real key.
        if (shown.key == 0 || (item->Grayed() && item->command != 187))
            continue;
        EXPECT_EQ(AcceleratorCommand(shown.key, shown.modifiers), item->command) << item->text;
    }
    for (const resources::Accelerator& a : AcceleratorTable()) {
        const resources::MenuItem* item = FindMenuCommand(a.command);
        if (item == nullptr)
            continue;
        const resources::Accelerator shown = ShownKey(item->text);
        EXPECT_EQ(shown.key, a.key) << item->text;
        EXPECT_EQ(shown.modifiers, a.modifiers) << item->text;
    }
}

// A menu item's text as the user reads it: no '&', no key after the tab.
std::string Shown(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0' && *c != '\t'; ++c)
        if (*c != '&')
            out += *c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Every "Popup|Item" or "Popup | Item" a message names, with the item found
// in that popup of the menu bar; a path the menu lacks comes back as written.
std::vector<std::string> MissingMenuPaths(const std::string& text) {
    std::vector<std::string> missing;
    for (std::size_t bar = text.find('|'); bar != std::string::npos;
         bar = text.find('|', bar + 1)) {
        std::size_t begin = bar;
        while (begin > 0 && text[begin - 1] == ' ')
            --begin;
        std::size_t end = begin;
        while (begin > 0 && std::isalpha(static_cast<unsigned char>(text[begin - 1])))
            --begin;
        const std::string popup = text.substr(begin, end - begin);
        std::size_t from = bar + 1;
        while (from < text.size() && text[from] == ' ')
            ++from;
        const std::string rest = text.substr(from, text.find('\n', from) - from);
        bool found = false;
        for (const resources::MenuItem& top : resources::KynMenu())
            if (top.kind == resources::MenuItemKind::Popup && Shown(top.text) == popup)
                for (const resources::MenuItem& item : top.items)
                    if (item.kind != resources::MenuItemKind::Separator &&
                        !Shown(item.text).empty() && rest.rfind(Shown(item.text), 0) == 0)
                        found = true;
        if (!found)
            missing.push_back(popup + "|" + rest);
    }
    return missing;
}

TEST(Menu, MessagesSendTheUserToItemsThatExist) {
    for (const char* text :
         {measure::kNoDefineIcMessage, measure::kNoSweep2Message, measure::kNoVoltageMessage,
          measure::kNoWaveformMessage, measure::kNoWaveformVoltageMessage}) {
        EXPECT_NE(std::string(text).find('|'), std::string::npos) << text;
        EXPECT_EQ(MissingMenuPaths(text), std::vector<std::string>{}) << text;
    }
    // The reader itself: a path the menu lacks is reported.
    EXPECT_EQ(MissingMenuPaths("Go to Tools | KindOfCurrent menu"),
              std::vector<std::string>{"Tools|KindOfCurrent menu"});
}

TEST(Menu, ToolWindowsAreInTheFifthPopup) {
    const auto bar = resources::KynMenu();
    ASSERT_GE(bar.size(), 5u);
    std::set<int> tools;
    for (const resources::MenuItem& item : bar[4].items)
        if (item.kind == resources::MenuItemKind::Command)
            tools.insert(item.command);
    for (int c : {132, 134, 135, 180, 181})
        EXPECT_TRUE(tools.count(c)) << c;
}

class DispatchTest : public ::testing::Test {
protected:
    testing::ProgramFixture f;
    Program& p = f.program;
};

TEST_F(DispatchTest, UnknownAndNoActionCommandsChangeNothing) {
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}, {3, 4}});
    for (int command : {0, 1, 99, 200, 208, 210, 137, 120, 188, 5000}) {
        EXPECT_EQ(DispatchCommand(p, command), 0) << command;
        EXPECT_EQ(p.pictures.CurrentPicture.count, 1) << command;
    }
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_TRUE(f.host.dialogsRun.empty());
    EXPECT_TRUE(f.window.events.empty());
}

TEST_F(DispatchTest, UndoKeyIsDeadUntilTheFirstSnapshot) {
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}});
    EXPECT_TRUE(MenuItemGrayed(p, CmdUndo));
    EXPECT_EQ(DispatchAccelerator(p, CmdUndo), 0);
    EXPECT_EQ(p.pictures.CurrentPicture.count, 1);

    // Clear Screen takes the copy; from then on Undo brings the curve back.
    ASSERT_EQ(DispatchCommand(p, 191), 1);
    EXPECT_EQ(p.pictures.CurrentPicture.count, 0);
    EXPECT_FALSE(MenuItemGrayed(p, CmdUndo));
    p.AutoScale = false;
    EXPECT_EQ(DispatchAccelerator(p, CmdUndo), 1);
    EXPECT_EQ(p.pictures.CurrentPicture.count, 1);
    EXPECT_TRUE(p.AutoScale);
    EXPECT_EQ(f.window.events.back(), "paint");
}

TEST_F(DispatchTest, GrayedItemsKeysSendNothing) {
    // Grayed and without a handler either way; the key path must not reach
    // the table at all.
    EXPECT_EQ(DispatchAccelerator(p, 151), 0);
    EXPECT_EQ(f.window.menuChanges, 0);
    // A key of an enabled item goes through.
    DispatchAccelerator(p, 137);
    EXPECT_EQ(f.window.menuChanges, 1);
}

TEST_F(DispatchTest, PictureInfoToggleMovesTheCheckMarkAndGetsRefreshes) {
    EXPECT_FALSE(MenuItemChecked(p, CmdPictureInfo));
    DispatchCommand(p, CmdPictureInfo);
    ASSERT_TRUE(MenuItemChecked(p, CmdPictureInfo));
    ASSERT_EQ(f.host.modelessCreated.size(), 1u);
    ASSERT_NE(p.pictureInfo.Window(), nullptr);

    p.pictures.CurrentPicture.info.graphName.Assign("after");
    RefreshAllViews(p);
    EXPECT_EQ(p.pictureInfo.Window()->Text(PictureInfoGraphName), "after");

    DispatchCommand(p, CmdPictureInfo);
    EXPECT_FALSE(MenuItemChecked(p, CmdPictureInfo));
}

TEST_F(DispatchTest, ExchangeAxesRedrawsAndKeepsAZoomOnTheSameData) {
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 10}, {2, 20}});
    p.AutoScale = false;
    p.fixedView = FixedViewRange{0, 3, 5, 25};
    DispatchCommand(p, CmdExchangeAxes);
    const Curve& c = CurveAt(p.pictures.CurrentPicture, 0);
    EXPECT_FLOAT_EQ(c.points[1].x, 20);
    EXPECT_FLOAT_EQ(c.points[1].y, 2);
    EXPECT_FLOAT_EQ(p.fixedView.minX, 5);
    EXPECT_FLOAT_EQ(p.fixedView.maxY, 3);
    EXPECT_EQ(f.window.events.back(), "paint");
}

struct AfterMeasurementCase {
    int command;
    bool rescale;
    bool swap;
    bool autoScaleBefore;
    bool pointsExchanged;
    bool autoScaleAfter;
};

TEST_F(DispatchTest, AfterMeasurementRescalesAndSwapsAsTheOptionsSay) {
    const AfterMeasurementCase cases[] = {
        {CmdIVCharacteristic, true, false, false, false, true},
        {CmdIVCharacteristic, false, false, false, false, false},
        {CmdIVCharacteristic, false, true, false, true, false},
        {CmdIVFamilies, true, true, false, true, true},
        // Other measurements never swap.
        {213, false, true, false, false, false},
        {152, true, true, false, false, true},
    };
    for (const AfterMeasurementCase& c : cases) {
        ClearCurveSet(p.pictures.CurrentPicture);
        testing::AddCurve(p.pictures.CurrentPicture, {{1, 10}});
        p.options.axes.RescalePlotAfterMeasurement = c.rescale;
        p.options.axes.SwapXY_Axes = c.swap;
        p.AutoScale = c.autoScaleBefore;
        p.fixedView = FixedViewRange{0, 2, 5, 15};
        f.window.events.clear();

        AfterMeasurement(p, c.command);

        const CurvePoint& pt = CurveAt(p.pictures.CurrentPicture, 0).points[0];
        EXPECT_FLOAT_EQ(pt.x, c.pointsExchanged ? 10 : 1) << c.command;
        EXPECT_EQ(p.AutoScale, c.autoScaleAfter) << c.command;
        // The zoomed range stays where it was, swapped or not.
        EXPECT_FLOAT_EQ(p.fixedView.minX, 0) << c.command;
        EXPECT_FLOAT_EQ(p.fixedView.maxY, 15) << c.command;
        EXPECT_EQ(f.window.events, std::vector<std::string>{"paint"}) << c.command;
    }
}

TEST_F(DispatchTest, CurveManagementRunsChooseCurveAfterTheSnapshot) {
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}});
    DispatchCommand(p, 159);
    ASSERT_EQ(f.host.dialogsRun.size(), 1u);
    EXPECT_EQ(f.host.dialogsRun[0].number, 168);
    EXPECT_FALSE(MenuItemGrayed(p, CmdUndo));
    EXPECT_EQ(f.window.events.back(), "paint");
}

} // namespace
} // namespace quorbit::app

namespace quorbit::app {
namespace {

TEST_F(DispatchTest, HelpShowsTheManualOrSaysItIsMissing) {
    EXPECT_EQ(DispatchCommand(p, CmdHelpContents), 1);
    EXPECT_EQ(DispatchCommand(p, CmdHelpSearch), 1);
    EXPECT_EQ(f.help.contents, 1);
    EXPECT_EQ(f.help.searches, 1);
    EXPECT_TRUE(f.host.messages.empty());

    f.help.available = false;
    DispatchCommand(p, CmdHelpContents);
    DispatchCommand(p, CmdHelpSearch);
    ASSERT_EQ(f.host.messages.size(), 2u);
    for (const auto& m : f.host.messages) {
        EXPECT_EQ(m.text, "Can not find quorbit.hlp");
        EXPECT_EQ(m.title, "WinHelp Call Error");
        EXPECT_EQ(m.owner, f.window.handle);
        EXPECT_EQ(m.style & platform::mb::IconMask, platform::mb::IconHand);
    }

    // A program without a viewer cannot find its manual either.
    p.help = nullptr;
    DispatchCommand(p, CmdHelpContents);
    EXPECT_EQ(f.host.messages.size(), 3u);
}

TEST_F(DispatchTest, ExitClosesTheManualOnlyWhenLeaving) {
    f.host.answers = {platform::AnswerNo, platform::AnswerYes};
    DispatchCommand(p, CmdExit);
    EXPECT_EQ(f.help.quits, 0);
    DispatchCommand(p, CmdExit);
    EXPECT_EQ(f.help.quits, 1);
    EXPECT_EQ(f.window.events.back(), "destroy");
}

} // namespace
} // namespace quorbit::app

namespace quorbit::app {
namespace {

TEST_F(DispatchTest, ResistanceAndIcOpensAWindowEachTimeAndLetsClosedOnesGo) {
    testing::AddCurve(p.pictures.CurrentPicture, {{0, 0}, {1e-3f, 0}, {2e-3f, 1e-3f}});
    EXPECT_EQ(DispatchCommand(p, 110), 1);
    EXPECT_EQ(DispatchCommand(p, 110), 1);
    ASSERT_EQ(f.host.modelessCreated.size(), 2u);
    EXPECT_EQ(f.host.modelessCreated[0].number, 158);
    ASSERT_EQ(p.calculatedParamsWindows.size(), 2u);

    // The listing is not updated by later changes of the picture.
    auto* first = static_cast<fakes::FakeDialog*>(p.calculatedParamsWindows[0].dialog.get());
    const std::string listing = first->Text(1105);
    EXPECT_FALSE(listing.empty());
    ClearCurveSet(p.pictures.CurrentPicture);
    RefreshAllViews(p);
    EXPECT_EQ(first->Text(1105), listing);

    first->Close();
    DispatchCommand(p, 110);
    EXPECT_EQ(p.calculatedParamsWindows.size(), 2u);
}

TEST_F(DispatchTest, AveragingRunsItsDialog) {
    DispatchCommand(p, 146);
    ASSERT_EQ(f.host.dialogsRun.size(), 1u);
    EXPECT_EQ(f.host.dialogsRun[0].number, 160);
}

class RecordingPrintDialog final : public PrintDialog {
public:
    std::vector<platform::WindowHandle> owners;
    std::unique_ptr<PrintTarget> ChoosePrinter(platform::WindowHandle owner) override {
        owners.push_back(owner);
        return nullptr; // cancelled
    }
};

TEST_F(DispatchTest, PrintAsksForAPrinterOverTheMainWindow) {
    testing::AddCurve(p.pictures.CurrentPicture, {{0, 0}, {1, 1}});
    // Without a print dialog the command does nothing.
    EXPECT_EQ(DispatchCommand(p, 206), 0);
    RecordingPrintDialog printer;
    p.printDialog = &printer;
    EXPECT_EQ(DispatchCommand(p, 206), 0);
    ASSERT_EQ(printer.owners.size(), 1u);
    EXPECT_EQ(printer.owners[0], f.window.handle);
    EXPECT_EQ(f.window.busy, 0);
    EXPECT_EQ(p.printJobCounter, 0); // a cancelled dialog counts no job
}

// An empty picture would print a blank page: Print says so, as Export does,
// before the print dialog.
TEST_F(DispatchTest, PrintOfAnEmptyPictureSaysThereIsNothingToPrint) {
    RecordingPrintDialog printer;
    p.printDialog = &printer;
    EXPECT_EQ(DispatchCommand(p, 206), 0);
    EXPECT_TRUE(printer.owners.empty());
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, "There is no picture to print");
    EXPECT_EQ(f.host.messages[0].title, "Quorbit");
    EXPECT_EQ(f.host.messages[0].style & platform::mb::IconMask, platform::mb::IconAsterisk);
    EXPECT_EQ(p.printJobCounter, 0);
}

} // namespace
} // namespace quorbit::app

namespace quorbit::app {
namespace {

class ViewWindowsTest : public ::testing::Test {
public:
    ViewWindowsTest() {
        testing::AddCurve(p.pictures.CurrentPicture, {});
        for (int i = 0; i < 40; ++i)
            AppendPoint(p.pictures.CurrentPicture.curves[0], static_cast<float>(i), 3.0f * i);
    }
    testing::ProgramFixture f;
    Program& p = f.program;
};

TEST_F(ViewWindowsTest, TogglesOpenAndCloseWithTheirCheckMarks) {
    struct Case {
        int command;
        int templateNumber;
    };
    for (const Case& c : {Case{CmdCursors, 1547}, Case{CmdDerivativeWindowX, 140},
                          Case{CmdDerivativeWindowY, 140}}) {
        SCOPED_TRACE(c.command);
        EXPECT_FALSE(MenuItemChecked(p, c.command));
        EXPECT_EQ(DispatchCommand(p, c.command), 1);
        EXPECT_TRUE(MenuItemChecked(p, c.command));
        EXPECT_EQ(f.host.modelessCreated.back().number, c.templateNumber);
        EXPECT_EQ(f.host.openDialogs.back()->Template().number, c.templateNumber);
        DispatchCommand(p, c.command);
        EXPECT_FALSE(MenuItemChecked(p, c.command));
    }
    EXPECT_EQ(resources::FindMenuCommand(CmdCursors)->command, CmdCursors);
}

TEST_F(ViewWindowsTest, TheDerivativeWindowFollowsEveryRefresh) {
    DispatchCommand(p, CmdDerivativeWindowX);
    const CurveSet& d = p.pictures.DerivativeXPicture;
    ASSERT_EQ(d.count, 1);
    EXPECT_NEAR(d.curves[0].points[10].y, 3.0f, 1e-4);
    for (std::uint16_t i = 0; i < 40; ++i)
        p.pictures.CurrentPicture.curves[0].points[i].y = -1.0f * i;
    RefreshAllViews(p);
    EXPECT_NEAR(d.curves[0].points[10].y, -1.0f, 1e-4);
}

// Math > Derivative dY/dX (X) goes through the window: closed, it is opened
// and closed again; the picture becomes the derivative.
TEST_F(ViewWindowsTest, TheDerivativeCommandLeavesTheWindowAsItWas) {
    EXPECT_EQ(DispatchCommand(p, 145), 1);
    EXPECT_FALSE(MenuItemChecked(p, CmdDerivativeWindowX));
    ASSERT_EQ(p.pictures.CurrentPicture.count, 1);
    EXPECT_NEAR(p.pictures.CurrentPicture.curves[0].points[10].y, 3.0f, 1e-4);

    DispatchCommand(p, CmdDerivativeWindowX);
    EXPECT_EQ(DispatchCommand(p, 145), 1);
    EXPECT_TRUE(MenuItemChecked(p, CmdDerivativeWindowX));
}

} // namespace
} // namespace quorbit::app
