// An I-V characteristic on Benchsim without a window system, as the
// command-line tool runs it (its clock, the journal of the points), against
// the same driver calls replayed bare through dlsym, paired in every iteration:
// "ratio" is the time of the program's sweep over the time of its driver
// calls alone. Step 128 is the default sweep (0 ... 65535, MaxDACStep 4:
// 64 AO_WRITE and 2 AI_READ a point with the ramps to the start and back);
// step 1 is the finest sweep (about 1.25 AO_WRITE and 2 AI_READ a point).
#include <benchmark/benchmark.h>

#include "sweep_support.h"

namespace {

using namespace quorbit;
using Clock = std::chrono::steady_clock;

void SweepBench(benchmark::State& state) {
    bench::ClockHost host;
    bench::SweepSetup setup(BENCHSIM_PATH, host, static_cast<std::uint16_t>(state.range(0)));
    bench::BareReplay bare(BENCHSIM_PATH);
    if (!setup.ready || !bare.IsLoaded()) {
        state.SkipWithError(setup.error.empty() ? "Benchsim did not load" : setup.error.c_str());
        return;
    }
    bench::NullDialog dialog;
    const std::vector<bench::DriverCall> calls = setup.Record(dialog);
    int points = 0;
    double sweepTime = 0.0, bareTime = 0.0;
    for (auto _ : state) {
        if (!setup.BeginJournal()) {
            state.SkipWithError("the journal cannot be opened");
            break;
        }
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bare.Run(calls));
        const auto t1 = Clock::now();
        points = setup.Run(dialog);
        const auto t2 = Clock::now();
        setup.EndJournal();
        bareTime += bench::Seconds(t1 - t0);
        sweepTime += bench::Seconds(t2 - t1);
        state.SetIterationTime(bench::Seconds(t2 - t1));
    }
    if (host.beeps != 0)
        state.SkipWithError("the driver refused a call");
    state.counters["points"] = points;
    state.counters["calls_per_point"] = static_cast<double>(calls.size()) / std::max(points, 1);
    state.counters["bare_ms"] = 1e3 * bareTime / static_cast<double>(state.iterations());
    state.counters["ratio"] = sweepTime / bareTime;
}

BENCHMARK(SweepBench)
    ->ArgName("step")
    ->Arg(128)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
