// What Ic(H) costs above the driver calls it makes: one run over Benchsim's
// junction with every delay at zero, against the same sequence of driver
// calls replayed bare against the library's functions. The calls are
// recorded once through a wrapping function table; every timed run starts
// from a freshly loaded simulator, so it makes exactly the recorded calls
// (checked by comparing the pictures). The counter "ratio" is the time of
// the measurement over the time of its bare calls, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "curves/pictures.h"
#include "daq/analog_io.h"
#include "daq/discovery.h"
#include "daq/driver_loader.h"
#include "measure/critical_current.h"
#include "measure/ich_settings.h"
#include "measure/measurement.h"
#include "platform/screenless_dialog.h"
#include "platform/null_host.h"
#include "settings/program_options.h"

namespace {

using namespace quorbit;

// A dialog of no controls: the progress the procedure writes goes nowhere,
// as with a window that is not looked at.
struct NullDialog {
    platform::DialogTemplate tmpl;
    platform::DialogProcedure procedure;
    platform::ScreenlessDialog dialog{tmpl, procedure, platform::WindowHandle{1}};
};

// One recorded driver call. The measurement reads voltmeters and writes
// currents; nothing else reaches the driver while it runs.
struct Call {
    enum Kind : std::uint8_t { AiRead, AoWrite, DaqOp } kind;
    std::int16_t device, chan, argument; // gain of a read, value of a write
    std::uint32_t count = 0;             // samples of a buffered read
    double rate = 0.0;
};

struct Recorder {
    DaqDriver inner{};
    std::vector<Call> calls;
};
Recorder* recorder = nullptr;

std::int16_t RecordAiRead(std::int16_t device, std::int16_t chan, std::int16_t gain,
                          std::int16_t* reading) {
    recorder->calls.push_back({Call::AiRead, device, chan, gain});
    return recorder->inner.AI_Read(device, chan, gain, reading);
}
std::int16_t RecordAoWrite(std::int16_t device, std::int16_t chan, std::int16_t value) {
    recorder->calls.push_back({Call::AoWrite, device, chan, value});
    return recorder->inner.AO_Write(device, chan, value);
}
std::int16_t RecordDaqOp(std::int16_t device, std::int16_t chan, std::int16_t gain,
                         std::int16_t* buffer, std::uint32_t count, double rate) {
    recorder->calls.push_back({Call::DaqOp, device, chan, gain, count, rate});
    return recorder->inner.DAQ_Op(device, chan, gain, buffer, count, rate);
}

// A freshly loaded simulator with the program's state over it: the junction's
// bias and field currents on device 3, its voltage on ADC channel 1, and the
// settings under which a whole field sweep holds.
class Bench {
public:
    explicit Bench(std::string& error) {
        library_ = daq::LoadDaqDriver(BENCHSIM_PATH, driver, error);
        if (!library_.IsLoaded())
            return;
        daq::BoardReport report;
        if (daq::DiscoverBoards(driver, boards, report, "/nonexistent/") != 0) {
            error = "Benchsim shows no boards";
            library_.Close();
            return;
        }
        auto& c = daq.EditChannels().VirtualCurrents;
        c[0].kind = daq::CurrentDefineIcPlus;
        c[1].kind = daq::CurrentSweep2Plus;
        for (int i : {0, 1}) {
            c[i].DACSlot = 0; // device 3, 16 bits
            c[i].DACChan = static_cast<std::int16_t>(i);
            c[i].R = 1000.0f;
        }
        daq::VirtualVoltage& v = daq.EditChannels().VirtualVoltages[0];
        v.kind = daq::VoltagePositive;
        v.ADCSlot = 0;
        v.ADCChan = 1;
        v.ADCGain = 1.0f;
        v.extGain = 1.0f;
        daq.averaging.GetVoltageAveragingTimes = 5;
        daq.averaging.GetVoltageAveragingStart = 1;
        daq::ResizeAveragingArray(daq);
        daq::InitCurrentReadings(daq);
        icH.ZeroStep = 1;
        icH.BackwardStep = 512;
        icH.ForwardStep = 16;
        icH.Criterion = 0.1f;
        // Field -314 .. 314 units of the simulator (16 readings each), 8 apart.
        state.sweeps[measure::kWorkingSweep1] = {32768 - 16 * 314, 32768 + 16 * 314, 16 * 8, 0,
                                                 &daq::FindSweep2Current};
        context.icH = &icH;
    }
    bool Loaded() const { return library_.IsLoaded(); }

    int Run() { return measure::MeasureIcH(context, null.dialog); }

    DaqDriver driver{};
    daq::BoardTables boards;
    platform::NullHost host;
    Ui ui{host};
    std::uint16_t maxDacStep = 4;
    daq::DaqState daq{ui, driver, boards, maxDacStep};
    Pictures pictures;
    ProgramOptions options; // every delay 0
    measure::MeasureState state;
    measure::IcHSettings icH;
    measure::MeasureContext context{ui, daq, pictures, options, state};
    NullDialog null;

private:
    daq::DriverLibrary library_;
};

std::vector<float> Ys(const CurveSet& picture) {
    std::vector<float> out;
    if (picture.count > 0)
        for (std::uint16_t i = 0; i < picture.curves[0].count; ++i)
            out.push_back(picture.curves[0].points[i].y);
    return out;
}

void Replay(const DaqDriver& d, const std::vector<Call>& calls) {
    std::int16_t reading = 0;
    std::vector<std::int16_t> buffer;
    for (const Call& c : calls) {
        switch (c.kind) {
        case Call::AiRead:
            d.AI_Read(c.device, c.chan, c.argument, &reading);
            benchmark::DoNotOptimize(reading);
            break;
        case Call::AoWrite:
            d.AO_Write(c.device, c.chan, c.argument);
            break;
        case Call::DaqOp:
            buffer.resize(c.count);
            d.DAQ_Op(c.device, c.chan, c.argument, buffer.data(), c.count, c.rate);
            benchmark::DoNotOptimize(buffer.data());
            break;
        }
    }
}

void IcHVersusBareCalls(benchmark::State& state) {
    std::string error;
    Recorder rec;
    std::vector<float> expected;
    {
        Bench bench(error);
        if (!bench.Loaded()) {
            state.SkipWithError(error.c_str());
            return;
        }
        rec.inner = bench.driver;
        recorder = &rec;
        bench.driver.AI_Read = &RecordAiRead;
        bench.driver.AO_Write = &RecordAoWrite;
        bench.driver.DAQ_Op = &RecordDaqOp;
        bench.Run();
        recorder = nullptr;
        expected = Ys(bench.pictures.CurrentPicture);
        if (expected.size() != 79 || bench.host.beeps > 1) {
            state.SkipWithError("the recorded Ic(H) did not complete cleanly");
            return;
        }
    }

    using Clock = std::chrono::steady_clock;
    double measured = 0.0, bare = 0.0;
    for (auto _ : state) {
        Bench bench(error);
        const auto t0 = Clock::now();
        bench.Run();
        const auto t1 = Clock::now();
        if (Ys(bench.pictures.CurrentPicture) != expected) {
            state.SkipWithError("a run differed from the recorded one");
            return;
        }
        Bench fresh(error); // the replay starts from the same simulator state
        const auto t2 = Clock::now();
        Replay(fresh.driver, rec.calls);
        const auto t3 = Clock::now();
        const double run = std::chrono::duration<double>(t1 - t0).count();
        measured += run;
        bare += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(run);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["calls"] = static_cast<double>(rec.calls.size());
    state.counters["ich_ms"] = measured / n * 1e3;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["ratio"] = bare > 0.0 ? measured / bare : 0.0;
}

BENCHMARK(IcHVersusBareCalls)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
