#include "daq/board_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daq/discovery.h"
#include "settings/temp_dir.h"

namespace quorbit::daq {
namespace {

using quorbit::testing::TempDir;
using quorbit::testing::WriteBytes;

using Gains = std::vector<float>;

TEST(BoardCatalog, BuiltInNames) {
    struct Case {
        std::int32_t code;
        const char* name;
    };
    // The codes around the 16-bit limit show that the lookup uses the full 32-bit value. Cut to 16
    // bits, 65536 would become 0 and return "AT-MIO-16L-9", and -1 would become 65535 and return
    // "Not NIDAQ device".
    const Case cases[] = {
        {0, "AT-MIO-16L-9"},
        {1, "AT-MIO-16L-15"},
        {2, "AT-MIO-16L-25"},
        {4, "AT-MIO-16H-9"},
        {5, "AT-MIO-16H-15"},
        {6, "AT-MIO-16H-25"},
        {7, "PC-DIO-24"},
        {8, "AT-DIO-32F"},
        {15, "AT-AO-6"},
        {19, "AT-MIO-16X"},
        {20, "AT-MIO-64F-5"},
        {21, "AT-MIO-16DL-9"},
        {22, "AT-MIO-16DL-25"},
        {23, "AT-MIO-16DH-9"},
        {24, "AT-MIO-16DH-25"},
        {25, "AT-MIO-16E-2"},
        {26, "AT-AO-10"},
        {36, "AT-MIO-16E-4"},
        {37, "AT-MIO-16DE-10"},
        {38, "AT-MIO-64E-3"},
        {39, "AT-MIO-16XE-50"},
        {40, "NEC-AI-16E-4"},
        {41, "NEC-MIO-16XE-50"},
        {42, "NEC-AI-16XE-50"},
        {44, "AT-MIO-16E-1"},
        {45, "PC-OPDIO-16"},
        {46, "PC-AO-2DC"},
        {47, "DAQCard-AO-2DC"},
        {48, "DAQCard-1200"},
        {49, "DAQCard-500"},
        {50, "AT-MIO-16XE-10"},
        {51, "AT-AI-16XE-10"},
        {52, "DAQCard-AI-16XE-50"},
        {53, "DAQCard-AI-16E-4"},
        {200, "PCI-DIO-96"},
        {202, "PCI-MIO-16XE-50"},
        {204, "PCI-MIO-16XE-10"},
        {205, "PCI-MIO-16E-1"},
        {206, "PCI-MIO-16E-4"},
        {65535, "Not NIDAQ device"},
        // Not built in, and no nidaq.ini in the folder.
        {3, "???"},
        {9, "???"},
        {43, "???"},
        {201, "???"},
        {31234, "???"},
        {65534, "???"},
        {65536, "???"},
        {-1, "???"},
    };
    TempDir dir;
    // A nidaq.ini that names built-in codes must not change them.
    WriteBytes(dir.File("nidaq.ini"), "[39]\nname=Renamed\n[65535]\nname=Renamed\n");
    for (const Case& c : cases) {
        EXPECT_EQ(BoardName(c.code, dir.Path() + "/").view(), c.name) << "code " << c.code;
    }
}

TEST(BoardCatalog, OtherNamesComeFromTheConfigurationFiles) {
    TempDir dir;
    const std::string d = dir.Path() + "/";
    const std::string longName(200, 'N');
    // This file ends its lines with CRLF and SCXI.ini with LF alone; names must come back without
    // the '\r' in either case. Sections 12 and 31234 stand in both files with different names, so
    // reading the wrong file shows up.
    WriteBytes(dir.File("nidaq.ini"), "[31234]\r\nname=PCI-6052E\r\n[3]\r\nname=" + longName +
                                          "\r\n[-1]\r\nname=negative\r\n[12]\r\nname=board 12\r\n");
    WriteBytes(dir.File("SCXI.ini"), "[12]\nname=SCXI-1124\n[31234]\nname=module\n");

    EXPECT_EQ(BoardName(31234, d).view(), "PCI-6052E");
    // A name from the file is cut to its first 127 characters rather than rejected.
    EXPECT_EQ(BoardName(3, d).view(), longName.substr(0, 127));
    // The code is written as a signed decimal to find its section, so -1 matches "[-1]".
    EXPECT_EQ(BoardName(-1, d).view(), "negative");
    EXPECT_EQ(BoardName(9, d).view(), "???");
    // Each file serves its own kind.
    EXPECT_EQ(BoardName(12, d).view(), "board 12");
    EXPECT_EQ(ScxiModuleName(12, d).view(), "SCXI-1124");
    EXPECT_EQ(ScxiModuleName(31234, d).view(), "module");
    EXPECT_EQ(ScxiModuleName(15, d).view(), "???"); // no built-in module names
    EXPECT_EQ(ScxiModuleName(12, d + "missing/").view(), "???");
    // A directory without its trailing separator still finds the files.
    EXPECT_EQ(BoardName(31234, dir.Path()).view(), "PCI-6052E");
    EXPECT_EQ(ConfigFilePath(dir.Path(), "nidaq.ini"), d + "nidaq.ini");
    EXPECT_EQ(ConfigFilePath(d, "SCXI.ini"), d + "SCXI.ini");
    // An empty directory gets no separator; adding one would turn the relative name into a path at
    // the root.
    EXPECT_EQ(ConfigFilePath("", "SCXI.ini"), "SCXI.ini");
}

TEST(BoardCatalog, BuiltInGainLists) {
    const Gains lowLevel = {1, 10, 100, 500};
    const Gains highLevel = {1, 2, 4, 8};
    const Gains eSeries = {0.5f, 1, 2, 5, 10, 20, 50, 100};
    const Gains xSeries = {1, 2, 5, 10, 20, 50, 100};
    const Gains xe50 = {1, 2, 10, 100};
    const Gains fixed = {1};
    struct Case {
        const Gains* gains;
        std::vector<std::int32_t> codes;
    };
    const Case cases[] = {
        {&lowLevel, {0, 1, 2, 21, 22}},
        {&highLevel, {4, 5, 6, 23, 24}},
        {&eSeries, {11, 20, 25, 32, 36, 37, 38, 40, 44, 50, 51, 52, 53, 59, 60, 205, 206}},
        {&xSeries, {19, 28, 30, 33, 48, 57, 58, 201, 204}},
        {&xe50, {39, 41, 42, 43, 202}},
        {&fixed, {13, 31, 49, 54, 55, 56}},
    };
    TempDir dir;
    // Section 39 competes with a built-in list and must lose; section 3 has no built-in rival and
    // supplies {7, 8} further down.
    WriteBytes(dir.File("nidaq.ini"), "[39]\ngains=3\n[3]\ngains=7 8\n");
    for (const Case& c : cases) {
        for (std::int32_t code : c.codes) {
            // Both calls must agree for these codes: BuiltInGains sees only the list, while
            // BoardGains also has the folder and could be misled by the [39] section.
            const auto builtIn = BuiltInGains(code);
            EXPECT_EQ(Gains(builtIn.begin(), builtIn.end()), *c.gains) << "code " << code;
            EXPECT_EQ(BoardGains(code, dir.Path() + "/"), *c.gains) << "code " << code;
        }
    }
    // Having a built-in name does not imply having gains: 7, 15, 26 and 45 are named but have no
    // list. 65536 + 39 would find the list of 39 if the code were cut to 16 bits.
    for (std::int32_t code : {3, 7, 15, 26, 45, 65535, 65536, 65536 + 39, -1, 31234}) {
        EXPECT_TRUE(BuiltInGains(code).empty()) << "code " << code;
    }
    EXPECT_EQ(BoardGains(3, dir.Path() + "/"), (Gains{7, 8}));
    // Neither the built-in lists nor the file know this code, so the fallback gain 1 is returned.
    EXPECT_EQ(BoardGains(65536 + 39, dir.Path() + "/"), Gains{1});
}

TEST(BoardCatalog, GainsListsAsTheConfigurationFileWritesThem) {
    // Holds 105 valid gains, five more than the parser keeps; the surplus is dropped without
    // spoiling the first hundred.
    std::string hundredAndFive;
    Gains firstHundred;
    for (int i = 1; i <= 105; ++i) {
        hundredAndFive += std::to_string(i) + ",";
        if (i <= 100) {
            firstHundred.push_back(static_cast<float>(i));
        }
    }
    // Every second character becomes a space, which leaves a hundred tokens "x". The 4 appended
    // after the last space is token 101, and is found only if the limit counts accepted gains.
    std::string hundredBadThenGood(100 * 2, 'x');
    for (std::size_t i = 1; i < hundredBadThenGood.size(); i += 2) {
        hundredBadThenGood[i] = ' ';
    }
    hundredBadThenGood += "4";

    struct Case {
        std::string text;
        Gains gains;
    };
    // A token counts only if all of it is a plain decimal number that is positive and finite as a
    // float: "2x" fails as a whole, 1e39 exceeds the float range and 1e-50 rounds to 0. In the
    // last case the literal is split after \0, because "\03" would be read as one octal escape;
    // the length 3 keeps the NUL inside the string.
    const std::vector<Case> cases = {
        {"1, 2;5 : 10", {1, 2, 5, 10}},
        {"1.0", {1}},
        {"0.5\r\n1\n2\t5:::10;;,,20   50\r100", {0.5f, 1, 2, 5, 10, 20, 50, 100}},
        {"  ,;1000  ", {1000}},
        {"+2 2.5e1 .25", {2, 25, 0.25f}},
        {"1.00000001", {1.00000001f}}, // kept as a float
        {hundredAndFive, firstHundred},
        {hundredBadThenGood, {4}}, // skipped tokens do not count toward the hundred
        // Tokens that are not amplifier gains are skipped.
        {"1 abc 2", {1, 2}},
        {"x2 2x 3", {3}},
        {"0 -1 -0.5 5", {5}},
        {"1e39 1e-50 nan inf 8", {8}},
        {"0x10 ++1 1.2.3 - + 6", {6}},
        // Nothing usable: the single gain 1.
        {"", {1}},
        {" \r\n\t,;:", {1}},
        {"none", {1}},
        {std::string("2\0"
                     "3",
                     3),
         {1}}, // a NUL byte is no separator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseGains(c.text), c.gains) << '"' << c.text << '"';
    }
}

TEST(BoardCatalog, LoadGainsFillsTheNamedInputBoard) {
    TempDir dir;
    const std::string d = dir.Path() + "/";
    WriteBytes(dir.File("nidaq.ini"),
               "[31234]\ngains=1, 2;5 : 10\n[3]\nname=no gains key\n[9]\ngains=\n");
    BoardTables tables;
    tables.adcCount = 4;
    tables.AdcBoards[0].typeCode = 31234;
    tables.AdcBoards[1].typeCode = 3;
    tables.AdcBoards[2].typeCode = 9;
    tables.AdcBoards[3].typeCode = 39;
    tables.AdcBoards[4].typeCode = 31234; // beyond the count
    for (std::size_t i = 0; i < 5; ++i) {
        // No list or file in this test yields 42, so a 42 left afterwards proves that LoadGains
        // did not touch the entry.
        tables.AdcBoards[i].gains = {42};
    }

    EXPECT_EQ(LoadGains(tables, 0, d), 1);
    EXPECT_EQ(LoadGains(tables, 1, d), 1);
    EXPECT_EQ(LoadGains(tables, 2, d), 1);
    EXPECT_EQ(LoadGains(tables, 3, d), 1);
    // Entry 4 carries a code that the file knows, so only the comparison with adcCount can refuse
    // it. Index 1000 must be refused by the same comparison before the array is accessed.
    EXPECT_EQ(LoadGains(tables, 4, d), 0);
    EXPECT_EQ(LoadGains(tables, 1000, d), 0);
    EXPECT_EQ(tables.AdcBoards[0].gains, (Gains{1, 2, 5, 10}));
    EXPECT_EQ(tables.AdcBoards[1].gains, Gains{1}); // absent key
    EXPECT_EQ(tables.AdcBoards[2].gains, Gains{1}); // empty value
    EXPECT_EQ(tables.AdcBoards[3].gains, (Gains{1, 2, 10, 100}));
    EXPECT_EQ(tables.AdcBoards[4].gains, Gains{42});

    tables.AdcBoards[0].gains = {42};
    // The result 1 means that the index names a counted board, not that gains were found: without
    // the file the entry is still overwritten, with the fallback.
    EXPECT_EQ(LoadGains(tables, 0, d + "missing/"), 1);
    EXPECT_EQ(tables.AdcBoards[0].gains, Gains{1});
}

} // namespace
} // namespace quorbit::daq
