#include "files/dxb_file.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_fixture.h"
#include "files/dxb_builder.h"

namespace quorbit {
namespace {

namespace mb = platform::mb;
using testing::AddCurve;

using testing::DxbBuilder;

// Version 513, block offset, program trailer: the frame corner (50, 400),
// height 300, 0.25 x and 0.5 y data units per pixel from (-1, -2).
std::string ProgramFile() {
    DxbBuilder b;
    b.Polyline({{1, 1}, {2, 2}, {3, 3}, {4, 4}}); // too short for a curve
    b.Polyline({{1500, 3600}, {1600, 4200}, {1700, 4800}, {1800, 0}, {1900, 6000}});
    b.U8(0);
    const std::size_t trailer = b.ProgramTrailer(50, 400);
    b.MappingOffset(static_cast<std::uint32_t>(trailer), 513, 600, 300, -1, -2, 0.25f, 0.5f);
    return b.bytes();
}

// Version 256 with the corner (10, 300) in the block, height 200, one pixel
// per data unit, and the text trailer of other plotters.
std::string TextFile() {
    DxbBuilder b;
    b.Polyline({{20, 120}, {110, 360}, {30, 120}, {40, 120}, {50, 120}});
    b.Polyline({{60, 120}, {70, 120}, {80, 120}, {90, 120}, {100, 120}});
    b.U8(0);
    b.Text("1/15/99").Text("chipX").Text("I, mA").Text("U, mV").Text("first").Text("second");
    b.MappingCorner(1, 10, 300, 640, 200, 0, 0, 1, 1);
    return b.bytes();
}

class DxbTest : public ::testing::Test {
protected:
    DxbTest() { w.context.path = path; }
    int Read(const std::string& bytes, bool add) {
        testing::WriteBytes(path, bytes);
        return ReadDxbFile(w.context, add);
    }

    testing::TempDir dir;
    testing::FilesWorld w;
    std::string path = dir.File("RUN.DXB");
};

TEST_F(DxbTest, Version513WithTheProgramTrailer) {
    w.daq.EditChannels().VirtualCurrents[1].comment.Assign("old");
    w.daq.EditChannels().VirtualCurrents[1].kind = 1;
    w.daq.EditChannels().VirtualCurrents[5].comment.Assign("untouched");
    w.daq.EditChannels().VirtualVoltages[1].comment.Assign("old");
    ASSERT_EQ(Read(ProgramFile(), false), 0);
    EXPECT_TRUE(w.host.messages.empty());
    // The 4-vertex polyline made no curve; the pixels are divided by 10.
    ASSERT_EQ(w.picture.count, 1);
    const Curve& c = w.picture.curves[0];
    ASSERT_EQ(c.count, 5);
    const float x[] = {24, 26.5f, 29, 31.5f, 34};
    const float y[] = {98, 123, 148, -52, 198};
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(c.points[k].x, x[k] * 0.001f) << k; // "mA"
        EXPECT_FLOAT_EQ(c.points[k].y, y[k]) << k;
    }
    const PictureInfo& info = w.picture.info;
    EXPECT_EQ(info.date, 1234567890);
    EXPECT_EQ(info.timeSpent, -1.0f);
    EXPECT_EQ(info.xUnit, "A");
    EXPECT_EQ(info.yUnit, "V");
    EXPECT_EQ(info.graphName, "graph");
    EXPECT_EQ(info.designer, "designer");
    EXPECT_EQ(info.chipName, "chip");
    EXPECT_EQ(info.circuitName, "circuit");
    EXPECT_EQ(info.comment, "line one\r\nline two\r\n");
    EXPECT_EQ(w.sweepStart, 100);
    EXPECT_EQ(w.sweepStop, 200);
    const auto& cur = w.daq.channels.VirtualCurrents;
    EXPECT_EQ(cur[0].kind, 2);
    EXPECT_EQ(cur[0].comment, "sweep");
    EXPECT_EQ(cur[1].kind, 0);
    EXPECT_EQ(cur[1].comment, ""); // kind 0 clears the description
    EXPECT_EQ(cur[2].kind, 1);
    EXPECT_EQ(cur[2].comment, "const");
    EXPECT_EQ(cur[5].comment, "untouched");
    EXPECT_EQ(w.daq.channels.VirtualVoltages[0].kind, 1);
    EXPECT_EQ(w.daq.channels.VirtualVoltages[0].comment, "voltmeter");
    EXPECT_EQ(w.daq.channels.VirtualVoltages[1].comment, "");
    EXPECT_EQ(w.plotView.plotLeft, 50);
    EXPECT_EQ(w.plotView.plotBottom, 400);
    EXPECT_EQ(w.plotView.plotWidth, 600);
    EXPECT_EQ(w.plotView.plotHeight, 300);
    EXPECT_EQ(w.plotView.minX, -1.0);
    EXPECT_EQ(w.plotView.yPerPixel, 0.5);
}

TEST_F(DxbTest, CornerInTheBlockAndTheTextTrailer) {
    ASSERT_EQ(Read(TextFile(), false), 0);
    ASSERT_EQ(w.picture.count, 2);
    const Curve& c = w.picture.curves[0];
    ASSERT_EQ(c.count, 5);
    // x = X - 10, y = Y * 5/6 - 300 + 200; "mA" and "mV" multiply by 1000.
    EXPECT_FLOAT_EQ(c.points[0].x, 10000);
    EXPECT_FLOAT_EQ(c.points[0].y, 0);
    EXPECT_FLOAT_EQ(c.points[1].x, 100000);
    EXPECT_FLOAT_EQ(c.points[1].y, 200000);
    EXPECT_EQ(c.name, "first");
    EXPECT_EQ(w.picture.curves[1].name, "second");
    EXPECT_EQ(w.picture.info.date, 919036800); // 15 Feb 1999: the month counts from 0
    EXPECT_EQ(w.picture.info.timeSpent, -1.0f);
    EXPECT_EQ(w.picture.info.chipName, "chipX");
    EXPECT_EQ(w.plotView.plotLeft, 10);
    EXPECT_EQ(w.plotView.plotBottom, 300);
    EXPECT_EQ(w.plotView.plotHeight, 200);
}

TEST_F(DxbTest, AddAppendsAfterThePicture) {
    for (int i = 0; i < 3; ++i)
        AddCurve(w.picture, {{1, 1}}, "old");
    w.picture.info.chipName.Assign("mine");
    ASSERT_EQ(Read(TextFile(), true), 0);
    ASSERT_EQ(w.picture.count, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.picture.curves[i].name, "old");
        EXPECT_EQ(w.picture.curves[i].points[0].x, 1.0f); // not scaled
    }
    EXPECT_EQ(w.picture.curves[3].count, 5);
    EXPECT_FLOAT_EQ(w.picture.curves[3].points[0].x, 10000); // scaled
    EXPECT_EQ(w.picture.curves[3].name, "");                 // names are dropped
    EXPECT_EQ(w.picture.curves[4].count, 5);
    EXPECT_EQ(w.picture.info.chipName, "mine");
    EXPECT_EQ(w.picture.info.date, 0);
}

TEST_F(DxbTest, ProgramTrailerAppliesWhenAddingToo) {
    for (int i = 0; i < 3; ++i)
        AddCurve(w.picture, {{1, 1}}, "old");
    ASSERT_EQ(Read(ProgramFile(), true), 0);
    ASSERT_EQ(w.picture.count, 4);
    EXPECT_EQ(w.picture.curves[2].points[0].x, 1.0f); // only the new curve is scaled
    EXPECT_FLOAT_EQ(w.picture.curves[3].points[0].x, 24 * 0.001f);
    EXPECT_EQ(w.picture.info.chipName, "chip");
    EXPECT_EQ(w.picture.info.date, 1234567890);
}

TEST_F(DxbTest, TextTrailerDates) {
    struct Case {
        const char* text;
        std::int32_t date;
    } cases[] = {
        {"1/15/99", 919036800},  // 15 Feb 1999
        {"12/31/99", 949276800}, // month 12 runs into January 2000
        {" 2/ 3/70", 5270400},   // 3 Mar 1970
        {"123/4/99", 0},         // "12" then "3" where the '/' belongs
        {"garbage", 0},          // day 0 of 1900 lies before 1901
        {"1/15/99999999999", 0}, // beyond the 32-bit dates
    };
    for (const Case& c : cases) {
        DxbBuilder b;
        b.U8(0).Text(c.text).Text("").Text("").Text("");
        b.MappingCorner(1, 0, 0, 1, 1, 0, 0, 1, 1);
        w.picture.info.date = 1;
        ASSERT_EQ(Read(b.bytes(), false), 0) << c.text;
        EXPECT_EQ(w.picture.info.date, c.date) << c.text;
    }
}

TEST_F(DxbTest, OldVersionKeepsTheCornerOfTheLastDrawing) {
    w.plotView.plotLeft = 5;
    w.plotView.plotBottom = 7;
    DxbBuilder b;
    b.Polyline({{15, 12}, {15, 12}, {15, 12}, {15, 12}, {15, 12}});
    b.U8(0).Text("").Text("").Text("").Text("").Text("");
    b.MappingOffset(0xFFFFFFF0u, 256, 100, 3, 0, 0, 1, 1); // the offset is not used
    ASSERT_EQ(Read(b.bytes(), false), 0);
    ASSERT_EQ(w.picture.count, 1);
    EXPECT_FLOAT_EQ(w.picture.curves[0].points[0].x, 10);
    EXPECT_FLOAT_EQ(w.picture.curves[0].points[0].y, 10 - 7 + 3);
}

// Every skipped entity with its payload in both number modes: a wrong size
// would make the polylines behind them come out wrong.
TEST_F(DxbTest, SkippedEntitiesInBothModes) {
    struct Skipped {
        unsigned type;
        std::size_t integer, real;
    } skipped[] = {{1, 8, 32},   {131, 8, 32}, {2, 4, 16},   {130, 4, 16},
                   {132, 4, 16}, {134, 4, 16}, {3, 6, 24},   {137, 6, 24},
                   {8, 14, 40},  {9, 16, 64},  {11, 16, 64}, {21, 12, 48},
                   {22, 24, 96}, {128, 8, 8},  {133, 4, 8},  {136, 2, 2}};
    DxbBuilder b;
    for (const Skipped& s : skipped)
        b.U8(s.type).Fill(s.integer, 20); // bytes that look like vertices
    b.U8(129).Text("LAYER 1");
    b.Polyline({{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}});
    b.U8(135).U16(1);
    for (const Skipped& s : skipped)
        b.U8(s.type).Fill(s.real, 20);
    b.RealPolyline({{1.5, 6}, {2.5, 12}, {3.5, 18}, {4.5, 24}, {5.5, 30}});
    b.U8(135).U16(0);
    b.Polyline({{7, 6}, {7, 6}, {7, 6}, {7, 6}, {7, 6}});
    b.U8(0).Text("").Text("").Text("").Text("").Text("a").Text("b").Text("c");
    b.MappingCorner(1, 0, 0, 100, 0, 0, 0, 1, 1);
    ASSERT_EQ(Read(b.bytes(), false), 0);
    EXPECT_TRUE(w.host.messages.empty());
    ASSERT_EQ(w.picture.count, 3);
    EXPECT_FLOAT_EQ(w.picture.curves[0].points[4].x, 5);
    EXPECT_FLOAT_EQ(w.picture.curves[0].points[4].y, 5);
    ASSERT_EQ(w.picture.curves[1].count, 5);
    EXPECT_FLOAT_EQ(w.picture.curves[1].points[0].x, 1.5f);
    EXPECT_FLOAT_EQ(w.picture.curves[1].points[4].y, 25);
    EXPECT_FLOAT_EQ(w.picture.curves[2].points[0].x, 7);
    EXPECT_EQ(w.picture.curves[2].name, "c");
}

TEST_F(DxbTest, NewerVersionIsRefused) {
    w.ui.mainWindow = 0x42;
    AddCurve(w.picture, {{1, 1}}, "gone");
    DxbBuilder b;
    b.Polyline({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}).U8(0);
    b.MappingOffset(0, 514, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Read(b.bytes(), false), 1);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0].text, "Unknown Dxb version!");
    EXPECT_EQ(w.host.messages[0].title, "Quorbit");
    EXPECT_EQ(w.host.messages[0].style, mb::Ok | mb::IconHand);
    EXPECT_EQ(w.host.messages[0].owner, 0x42u);
    EXPECT_EQ(w.host.beeps, std::vector<platform::BeepKind>{platform::BeepKind::Error});
    EXPECT_EQ(w.picture.count, 0);
}

TEST_F(DxbTest, UnknownEntityEndsTheDrawing) {
    w.picture.info.date = 77;
    DxbBuilder b;
    b.Polyline({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    b.U8(99).U8(0);
    b.ProgramTrailer(0, 0);
    b.MappingCorner(1, 0, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Read(b.bytes(), false), 0);
    ASSERT_EQ(w.host.messages.size(), 2u);
    EXPECT_EQ(w.host.messages[0].text, "Unknown DXB entity code!");
    EXPECT_EQ(w.host.messages[0].title, "DXB error");
    EXPECT_EQ(w.host.messages[1].text, "This is not AutoCad DXB file");
    EXPECT_EQ(w.host.messages[1].title, "DXB error");
    for (const auto& m : w.host.messages) {
        EXPECT_EQ(m.style, mb::Ok | mb::IconHand);
        EXPECT_EQ(m.owner, platform::NoWindow);
    }
    EXPECT_EQ(w.host.beeps.size(), 2u);
    ASSERT_EQ(w.picture.count, 1); // the curve read so far stays
    EXPECT_EQ(w.picture.curves[0].count, 5);
    EXPECT_EQ(w.picture.info.date, 0); // the picture was cleared; the trailer is not read
}

TEST_F(DxbTest, NotADxbFile) {
    AddCurve(w.picture, {{1, 1}}, "kept");
    EXPECT_EQ(Read("AutoCAD DXB 1.1\r\n\x1A", true), 0);
    EXPECT_EQ(w.picture.count, 1);
    EXPECT_EQ(Read("plain text that is long enough", false), 0);
    EXPECT_EQ(w.picture.count, 0);
    EXPECT_TRUE(w.host.messages.empty());
}

TEST_F(DxbTest, FileThatCannotBeOpened) {
    AddCurve(w.picture, {{1, 1}}, "kept");
    w.context.path = dir.File("missing.dxb");
    EXPECT_EQ(ReadDxbFile(w.context, false), -3);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0].text, "Can't open file");
    EXPECT_EQ(w.host.messages[0].title, "DxbIn error");
    EXPECT_EQ(w.host.messages[0].style, mb::Ok | mb::IconHand);
    EXPECT_TRUE(w.host.beeps.empty());
    EXPECT_EQ(w.picture.count, 1);
}

// A file cut anywhere is either no DXB file at all (shorter than its
// sentinel) or one that ends early; the mapping block it then ends with is
// whatever bytes are last, possibly a version that is refused.
TEST_F(DxbTest, TruncatedAtEveryOffset) {
    for (const std::string& file : {ProgramFile(), TextFile()}) {
        for (std::size_t size = 0; size < file.size(); ++size) {
            SCOPED_TRACE(size);
            ClearCurveSet(w.picture);
            w.host.messages.clear();
            const int result = ReadDxbBytes(w.context, false, std::string_view(file.data(), size));
            if (size < 19) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(w.picture.count, 0);
            } else {
                EXPECT_TRUE(result == kDxbEndedEarly || result == kDxbVersionRefused) << result;
            }
        }
        EXPECT_EQ(ReadDxbBytes(w.context, false, file), 0);
    }
}

// A trailer that announces more channels than there are carries no more
// than 32; the voltages follow the 32nd current.
TEST_F(DxbTest, ChannelCountsBeyondTheTablesReadOnlyThe32) {
    DxbBuilder b;
    b.U8(0);
    b.Text("KYN's DXB      ");
    b.U32(0).U32(5);
    for (int i = 0; i < 7; ++i)
        b.U16(0).Text("");
    b.U16(0).U16(1).U16(2).U32(0).U32(0);
    b.U16(40);
    for (int i = 0; i < 32; ++i)
        b.U16(1).U16(0).Text("c" + std::to_string(i)).U16(0).U32(0);
    b.U16(0).U16(1).U16(2).U16(0).Text("v0");
    b.MappingCorner(1, 0, 0, 1, 1, 0, 0, 1, 1);
    ASSERT_EQ(ReadDxbBytes(w.context, false, b.bytes()), 0);
    EXPECT_EQ(w.picture.info.date, 5);
    EXPECT_EQ(w.daq.channels.VirtualCurrents[31].comment, "c31");
    EXPECT_EQ(w.daq.channels.VirtualVoltages[0].kind, 2);
    EXPECT_EQ(w.daq.channels.VirtualVoltages[0].comment, "v0");
}

} // namespace
} // namespace quorbit
