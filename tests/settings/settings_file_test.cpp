/*
 * Checks how single settings are read from and written to an ini file, with the fixture giving its
 * tests a path in a temporary directory. Read tests store a raw text under one key and compare
 * what the integer, real and long readers make of it, down to missing, empty and oversized values.
 * Write tests go the other way, formatting values and comparing the bytes of the whole file. The
 * last test narrows doubles to floats and needs no file.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "temp_dir.h"

namespace quorbit {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class SettingsFileTest : public ::testing::Test {
protected:
    // A file holding the one key "[S] k=<value>".
    void Store(const std::string& value) { WriteBytes(path, "[S]\r\nk=" + value + "\r\n"); }
    // The file and the section exist but k does not, so the default is reached through the missing
    // key alone.
    void StoreNothing() { WriteBytes(path, "[S]\r\nother=1\r\n"); }

    // Must stay above path, whose initialiser calls dir.File: members are built in declaration
    // order.
    TempDir dir;
    std::string path = dir.File("kyn.ini");
};

TEST_F(SettingsFileTest, IntegerReadGivesTheSixteenBitsWritten) {
    struct Case {
        const char* stored;
        int defaultValue;
        std::int16_t expected;
    };
    // The low 16 bits are kept and read as signed: 70000 - 65536 = 4464, and a default of 40000
    // becomes 40000 - 65536 = -25536. Text without a number, such as mm, gives 0, because the
    // default stands in only for a missing key.
    const Case cases[] = {
        {"-5", 0, -5},       {"-50", 0, -50},          {"65532", 0, -4}, {"65535", 0, -1},
        {"32767", 0, 32767}, {"70000", 0, 4464},       {"12 mm", 0, 12}, {"mm", 9, 0},
        {nullptr, 9, 9},     {nullptr, 40000, -25536}, // an unsigned default survives as its 16
                                                       // bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(missing)");
        if (c.stored != nullptr)
            Store(c.stored);
        else
            StoreNothing();
        EXPECT_EQ(ReadIntSetting("S", "k", c.defaultValue, path), c.expected);
    }
}

TEST_F(SettingsFileTest, WriteFormattedUsesTheFormatOnTheValue) {
    EXPECT_EQ(WriteSettingFormatted("S", "a", "%d", std::int16_t{-50}, path), 1);
    // The value's own width decides what %u prints: -4 in 16 bits is 65536 - 4 = 65532, while the
    // 32-bit -4 below gives 4294967292.
    EXPECT_EQ(WriteSettingFormatted("S", "b", "%u", std::int16_t{-4}, path), 1);
    EXPECT_EQ(WriteSettingFormatted("S", "c", "%u", std::int32_t{-4}, path), 1);
    EXPECT_EQ(WriteSettingFormatted("S", "d", "%ld", std::int32_t{100000}, path), 1);
    EXPECT_EQ(WriteSettingFormatted("S", "e", "%-G", static_cast<double>(8.795e9f), path), 1);
    EXPECT_EQ(WriteSettingFormatted("S", "f", "%-G", static_cast<double>(0.2f), path), 1);
    EXPECT_EQ(WriteSettingFormatted("S", "g", "x=%6.2f%%", 1.5, path), 1);
    EXPECT_EQ(WriteSettingFormatted("S", "h", "%04X", std::int16_t{-1}, path), 1);
    EXPECT_EQ(WriteSettingFormatted("S", "i", "none", 1.5, path), 1);
    EXPECT_EQ(ReadBytes(path), "[S]\r\na=-50\r\nb=65532\r\nc=4294967292\r\nd=100000\r\n"
                               "e=8.795E+09\r\nf=0.2\r\ng=x=  1.50%\r\nh=FFFF\r\ni=none\r\n");
}

TEST_F(SettingsFileTest, WriteFormattedRefusesAFormatThatDoesNotFitTheValue) {
    // Refused for integers and reals alike: an unfit conversion, two conversions, a width taken
    // from an argument, or a lone percent sign.
    const char* bad[] = {"%s", "%d %d", "%*d", "%n", "%", "%c", "%p"};
    for (const char* f : bad) {
        SCOPED_TRACE(f);
        EXPECT_EQ(WriteSettingFormatted("S", "k", f, std::int32_t{1}, path), 0);
        EXPECT_EQ(WriteSettingFormatted("S", "k", f, 1.0, path), 0);
    }
    EXPECT_EQ(WriteSettingFormatted("S", "k", "%d", 1.0, path), 0);
    EXPECT_EQ(WriteSettingFormatted("S", "k", "%G", std::int16_t{1}, path), 0);
    EXPECT_EQ(WriteSettingFormatted("S", "k", nullptr, std::int16_t{1}, path), 0);
    // A refusal comes before any write, so not even an empty file is left behind.
    EXPECT_FALSE(testing::FileExists(path));
}

TEST_F(SettingsFileTest, FormattedTextIsCutTo511Characters) {
    std::string text;
    ASSERT_TRUE(FormatSettingValue(text, "%600d", std::int32_t{7}));
    EXPECT_EQ(text.size(), kSettingTextSize - 1);
}

TEST_F(SettingsFileTest, RealReadFollowsTheQuestionMarkRule) {
    struct Case {
        const char* stored; // nullptr: key missing
        double expected;
    };
    const double dflt = 42.5;
    // A leading '?' or a missing key selects the default; other text yields the number it starts
    // with, or 0 if there is none. Thus 1e drops its unfinished exponent, and 0x10 stops at the x,
    // where strtod would read 16.
    const Case cases[] = {
        {nullptr, dflt},
        {"?", dflt},
        {"?5", dflt},
        {"5abc", 5.0},
        {"  2.5e3x", 2500.0},
        {"-1.5E-3", -0.0015},
        {".5", 0.5},
        {"1e", 1.0},
        {"\"7.25\"", 7.25},
        {"\" ?1\"", 0.0}, // the '?' must come first
        {"abc", 0.0},
        {"", 0.0}, // present, so not the default
        {"inf", 0.0},
        {"0x10", 0.0},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"1e-999", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(missing)");
        if (c.stored != nullptr)
            Store(c.stored);
        else
            StoreNothing();
        EXPECT_EQ(ReadRealSetting("S", "k", dflt, path), c.expected);
    }
}

TEST_F(SettingsFileTest, LongReadFollowsTheQuestionMarkRule) {
    struct Case {
        const char* stored;
        std::int32_t expected;
    };
    // Larger numbers keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1.
    const Case cases[] = {
        {nullptr, -7},
        {"?5", -7},
        {"123456789", 123456789},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"\" \t+42x\"", 42},
        {"4294967297", 1},
        {"abc", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(missing)");
        if (c.stored != nullptr)
            Store(c.stored);
        else
            StoreNothing();
        EXPECT_EQ(ReadLongSetting("S", "k", -7, path), c.expected);
    }
}

TEST_F(SettingsFileTest, RealReadUsesAtMost511Characters) {
    // Blanks inside quotes survive the trimming; the fourth digit is the
    // 512th character and is cut.
    Store("\"" + std::string(508, ' ') + "1234\"");
    // The 508 blanks count towards the limit, which leaves 511 - 508 = 3 digits.
    EXPECT_EQ(ReadRealSetting("S", "k", 0.0, path), 123.0);
    EXPECT_EQ(ReadLongSetting("S", "k", 0, path), 123);
}

TEST(NarrowToFloat, GivesInfinityOnlyBeyondTheFloatRange) {
    const float fmax = std::numeric_limits<float>::max();
    EXPECT_EQ(NarrowToFloat(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(NarrowToFloat(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(NarrowToFloat(static_cast<double>(fmax)), fmax);
    EXPECT_EQ(NarrowToFloat(3.40282356e38), fmax); // rounds down to the largest float
    // Floats of this size are 1024 apart, so the nearest one is 8588867 * 1024 = 8794999808.
    EXPECT_EQ(NarrowToFloat(8.795e9), 8794999808.0f);
    EXPECT_TRUE(std::isnan(NarrowToFloat(std::nan(""))));
}

} // namespace
} // namespace quorbit
