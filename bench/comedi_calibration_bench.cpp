// The cost of comedi_calibrate's saved calibration for the Comedi driver
// library: 13 k points of two voltmeters on one board read on different
// ranges, so that every reading changes the input range and its calibration
// is applied again. The library runs over the fake comedilib of the tests,
// whose calibration file is a real file on disk read at every parse; the
// baseline is the same readings of a board without a calibration file,
// paired in every iteration. "ratio" is our time over the baseline's.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fake_comedilib.h"

namespace {

constexpr int kPoints = 13000;

using ReadFn = std::int16_t (*)(std::int16_t, std::int16_t, std::int16_t, std::int16_t*);
using MainFn = std::int16_t (*)();

// A calibration file of about the size comedi_calibrate writes for an
// E-series board: a setting for each input and output range.
std::string WriteCalibrationFile(const std::string& dir) {
    const std::string path = dir + "/calibration";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return {};
    for (unsigned sub = 0; sub < 2; ++sub)
        for (unsigned range = 0; range < (sub == 0 ? 8u : 2u); ++range) {
            std::fprintf(f, "%u %u", sub, range);
            for (unsigned caldac = 0; caldac < 12; ++caldac)
                std::fprintf(f, " 5:%u:%u", caldac, 100 + 7 * caldac + range);
            std::fputc('\n', f);
        }
    std::fclose(f);
    return path;
}

void BM_TwoRangeReadings(benchmark::State& state) {
    char pattern[] = "/tmp/quorbit-comedibench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    ::setenv("QUORBIT_COMEDI_INI", (dir + "/none.ini").c_str(), 1);
    const std::string calibration = WriteCalibrationFile(dir);
    void* library = ::dlopen(COMEDI_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr || calibration.empty()) {
        state.SkipWithError("the Comedi driver library does not load");
        return;
    }
    const auto read = reinterpret_cast<ReadFn>(::dlsym(library, "AI_READ"));
    const auto reset = reinterpret_cast<MainFn>(::dlsym(library, "LIBMAIN"));
    fake_comedi::State& fake = fake_comedi::TheState();
    // One pass: the board opened afresh, then the two voltmeters in turn.
    auto pass = [&](bool calibrated) {
        reset();
        fake_comedi::Reset();
        fake.input = [](unsigned chan, unsigned range, unsigned) { return 30000 + chan + range; };
        fake.calibrationFile = calibrated;
        fake.calibrationPath = calibrated ? calibration : std::string();
        std::int16_t reading = 0;
        int failures = 0;
        for (int k = 0; k < kPoints; ++k) {
            failures += read(1, 0, 1, &reading) != 0;
            failures += read(1, 1, 10, &reading) != 0;
        }
        return failures;
    };
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, baseline = 0.0;
    int failures = 0;
    std::size_t applied = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        failures += pass(false);
        const auto t1 = Clock::now();
        failures += pass(true);
        const auto t2 = Clock::now();
        applied = fake.calibrations.size();
        baseline += std::chrono::duration<double>(t1 - t0).count();
        ours += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    reset();
    if (failures != 0)
        state.SkipWithError("a reading failed");
    if (applied != 2 * kPoints)
        state.SkipWithError("the calibration was not applied at every range change");
    state.counters["baseline_ms"] = 1e3 * baseline / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / baseline;
    std::remove(calibration.c_str());
    ::rmdir(dir.c_str());
}

BENCHMARK(BM_TwoRangeReadings)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
