// Saving the settings file: one read and one write per save with the bytes
// the single writes give, failures reported, and values that cannot change
// the file's structure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "app/settings_commands.h"
#include "fakes/failing_file_calls.h"
#include "files/dxb_builder.h"
#include "settings/settings_file.h"
#include "settings/window_position.h"

namespace quorbit::app {
namespace {

using testing::FailingFileCalls;
using testing::FakeFileDialogs;
using testing::FileCall;
using testing::ReadBytes;
using testing::WriteBytes;

// Each "[section] key" of the file with the number of times it occurs.
std::map<std::string, int> KeyCounts(const std::string& text) {
    std::map<std::string, int> counts;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            section = line;
        else if (const auto eq = line.find('='); eq != std::string::npos && line[0] != ';')
            ++counts[section + " " + line.substr(0, eq)];
    }
    return counts;
}

// A settings file of a user who keeps notes in it: about a megabyte, keys
// of ours in other letter cases, a comment, a key without its section.
std::string LargeSettingsFile() {
    std::string text = "; kept by hand\r\n[setup]\r\ngridx=7\r\nNote=mine\r\n\r\n[Notes]\r\n";
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "Line" + std::to_string(i) + "=a note that is kept as it stands\r\n";
    text += "[Graphics]\r\nCurveColor[3]=1,2,3,4,5";
    return text;
}

class SettingsSaveTest : public ::testing::Test {
protected:
    SettingsSaveTest() {
        current = f.dir.File("kyn.ini");
        p.SettingsPath.Assign(current);
    }

    testing::ProgramFixture f;
    Program& p = f.program;
    std::string current;
};

TEST_F(SettingsSaveTest, SaveOptionsWritesOnceWithTheBytesOfTheSingleWrites) {
    const std::string base = LargeSettingsFile();
    // The single writes: every key read, changed and written back alone.
    const std::string single = f.dir.File("single.ini");
    WriteBytes(single, base);
    {
        FailingFileCalls calls;
        p.settings.RunSave(single);
        SaveWindowPosition(f.window.WindowRect(), single);
        EXPECT_GT(calls.Renames(), 100u); // one whole file per key
    }
    WriteBytes(current, base);
    FailingFileCalls calls;
    EXPECT_EQ(DispatchCommand(p, 202), 1);
    EXPECT_EQ(calls.Renames(), 1u);
    EXPECT_EQ(calls.Count(FileCall::Open), 1u);
    EXPECT_TRUE(f.host.messages.empty());
    const std::string saved = ReadBytes(current);
    EXPECT_EQ(saved, ReadBytes(single));
    // The user's lines stay where they were, ours take the live values.
    EXPECT_EQ(saved.substr(0, 30), base.substr(0, 30));
    EXPECT_NE(saved.find("\r\nLine1000=a note that is kept as it stands\r\n"), std::string::npos);
}

TEST_F(SettingsSaveTest, FailedSaveIsReportedAndChangesNothing) {
    const std::string old = "[Setup]\r\nGridX=9\r\n";
    struct Case {
        FileCall call;
        int error;
    };
    for (const Case c : {Case{FileCall::Open, EACCES}, Case{FileCall::Write, ENOSPC},
                         Case{FileCall::Fsync, EIO}, Case{FileCall::Rename, EBUSY}}) {
        WriteBytes(current, old);
        f.host.messages.clear();
        FailingFileCalls calls;
        calls.FailAt(c.call, 1, c.error);
        DispatchCommand(p, 202);
        EXPECT_EQ(ReadBytes(current), old);
        ASSERT_EQ(f.host.messages.size(), 1u) << std::strerror(c.error);
        EXPECT_EQ(f.host.messages[0].text,
                  std::string(kSettingsNotSaved) + current + ": " + std::strerror(c.error));
    }
}

TEST_F(SettingsSaveTest, SaveWindowPositionReportsAFailure) {
    WriteBytes(current, "[Setup]\r\n");
    FailingFileCalls calls;
    calls.FailAt(FileCall::Write, 1, ENOSPC);
    EXPECT_EQ(DispatchCommand(p, 140), 0);
    EXPECT_EQ(ReadBytes(current), "[Setup]\r\n");
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find(std::strerror(ENOSPC)), std::string::npos);
}

TEST_F(SettingsSaveTest, FileOverTheSizeLimitIsReportedNotSkipped) {
    std::string huge = "[Setup]\r\nGridX=9\r\n[Big]\r\n";
    huge += "x=" + std::string(17u << 20, 'x') + "\r\n";
    WriteBytes(current, huge);
    p.options.axes.GridX = 4;
    DispatchCommand(p, 202);
    EXPECT_EQ(ReadBytes(current).size(), huge.size());
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find("larger than 16 MiB"), std::string::npos);
    // Loading it says so too, and the settings stay.
    f.host.messages.clear();
    DispatchCommand(p, 201);
    EXPECT_EQ(p.options.axes.GridX, 4);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find(current), std::string::npos);
}

// A drawing whose channel descriptions hold line ends, opened and followed
// by many saves: the file keeps its size and every key occurs once.
TEST_F(SettingsSaveTest, LineEndsInADrawingsDescriptionsNeverReachTheFileStructure) {
    testing::DxbBuilder b;
    b.Polyline({{1500, 3600}, {1600, 4200}, {1700, 4800}, {1800, 0}, {1900, 6000}});
    b.U8(0);
    const std::size_t trailer =
        b.ProgramTrailer(50, 400, "sweep\r\n[Setup]\r\nGridX=0", "a\rb", "volt\nmeter=1");
    b.MappingOffset(static_cast<std::uint32_t>(trailer), 513, 600, 300, -1, -2, 0.25f, 0.5f);
    const std::string drawing = f.dir.File("RUN.DXB");
    WriteBytes(drawing, b.bytes());
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(drawing));
    ASSERT_EQ(DispatchCommand(p, 197), 1);

    WriteBytes(current, "[Setup]\r\nGridX=5\r\n");
    std::size_t firstSize = 0;
    for (int save = 0; save < 20; ++save) {
        DispatchCommand(p, 202);
        const std::string text = ReadBytes(current);
        if (save == 0)
            firstSize = text.size();
        ASSERT_EQ(text.size(), firstSize) << "save " << save;
    }
    EXPECT_TRUE(f.host.messages.empty());
    const std::string text = ReadBytes(current);
    for (const auto& [key, count] : KeyCounts(text))
        EXPECT_EQ(count, 1) << key;
    EXPECT_NE(text.find("sweep  [Setup]  GridX=0"), std::string::npos);
    char value[16];
    ReadStringSetting("Setup", "GridX", "", value, sizeof value, current);
    EXPECT_STRNE(value, "0");
}

} // namespace
} // namespace quorbit::app

namespace quorbit::app {
namespace {

// Values the program could not work with, edited into the file by hand:
// each keeps the value in force and one message after loading names them.
TEST(SettingsLoad, ValuesOutsideTheirRangeAreReplacedAndNamedOnce) {
    testing::ProgramFixture f;
    Program& p = f.program;
    const std::string path = f.dir.File("kyn.ini");
    p.SettingsPath.Assign(path);
    const std::uint16_t grid = p.options.axes.GridX;
    testing::WriteBytes(path,
                        "[Setup]\r\nGridX=0\r\nAxesCaptionFontSize=100000\r\nSmallTicksX=3\r\n");
    EXPECT_EQ(DispatchCommand(p, 201), 1);
    EXPECT_EQ(p.options.axes.GridX, grid);
    EXPECT_EQ(p.options.axes.SmallTicksX, 3);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text,
              "These settings in\n" + path +
                  "\nwere outside their range; the values in force were kept:\n"
                  "[Setup] GridX (allowed: a whole number from 2 to 1000)\n"
                  "[Setup] AxesCaptionFontSize (allowed: a whole number from 1 to 128)");
}

} // namespace
} // namespace quorbit::app
