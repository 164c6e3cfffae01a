// The about box's texts and timer, its pictures, and how the machine's
// description is read from /proc.
#include <gtest/gtest.h>

#include <string>

#include "app/about_box.h"
#include "app/app_fakes.h"
#include "app/system_info.h"
#include "resources/about_pictures.h"
#include "resources/dialog_templates.h"

namespace quorbit::app {
namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    testing::ProgramFixture f;
    Program& p = f.program;
};

TEST_F(AboutBoxTest, FillsItsControlsAndStartsTheTimer) {
    f.systemInfo.freeKb = 123456;
    f.systemInfo.freePercent = 87;
    f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Text(AboutVersion), "Quorbit v 3.13 final");
        EXPECT_EQ(d.Text(AboutSystem), "CPU Intel 486+, coprocessor, enchaced mode");
        EXPECT_EQ(d.Text(AboutFreeMemory), "Free Memory: 123456 kB");
        EXPECT_EQ(d.Text(AboutFreeResources), "Free System Resources: 87%");
        EXPECT_EQ(d.Text(AboutCounter), "High precision counter frequency: n/a");
        EXPECT_EQ(d.Text(AboutWebPage), kProjectWebPage);
        ASSERT_EQ(d.ListCount(AboutContacts), 4);
        EXPECT_EQ(d.ListItem(AboutContacts, 0), kProjectContacts[0]);
        EXPECT_EQ(d.ListSelection(AboutContacts), 0);
        ASSERT_EQ(d.Timers().count(kAboutTimer), 1u);
        EXPECT_EQ(d.Timers().at(kAboutTimer), kAboutTimerPeriod);

        // Twice a second the figures are read again.
        f.systemInfo.freeKb = 99;
        f.systemInfo.freePercent = 12;
        d.Timer(kAboutTimer);
        EXPECT_EQ(d.Text(AboutFreeMemory), "Free Memory: 99 kB");
        EXPECT_EQ(d.Text(AboutFreeResources), "Free System Resources: 12%");

        d.Click(AboutThanks);
        EXPECT_TRUE(d.Ended());
        EXPECT_EQ(d.EndCode(), 0);
        EXPECT_TRUE(d.Timers().empty());
    });
    EXPECT_EQ(RunAboutBox(p), 0);
    ASSERT_EQ(f.host.dialogsRun.size(), 1u);
    EXPECT_EQ(f.host.dialogsRun[0].name, "ABOUTBOX");
}

TEST_F(AboutBoxTest, SystemCloseStopsTheTimerToo) {
    f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        d.Close();
        EXPECT_TRUE(d.Ended());
        EXPECT_TRUE(d.Timers().empty());
    });
    EXPECT_EQ(RunAboutBox(p), 0);
}

TEST_F(AboutBoxTest, IsCentredOverTheMainWindow) {
    const platform::DialogTemplate* t = resources::FindDialogTemplate("ABOUTBOX");
    ASSERT_NE(t, nullptr);
    platform::Rect box;
    f.host.dialogScripts.push_back(
        [&](fakes::FakeDialog& d) { f.host.GetWindowRect(d.Handle(), box); });
    RunAboutBox(p);
    const platform::Rect& main = f.window.rect;
    EXPECT_EQ((box.left + box.right) / 2, (main.left + main.right) / 2);
    EXPECT_EQ((box.top + box.bottom) / 2, (main.top + main.bottom) / 2);
}

TEST(AboutBoxPictures, TheTemplateNamesThreePictureControls) {
    const platform::DialogTemplate* t = resources::FindDialogTemplate("ABOUTBOX");
    ASSERT_NE(t, nullptr);
    const std::pair<int, const char*> pictures[] = {
        {AboutPicture1, "153"}, {AboutPicture2, "152"}, {AboutPicture3, "154"}};
    for (auto [control, number] : pictures) {
        const platform::ControlTemplate* c = t->Find(control);
        ASSERT_NE(c, nullptr) << control;
        EXPECT_EQ(c->kind, platform::ControlKind::Custom);
        EXPECT_EQ(c->className, resources::kPictureClassName);
        EXPECT_EQ(c->text, number);
    }
}

TEST(AboutBoxPictures, ControlFillsItsRectangleAndFramesIt) {
    const platform::Rect r{10, 20, 146, 84};
    for (const char* text : {"152", "153", "154"}) {
        fakes::RecordingCanvas canvas;
        resources::DrawPictureControl(text, canvas, r);
        const auto fills = canvas.Calls(fakes::CanvasOp::FillRect);
        ASSERT_FALSE(fills.empty()) << text;
        EXPECT_EQ(fills[0].rect, r) << text; // the white ground first
        // Every drawing stays inside the rectangle.
        for (const auto& c : canvas.calls)
            if (c.op == fakes::CanvasOp::Polyline || c.op == fakes::CanvasOp::FillRect) {
                ASSERT_TRUE(c.clip.has_value()) << text;
                EXPECT_EQ(*c.clip, r) << text;
            }
        const auto frames = canvas.Calls(fakes::CanvasOp::FrameRect);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().rect, r);
        EXPECT_EQ(frames.back().colour, platform::Rgb(0, 0, 0));
        EXPECT_GT(canvas.Calls(fakes::CanvasOp::Polyline).size(), 0u) << text;
    }
    // A text that names no picture leaves an empty frame.
    fakes::RecordingCanvas empty;
    resources::DrawPictureControl("x7", empty, r);
    EXPECT_TRUE(empty.Calls(fakes::CanvasOp::Polyline).empty());
    EXPECT_EQ(empty.Calls(fakes::CanvasOp::FrameRect).size(), 1u);
}

TEST(AboutBoxPictures, UnknownNumberOrEmptyRectangleDrawsNothing) {
    fakes::RecordingCanvas canvas;
    EXPECT_FALSE(resources::DrawAboutPicture(151, canvas, {0, 0, 10, 10}));
    EXPECT_FALSE(resources::DrawAboutPicture(152, canvas, {0, 0, 0, 10}));
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_TRUE(resources::DrawAboutPicture(152, canvas, {0, 0, 10, 10}));
}

constexpr const char* kIntel = "processor\t: 0\n"
                               "vendor_id\t: GenuineIntel\n"
                               "cpu family\t: 6\n"
                               "model\t\t: 85\n"
                               "fpu\t\t: yes\n"
                               "flags\t\t: fpu vme de pse\n";
constexpr const char* kOld386 = "processor\t: 0\ncpu family\t: 3\nfpu\t\t: no\n";
constexpr const char* kArm = "processor\t: 0\nBogoMIPS\t: 50.00\n"
                             "Features\t: fp asimd evtstrm\nCPU implementer\t: 0x41\n";
constexpr const char* kArmNoFp = "processor\t: 0\nFeatures\t: half thumb\n";

TEST(SystemInfoTexts, ProcessorAndCoprocessor) {
    struct Case {
        const char* cpuinfo;
        const char* processor;
        const char* coprocessor;
    };
    const Case cases[] = {
        {"processor\t: 0\ncpu family\t: 6\nmodel name\t: Intel(R) Xeon(R)  CPU E5-2690 v4 @ "
         "2.60GHz\nflags\t: fpu\n",
         "CPU Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz", "coprocessor"},
        {kIntel, "CPU Intel 486+", "coprocessor"},
        {kOld386, "CPU Intel 386", "no coprocessor"},
        {"cpu family\t: 2\n", "CPU Intel 286", "no coprocessor"},
        {"cpu family\t: 15\nflags\t: sse fpu\n", "CPU Intel 486+", "coprocessor"},
        {kArm, "CPU unknown", "coprocessor"},
        {kArmNoFp, "CPU unknown", "no coprocessor"},
        {"cpu family\t: x86\n", "CPU unknown", "no coprocessor"},
        {"", "CPU unknown", "no coprocessor"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcessorText(c.cpuinfo), c.processor) << c.cpuinfo;
        EXPECT_EQ(CoprocessorText(c.cpuinfo), c.coprocessor) << c.cpuinfo;
    }
    EXPECT_EQ(SystemText("Linux", "6.1.0-18-amd64"), "Linux 6.1.0-18-amd64");
    EXPECT_EQ(SystemText("", ""), "unknown system");
}

TEST(SystemInfoTexts, MemAvailable) {
    unsigned long kb = 7;
    EXPECT_TRUE(ParseMemAvailableKb("MemTotal:  100 kB\nMemFree: 5 kB\nMemAvailable:   "
                                    "24019660 kB\n",
                                    kb));
    EXPECT_EQ(kb, 24019660ul);
    kb = 7;
    EXPECT_FALSE(ParseMemAvailableKb("MemTotal: 100 kB\n", kb));
    EXPECT_FALSE(ParseMemAvailableKb("MemAvailable: kB\n", kb));
    EXPECT_FALSE(ParseMemAvailableKb("MemAvailable: 99999999999999999999999999 kB\n", kb));
    EXPECT_EQ(kb, 7ul);
    EXPECT_TRUE(ParseMemInfoKb("MemTotal:  100 kB\nMemAvailable: 5 kB\n", "MemTotal", kb));
    EXPECT_EQ(kb, 100ul);
}

TEST(SystemInfoTexts, FreePercent) {
    EXPECT_EQ(FreePercent(0, 1024), 100);
    EXPECT_EQ(FreePercent(10, 1024), 99);
    EXPECT_EQ(FreePercent(1024, 1024), 0);
    EXPECT_EQ(FreePercent(5000, 1024), 0);
    EXPECT_EQ(FreePercent(0, 0), 0);
}

TEST(SystemInfoTexts, ThisMachineGivesADescriptionOfThreeParts) {
    ProcSystemInfo info;
    const std::string d = info.Description();
    EXPECT_EQ(d.find("Intel 486+"), std::string::npos) << d << ": the model, not a family";
    EXPECT_NE(d.find(", Linux "), std::string::npos) << d;
    EXPECT_GE(info.FreeResourcesPercent(), 0);
    EXPECT_LE(info.FreeResourcesPercent(), 100);
}

} // namespace
} // namespace quorbit::app
