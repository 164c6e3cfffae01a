// The Temperature tool window over the fake window system: its scale
// fields, the column, the texts of the failures and the minimised title.
#include "thermo/temperature_window.h"

#include <gtest/gtest.h>

#include "cryostat_fixture.h"
#include "fakes/recording_canvas.h"

namespace quorbit::thermo {
namespace {

using fakes::CanvasCall;
using fakes::CanvasOp;

class TemperatureWindowTest : public testing::CryostatTest {
protected:
    TemperatureWindowTest() {
        // 10 mV per kelvin from 0 to 100 K.
        th.settings.TR = 0;
        th.table.t[0] = 0.0f;
        th.table.x[0] = 0.0f;
        th.table.t[1] = 100.0f;
        th.table.x[1] = 1.0f;
        th.table.count = 2;
    }
    fakes::FakeDialog& Open() {
        window.Toggle();
        EXPECT_TRUE(window.Checked());
        auto* d = static_cast<fakes::FakeDialog*>(window.Window());
        EXPECT_NE(d, nullptr);
        return *d;
    }
    std::vector<CanvasCall> Paint(fakes::FakeDialog& d) {
        fakes::RecordingCanvas canvas;
        EXPECT_TRUE(d.PaintControl(TemperatureColumn, canvas));
        return canvas.calls;
    }

    Thermometer th;
    TemperatureWindow window{ui, daq, th};
};

TEST_F(TemperatureWindowTest, TheCommandOpensAndClosesTheWindowWithTheCheckMarkFollowing) {
    fakes::FakeDialog& d = Open();
    ASSERT_EQ(host.modelessCreated.size(), 1u);
    EXPECT_EQ(host.modelessCreated[0].number, kTemperatureTemplate);
    EXPECT_EQ(d.Caption(), "Temperature");
    EXPECT_EQ(d.Timers().at(kTemperatureTimer), 1000u);
    EXPECT_EQ(d.Text(TemperatureMin), "  0.00");
    EXPECT_EQ(d.Text(TemperatureMax), "300.00");
    EXPECT_EQ(d.Text(TemperatureLabel20), "60.00   ");
    EXPECT_EQ(d.Text(TemperatureLabel80), "240.00  ");

    window.Toggle();
    EXPECT_FALSE(window.Checked());
    EXPECT_EQ(window.Window(), nullptr);
    window.Toggle();
    EXPECT_TRUE(window.Checked());
    EXPECT_EQ(host.modelessCreated.size(), 2u);
}

TEST_F(TemperatureWindowTest, FiftyKelvinOnAHundredKelvinScaleFillsHalfTheColumn) {
    fakes::FakeDialog& d = Open();
    d.Type(TemperatureMin, "0");
    d.Type(TemperatureMax, "100");
    EXPECT_EQ(d.Text(TemperatureLabel20), "20.00   ");
    EXPECT_EQ(d.Text(TemperatureLabel40), "40.00   ");
    EXPECT_EQ(d.Text(TemperatureLabel60), "60.00   ");
    EXPECT_EQ(d.Text(TemperatureLabel80), "80.00   ");

    SensorShows(0.5);
    const int before = d.RepaintCount(TemperatureColumn);
    d.Timer(kTemperatureTimer);
    EXPECT_EQ(d.Text(TemperatureText999), "   50.00");
    EXPECT_GT(d.RepaintCount(TemperatureColumn), before);

    const platform::Rect& c = window.Column();
    const platform::Rect frame = d.ControlRect(TemperatureColumn);
    EXPECT_EQ(c.top, frame.top);
    EXPECT_EQ(c.bottom, frame.bottom + 1) << "the column reaches one pixel below its frame";
    EXPECT_EQ(window.Level(), c.bottom - (c.bottom - c.top) / 2);

    const std::vector<CanvasCall> calls = Paint(d);
    ASSERT_GE(calls.size(), 2u);
    const int height = c.Height(), level = window.Level() - c.top;
    EXPECT_EQ(calls[0].op, CanvasOp::FillRect);
    EXPECT_EQ(calls[0].rect, (platform::Rect{0, level, c.Width(), height}));
    EXPECT_EQ(calls[0].colour, kColumnFilled);
    EXPECT_EQ(calls[1].rect, (platform::Rect{0, 0, c.Width(), level}));
    EXPECT_EQ(calls[1].colour, kColumnEmpty);
    // The red scale: one vertical line and 51 ticks, long ones every 20 %.
    int ticks = 0, longTicks = 0;
    for (const CanvasCall& call : calls) {
        if (call.op != CanvasOp::Line)
            continue;
        EXPECT_EQ(call.pen.colour, kScaleColour);
        EXPECT_EQ(call.points[0].x, 3);
        if (call.points[0].y == call.points[1].y) {
            ++ticks;
            longTicks += call.points[1].x == 11 ? 1 : 0;
        }
    }
    EXPECT_EQ(ticks, 51);
    EXPECT_EQ(longTicks, 6);
}

TEST_F(TemperatureWindowTest, FailuresShowTheirTextsAndAnEmptyColumn) {
    fakes::FakeDialog& d = Open();
    SensorShows(2.0); // beyond the table
    d.Timer(kTemperatureTimer);
    EXPECT_EQ(d.Text(TemperatureText999), "InterpErr");
    EXPECT_EQ(window.Level(), window.Column().bottom);

    daq.EditChannels().VirtualVoltages[testing::kSensorVoltmeter].kind = daq::VoltageNotConnected;
    d.Timer(kTemperatureTimer);
    EXPECT_EQ(d.Text(TemperatureText999), "V not def");
    EXPECT_EQ(window.Level(), window.Column().bottom);
}

TEST_F(TemperatureWindowTest, LevelFollowsTheScale) {
    const platform::Rect c{10, 20, 30, 121};
    struct Case {
        float kelvin, tmin, tmax;
        int level;
    } const cases[] = {
        {50.0f, 0.0f, 100.0f, 121 - 50}, {0.0f, 0.0f, 100.0f, 121},  {100.0f, 0.0f, 100.0f, 20},
        {-5.0f, 0.0f, 100.0f, 121},      {150.0f, 0.0f, 100.0f, 20}, {7.0f, 7.0f, 7.0f, 70},
        {7.0f, 7.0f, 7.005f, 70},        {25.0f, 0.0f, 100.0f, 96},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.kelvin << " on " << k.tmin << ".." << k.tmax);
        EXPECT_EQ(ColumnLevel(c, k.kelvin, k.tmin, k.tmax), k.level);
    }
}

TEST_F(TemperatureWindowTest, MinimisedTheTitleShowsTheTemperature) {
    fakes::FakeDialog& d = Open();
    SensorShows(0.5);
    d.SetMinimised(true);
    const int repaints = d.RepaintCount(TemperatureColumn);
    d.Timer(kTemperatureTimer);
    EXPECT_EQ(d.Caption(), "   50.00\u00B0K");
    EXPECT_EQ(d.Text(TemperatureText999), "   50.00");
    EXPECT_EQ(d.RepaintCount(TemperatureColumn), repaints) << "nothing else while minimised";
    d.SetMinimised(false);
    EXPECT_EQ(d.Caption(), "Temperature");
}

TEST_F(TemperatureWindowTest, NumbersInPlainTypeAndAMissingTimerIsReported) {
    fakes::FakeDialog& d = Open();
    for (int id : {TemperatureText999, TemperatureMax, TemperatureMin, TemperatureLabel20}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(d.ControlFont(id).has_value());
        EXPECT_EQ(d.ControlFont(id)->weight, 400);
    }
    EXPECT_TRUE(host.messages.empty());
    window.Toggle();

    host.refuseTimers = true;
    fakes::FakeDialog& again = Open();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Can't set timer");
    EXPECT_EQ(host.messages[0].title, "Temperature--error");
    EXPECT_TRUE(again.Timers().empty()) << "the window stays, without updates";
}

TEST_F(TemperatureWindowTest, TheSystemCloseUnchecksTheItemAndStopsTheTimer) {
    fakes::FakeDialog& d = Open();
    d.Activate(true);
    EXPECT_EQ(ui.ActiveModelessDialog, d.Handle());
    d.Close();
    EXPECT_TRUE(d.Ended());
    EXPECT_FALSE(window.Checked());
    EXPECT_TRUE(d.Timers().empty());
    window.Toggle(); // the next command opens a new window
    EXPECT_TRUE(window.Checked());
}

} // namespace
} // namespace quorbit::thermo
