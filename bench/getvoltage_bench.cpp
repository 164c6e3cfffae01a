// The cost of one averaged voltage reading grows linearly with the number of
// samples: the trimmed mean selects the dropped ends instead of sorting.
// Compare the time per sample (items per second) of the largest count with
// that of the baseline of 1000 samples in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "daq/analog_io.h"
#include "daq/discovery.h"
#include "daq/driver_loader.h"
#include "platform/null_host.h"

namespace {

using namespace quorbit;

// Nothing is shown while measuring; the clock only has to move.

void GetVoltageBench(benchmark::State& state) {
    const auto times = static_cast<std::uint16_t>(state.range(0));
    const auto start = static_cast<std::uint16_t>(state.range(1));

    DaqDriver driver{};
    std::string error;
    const daq::DriverLibrary library = daq::LoadDaqDriver(BENCHSIM_PATH, driver, error);
    if (!library.IsLoaded()) {
        state.SkipWithError(error.c_str());
        return;
    }
    daq::BoardTables boards;
    daq::BoardReport report;
    if (daq::DiscoverBoards(driver, boards, report, "/nonexistent/") != 0) {
        state.SkipWithError("Benchsim shows no boards");
        return;
    }
    platform::NullHost host;
    Ui ui(host);
    const std::uint16_t maxDacStep = 4;
    daq::DaqState daq(ui, driver, boards, maxDacStep);
    daq::VirtualVoltage& v = daq.EditChannels().VirtualVoltages[0];
    v.kind = daq::VoltagePositive;
    v.ADCSlot = 0; // device 3, 16-bit
    v.ADCChan = 1; // the junction voltage
    v.ADCGain = 1.0f;
    v.extGain = 1.0f;
    daq.averaging.GetVoltageAveragingTimes = times;
    daq.averaging.GetVoltageAveragingStart = start;
    if (daq::ResizeAveragingArray(daq) != 1) {
        state.SkipWithError("no averaging buffer");
        return;
    }

    for (auto _ : state) {
        const daq::VoltageSample sample = daq::GetVoltage(daq, 0);
        benchmark::DoNotOptimize(sample);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * times);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * times,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (host.beeps != 0)
        state.SkipWithError("the driver refused a reading");
}

// Baseline first: 1000 samples, then the largest count the buffer takes.
BENCHMARK(GetVoltageBench)
    ->ArgNames({"N", "S"})
    ->Args({1000, 100})
    ->Args({65535, 100})
    ->Args({65535, 32767})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
