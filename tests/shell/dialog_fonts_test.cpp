// Plain labels in bold dialogs, over the fake window system.
#include "shell/dialog_fonts.h"

#include <gtest/gtest.h>

#include "fakes/fake_dialog.h"

namespace quorbit {
namespace {

using platform::ControlKind;

// The control numbers sit on both ends of the range 900 to 1000 and just past them. 899 and 1001
// are labels too, so only their numbers can keep them out, while 20 is an edit field.
platform::DialogTemplate Labelled(std::string face) {
    platform::DialogTemplate t;
    t.fontFace = std::move(face);
    t.fontPoints = 8;
    t.controls = {
        {20, ControlKind::Edit, "", 0, 0, 10, 10, 0, {}},
        {900, ControlKind::Label, "a", 0, 0, 10, 10, 0, {}},
        {950, ControlKind::Label, "b", 0, 0, 10, 10, 0, {}},
        {1000, ControlKind::Label, "c", 0, 0, 10, 10, 0, {}},
        {1001, ControlKind::Label, "d", 0, 0, 10, 10, 0, {}},
        {899, ControlKind::Label, "e", 0, 0, 10, 10, 0, {}},
    };
    return t;
}

struct Nothing : platform::DialogProcedure {};

// Both ends of the range count: 900 and 1000 get the returned font, which keeps the dialog's face
// and size and changes only the weight to 400.
TEST(DialogFonts, LabelsNineHundredToAThousandTurnPlain) {
    Nothing proc;
    fakes::FakeDialog d(Labelled("MS Sans Serif"), proc, 1, nullptr);
    const auto font = SetNormalFontOnLabels(d);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->face, "MS Sans Serif");
    EXPECT_EQ(font->points, 8);
    EXPECT_EQ(font->weight, 400);
    for (int id : {900, 950, 1000})
        EXPECT_EQ(d.ControlFont(id), font) << id;
    // 700 is the bold weight these controls had from the dialog, so it shows that they were left
    // alone.
    for (int id : {20, 899, 1001})
        EXPECT_EQ(d.ControlFont(id)->weight, 700) << id;
}

TEST(DialogFonts, AllChildrenTurnPlain) {
    Nothing proc;
    fakes::FakeDialog d(Labelled("MS Sans Serif"), proc, 1, nullptr);
    const auto font = SetNormalFontOnAllChildren(d);
    ASSERT_TRUE(font.has_value());
    for (int id : d.ControlNumbers())
        EXPECT_EQ(d.ControlFont(id), font) << id;
}

// An empty face gives a dialog with no font to copy. The three functions then return nullopt, and
// control 900 still has no font afterwards.
TEST(DialogFonts, WithoutADialogFontNothingIsSet) {
    Nothing proc;
    fakes::FakeDialog d(Labelled(""), proc, 1, nullptr);
    EXPECT_EQ(MakeNormalWeightFont(d, 900), std::nullopt);
    EXPECT_EQ(SetNormalFontOnLabels(d), std::nullopt);
    EXPECT_EQ(SetNormalFontOnAllChildren(d), std::nullopt);
    EXPECT_EQ(d.ControlFont(900), std::nullopt);
}

} // namespace
} // namespace quorbit
