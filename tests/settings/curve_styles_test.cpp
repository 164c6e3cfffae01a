/*
 * Checks how the colour, line style and symbol of each curve are read from text, kept in a table
 * and written back. The parser is tried first on bare texts, then through LoadCurveStyles on files
 * written byte by byte, where missing entries must fall back to defaults that depend on the
 * entry's index. Saving is compared with the exact bytes expected and then loaded again into a
 * second table. The pen width travels beside the table, in the same section of the same file.
 */
#include "settings/curve_styles.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace quorbit {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Takes plain ints so the cases stay short, and narrows them to the field widths. The expected
// values below are written as they stand after narrowing, 44 and not 300.
CurveStyle Style(int r, int g, int b, int line, int symbol) {
    CurveStyle s;
    s.red = static_cast<std::uint8_t>(r);
    s.green = static_cast<std::uint8_t>(g);
    s.blue = static_cast<std::uint8_t>(b);
    s.lineStyle = static_cast<std::int16_t>(line);
    s.symbol = static_cast<std::int16_t>(symbol);
    return s;
}

TEST(ParseCurveStyle, ScansFiveNumbers) {
    struct Case {
        const char* text;
        CurveStyle expected; // for style index 7
    };
    // Colours keep their low eight bits: 300 - 256 = 44, and -1 becomes 255. The line style is the
    // remainder by 6: 7 gives 1, -7 gives -1, -12 gives 0. The symbol keeps sixteen bits: 70000 -
    // 65536 = 4464. The scan itself wraps at 32 bits, so 4294967297 is read as 1.
    const Case cases[] = {
        {"300,0,0,7,2", Style(44, 0, 0, 1, 2)},
        {"255,128,64,5,9", Style(255, 128, 64, 5, 9)},
        {"-1,256,511,-7,3", Style(255, 0, 255, -1, 3)}, // remainder keeps the sign
        {"0,0,0,-12,0", Style(0, 0, 0, 0, 0)},
        {" 1, 2,\t3, +4, -5 trailing", Style(1, 2, 3, 4, -5)},
        {"1,2,3,4,70000", Style(1, 2, 3, 4, 4464)},
        {"4294967297,0,0,0,0", Style(1, 0, 0, 0, 0)},
        // Fewer numbers: the fields not read keep black, solid, symbol = index.
        {"12", Style(12, 0, 0, 0, 7)},
        {"12,34,56,2", Style(12, 34, 56, 2, 7)},
        {"1 ,2,3,4,5", Style(1, 0, 0, 0, 7)}, // the comma must follow at once
        {"1,,3,4,5", Style(1, 0, 0, 0, 7)},
        {"abc", Style(0, 0, 0, 0, 7)},
        {"-", Style(0, 0, 0, 0, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCurveStyle(c.text, 7), c.expected);
    }
}

// The range -5 to 5 covers every remainder by 6 that the parser can leave in the field.
TEST(DrawnLineStyle, NegativeRemaindersDrawSolid) {
    for (int s = -5; s <= 5; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(DrawnLineStyle(Style(0, 0, 0, s, 0)), s >= 0 ? s : 0);
    }
}

TEST(CurveStyles, LoadTakesTheFileAndDefaultsTheRest) {
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    // Entry 5 is present but empty and must load like a missing one. Entry 15 has its key in lower
    // case and its value in quotes, and both must be accepted. Entry 16 must leave no trace: the
    // loop below expects defaults everywhere but at 3 and 15.
    WriteBytes(path, "[Graphics]\r\nCurveColor[3]=300,0,0,7,2\r\nCurveColor[5]=\r\n"
                     "curvecolor[15]=\"10,20,30,3,1\"\r\nCurveColor[16]=1,1,1,1,1\r\n");
    CurveStyleTable table;
    // Filled with values that are not defaults, so an entry the load leaves untouched shows up.
    for (auto& s : table.styles)
        s = Style(9, 9, 9, 4, 99);
    std::int16_t penWidth = 7;
    LoadCurveStyles(table, penWidth, path);
    EXPECT_EQ(penWidth, 1); // missing: 1, not the width in use
    for (int i = 0; i < kCurveStyleCount; ++i) {
        SCOPED_TRACE(i);
        CurveStyle expected = Style(0, 0, 0, 0, i);
        if (i == 3)
            expected = Style(44, 0, 0, 1, 2);
        if (i == 15)
            expected = Style(10, 20, 30, 3, 1);
        EXPECT_EQ(table.styles[static_cast<std::size_t>(i)], expected);
    }
}

TEST(CurveStyles, EntriesAreReadIntoSixtyFourCharacters) {
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    // The symbol's last digit is the 64th character and does not arrive.
    const std::string text = "1,2,3,4," + std::string(54, '0') + "15";
    // 8 + 54 + 2 = 64 characters. With the last one cut off, the symbol is 54 zeros and a 1, so it
    // loads as 1 instead of 15.
    ASSERT_EQ(text.size(), 64u);
    WriteBytes(path, "[Graphics]\r\nPenWidth=-3\r\nCurveColor[0]=" + text + "\r\n");
    CurveStyleTable table;
    std::int16_t penWidth = 0;
    LoadCurveStyles(table, penWidth, path);
    EXPECT_EQ(penWidth, -3);
    EXPECT_EQ(table.styles[0], Style(1, 2, 3, 4, 1));
}

TEST(CurveStyles, SaveWritesEveryEntryAndLoadsBackTheSame) {
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    CurveStyleTable table;
    table.styles[0] = Style(255, 0, 0, 1, 3);
    // Negative numbers have to survive the round trip: -2 is its own remainder by 6, and the
    // symbol is signed.
    table.styles[9] = Style(0, 128, 255, -2, -1);
    SaveCurveStyles(table, 3, path);

    // The file did not exist, so these are all its bytes: the pen width first, then the entries in
    // index order.
    std::string expected = "[Graphics]\r\nPenWidth=3\r\n";
    for (int i = 0; i < kCurveStyleCount; ++i) {
        const CurveStyle& s = table.styles[static_cast<std::size_t>(i)];
        expected += "CurveColor[" + std::to_string(i) + "]=" + std::to_string(s.red) + "," +
                    std::to_string(s.green) + "," + std::to_string(s.blue) + "," +
                    std::to_string(s.lineStyle) + "," + std::to_string(s.symbol) + "\r\n";
    }
    EXPECT_EQ(ReadBytes(path), expected);
    // Checks the built expectation itself against one line spelled out by hand.
    EXPECT_NE(expected.find("CurveColor[9]=0,128,255,-2,-1\r\n"), std::string::npos);

    CurveStyleTable loaded;
    std::int16_t penWidth = 0;
    LoadCurveStyles(loaded, penWidth, path);
    EXPECT_EQ(penWidth, 3);
    EXPECT_EQ(loaded.styles, table.styles);
}

TEST(CurveStyles, StartAsTheDefaults) {
    CurveStyleTable table;
    for (int i = 0; i < kCurveStyleCount; ++i)
        EXPECT_EQ(table.styles[static_cast<std::size_t>(i)], Style(0, 0, 0, 0, i));
}

} // namespace
} // namespace quorbit
