#include "math/math_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "fakes/fake_host.h"
#include "math_test_util.h"

namespace quorbit {
namespace {

using platform::BeepKind;
namespace mb = platform::mb;
using testing::EvenlySpaced;
using testing::PointsOf;
using testing::SetPicture;
using testing::YsOf;

// The program's four sets and the services the commands call, with
// recordings of the dialogs that ran. The undo snapshot is the real one; an
// allocator that refuses makes it ask, and the scripted answer decides.
class MathCommandsTest : public ::testing::Test {
protected:
    fakes::FakeHost host;
    Ui ui{host};
    testing::RefusingAllocator allocator;
    Pictures pictures{allocator};
    CurveSet& current = pictures.CurrentPicture;
    CurveSet& undo = pictures.UndoPicture;
    MathSettings settings;
    MathSettingTables tables = MakeMathSettingTables(settings);
    bool autoScale = true;
    float minX = 0, maxX = 1, minY = 10, maxY = 20;

    std::vector<int> dialogsRun;
    // What the user does in a table dialog: returns its end code.
    std::function<int(SettingTable&)> dialogAction = [](SettingTable&) { return 1; };
    int chosenCurve = -1;
    std::vector<DerivativeKind> toggles;

    MathContext ctx{ui,
                    pictures,
                    settings,
                    tables,
                    PlotScaling{autoScale, minX, maxX, minY, maxY},
                    [this](int templateNumber, SettingTable& table) {
                        dialogsRun.push_back(templateNumber);
                        return dialogAction(table);
                    },
                    [this] { return chosenCurve; },
                    {}};

    void TearDown() override { allocator.refuse = false; }

    // Sets the live variable of a row, as OK in the dialog does.
    static void SetReal(SettingTable& table, std::size_t row, float value) {
        *std::get<float*>(table.rows.at(row).target) = value;
    }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : host.messages)
            texts.push_back(m.text);
        return texts;
    }
};

TEST_F(MathCommandsTest, OneParameterCommandsRunTheirDialogFirst) {
    struct Case {
        int (*command)(MathContext&);
        int templateNumber;
        SettingTable MathSettingTables::*table;
    };
    const Case cases[] = {
        {SmoothCommand, 1553, &MathSettingTables::smoothing},
        {FilterCommand, 1555, &MathSettingTables::filter},
        {SkipExtraPointsCommand, 1554, &MathSettingTables::skipExtraPoints},
    };
    for (const Case& c : cases) {
        SetPicture(current, {EvenlySpaced({0, 0, 100, 0, 0})});
        dialogsRun.clear();
        ClearCurveSet(undo);
        const SettingTable* seen = nullptr;
        dialogAction = [&](SettingTable& table) {
            seen = &table;
            return 0; // Cancel
        };
        EXPECT_EQ(c.command(ctx), 0);
        EXPECT_EQ(dialogsRun, std::vector<int>{c.templateNumber});
        EXPECT_EQ(seen, &(tables.*c.table));
        EXPECT_EQ(undo.count, 0) << "cancel comes before the snapshot";
        EXPECT_EQ(YsOf(current.curves[0]), (std::vector<float>{0, 0, 100, 0, 0}));

        // A dialog that cannot be created counts as cancelled.
        dialogAction = [](SettingTable&) { return -1; };
        EXPECT_EQ(c.command(ctx), 0);
        EXPECT_EQ(undo.count, 0);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(MathCommandsTest, SmoothAndFilterUseTheValuesTheDialogApplied) {
    SetPicture(current, {EvenlySpaced({0, 0, 10, 0, 0}), EvenlySpaced({0, 0, 100, 0, 0})});
    dialogAction = [this](SettingTable&) {
        settings.smoothParameter = 2;
        return 1;
    };
    EXPECT_EQ(SmoothCommand(ctx), 1);
    EXPECT_TRUE(pictures.undoAvailable);
    EXPECT_EQ(YsOf(current.curves[0]), std::vector<float>(5, 2.0f));
    EXPECT_EQ(YsOf(current.curves[1]), std::vector<float>(5, 20.0f));
    EXPECT_EQ(YsOf(undo.curves[0]), (std::vector<float>{0, 0, 10, 0, 0}));

    SetPicture(current, {EvenlySpaced({0, 0, 100, 0, 0}), EvenlySpaced({0, 0, 5, 0, 0})});
    dialogAction = [](SettingTable& table) {
        SetReal(table, 0, 10);
        return 1;
    };
    EXPECT_EQ(FilterCommand(ctx), 1);
    EXPECT_EQ(settings.filterParameter, 10.0f);
    EXPECT_EQ(YsOf(current.curves[0]), std::vector<float>(5, 0.0f));
    EXPECT_EQ(YsOf(current.curves[1]), (std::vector<float>{0, 0, 5, 0, 0}));
}

TEST_F(MathCommandsTest, RefusedSnapshotStopsEveryCommandThatTakesOne) {
    struct Case {
        const char* name;
        int (*command)(MathContext&);
    };
    const Case cases[] = {
        {"smooth", SmoothCommand},
        {"filter", FilterCommand},
        {"skip", SkipExtraPointsCommand},
        {"shift", ShiftCommand},
        {"scale", ScaleCommand},
        {"ymin", [](MathContext& c) { return NormaliseCommand(c, NormaliseKind::ByYmin); }},
        {"ymax", [](MathContext& c) { return NormaliseCommand(c, NormaliseKind::ByYmax); }},
        {"relative", RelativeToCurveCommand},
        {"derivX", [](MathContext& c) { return DerivativeCommand(c, DerivativeKind::X); }},
        {"derivY", [](MathContext& c) { return DerivativeCommand(c, DerivativeKind::Y); }},
    };
    chosenCurve = 0;
    dialogAction = [this](SettingTable& table) {
        // Values that would change the picture if the command went on.
        settings.smoothParameter = 2;
        for (std::size_t i = 0; i < table.rows.size(); ++i)
            if (std::holds_alternative<float*>(table.rows[i].target))
                SetReal(table, i, 3);
        return 1;
    };
    for (const Case& c : cases) {
        allocator.refuse = false;
        SetPicture(current, {EvenlySpaced({1, 2, 30, 4, 5}), EvenlySpaced({1, 2, 3, 4, 5})});
        ClearCurveSet(undo);
        const auto before = PointsOf(current.curves[0]);
        host.messages.clear();
        host.answers = {platform::AnswerNo};
        allocator.refuse = true; // the undo copy cannot be made
        EXPECT_EQ(c.command(ctx), 0) << c.name;
        ASSERT_EQ(host.messages.size(), 1u) << c.name;
        EXPECT_EQ(host.messages[0].title, "Undo") << c.name;
        ASSERT_EQ(current.count, 2) << c.name;
        EXPECT_EQ(PointsOf(current.curves[0]), before) << c.name;
    }
    allocator.refuse = false;
    // Shift and Scale ask for the snapshot before their dialog.
    EXPECT_TRUE(std::find(dialogsRun.begin(), dialogsRun.end(), 201) == dialogsRun.end());
    EXPECT_TRUE(std::find(dialogsRun.begin(), dialogsRun.end(), 1552) == dialogsRun.end());
}

TEST_F(MathCommandsTest, SkipReportsTheWholePictureInOneBox) {
    std::vector<CurvePoint> line;
    for (int i = 0; i < 1000; ++i)
        line.push_back({static_cast<float>(i), static_cast<float>(i)});
    SetPicture(current, {line, {}, {{0, 0}, {1, 1}, {2, 0}}});
    ui.mainWindow = 42;
    EXPECT_EQ(SkipExtraPointsCommand(ctx), 1);
    EXPECT_EQ(current.curves[0].count, 2);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                  "Before: 1003 , After: 5 , 99% skiped\n(3 curves)",
                              }));
    for (const auto& m : host.messages) {
        EXPECT_EQ(m.title, "Skip Results");
        EXPECT_EQ(m.style, mb::Ok | mb::IconAsterisk);
        EXPECT_EQ(m.owner, 42u);
    }
    EXPECT_EQ(host.beeps, std::vector<BeepKind>(1, BeepKind::Information));

    // A single curve reads as before; a picture with nothing to thin says
    // nothing.
    host.messages.clear();
    SetPicture(current, {line});
    EXPECT_EQ(SkipExtraPointsCommand(ctx), 1);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Before: 1000 , After: 2 , 99% skiped"}));
}

TEST_F(MathCommandsTest, ShiftAndScaleStartNeutralEveryTime) {
    SetPicture(current, {{{1, 2}, {3, 4}}});
    std::vector<std::vector<float>> started;
    dialogAction = [&](SettingTable& table) {
        std::vector<float> values;
        for (const SettingField& row : table.rows)
            values.push_back(*std::get<float*>(row.target));
        started.push_back(values);
        if (table.rows.size() == 2) { // Shift: dx, dy
            SetReal(table, 0, 10);
            SetReal(table, 1, -1);
        } else { // Scale: x multiply, x divide, y multiply, y divide
            SetReal(table, 0, 1000);
            SetReal(table, 3, 2);
        }
        return 1;
    };
    EXPECT_EQ(ShiftCommand(ctx), 1);
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{11, 1}, {13, 3}}));
    EXPECT_EQ(ShiftCommand(ctx), 1);
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{21, 0}, {23, 2}}));
    EXPECT_EQ(ScaleCommand(ctx), 1);
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{21000, 0}, {23000, 1}}));
    EXPECT_EQ(dialogsRun, (std::vector<int>{201, 201, 1552}));
    EXPECT_EQ(started, (std::vector<std::vector<float>>{{0, 0}, {0, 0}, {1, 1, 1, 1}}));
    EXPECT_EQ(PointsOf(undo.curves[0]), (std::vector<CurvePoint>{{21, 0}, {23, 2}}));

    // Cancel keeps the neutral values: the picture stays, and is redrawn.
    dialogAction = [](SettingTable&) { return 0; };
    EXPECT_EQ(ShiftCommand(ctx), 1);
    EXPECT_EQ(ScaleCommand(ctx), 1);
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{21000, 0}, {23000, 1}}));
}

TEST_F(MathCommandsTest, ExchangeAxesKeepsAZoomedViewOnTheSameData) {
    SetPicture(current, {{{1, 2}}});
    autoScale = false;
    EXPECT_EQ(ExchangeAxesCommand(ctx), 1);
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{2, 1}}));
    EXPECT_EQ(std::vector<float>({minX, maxX, minY, maxY}), std::vector<float>({10, 20, 0, 1}));

    autoScale = true;
    EXPECT_EQ(ExchangeAxesCommand(ctx), 1);
    EXPECT_EQ(std::vector<float>({minX, maxX, minY, maxY}), std::vector<float>({10, 20, 0, 1}));
    EXPECT_EQ(ReversePointsCommand(ctx), 1);
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{1, 2}}));
    EXPECT_EQ(undo.count, 0) << "neither takes a snapshot";
}

TEST_F(MathCommandsTest, NormaliseSetsPerCentAndAutomaticScaling) {
    SetPicture(current, {EvenlySpaced({2, 3, 4}), EvenlySpaced({-4, -2})});
    current.info.yUnit.Assign("V");
    autoScale = false;
    EXPECT_EQ(NormaliseCommand(ctx, NormaliseKind::ByYmin), 1);
    EXPECT_EQ(YsOf(current.curves[0]), (std::vector<float>{0, 50, 100}));
    EXPECT_EQ(YsOf(current.curves[1]), (std::vector<float>{0, -50}));
    EXPECT_EQ(current.info.yUnit, "%");
    EXPECT_TRUE(autoScale);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(MathCommandsTest, NormaliseByZeroShowsThePictureFromBefore) {
    struct Case {
        NormaliseKind kind;
        std::vector<float> failing;
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {NormaliseKind::ByYmin,
         {0, 1, 2},
         "Can not calculate DeltaY/Ymin\nsince Ymin=0",
         "Error in DeltaY/Ymin"},
        {NormaliseKind::ByYmax,
         {-2, -1, 0},
         "Can not calculate DeltaY/Ymin\nsince Ymax=0",
         "Error in DeltaY/Ymax"},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        host.beeps.clear();
        std::vector<CurvePoint> failing;
        for (std::size_t i = 0; i < c.failing.size(); ++i)
            failing.push_back({static_cast<float>(i), c.failing[i]});
        SetPicture(current, {EvenlySpaced({2, 3, 4}), failing, EvenlySpaced({5, 10})});
        current.info.yUnit.Assign("V");
        autoScale = false;
        EXPECT_EQ(NormaliseCommand(ctx, c.kind), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.text);
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].style, mb::Ok | mb::IconHand);
        EXPECT_EQ(host.beeps, std::vector<BeepKind>{BeepKind::Error});
        // The picture is the one from before the command; the undo set holds
        // the partly processed one.
        ASSERT_EQ(current.count, 3);
        EXPECT_EQ(YsOf(current.curves[0]), (std::vector<float>{2, 3, 4}));
        EXPECT_EQ(YsOf(current.curves[2]), (std::vector<float>{5, 10}));
        EXPECT_EQ(current.info.yUnit, "V");
        EXPECT_NE(YsOf(undo.curves[0]), (std::vector<float>{2, 3, 4}));
        EXPECT_FALSE(autoScale);
    }
}

TEST_F(MathCommandsTest, RelativeToCurveWarningsAndResult) {
    struct Case {
        const char* name;
        std::vector<std::vector<CurvePoint>> curves;
        int chosen;
        std::vector<std::string> messages;
        int result;
        std::size_t curvesLeft;
    };
    const std::vector<CurvePoint> a = EvenlySpaced({10, 11, 12});
    const std::vector<CurvePoint> b = EvenlySpaced({20, 21, 22});
    const std::vector<CurvePoint> shifted = {{0, 30}, {5, 31}, {2, 32}};
    const std::vector<CurvePoint> shorter = EvenlySpaced({40, 41});
    const Case cases[] = {
        {"NoCurve", {}, 0, {"Not applicable to 0 or 1 curve"}, 0, 0},
        {"OneCurve", {a}, 0, {"Not applicable to 0 or 1 curve"}, 0, 1},
        {"Matching", {a, b}, 0, {}, 1, 1},
        {"DifferentX", {a, shifted, b}, 1, {"Curves have a different X coords"}, 1, 2},
        {"DifferentLength",
         {a, shorter, shorter},
         0,
         {"Curves have a different number of points"},
         1,
         2},
        {"Cancelled", {a, shifted}, -1, {"Curves have a different X coords"}, 0, 2},
        // Five curves off the reference: still one box.
        {"FiveDifferentX",
         {a, shifted, shifted, shifted, shifted, shifted},
         0,
         {"Curves have a different X coords"},
         1,
         5},
        {"BothProblems",
         {a, shifted, shorter},
         0,
         {"Curves have a different number of points\nCurves have a different X coords"},
         1,
         2},
        {"ChosenBeyond", {a, b}, 2, {}, 0, 2},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        SetPicture(current, c.curves);
        ClearCurveSet(undo);
        chosenCurve = c.chosen;
        EXPECT_EQ(RelativeToCurveCommand(ctx), c.result) << c.name;
        EXPECT_EQ(MessageTexts(), c.messages) << c.name;
        for (const auto& m : host.messages) {
            EXPECT_EQ(m.title, "Error");
            EXPECT_EQ(m.style, mb::Ok | mb::IconHand);
        }
        EXPECT_EQ(current.count, c.curvesLeft) << c.name;
        EXPECT_EQ(undo.count, c.result == 1 ? c.curves.size() : 0u) << c.name;
    }
}

TEST_F(MathCommandsTest, RelativeToCurveWithThreeCurves) {
    SetPicture(current, {EvenlySpaced({1, 2}), EvenlySpaced({5, 6}), EvenlySpaced({7, 8})});
    current.info.xUnit.Assign("A");
    current.info.yUnit.Assign("V");
    chosenCurve = 1;
    EXPECT_EQ(RelativeToCurveCommand(ctx), 1);
    ASSERT_EQ(current.count, 2);
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{5, 1}, {6, 2}}));
    EXPECT_EQ(PointsOf(current.curves[1]), (std::vector<CurvePoint>{{5, 7}, {6, 8}}));
    EXPECT_EQ(current.info.xUnit, "V");
    EXPECT_EQ(undo.count, 3);
}

TEST_F(MathCommandsTest, RelativeToCurvePicksTheReferenceInChooseCurve) {
    SetPicture(current, {EvenlySpaced({1, 2}), EvenlySpaced({5, 6}), EvenlySpaced({7, 8})});
    ctx.chooseCurve = {};
    host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        d.SelectItem(1138, 2);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(RelativeToCurveCommand(ctx), 1);
    ASSERT_EQ(host.dialogsRun.size(), 1u);
    EXPECT_EQ(host.dialogsRun[0].number, 168);
    ASSERT_EQ(current.count, 2);
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{7, 1}, {8, 2}}));
    EXPECT_EQ(PointsOf(current.curves[1]), (std::vector<CurvePoint>{{7, 5}, {8, 6}}));

    // Cancel in the dialog stops before the snapshot.
    SetPicture(current, {EvenlySpaced({1, 2}), EvenlySpaced({5, 6})});
    ClearCurveSet(undo);
    host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdCancel); });
    EXPECT_EQ(RelativeToCurveCommand(ctx), 0);
    EXPECT_EQ(current.count, 2);
    EXPECT_EQ(undo.count, 0);
}

TEST_F(MathCommandsTest, WithoutUndoTheCommandGoesOnWhenTheUserSaysYes) {
    SetPicture(current, {EvenlySpaced({2, 3, 4})});
    host.answers = {platform::AnswerYes};
    allocator.refuse = true;
    EXPECT_EQ(NormaliseCommand(ctx, NormaliseKind::ByYmin), 1);
    allocator.refuse = false;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Not enough memory to provide 'Undo'\nContinue Anyway?");
    EXPECT_EQ(YsOf(current.curves[0]), (std::vector<float>{0, 50, 100}));
}

TEST_F(MathCommandsTest, DerivativeReplacesThePicture) {
    std::vector<CurvePoint> line;
    for (int i = 0; i < 20; ++i)
        line.push_back({static_cast<float>(i), 2.0f * i});
    SetPicture(current, {line});
    current.curves[0].name.Assign("measured");
    current.info.xUnit.Assign("A");
    current.info.yUnit.Assign("V");
    settings.deriveDiscardEdge = 1;

    EXPECT_EQ(DerivativeCommand(ctx, DerivativeKind::X), 1);
    ASSERT_EQ(current.count, 1);
    EXPECT_EQ(current.curves[0].count, 12);
    EXPECT_EQ(YsOf(current.curves[0]), std::vector<float>(12, 2.0f));
    EXPECT_TRUE(current.curves[0].name.empty());
    EXPECT_EQ(current.info.yUnit, "V/A");
    EXPECT_EQ(pictures.DerivativeXPicture.curves[0].count, 12);
    EXPECT_EQ(pictures.DerivativeYPicture.count, 0);
    EXPECT_EQ(undo.curves[0].count, 20);
}

TEST_F(MathCommandsTest, DerivativeThroughAnOpenWindowTakesItsSet) {
    SetPicture(current, {EvenlySpaced({1, 2, 3})});
    // An open window: its set holds the derivative of its last refresh;
    // the command closes it and opens it again.
    SetPicture(pictures.DerivativeYPicture, {{{7, 8}, {9, 10}}});
    ctx.toggleDerivativeWindow = [this](DerivativeKind kind) { toggles.push_back(kind); };
    EXPECT_EQ(DerivativeCommand(ctx, DerivativeKind::Y), 1);
    EXPECT_EQ(toggles, (std::vector<DerivativeKind>{DerivativeKind::Y, DerivativeKind::Y}));
    EXPECT_EQ(PointsOf(current.curves[0]), (std::vector<CurvePoint>{{7, 8}, {9, 10}}));
}

TEST_F(MathCommandsTest, MathSetupRedrawsNothing) {
    dialogAction = [this](SettingTable&) {
        settings.derivePoints = 9;
        return 1;
    };
    EXPECT_EQ(MathSetupCommand(ctx), 0);
    EXPECT_EQ(dialogsRun, std::vector<int>{151});
    EXPECT_EQ(settings.derivePoints, 9);
}

TEST_F(MathCommandsTest, ResistanceIcTextUsesTheCriterion) {
    SetPicture(current, {{{0, 0}, {1, 5e-6f}, {2, 1}}});
    settings.icCriterion = 1e-5f;
    EXPECT_EQ(ResistanceIcText(ctx), "000 :  Rn = 000000.5   Ic = 00000001\r\n");
    settings.icCriterion = 1e-6f;
    EXPECT_EQ(ResistanceIcText(ctx), "000 :  Rn = 000000.5   Ic = 00000000\r\n");
}

} // namespace
} // namespace quorbit
