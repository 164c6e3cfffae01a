/*
 * Checks the text helpers for measured values and dates: writing a float with a unit prefix,
 * taking a prefix off a unit, and turning a time in seconds into a date. The formatter comes in
 * two forms, one that fills a caller's buffer and returns status bits, and one that returns a
 * string and gives the status through an optional pointer. The date tests run in a fixture that
 * sets the time zone to UTC and puts the old one back.
 */
#include "shell/unit_prefix.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "shell/date_text.h"

namespace quorbit {
namespace {

TEST(FormatWithUnitPrefix, PicksThePrefixAndTheDigits) {
    struct Case {
        float x;
        const char* unit;
        const char* text;
        std::uint16_t result;
    };
    const Case cases[] = {
        {0.0015f, "A", "+1.500 mA", 0},    {-22000.0f, "V", "-22.00 kV", 0},
        {150.0f, "Ohm", "+150.0  Ohm", 0}, {2e15f, "V", "+2000.0 TV", unit_prefix::LoweredToTera},
        {0.0f, "V", "+0.000 pV", 0},       {1e-13f, "A", "+0.100 pA", 0},
        {1.0f, "V", "+1.000  V", 0},       {999.0f, "V", "+999.0  V", 0},
        {1000.0f, "V", "+1.000 kV", 0},    {-0.001f, "V", "-1.000 mV", 0},
        {12.5e-9f, "A", "+12.50 nA", 0},   {3.3e6f, "Ohm", "+3.300 MOhm", 0},
        {4e9f, "Hz", "+4.000 GHz", 0},     {2.5e12f, "V", "+2.500 TV", 0},
    };
    for (const auto& c : cases) {
        char dest[64];
        EXPECT_EQ(FormatWithUnitPrefix(dest, c.x, c.unit, sizeof dest), c.result) << c.text;
        EXPECT_STREQ(dest, c.text);
        // Starting from 0xFFFF shows that a result of 0 was really written.
        std::uint16_t r = 0xFFFF;
        EXPECT_EQ(FormatWithUnitPrefix(c.x, c.unit, &r), c.text);
        EXPECT_EQ(r, c.result);
    }
}

// A mantissa of exactly 10 or 100 is not above the limit of its digits: it
// keeps the digits of the range below.
TEST(FormatWithUnitPrefix, MantissaBoundaries) {
    EXPECT_EQ(FormatWithUnitPrefix(100.0f, "V"), "+100.00  V");
    EXPECT_EQ(FormatWithUnitPrefix(10.0f, "V"), "+10.000  V");
    // -0.1 becomes -100 milli, so the limits apply to the size of the mantissa without its sign.
    EXPECT_EQ(FormatWithUnitPrefix(-0.1f, "A"), "-100.00 mA");
}

TEST(FormatWithUnitPrefix, ReportsACutTextAndALongUnit) {
    // The full text "+1.500 mA" has nine characters. Six bytes hold five of them and the
    // terminator, and ten bytes are just enough for no cut.
    char dest[6] = "xxxxx";
    EXPECT_EQ(FormatWithUnitPrefix(dest, 0.0015f, "A", sizeof dest), unit_prefix::Cut);
    EXPECT_STREQ(dest, "+1.50");

    char exact[10];
    EXPECT_EQ(FormatWithUnitPrefix(exact, 0.0015f, "A", sizeof exact), 0);
    EXPECT_STREQ(exact, "+1.500 mA");

    char untouched[8] = "keep";
    // A unit may have up to 128 characters. A longer one is refused before anything is written to
    // the buffer.
    const std::string longUnit(129, 'V');
    EXPECT_EQ(FormatWithUnitPrefix(untouched, 1.0f, longUnit, sizeof untouched),
              unit_prefix::UnitTooLong);
    EXPECT_STREQ(untouched, "keep");
    const std::string longest(128, 'V');
    char big[200];
    EXPECT_EQ(FormatWithUnitPrefix(big, 1.0f, longest, sizeof big), 0);
    EXPECT_EQ(std::string(big), "+1.000  " + longest);
}

TEST(FormatWithUnitPrefix, NonFiniteValuesGiveATextNotACrash) {
    char dest[64];
    EXPECT_EQ(FormatWithUnitPrefix(dest, std::numeric_limits<float>::infinity(), "V", 64),
              unit_prefix::LoweredToTera);
    // The number is padded to six characters, the width of "+1.500".
    EXPECT_STREQ(dest, "  +inf TV");
    FormatWithUnitPrefix(dest, std::numeric_limits<float>::quiet_NaN(), "V", 64);
    // Only the prefix is checked, because C libraries differ in the sign they print for a NaN.
    EXPECT_NE(std::string(dest).find("pV"), std::string::npos);
}

// At most one prefix is removed, so "mm" keeps its second m. A leading blank goes too, with factor
// 1, which matches the blank the formatter writes. "T" alone leaves an empty unit.
TEST(ParseUnitPrefix, RemovesTheFirstMatchingPrefix) {
    struct Case {
        const char* unit;
        float factor;
        const char* rest;
    };
    const Case cases[] = {
        {"mV", 0.001f, "V"},   {"V", 1.0f, "V"},   {" A", 1.0f, "A"},     {"pA", 1e-12f, "A"},
        {"uA", 1e-6f, "A"},    {"nA", 1e-9f, "A"}, {"kOhm", 1e3f, "Ohm"}, {"MHz", 1e6f, "Hz"},
        {"GOhm", 1e9f, "Ohm"}, {"T", 1e12f, ""},   {"", 1.0f, ""},        {"Ohm", 1.0f, "Ohm"},
        {"mm", 0.001f, "m"},
    };
    for (const auto& c : cases) {
        std::string unit = c.unit;
        EXPECT_FLOAT_EQ(ParseUnitPrefix(unit), c.factor) << c.unit;
        EXPECT_EQ(unit, c.rest);
    }
    FixedText<16> fixed("kV");
    EXPECT_FLOAT_EQ(ParseUnitPrefix(fixed), 1000.0f);
    EXPECT_EQ(fixed, "V");
}

// The expected dates hold only in UTC: in a zone west of it, time 0 would still be 31 December
// 1969. tzset makes the C library read the changed TZ.
class DateTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz != nullptr ? tz : "";
        // Kept apart from the text, so that TearDown can tell a TZ that was unset from one that
        // was set but empty.
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved_;
    bool hadTz_ = false;
};

// The day has no leading zero. 2147483647 is the largest 32-bit time, and 951782400 is midnight at
// the start of a leap day, so one second less would give the 28th.
TEST_F(DateTextTest, DayMonthYearWithoutTheClock) {
    struct Case {
        std::int32_t time;
        const char* text;
    };
    const Case cases[] = {
        {1797858300, "21-Dec-2026"},
        {0, "1-Jan-1970"},
        {2147483647, "19-Jan-2038"},
        {951782400, "29-Feb-2000"},
    };
    for (const auto& c : cases) {
        // The old content must be replaced, not added to.
        std::string text = "old";
        EXPECT_EQ(DateText(text, c.time), 1);
        EXPECT_EQ(text, c.text);
    }
}

} // namespace
} // namespace quorbit
