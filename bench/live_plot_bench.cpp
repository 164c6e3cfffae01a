// What the live plot costs a measurement: an I-V sweep of 4096 points on
// Benchsim with zero delays, the main window drawn on a pixel buffer as the
// points arrive (every 50 ms, an InteractionTime a user might choose), and
// the same sweep with the live plot off, in one run. The counter "ratio" is
// the time with the live plot over the time without it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/app_fakes.h"
#include "app/live_plot.h"
#include "app/main_window_logic.h"
#include "daq/discovery.h"
#include "daq/driver_loader.h"
#include "fakes/fake_dialog.h"
#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "plot/raster_canvas.h"
#include "program_support.h"
#include "resources/dialog_templates.h"

namespace {

using namespace quorbit;

// A host on the real clock whose Escape polls run the measurement tick, as
// the window system's host does.
class ClockHost final : public fakes::FakeHost {
public:
    // Added to the clock at every reading: a clock that races makes every
    // look at it find a redraw due, to show what one redraw costs.
    std::uint32_t jump = 0;
    std::uint32_t TickCount() override {
        using namespace std::chrono;
        offset_ += jump;
        return offset_ +
               static_cast<std::uint32_t>(
                   duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

private:
    std::uint32_t offset_ = 0;
};

// The main window: each paint draws the picture on an 800 x 600 buffer.
class BufferWindow final : public app::MainWindowPort {
public:
    explicit BufferWindow(app::Program& p) : program_(p) {}
    int paints = 0;
    platform::WindowHandle Handle() const override { return 0x42; }
    void SetTitle(std::string_view) override {}
    void Invalidate(bool paintNow) override {
        if (!paintNow)
            return;
        testing_raster::RasterCanvas canvas(800, 600);
        app::PaintMainWindow(program_, canvas);
        ++paints;
    }
    platform::Rect WindowRect() const override { return {0, 0, 800, 600}; }
    platform::Rect DesktopRect() const override { return {0, 0, 1600, 1000}; }
    void Place(const WindowPlacement&) override {}
    void SetBusyCursor(bool) override {}
    void SetMouseCapture(bool) override {}
    void DrawOnWindow(const std::function<void(platform::Canvas&)>& draw) override {
        testing_raster::RasterCanvas canvas(800, 600);
        draw(canvas);
    }
    void MenuStateChanged() override {}
    void Destroy() override {}

private:
    app::Program& program_;
};

struct NoProcedure : platform::DialogProcedure {};

void LivePlotBench(benchmark::State& state) {
    ClockHost host;
    const bool racing = state.range(0) != 0;
    quorbit::testing::FakeFileDialogs fileDialogs;
    quorbit::testing::FakeSystemInfo systemInfo;
    ProgramEntry entry;
    app::Program p(entry, app::ProgramServices{host, fileDialogs, systemInfo});
    BufferWindow window(p);
    p.AttachWindow(window);

    if (const std::string error = bench::LoadBenchsim(p, BENCHSIM_PATH); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    daq::VirtualCurrent& c = p.daq.EditChannels().VirtualCurrents[0];
    c.kind = daq::CurrentDefineIcPlus;
    c.DACSlot = 0; // the 16-bit board
    c.DACChan = 0;
    c.R = 1000.0f;
    daq::VirtualVoltage& v = p.daq.EditChannels().VirtualVoltages[0];
    v.kind = daq::VoltagePositive;
    v.ADCSlot = 0;
    v.ADCChan = 1; // the junction voltage
    v.ADCGain = 1.0f;
    v.extGain = 1.0f;
    p.daq.averaging.GetVoltageAveragingTimes = 1;
    p.daq.averaging.GetVoltageAveragingStart = 0;
    daq::ResizeAveragingArray(p.daq);
    daq::InitCurrentReadings(p.daq);
    p.options.delays = {};
    p.options.delays.MaxDACStep = 64;
    p.options.delays.InteractionTime = 50;
    p.measure.sweeps[measure::kWorkingSweep1] = measure::SweepRange{30720, 34815, 1, 0, nullptr};

    const platform::DialogTemplate* tmpl = resources::FindDialogTemplate(measure::kIvTemplate);
    NoProcedure none;
    fakes::FakeDialog dialog(*tmpl, none, 0x43, nullptr);
    measure::MeasureContext ctx = p.MakeMeasureContext();

    using clock = std::chrono::steady_clock;
    double on = 0, off = 0;
    int points = 0;
    for (auto _ : state) {
        for (int live = 0; live < 2; ++live) {
            p.options.axes.LivePlot = static_cast<std::uint16_t>(live);
            host.jump = racing && live ? 1000 : 0;
            const auto t0 = clock::now();
            {
                app::LivePlot plot(p);
                host.EscapePressed(); // the poll before the procedure
                measure::MeasureIVC(ctx, dialog);
            }
            const double s = std::chrono::duration<double>(clock::now() - t0).count();
            (live ? on : off) += s;
        }
        points = p.pictures.CurrentPicture.count ? p.pictures.CurrentPicture.curves[0].count : 0;
    }
    state.counters["points"] = points;
    state.counters["off_ms"] = 1000.0 * off / static_cast<double>(state.iterations());
    state.counters["on_ms"] = 1000.0 * on / static_cast<double>(state.iterations());
    state.counters["ratio"] = off > 0 ? on / off : 0;
    state.counters["paints_on"] = window.paints;
    if (window.paints > 0)
        state.counters["ms_per_redraw"] = 1000.0 * (on - off) / window.paints;
}

// 0: the real clock (a 4096-point sweep with zero delays is over before
// the first redraw is due). 1: a racing clock, a redraw at every 16th point,
// for the cost of one redraw of the points so far.
BENCHMARK(LivePlotBench)
    ->ArgName("racing")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
