#include "files/dat_file.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "daq/averaging.h"
#include "file_fixture.h"
#include "settings/ini_file.h"
#include "settings/settings_file.h"

namespace quorbit {
namespace {

namespace mb = platform::mb;
using testing::AddCurve;
using testing::FileExists;
using testing::ReadBytes;
using testing::WriteBytes;

// A number as "%12g" shows it: right-aligned in 12 characters.
std::string W(std::string_view text) {
    return std::string(12 - text.size(), ' ') + std::string(text);
}
const std::string kBlank(12, ' ');

// The keys of an info file in file order, each as "[section] key".
std::vector<std::string> KeysInOrder(const std::string& text) {
    std::vector<std::string> keys;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            section = line.substr(1, line.size() - 2);
        else if (const auto eq = line.find('='); eq != std::string::npos)
            keys.push_back("[" + section + "] " + line.substr(0, eq));
    }
    return keys;
}

class DatFileTest : public ::testing::Test {
protected:
    DatFileTest() {
        w.context.path = dat;
        // Start from the program's own state: nothing else changes it here.
        w.daq.averaging.GetCurrentAveragingTimes = 1;
        w.daq.averaging.GetVoltageAveragingTimes = 1;
    }
    std::string Info() const { return ReadBytes(info); }
    std::optional<std::string_view> InfoValue(std::string_view section, std::string_view key) {
        infoText = Info();
        return FindProfileValue(infoText, section, key);
    }

    testing::TempDir dir;
    testing::FilesWorld w;
    std::string dat = dir.File("RUN1.DAT");
    std::string info = dir.File("RUN1.ini");
    std::string infoText;
};

TEST_F(DatFileTest, TwoCurvesSortedAndUnsorted) {
    AddCurve(w.picture, {{1, 2}, {3.5f, -4}, {0.001f, 1e6f}}, "first");
    AddCurve(w.picture, {{5, 6}, {7, 8}}, "second");
    ASSERT_EQ(w.options.DelimitterID, 1);
    ASSERT_EQ(w.options.ColumnWidth, 12);
    const std::string head = W("1") + "\t" + W("2") + "\t" + W("5") + "\t" + W("6") + "\r\n" +
                             W("3.5") + "\t" + W("-4") + "\t" + W("7") + "\t" + W("8") + "\r\n" +
                             W("0.001") + "\t" + W("1e+06") + "\t";

    w.options.sort = 1;
    ASSERT_EQ(WriteDatFile(w.context), 0);
    EXPECT_EQ(ReadBytes(dat), head + "\r\n");

    w.options.sort = 0;
    ASSERT_EQ(WriteDatFile(w.context), 0);
    EXPECT_EQ(ReadBytes(dat), head + kBlank + "\t" + kBlank + "\r\n");
    EXPECT_TRUE(w.host.messages.empty());
}

TEST_F(DatFileTest, DelimiterAndWidthComeFromTheOptions) {
    AddCurve(w.picture, {{1.5f, -2}}, "");
    AddCurve(w.picture, {{3, 4}}, "");
    struct Case {
        std::uint16_t delimiter, width;
        std::string bytes;
    } cases[] = {
        {0, 6, "   1.5     -2      3      4\r\n"},
        {2, 8, "     1.5,      -2,       3,       4\r\n"},
        {1, 40,
         std::string(29, ' ') + "1.5\t" + std::string(30, ' ') + "-2\t" + std::string(31, ' ') +
             "3\t" + std::string(31, ' ') + "4\r\n"}, // 32 at most
        {1, 2, "   1.5\t    -2\t     3\t     4\r\n"}, // 6 at least
        {7, 6, "   1.5\t    -2\t     3\t     4\r\n"}, // tab
    };
    for (const Case& c : cases) {
        w.options.DelimitterID = c.delimiter;
        w.options.ColumnWidth = c.width;
        ASSERT_EQ(WriteDatFile(w.context), 0);
        EXPECT_EQ(ReadBytes(dat), c.bytes) << c.delimiter << " " << c.width;
    }
}

TEST_F(DatFileTest, AnEmptyPictureGivesAnEmptyFile) {
    ASSERT_EQ(WriteDatFile(w.context), 0);
    EXPECT_EQ(ReadBytes(dat), "");
    EXPECT_EQ(InfoValue("Picture Info", "NumberOfCurves"), "0");
}

TEST_F(DatFileTest, SortingReordersThePicture) {
    AddCurve(w.picture, {{1, 1}}, "one");
    AddCurve(w.picture, {{1, 1}, {2, 2}, {3, 3}}, "three");
    AddCurve(w.picture, {{1, 1}, {2, 2}}, "two");
    ASSERT_EQ(WriteDatFile(w.context), 0);
    ASSERT_EQ(w.picture.count, 3);
    EXPECT_EQ(w.picture.curves[0].name, "three");
    EXPECT_EQ(w.picture.curves[1].name, "two");
    EXPECT_EQ(w.picture.curves[2].name, "one");
    EXPECT_EQ(InfoValue("Picture Info", "NumberOfPointsInCurve0"), "3");
    EXPECT_EQ(InfoValue("Picture Info", "NameOfCurve0"), "three");
    EXPECT_EQ(InfoValue("Picture Info", "NumberOfPointsInCurve2"), "1");
    EXPECT_EQ(InfoValue("Picture Info", "NameOfCurve2"), "one");
    EXPECT_EQ(ReadBytes(dat).substr(0, 12), W("1"));
}

// The exchange rule, done the slow way, on many counts with ties.
TEST(SortCurvesByPoints, ExchangesLikeTheSelectionRule) {
    std::mt19937 rng(5);
    for (int round = 0; round < 50; ++round) {
        CurveSet set;
        const int n = 1 + static_cast<int>(rng() % 70);
        std::vector<std::pair<int, int>> model; // (count, id)
        for (int i = 0; i < n; ++i) {
            const int count = static_cast<int>(rng() % 6);
            std::vector<CurvePoint> points(static_cast<std::size_t>(count), CurvePoint{0, 0});
            AddCurve(set, points, std::to_string(i));
            model.emplace_back(count, i);
        }
        for (int i = 0; i < n; ++i) {
            int best = i;
            for (int j = i + 1; j < n; ++j)
                if (model[j].first > model[best].first)
                    best = j;
            std::swap(model[i], model[best]);
        }
        SortCurvesByPoints(set);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(set.curves[i].name, std::to_string(model[i].second)) << "round " << round;
    }
}

TEST_F(DatFileTest, InfoFileHoldsEveryKeyInOrder) {
    w.picture.info.date = 1766361600; // 22 Dec 2025 00:00 UTC
    w.picture.info.timeSpent = 12.3456f;
    w.picture.info.graphName.Assign("IVC");
    w.picture.info.designer.Assign("Tolvan");
    w.picture.info.chipName.Assign("Chip 7");
    w.picture.info.circuitName.Assign("J1");
    w.picture.info.comment.Assign("line one\r\nline two");
    w.picture.info.xUnit.Assign("A");
    w.picture.info.yUnit.Assign("mV");
    w.autoScale = true;
    w.fixedView[1] = 2.5f;
    w.swapXY = 1;
    w.rescale = 0;
    w.daq.EditChannels().VirtualCurrents[3].ADCGain = 0.1f;
    w.daq.EditChannels().VirtualCurrents[3].ADCChan = 7;
    w.daq.EditChannels().VirtualCurrents[3].kind = 2;
    w.daq.EditChannels().VirtualCurrents[3].comment.Assign("sweep");
    w.daq.EditChannels().VirtualVoltages[31].extGain = 1000;
    AddCurve(w.picture, {{1, 2}}, "a");
    AddCurve(w.picture, {{1, 2}, {3, 4}}, "b");
    ASSERT_EQ(WriteDatFile(w.context), 0);

    std::vector<std::string> want = {
        "[Picture Info] KYN_Version",
        "[Picture Info] Date&TimeBin",
        "[Picture Info] TimeSpent",
        "[Picture Info] Date&Time",
        "[Picture Info] GraphName",
        "[Picture Info] Designer",
        "[Picture Info] ChipName",
        "[Picture Info] CircuitName",
        "[Picture Info] Comment0",
        "[Picture Info] Comment1",
        "[Picture Info] CommentLines",
        "[Picture Info] UnitX",
        "[Picture Info] UnitY",
        "[Picture Info] NumberOfCurves",
        "[Picture Info] NumberOfPointsInCurve0",
        "[Picture Info] NameOfCurve0",
        "[Picture Info] NumberOfPointsInCurve1",
        "[Picture Info] NameOfCurve1",
        "[Picture Info] DatFileSize",
        "[Picture Info] DatFileCRC32",
        "[Setup] ScaleAuto",
        "[Setup] FixedViewScaleMinX",
        "[Setup] FixedViewScaleMaxX",
        "[Setup] FixedViewScaleMinY",
        "[Setup] FixedViewScaleMaxY",
        "[Setup] SwapXY_Axes",
        "[Setup] RescalePlotAfterMeasurement",
    };
    for (int i = 0; i < 32; ++i) {
        const std::string n = std::to_string(i);
        for (const std::string& key :
             {"Current" + n + "Gain", "Current" + n + "ExtGain", "GetCurrent" + n + "Input",
              "GetCurrentR" + n, "KindOfCurrent" + n, "AboutCurrent" + n})
            want.push_back("[Settings] " + key);
    }
    for (int i = 0; i < 32; ++i) {
        const std::string n = std::to_string(i);
        for (const std::string& key :
             {"Voltage" + n + "Gain", "Voltage" + n + "ExtGain", "GetVoltage" + n + "Input",
              "KindOfVoltage" + n, "AboutVoltage" + n})
            want.push_back("[Settings] " + key);
    }
    // The averaging table follows in its own section.
    const SettingTable averaging = daq::MakeAveragingFileTable(w.daq.averaging);
    for (const SettingField& row : averaging.rows)
        want.push_back("[" + std::string(row.section) + "] " + std::string(row.key));
    EXPECT_EQ(KeysInOrder(Info()), want);

    struct Value {
        const char* section;
        const char* key;
        const char* value;
    } values[] = {
        {"Picture Info", "KYN_Version", "3.13"},
        {"Picture Info", "Date&TimeBin", "1766361600"},
        {"Picture Info", "TimeSpent", "12.346"},
        {"Picture Info", "Date&Time", "22-Dec-2025"},
        {"Picture Info", "GraphName", "IVC"},
        {"Picture Info", "Designer", "Tolvan"},
        {"Picture Info", "ChipName", "Chip 7"},
        {"Picture Info", "CircuitName", "J1"},
        {"Picture Info", "Comment0", "line one"},
        {"Picture Info", "Comment1", "line two"},
        {"Picture Info", "CommentLines", "2"},
        {"Picture Info", "UnitX", "A"},
        {"Picture Info", "UnitY", "mV"},
        {"Picture Info", "NumberOfCurves", "2"},
        {"Picture Info", "NumberOfPointsInCurve0", "2"},
        {"Picture Info", "NameOfCurve0", "b"},
        {"Setup", "ScaleAuto", "1"},
        {"Setup", "FixedViewScaleMinX", "0.000000"},
        {"Setup", "FixedViewScaleMaxX", "2.500000"},
        {"Setup", "SwapXY_Axes", "1"},
        {"Setup", "RescalePlotAfterMeasurement", "0"},
        {"Settings", "Current3Gain", "0.1"},
        {"Settings", "Current0Gain", "1"},
        {"Settings", "GetCurrent3Input", "7"},
        {"Settings", "KindOfCurrent3", "2"},
        {"Settings", "AboutCurrent3", "sweep"},
        {"Settings", "Voltage31ExtGain", "1000"},
        {"Settings", "AboutVoltage0", ""},
    };
    for (const Value& v : values)
        EXPECT_EQ(InfoValue(v.section, v.key), v.value) << v.key;
}

TEST_F(DatFileTest, DateBeyondTheSignedRangeIsWrittenUnsigned) {
    w.picture.info.date = -1;
    ASSERT_EQ(WriteDatFile(w.context), 0);
    EXPECT_EQ(InfoValue("Picture Info", "Date&TimeBin"), "4294967295");
}

TEST_F(DatFileTest, CommentLinesWrittenAndReadBack) {
    struct Case {
        const char* comment;
        std::vector<std::string> lines;
        const char* readBack;
    } cases[] = {
        {"one\r\ntwo", {"one", "two"}, "one\r\ntwo\r\n"},
        {"one\r\ntwo\r\n", {"one", "two"}, "one\r\ntwo\r\n"},
        {"", {}, ""},
        {"\r\n", {""}, "\r\n"},
        {"a\r\n\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"cr\ronly", {"cr", "only"}, "cr\r\nonly\r\n"},
        {"lf\nonly", {"lf", "only"}, "lf\r\nonly\r\n"}, // a lone line feed breaks a line too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        ClearCurveSet(w.picture);
        w.picture.info.comment.Assign(c.comment);
        ASSERT_EQ(WriteDatFile(w.context), 0);
        EXPECT_EQ(InfoValue("Picture Info", "CommentLines"), std::to_string(c.lines.size()));
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(InfoValue("Picture Info", "Comment" + std::to_string(i)), c.lines[i]);
        EXPECT_FALSE(InfoValue("Picture Info", "Comment" + std::to_string(c.lines.size())));
        w.picture.info.comment.Assign("stale");
        ASSERT_EQ(ReadDatFile(w.context, false), 0);
        EXPECT_EQ(w.picture.info.comment, c.readBack);
    }
}

TEST_F(DatFileTest, OldCommentKeyAndOverlongCommentsOnReading) {
    WriteBytes(dat, "");
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=3.13\r\nComment=older file\r\n");
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    EXPECT_EQ(w.picture.info.comment, "older file");

    // Lines that do not fit are left out, and said so once.
    std::string text = "[Picture Info]\r\nKYN_Version=3.13\r\nCommentLines=4\r\n";
    text += "Comment0=" + std::string(300, 'a') + "\r\n";
    text += "Comment1=" + std::string(300, 'b') + "\r\n";
    text += "Comment2=short\r\n";
    WriteBytes(info, text);
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    EXPECT_EQ(w.picture.info.comment, std::string(300, 'a') + "\r\nshort\r\n\r\n");
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0].title, "Quorbit Error!");
    EXPECT_NE(w.host.messages[0].text.find("File: files"), std::string::npos);
}

TEST_F(DatFileTest, RoundTripRestoresPictureAndSettings) {
    PictureInfo& pi = w.picture.info;
    pi.date = 1700000000;
    pi.timeSpent = 2.5f;
    pi.graphName.Assign("graph");
    pi.designer.Assign("designer");
    pi.chipName.Assign("chip");
    pi.circuitName.Assign("circuit");
    pi.xUnit.Assign("uA");
    pi.yUnit.Assign("V");
    AddCurve(w.picture, {{1e-6f, 0.5f}, {-2.25e-6f, 1.0f / 3.0f}}, "named curve");
    AddCurve(w.picture, {{3, 4}, {5, 6}, {7, 8}}, "");
    w.swapXY = 1;
    w.rescale = 0;
    daq::VirtualCurrent& c = w.daq.EditChannels().VirtualCurrents[5];
    c.ADCGain = 2.5f;
    c.extGain = 100;
    c.R = 1234.5f;
    c.ADCChan = 3;
    c.kind = 4;
    c.comment.Assign("field coil");
    c.DACSlot = 9; // not part of the copy
    daq::VirtualVoltage& v = w.daq.EditChannels().VirtualVoltages[2];
    v.ADCGain = 10;
    v.kind = 2;
    v.comment.Assign("voltmeter");
    w.daq.averaging.GetVoltageAveragingTimes = 9;
    w.daq.averaging.GetVoltageAveragingStart = 2;
    w.options.sort = 0;
    ASSERT_EQ(WriteDatFile(w.context), 0);

    // Everything the file holds changes before it is read back.
    ClearCurveSet(w.picture);
    AddCurve(w.picture, {{9, 9}}, "old");
    w.swapXY = 0;
    w.rescale = 1;
    w.autoScale = false;
    c = daq::DefaultVirtualCurrent();
    c.DACSlot = 1;
    v = daq::DefaultVirtualVoltage();
    w.daq.averaging.GetVoltageAveragingTimes = 1;
    w.daq.averaging.GetVoltageAveragingStart = 0;

    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    EXPECT_TRUE(w.host.messages.empty());
    ASSERT_EQ(w.picture.count, 2);
    EXPECT_EQ(pi.date, 1700000000);
    EXPECT_EQ(pi.timeSpent, 2.5f);
    EXPECT_EQ(pi.graphName, "graph");
    EXPECT_EQ(pi.designer, "designer");
    EXPECT_EQ(pi.chipName, "chip");
    EXPECT_EQ(pi.circuitName, "circuit");
    EXPECT_EQ(pi.xUnit, "A"); // the prefix went into the values
    EXPECT_EQ(pi.yUnit, "V");
    const Curve& first = w.picture.curves[0];
    EXPECT_EQ(first.name, "named curve");
    ASSERT_EQ(first.count, 2);
    EXPECT_FLOAT_EQ(first.points[0].x, 1e-12f);
    EXPECT_FLOAT_EQ(first.points[1].x, -2.25e-12f);
    EXPECT_EQ(first.points[1].y, 0.333333f); // six digits in the file
    ASSERT_EQ(w.picture.curves[1].count, 3);
    EXPECT_EQ(w.picture.curves[1].points[2].y, 8.0f);
    EXPECT_TRUE(w.autoScale);
    EXPECT_EQ(w.swapXY, 1);
    EXPECT_EQ(w.rescale, 0);
    EXPECT_EQ(c.ADCGain, 2.5f);
    EXPECT_EQ(c.extGain, 100.0f);
    EXPECT_EQ(c.R, 1234.5f);
    EXPECT_EQ(c.ADCChan, 3);
    EXPECT_EQ(c.kind, 4);
    EXPECT_EQ(c.comment, "field coil");
    EXPECT_EQ(c.DACSlot, 1);
    EXPECT_EQ(v.ADCGain, 10.0f);
    EXPECT_EQ(v.kind, 2);
    EXPECT_EQ(v.comment, "voltmeter");
    EXPECT_EQ(w.daq.averaging.GetVoltageAveragingTimes, 9);
    EXPECT_EQ(w.daq.averaging.GetVoltageAveragingStart, 2);
}

TEST_F(DatFileTest, MissingSnapshotKeysGiveTheirDefaults) {
    WriteBytes(dat, "");
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=3.13\r\n[Settings]\r\nCurrent0Gain=?\r\n");
    w.daq.EditChannels().VirtualCurrents[0].ADCGain = 7;
    w.daq.EditChannels().VirtualCurrents[0].ADCChan = 4;
    w.daq.EditChannels().VirtualVoltages[0].kind = 1;
    w.swapXY = 1;
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    EXPECT_EQ(w.daq.channels.VirtualCurrents[0].ADCGain, 1.0f);
    EXPECT_EQ(w.daq.channels.VirtualCurrents[0].ADCChan, -1);
    EXPECT_EQ(w.daq.channels.VirtualVoltages[0].kind, 0);
    EXPECT_EQ(w.swapXY, 1); // a missing key keeps the live value
}

TEST_F(DatFileTest, UnitPrefixesScaleTheValues) {
    WriteBytes(dat, "1 2\r\n-3 4\r\n");
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=3.13\r\nUnitX=mA\r\nUnitY=kV\r\n"
                     "NumberOfCurves=1\r\nNumberOfPointsInCurve0=2\r\n");
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    EXPECT_EQ(w.picture.info.xUnit, "A");
    EXPECT_EQ(w.picture.info.yUnit, "V");
    ASSERT_EQ(w.picture.count, 1);
    ASSERT_EQ(w.picture.curves[0].count, 2);
    EXPECT_FLOAT_EQ(w.picture.curves[0].points[0].x, 0.001f);
    EXPECT_FLOAT_EQ(w.picture.curves[0].points[1].x, -0.003f);
    EXPECT_FLOAT_EQ(w.picture.curves[0].points[1].y, 4000.0f);
}

TEST_F(DatFileTest, SemicolonsSeparateLikeBlanks) {
    WriteBytes(dat, "1;2;3;4\r\n5;6;7;8\r\n");
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=3.13\r\nNumberOfCurves=2\r\n"
                     "NumberOfPointsInCurve0=2\r\nNumberOfPointsInCurve1=2\r\n");
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 2);
    ASSERT_EQ(w.picture.curves[0].count, 2);
    ASSERT_EQ(w.picture.curves[1].count, 2);
    const float expected[2][2][2] = {{{1, 2}, {5, 6}}, {{3, 4}, {7, 8}}};
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(w.picture.curves[c].points[k].x, expected[c][k][0]) << c << " " << k;
            EXPECT_EQ(w.picture.curves[c].points[k].y, expected[c][k][1]) << c << " " << k;
        }
    }
}

TEST_F(DatFileTest, AFamilysSweep2CurrentsGoWithItsCurves) {
    AddCurve(w.picture, {{1, 2}, {2, 3}}, "V_1(-1.000 mA)").parameter = -1e-3f;
    AddCurve(w.picture, {{1, 2}}, "V_1(+0.000  A)").parameter = 0.0f;
    AddCurve(w.picture, {{1, 2}, {2, 3}}, "V_1(+1.000 mA)").parameter = 1.25e-3f;
    ASSERT_EQ(WriteDatFile(w.context), 0);
    // Sorted by points, each curve takes its current along.
    EXPECT_EQ(InfoValue("Picture Info", "Sweep2CurrentOfCurve0"), "-0.001");
    EXPECT_EQ(InfoValue("Picture Info", "Sweep2CurrentOfCurve1"), "0.00125");
    EXPECT_EQ(InfoValue("Picture Info", "Sweep2CurrentOfCurve2"), "0");

    // Read back over a picture whose curves hold other currents.
    for (std::uint16_t i = 0; i < w.picture.count; ++i)
        w.picture.curves[i].parameter = 7.0f;
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 3);
    EXPECT_FLOAT_EQ(w.picture.curves[0].parameter, -1e-3f);
    EXPECT_FLOAT_EQ(w.picture.curves[1].parameter, 1.25e-3f);
    EXPECT_EQ(w.picture.curves[2].parameter, 0.0f);

    // A file written before the key existed leaves no current behind.
    WriteBytes(dat, "1\t2\r\n");
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=3.13\r\nNumberOfCurves=1\r\n"
                     "NumberOfPointsInCurve0=1\r\nNameOfCurve0=V_1(+2.000 mA)\r\n");
    w.picture.curves[0].parameter = 7.0f;
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 1);
    EXPECT_EQ(w.picture.curves[0].parameter, 0.0f);
}

TEST_F(DatFileTest, CurvesWithoutCurrentsWriteNoCurrentKeys) {
    AddCurve(w.picture, {{1, 2}}, "a");
    ASSERT_EQ(WriteDatFile(w.context), 0);
    EXPECT_EQ(Info().find("Sweep2CurrentOfCurve"), std::string::npos);
}

TEST_F(DatFileTest, AddAppendsAndLeavesThePictureInfo) {
    AddCurve(w.picture, {{1, 1}}, "existing");
    w.picture.info.graphName.Assign("mine");
    w.picture.info.xUnit.Assign("V");
    WriteBytes(dat, "1\t2\t3\t4\r\n5\t6\r\n");
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=3.13\r\nGraphName=theirs\r\nUnitX=mA\r\n"
                     "NumberOfCurves=2\r\nNumberOfPointsInCurve0=2\r\nNameOfCurve0=n0\r\n"
                     "NumberOfPointsInCurve1=1\r\nNameOfCurve1=n1\r\n[Setup]\r\nSwapXY_Axes=1\r\n");
    ASSERT_EQ(ReadDatFile(w.context, true), 0);
    ASSERT_EQ(w.picture.count, 3);
    EXPECT_EQ(w.picture.curves[0].name, "existing");
    EXPECT_EQ(w.picture.curves[1].name, "n0");
    EXPECT_EQ(w.picture.curves[2].name, "n1");
    ASSERT_EQ(w.picture.curves[1].count, 2);
    EXPECT_FLOAT_EQ(w.picture.curves[1].points[1].x, 0.005f);
    ASSERT_EQ(w.picture.curves[2].count, 1);
    EXPECT_EQ(w.picture.curves[2].points[0].y, 4.0f);
    EXPECT_EQ(w.picture.info.graphName, "mine");
    EXPECT_EQ(w.picture.info.xUnit, "V");
    EXPECT_EQ(w.swapXY, 0);
}

TEST_F(DatFileTest, WithoutInfoTheQuestionIsAsked) {
    WriteBytes(dat, "1 2 3 4\r\n5 6 7 8\r\n9 10 11 12\r\n");
    WriteBytes(info, "[Picture Info]\r\nNumberOfCurves=5\r\n");
    AddCurve(w.picture, {{1, 1}}, "before");

    w.host.answers.push_back(platform::AnswerNo);
    EXPECT_EQ(ReadDatFile(w.context, false), -1);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0].text, "The file\n" + info +
                                           "\nis missing or bad\nWould U like to continue "
                                           "without\nreading info from this file?");
    EXPECT_EQ(w.host.messages[0].title, "Wrong or Missing INI file");
    EXPECT_EQ(w.host.messages[0].style, mb::YesNo | mb::IconQuestion);
    EXPECT_EQ(w.host.messages[0].owner, platform::NoWindow);
    EXPECT_TRUE(w.host.beeps.empty());
    ASSERT_EQ(w.picture.count, 1);
    EXPECT_EQ(w.picture.curves[0].name, "before");

    w.host.answers.push_back(platform::AnswerYes);
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 2);
    const float want[2][3][2] = {{{1, 2}, {5, 6}, {9, 10}}, {{3, 4}, {7, 8}, {11, 12}}};
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(w.picture.curves[c].count, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(w.picture.curves[c].points[k].x, want[c][k][0]);
            EXPECT_EQ(w.picture.curves[c].points[k].y, want[c][k][1]);
        }
    }
}

TEST_F(DatFileTest, WithoutInfoFile) {
    struct Case {
        const char* dat;
        std::vector<std::uint16_t> counts;
    } cases[] = {
        {"1,2,3,4\r\n5,6,7,8\r\n", {}}, // only the first number is seen: no curve
        // one curve for three numbers; pairs are read across line ends
        {"1 2 3\r\n4 5 6\r\n", {3}},
        {"1 2 3 4\r\n5 6\r\n7 8 9 10\r\n", {3, 2}}, // the pair that is missing ends it
        {"1 2\n3 4 x 6\n7 8\n", {2}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dat);
        WriteBytes(dat, c.dat);
        std::remove(info.c_str());
        w.host.answers.push_back(platform::AnswerYes);
        ASSERT_EQ(ReadDatFile(w.context, false), 0);
        ASSERT_EQ(w.picture.count, c.counts.size());
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(w.picture.curves[i].count, c.counts[i]);
    }
}

TEST_F(DatFileTest, CommaDelimitedFileReadsBackWithItsInfo) {
    AddCurve(w.picture, {{1, 2}, {3, 4}}, "a");
    AddCurve(w.picture, {{5, 6}}, "b");
    w.options.DelimitterID = 2;
    ASSERT_EQ(WriteDatFile(w.context), 0);
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 2);
    ASSERT_EQ(w.picture.curves[0].count, 2);
    EXPECT_EQ(w.picture.curves[0].points[1].y, 4.0f);
    ASSERT_EQ(w.picture.curves[1].count, 1);
    EXPECT_EQ(w.picture.curves[1].points[0].x, 5.0f);
}

TEST_F(DatFileTest, UnsortedLayoutReadsBack) {
    AddCurve(w.picture, {{1, 2}}, "short");
    AddCurve(w.picture, {{3, 4}, {5, 6}, {7, 8}}, "long");
    w.options.sort = 0;
    for (std::uint16_t delimiter : {0, 1, 2}) {
        w.options.DelimitterID = delimiter;
        ASSERT_EQ(WriteDatFile(w.context), 0);
        ASSERT_EQ(ReadDatFile(w.context, false), 0);
        ASSERT_EQ(w.picture.count, 2);
        EXPECT_EQ(w.picture.curves[0].count, 1);
        ASSERT_EQ(w.picture.curves[1].count, 3);
        EXPECT_EQ(w.picture.curves[1].points[2].x, 7.0f);
    }
}

TEST_F(DatFileTest, ReadOnlyInfoFileStopsTheSave) {
    AddCurve(w.picture, {{1, 2}}, "a");
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=1\r\n");
    WriteBytes(dat, "old data\r\n");
    ASSERT_EQ(::chmod(info.c_str(), 0444), 0);
    EXPECT_EQ(WriteDatFile(w.context), -4);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0].text, "INI File marked as 'ReadOnly'Operaton will be aborted!");
    EXPECT_EQ(w.host.messages[0].title, "Can not delete old INI file");
    EXPECT_EQ(w.host.messages[0].style, mb::Ok | mb::IconHand);
    EXPECT_EQ(w.host.messages[0].owner, platform::NoWindow);
    EXPECT_EQ(w.host.beeps, std::vector<platform::BeepKind>{platform::BeepKind::Error});
    EXPECT_EQ(Info(), "[Picture Info]\r\nKYN_Version=1\r\n");
    EXPECT_EQ(ReadBytes(dat), "old data\r\n");
}

TEST_F(DatFileTest, TheOldInfoFileIsReplaced) {
    WriteBytes(info, "[Picture Info]\r\nStale=1\r\n[Other]\r\nk=v\r\n");
    ASSERT_EQ(WriteDatFile(w.context), 0);
    EXPECT_FALSE(InfoValue("Picture Info", "Stale"));
    EXPECT_FALSE(InfoValue("Other", "k"));
    EXPECT_EQ(Info().substr(0, 34), "[Picture Info]\r\nKYN_Version=3.13\r\n");
}

TEST_F(DatFileTest, DatFileThatCannotBeCreated) {
    ASSERT_EQ(::mkdir(dat.c_str(), 0755), 0); // a folder stands where the file would go
    const std::string oldInfo = "[Picture Info]\r\nNameOfCurve0=old\r\n";
    WriteBytes(info, oldInfo);
    AddCurve(w.picture, {{1, 2}}, "a");
    EXPECT_EQ(WriteDatFile(w.context), -3);
    ASSERT_EQ(w.host.messages.size(), 1u);
    // The reason and the path follow the message.
    EXPECT_EQ(w.host.messages[0].text,
              "Error of Output to Data FileCan't open file\n" + dat + ": Is a directory");
    EXPECT_EQ(w.host.messages[0].title, "Quorbit");
    EXPECT_EQ(w.host.messages[0].style, mb::Ok | mb::IconHand);
    EXPECT_EQ(w.host.messages[0].owner, platform::NoWindow);
    EXPECT_TRUE(w.host.beeps.empty());
    // A refused save changes neither file: the pair keeps matching.
    EXPECT_EQ(ReadBytes(info), oldInfo);
}

TEST_F(DatFileTest, DatFileThatCannotBeOpened) {
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=3.13\r\n");
    AddCurve(w.picture, {{1, 2}}, "kept");
    EXPECT_EQ(ReadDatFile(w.context, false), -3);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0].text, "Can't open DAT file");
    EXPECT_EQ(w.host.messages[0].title, "Input error");
    EXPECT_EQ(w.host.messages[0].style, mb::Ok | mb::IconHand);
    EXPECT_TRUE(w.host.beeps.empty());
    ASSERT_EQ(w.picture.count, 1);
    EXPECT_EQ(w.picture.curves[0].name, "kept");
}

TEST_F(DatFileTest, FewerNumbersThanAnnouncedKeepWhatWasRead) {
    WriteBytes(dat, "1 2 3 4\r\n5 6\r\n");
    WriteBytes(info, "[Picture Info]\r\nKYN_Version=3.13\r\nNumberOfCurves=2\r\n"
                     "NumberOfPointsInCurve0=100\r\nNumberOfPointsInCurve1=100\r\n");
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 2);
    EXPECT_EQ(w.picture.curves[0].count, 2);
    EXPECT_EQ(w.picture.curves[1].count, 1);
}

// A file that announces the largest picture there is but holds three
// numbers takes memory for what it holds.
TEST_F(DatFileTest, AnnouncedSizesTakeNoMemory) {
    std::string text = "[Picture Info]\r\nKYN_Version=3.13\r\nNumberOfCurves=65535\r\n";
    for (int i = 0; i < 65535; ++i)
        text += "NumberOfPointsInCurve" + std::to_string(i) + "=65535\r\n";
    const std::string_view infoView = text;
    w.context.daq = nullptr;
    ASSERT_EQ(ReadDatText(w.context, false, "1 2 3", &infoView), 0);
    ASSERT_EQ(w.picture.count, 65535);
    EXPECT_EQ(w.picture.curves[0].count, 1);
    EXPECT_LE(w.picture.curves[0].capacity, 16);
    std::size_t capacity = 0;
    for (std::uint16_t i = 1; i < w.picture.count; ++i)
        capacity += w.picture.curves[i].capacity;
    EXPECT_EQ(capacity, 0u);
}

TEST_F(DatFileTest, AddingBeyondTheLargestPictureMakesNoMoreCurves) {
    ASSERT_EQ(ResizeCurveSet(w.picture, 65534), 65534);
    const std::string_view infoView =
        "[Picture Info]\r\nKYN_Version=3.13\r\nNumberOfCurves=3\r\nNumberOfPointsInCurve0=1\r\n";
    w.context.daq = nullptr;
    ASSERT_EQ(ReadDatText(w.context, true, "1 2", &infoView), 0);
    ASSERT_EQ(w.picture.count, 65535);
    EXPECT_EQ(w.picture.curves[65534].count, 1);
}

TEST_F(DatFileTest, LongCurvesRoundTrip) {
    AddCurve(w.picture, {}, "a");
    AddCurve(w.picture, {}, "b");
    ASSERT_EQ(ResizeCurve(w.picture.curves[0], 65535), 65535);
    ASSERT_EQ(ResizeCurve(w.picture.curves[1], 1000), 1000);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> value(-1e4f, 1e4f);
    for (std::uint16_t c = 0; c < 2; ++c)
        for (std::uint16_t k = 0; k < w.picture.curves[c].count; ++k)
            w.picture.curves[c].points[k] = {value(rng), value(rng)};
    CurveSet copy;
    ASSERT_EQ(CopyCurveSet(w.picture, copy), 1);
    ASSERT_EQ(WriteDatFile(w.context), 0);
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 2);
    for (std::uint16_t c = 0; c < 2; ++c) {
        ASSERT_EQ(w.picture.curves[c].count, copy.curves[c].count);
        for (std::uint16_t k = 0; k < copy.curves[c].count; k += 97) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(copy.curves[c].points[k].x));
            EXPECT_EQ(w.picture.curves[c].points[k].x, std::strtof(text, nullptr));
        }
    }
}

// The reader moves a window along the file: runs of blanks and numbers
// longer than one read of the file are read whole, and a "number" longer
// than the largest window (a megabyte) is read in pieces.
TEST_F(DatFileTest, LongRunsAcrossTheReadWindow) {
    const std::string header = "[Picture Info]\r\nKYN_Version=3.13\r\nNumberOfCurves=1\r\n"
                               "NumberOfPointsInCurve0=3\r\n";
    WriteBytes(info, header);
    const float inf = std::numeric_limits<float>::infinity();
    WriteBytes(dat, std::string(200000, ' ') + "1 2\r\n" + "1" + std::string(70000, '0') +
                        "\t5\r\n" + "2" + std::string(1536 * 1024, '0') + " 7\r\n");
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 1);
    const Curve& c = w.picture.curves[0];
    ASSERT_EQ(c.count, 3);
    EXPECT_EQ(c.points[0].x, 1.0f);
    EXPECT_EQ(c.points[0].y, 2.0f);
    EXPECT_EQ(c.points[1].x, inf);
    EXPECT_EQ(c.points[1].y, 5.0f);
    // A number longer than the first window reads whole, as from memory.
    EXPECT_EQ(c.points[2].x, inf);
    EXPECT_EQ(c.points[2].y, 7.0f);
}

// Reading again into the picture hands the replaced curves' arrays on to
// the new ones, cut to what each new curve announces; the points are those
// of the file, not left over from before.
TEST_F(DatFileTest, ReadingAgainReusesArraysCutToTheNewCurves) {
    std::vector<CurvePoint> many, few;
    for (int i = 0; i < 5000; ++i)
        many.push_back({static_cast<float>(i), static_cast<float>(-i)});
    for (int i = 0; i < 7; ++i)
        few.push_back({static_cast<float>(i) + 0.5f, 2.0f});
    AddCurve(w.picture, many, "a");
    AddCurve(w.picture, many, "b");
    ASSERT_EQ(WriteDatFile(w.context), 0);
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 2);
    EXPECT_EQ(w.picture.curves[1].count, 5000);
    EXPECT_EQ(w.picture.curves[1].points[4999].y, -4999.0f);

    ClearCurveSet(w.picture);
    AddCurve(w.picture, few, "c");
    const std::string smaller = dir.File("SMALL.DAT");
    w.context.path = smaller;
    ASSERT_EQ(WriteDatFile(w.context), 0);
    // The picture holds the large curves again, then takes the small file.
    w.context.path = dat;
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    w.context.path = smaller;
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 1);
    const Curve& c = w.picture.curves[0];
    ASSERT_EQ(c.count, 7);
    EXPECT_EQ(c.capacity, 7) << "the kept array is cut to size";
    EXPECT_EQ(c.name, "c");
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(c.points[i].x, static_cast<float>(i) + 0.5f);
        EXPECT_EQ(c.points[i].y, 2.0f);
    }
}

TEST(InfoFilePath, ReplacesTheExtension) {
    fakes::FakeHost host;
    Ui ui{host};
    struct Case {
        const char* dat;
        const char* info;
    } cases[] = {
        {"RUN1.DAT", "RUN1.ini"},
        {"/data/run.2/RUN1.dat", "/data/run.2/RUN1.ini"},
        {"/data/run.2/RUN1", "/data/run.2/RUN1.ini"},
        {"c:\\data.d\\run", "c:\\data.d\\run.ini"},
        {"x.tar.gz", "x.tar.ini"},
        {".dat", ".ini"},
        {"", ".ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfoFilePath(ui, c.dat), c.info) << c.dat;
    EXPECT_TRUE(host.messages.empty());
}

TEST(InfoFilePath, OverlongPathsAreCutAndReported) {
    fakes::FakeHost host;
    Ui ui{host};
    // Longer than the working path: cut to 511, then no room for ".ini".
    EXPECT_EQ(InfoFilePath(ui, std::string(600, 'a')), std::string(511, 'a'));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(host.messages[0].text.find("File: files     Line: 1"), std::string::npos);
    EXPECT_NE(host.messages[1].text.find("File: files     Line: 2"), std::string::npos);
    host.messages.clear();
    EXPECT_EQ(InfoFilePath(ui, std::string(507, 'a') + ".dat"), std::string(507, 'a') + ".ini");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(InfoFilePath(ui, std::string(508, 'a')), std::string(508, 'a'));
    EXPECT_EQ(host.messages.size(), 1u);
}

// The program may run in any locale; the files keep their '.'.
TEST_F(DatFileTest, CommaLocaleChangesNothing) {
    const char* name = std::getenv("QUORBIT_COMMA_LOCALE");
    if (name == nullptr || std::setlocale(LC_ALL, name) == nullptr ||
        std::localeconv()->decimal_point[0] != ',') {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    AddCurve(w.picture, {{1.5f, -0.25f}}, "a");
    w.picture.info.timeSpent = 1.5f;
    w.daq.EditChannels().VirtualCurrents[0].R = 2.5f;
    const int written = WriteDatFile(w.context);
    const std::string bytes = ReadBytes(dat);
    const std::string time = InfoValue("Picture Info", "TimeSpent").value_or("").data();
    ClearCurveSet(w.picture);
    w.daq.EditChannels().VirtualCurrents[0].R = 1;
    const int read = ReadDatFile(w.context, false);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(written, 0);
    EXPECT_EQ(bytes, W("1.5") + "\t" + W("-0.25") + "\r\n");
    EXPECT_EQ(time.substr(0, 5), "1.500");
    ASSERT_EQ(read, 0);
    ASSERT_EQ(w.picture.count, 1);
    EXPECT_EQ(w.picture.curves[0].points[0].x, 1.5f);
    EXPECT_EQ(w.picture.curves[0].points[0].y, -0.25f);
    EXPECT_EQ(w.picture.info.timeSpent, 1.5f);
    EXPECT_EQ(w.daq.channels.VirtualCurrents[0].R, 2.5f);
}

} // namespace
} // namespace quorbit
