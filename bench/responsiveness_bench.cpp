// Whether the window answers while a measurement runs: the finest I-V
// characteristic (0 ... 65535 step 1 on Benchsim, default delays and
// averaging) under the Qt host, with the program's main window shown
// (offscreen unless a platform is chosen) and its live plot on, as the
// program runs it. Benchsim answers at once, which would make the sweep a
// matter of milliseconds; here every reading takes 10 us, as a real
// board's conversion does (100 kS/s), so that the sweep lasts about as
// long as on a bench (some 1.5 s) and the live plot redraws many times.
//
// A precise 1 ms timer of the event loop fires whenever the loop is
// serviced; the longest time between two of its firings during the sweep
// ("longest_gap_ms", the start and the end of the sweep counting as
// firings) is the longest the window went without an answer. In a second
// sweep a thread of its own posts an Escape key press to the main window,
// as the window system does when the key is pressed, a quarter of a second
// into the sweep; "escape_ms" is the time from that press until the
// procedure has stopped and returned (the ramp back to zero included).
// Neither has a baseline: the goal is an absolute 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "app/app_fakes.h"
#include "app/live_plot.h"
#include "app/program.h"
#include "daq/analog_io.h"
#include "daq/discovery.h"
#include "daq/driver_loader.h"
#include "measure/iv_curves.h"
#include "program_support.h"
#include "qt/main_window.h"
#include "qt/qt_host.h"
#include "qt_bench_main.h"
#include "sweep_support.h"

namespace {

using namespace quorbit;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The driver's AI_READ, taking as long as a conversion of a real board.
AiReadFn realRead = nullptr;
std::int16_t SlowRead(std::int16_t device, std::int16_t chan, std::int16_t gain,
                      std::int16_t* reading) {
    const Clock::time_point until = Clock::now() + std::chrono::microseconds(10);
    while (Clock::now() < until) {
    }
    return realRead(device, chan, gain, reading);
}

void ResponsivenessBench(benchmark::State& state) {
    qt::QtHost host;
    testing::FakeFileDialogs fileDialogs;
    testing::FakeSystemInfo systemInfo;
    ProgramEntry entry;
    app::Program p(entry, app::ProgramServices{host, fileDialogs, systemInfo});
    qt::MainWindow window(host);
    p.AttachWindow(window);
    window.SetProgram(p);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    if (const std::string error = bench::LoadBenchsim(p, BENCHSIM_PATH); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    realRead = p.driver.AI_Read;
    p.driver.AI_Read = &SlowRead;
    daq::VirtualCurrent& c = p.daq.EditChannels().VirtualCurrents[0];
    c.kind = daq::CurrentDefineIcPlus;
    c.DACSlot = 0;
    c.DACChan = 0;
    c.R = 1000.0f;
    for (int v = 0; v < 2; ++v) {
        daq::VirtualVoltage& vm = p.daq.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
        vm.kind = v == 0 ? daq::VoltagePositive : daq::VoltageNegative;
        vm.ADCSlot = 0;
        vm.ADCChan = 1;
        vm.ADCGain = 1.0f;
        vm.extGain = 1.0f;
    }
    daq::ResizeAveragingArray(p.daq);
    daq::InitCurrentReadings(p.daq);
    p.options.axes.LivePlot = 1;
    p.measure.sweeps[measure::kWorkingSweep1] = {0, 65535, 1, 0, &daq::FindDefineIcCurrent};
    bench::NullDialog dialog;
    measure::MeasureContext ctx = p.MakeMeasureContext();

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    Clock::time_point last;
    double longest = 0.0;
    long services = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, Ms(now - last));
        last = now;
        ++services;
    });
    // One sweep; with `escape` the key is pressed into it. Returns the
    // points measured.
    auto sweep = [&](bool escape, double& escapeMs) {
        std::thread presser;
        Clock::time_point pressed;
        if (escape)
            presser = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                pressed = Clock::now();
                QCoreApplication::postEvent(
                    &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                QCoreApplication::postEvent(
                    &window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
            });
        {
            app::LivePlot plot(p);
            host.EscapePressed(); // the poll before the procedure, as the dialog makes it
            measure::MeasureIVC(ctx, dialog);
        }
        const Clock::time_point end = Clock::now();
        if (escape) {
            presser.join();
            escapeMs = Ms(end - pressed);
        }
        return p.pictures.CurrentPicture.count > 0 ? p.pictures.CurrentPicture.curves[0].count : 0;
    };
    double gapSum = 0.0, escapeSum = 0.0, worstGap = 0.0, worstEscape = 0.0;
    int points = 0, stoppedAt = 0;
    for (auto _ : state) {
        longest = 0.0;
        last = Clock::now();
        ticker.start();
        const auto t0 = Clock::now();
        double unused = 0.0;
        points = sweep(false, unused);
        const auto t1 = Clock::now();
        longest = std::max(longest, Ms(t1 - last));
        ticker.stop();
        double escapeMs = 0.0;
        stoppedAt = sweep(true, escapeMs);
        gapSum += longest;
        escapeSum += escapeMs;
        worstGap = std::max(worstGap, longest);
        worstEscape = std::max(worstEscape, escapeMs);
        state.SetIterationTime(bench::Seconds(t1 - t0));
    }
    if (points != 65536 && points != 65535)
        state.SkipWithError("the sweep did not measure every point");
    else if (stoppedAt >= points)
        state.SkipWithError("Escape did not stop the sweep");
    const auto n = static_cast<double>(state.iterations());
    state.counters["points"] = points;
    state.counters["stopped_at"] = stoppedAt;
    state.counters["services"] = static_cast<double>(services) / n;
    state.counters["longest_gap_ms"] = gapSum / n;
    state.counters["worst_gap_ms"] = worstGap;
    state.counters["escape_ms"] = escapeSum / n;
    state.counters["worst_escape_ms"] = worstEscape;
}

BENCHMARK(ResponsivenessBench)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return quorbit::bench::RunWithApplication(argc, argv);
}
