/*
 * Checks the readers that turn a dialog field's text into a double or a signed or unsigned 16-bit
 * number, the range rule they share, and the formatted write to a field. The fixture holds a fake
 * host and a dialog with two fields. A test calls Enter to put text in kField, then a reader, then
 * looks at the result, the output variable, the beeps and the focus. Enter has to come before each
 * reader call, because it clears what the last one left behind. A reader that fails returns 0 and
 * leaves the output as it was.
 */
#include "shell/field_helpers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fakes/fake_host.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::BeepKind;

constexpr int kField = 100;

// The second field, 200, gives the focus a place to start from, so that a move to kField can be
// seen.
platform::DialogTemplate OneField() {
    platform::DialogTemplate t;
    t.caption = "test";
    t.controls = {{kField, platform::ControlKind::Edit, "", 0, 0, 50, 12, 0, {}},
                  {200, platform::ControlKind::Edit, "", 0, 20, 50, 12, 0, {}}};
    return t;
}

class FieldTest : public ::testing::Test {
protected:
    FieldTest() : dialog(tmpl, procedure, 1, &host) {}
    // Moves the focus off kField and drops old beeps, so that the next Expect call sees only what
    // the reader under test did.
    void Enter(std::string_view text) {
        dialog.SetText(kField, text);
        dialog.SetFocus(200);
        dialog.SelectText(200, 0, 0);
        host.beeps.clear();
    }
    // A rejected entry beeps the error sound, takes the focus and has its
    // whole text selected.
    void ExpectFlagged() {
        // Comparing the whole list also demands a single beep, so a field flagged twice fails
        // here.
        EXPECT_EQ(host.beeps, std::vector<BeepKind>{BeepKind::Error});
        EXPECT_EQ(dialog.FocusedControl(), kField);
        // -2 is never a right answer, so a GetSelection that writes nothing cannot pass. For an
        // empty text both ends must be 0.
        int start = -2, end = -2;
        dialog.GetSelection(kField, start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, static_cast<int>(dialog.Text(kField).size()));
    }
    void ExpectNotFlagged() {
        EXPECT_TRUE(host.beeps.empty());
        EXPECT_EQ(dialog.FocusedControl(), 200);
    }

    // Members are built in the order they are declared, and dialog's constructor is given the
    // other three. It must stay last.
    FakeHost host;
    platform::DialogTemplate tmpl = OneField();
    platform::DialogProcedure procedure;
    FakeDialog dialog;
};

// Reading stops where the text no longer continues a number: "1e" gives 1 because no exponent
// digits follow, and "0x10" gives 0 because it stops at the x. "1e-400" is too small for a double
// and counts as a valid 0. The words nan and inf are refused.
TEST_F(FieldTest, RealFieldTakesTheLongestNumberPrefix) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12abc", true, 12}, {"  -3.5e2V", true, -350}, {"1e", true, 1},   {".5", true, 0.5},
        {"+7.", true, 7},    {"1e-400", true, 0},       {"abc", false, 0}, {"", false, 0},
        {"-", false, 0},     {"nan", false, 0},         {"inf", false, 0}, {"0x10", true, 0},
    };
    for (const auto& c : cases) {
        Enter(c.text);
        // -99 is no expected value in the table, so it shows whether a failed read wrote to the
        // result.
        double value = -99;
        EXPECT_EQ(ReadRealField(host, dialog, kField, value), c.ok ? 1 : 0) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
            ExpectNotFlagged();
        } else {
            EXPECT_EQ(value, -99) << "result written on failure: " << c.text;
            ExpectFlagged();
        }
    }
}

// A number too large for a double is not an error: the reader returns 1, and callers that need a
// finite value must check for themselves.
TEST_F(FieldTest, RealOverflowIsAnInfinityOfItsSign) {
    Enter("-1e999");
    double value = 0;
    ASSERT_EQ(ReadRealField(host, dialog, kField, value), 1);
    EXPECT_TRUE(std::isinf(value) && value < 0);
}

// Unlike the real reader, these refuse trailing text, so "12abc" fails, though blanks around the
// number are allowed. The limits are those of the types: 32768 fits only the unsigned reader,
// -32768 only the signed one, and 65536 neither.
TEST_F(FieldTest, IntegerFieldsTakeTheWholeText) {
    struct Case {
        const char* text;
        bool signedOk;
        std::int16_t signedValue;
        bool unsignedOk;
        std::uint16_t unsignedValue;
    };
    const Case cases[] = {
        {"42", true, 42, true, 42},       {" 7 ", true, 7, true, 7},
        {"-5", true, -5, false, 0},       {"32767", true, 32767, true, 32767},
        {"32768", false, 0, true, 32768}, {"-32768", true, -32768, false, 0},
        {"65535", false, 0, true, 65535}, {"65536", false, 0, false, 0},
        {"12abc", false, 0, false, 0},    {"", false, 0, false, 0},
        {"abc", false, 0, false, 0},      {"1.5", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        Enter(c.text);
        std::int16_t s = 99;
        EXPECT_EQ(ReadSignedField(host, dialog, kField, s), c.signedOk ? 1 : 0) << c.text;
        EXPECT_EQ(s, c.signedOk ? c.signedValue : 99) << c.text;
        // The signed reader may have flagged the field, so the text and focus are set again before
        // the unsigned one runs.
        Enter(c.text);
        std::uint16_t u = 99;
        EXPECT_EQ(ReadUnsignedField(host, dialog, kField, u), c.unsignedOk ? 1 : 0) << c.text;
        EXPECT_EQ(u, c.unsignedOk ? c.unsignedValue : 99) << c.text;
    }
}

// With high above low, the value must lie from low to high, ends included. Otherwise the limits
// describe a gap, and a value passes if it is <= high or >= low. For low 10 and high 5, the values
// 5 and 10 pass and 7 fails. With 0 and 0 there is no gap left, so -30000 and 30000 both pass.
TEST(RangeRule, AllThreeTypesShareIt) {
    struct Case {
        double low, high, value;
        bool accepted;
    };
    const Case cases[] = {
        {2, 1000, 1, false},   {2, 1000, 1001, false},  {2, 1000, 2, true},
        {2, 1000, 1000, true}, {-100, 100, -100, true}, {-100, 100, 100, true},
        {0, 0, -30000, true},  {0, 0, 30000, true},     {10, 5, 4, true},
        {10, 5, 5, true},      {10, 5, 10, true},       {10, 5, 11, true},
        {10, 5, 7, false},     {10, 5, 6, false},       {10, 5, 9, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InRange(c.value, c.low, c.high), c.accepted)
            << c.low << " " << c.high << " " << c.value;
        EXPECT_EQ(InRange(static_cast<std::int16_t>(c.value), static_cast<std::int16_t>(c.low),
                          static_cast<std::int16_t>(c.high)),
                  c.accepted);
        // Negative numbers would wrap in the unsigned type, -100 to 65436, and test a different
        // case.
        if (c.low >= 0 && c.high >= 0 && c.value >= 0) {
            EXPECT_EQ(InRange(static_cast<std::uint16_t>(c.value),
                              static_cast<std::uint16_t>(c.low),
                              static_cast<std::uint16_t>(c.high)),
                      c.accepted);
        }
    }
}

TEST(RangeRule, NotANumberLimitsCompareFalse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // high > low is false, so the outside-the-gap rule applies, and only the
    // comparison with the real limit can accept.
    EXPECT_TRUE(InRange(3.0, nan, 5.0));
    // 6 <= 5 is false, and so is 6 >= NaN, so neither half accepts the value.
    EXPECT_FALSE(InRange(6.0, nan, 5.0));
    EXPECT_TRUE(InRange(6.0, 5.0, nan));
    EXPECT_FALSE(InRange(4.0, 5.0, nan));
    EXPECT_FALSE(InRange(4.0, nan, nan));
}

// Limits of 10 and 5 are in gap order: 7 lies in the gap and is flagged, while 11 is past it and
// accepted.
TEST_F(FieldTest, RangeReadersFlagValuesOutsideAndKeepTheResult) {
    Enter("7");
    double real = -1;
    EXPECT_EQ(ReadRealFieldInRange(host, dialog, kField, real, 10, 5), 0);
    EXPECT_EQ(real, -1);
    ExpectFlagged();

    Enter("11");
    EXPECT_EQ(ReadRealFieldInRange(host, dialog, kField, real, 10, 5), 1);
    EXPECT_EQ(real, 11);
    ExpectNotFlagged();

    Enter("1001");
    std::uint16_t u = 3;
    EXPECT_EQ(ReadUnsignedFieldInRange(host, dialog, kField, u, 2, 1000), 0);
    EXPECT_EQ(u, 3);
    ExpectFlagged();

    Enter("-100");
    std::int16_t s = 0;
    EXPECT_EQ(ReadSignedFieldInRange(host, dialog, kField, s, -100, 100), 1);
    EXPECT_EQ(s, -100);

    // An unreadable text is flagged once, not twice.
    Enter("x");
    EXPECT_EQ(ReadSignedFieldInRange(host, dialog, kField, s, -100, 100), 0);
    ExpectFlagged();
}

TEST_F(FieldTest, WriteFieldFormattedSetsTheText) {
    // %G switches to an exponent only below 1e-4, so 0.00015 is still written out in plain digits.
    WriteFieldFormatted(dialog, kField, "%-G", 0.00015);
    EXPECT_EQ(dialog.Text(kField), "0.00015");
    WriteFieldFormatted(dialog, kField, "%u", 65535u);
    EXPECT_EQ(dialog.Text(kField), "65535");
    WriteFieldFormatted(dialog, kField, "%d ms", -4);
    EXPECT_EQ(dialog.Text(kField), "-4 ms");
    // The full text would be 602 characters: "1." and 600 zeros. It is cut to 511, which leaves
    // room for the terminator.
    WriteFieldFormatted(dialog, kField, "%.600f", 1.0);
    EXPECT_EQ(dialog.Text(kField).size(), 511u); // the 512-character buffer
}

} // namespace
} // namespace quorbit
