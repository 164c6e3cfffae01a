// What the sweep benchmarks share: Benchsim loaded the way the program loads
// it, an I-V characteristic set up on its junction with the default delays
// and averaging and with the journal the program keeps of every
// measurement, and the baseline: the very driver calls of one sweep,
// recorded through a wrapper table and then replayed bare through the
// functions dlsym gives, with nothing of the program in between.
#pragma once

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "curves/pictures.h"
#include "daq/analog_io.h"
#include "daq/discovery.h"
#include "daq/driver_loader.h"
#include "measure/iv_curves.h"
#include "measure/journal.h"
#include "measure/measurement.h"
#include "platform/dialog.h"
#include "platform/host.h"
#include "platform/null_host.h"
#include "settings/program_options.h"

namespace quorbit::bench {

// One recorded driver call: AO_WRITE (device, channel, value) or AI_READ
// (device, channel, gain).
struct DriverCall {
    bool write = false;
    std::int16_t device = 0;
    std::int16_t chan = 0;
    std::int16_t value = 0;
};

struct Recorder {
    static inline std::vector<DriverCall>* calls = nullptr;
    static inline AoWriteFn aoWrite = nullptr;
    static inline AiReadFn aiRead = nullptr;

    static std::int16_t AoWrite(std::int16_t device, std::int16_t chan, std::int16_t value) {
        if (calls != nullptr)
            calls->push_back({true, device, chan, value});
        return aoWrite(device, chan, value);
    }
    static std::int16_t AiRead(std::int16_t device, std::int16_t chan, std::int16_t gain,
                               std::int16_t* reading) {
        if (calls != nullptr)
            calls->push_back({false, device, chan, gain});
        return aiRead(device, chan, gain, reading);
    }
};

// The recorded calls made again, straight through the library's symbols.
class BareReplay {
public:
    explicit BareReplay(const char* path) {
        handle_ = ::dlopen(path, RTLD_NOW);
        if (handle_ != nullptr) {
            aoWrite_ = reinterpret_cast<AoWriteFn>(::dlsym(handle_, "AO_WRITE"));
            aiRead_ = reinterpret_cast<AiReadFn>(::dlsym(handle_, "AI_READ"));
        }
    }
    ~BareReplay() {
        if (handle_ != nullptr)
            ::dlclose(handle_);
    }
    BareReplay(const BareReplay&) = delete;
    BareReplay& operator=(const BareReplay&) = delete;
    bool IsLoaded() const { return aoWrite_ != nullptr && aiRead_ != nullptr; }

    // Out of line and on a cache line of its own, so that the loop runs
    // the same however the code around it is laid out.
    [[gnu::noinline, gnu::aligned(64)]] std::int32_t
    Run(const std::vector<DriverCall>& calls) const {
        std::int32_t sum = 0;
        for (const DriverCall& c : calls) {
            if (c.write) {
                sum += aoWrite_(c.device, c.chan, c.value);
            } else {
                std::int16_t reading = 0;
                sum += aiRead_(c.device, c.chan, c.value, &reading);
                sum += reading;
            }
        }
        return sum;
    }

private:
    void* handle_ = nullptr;
    AoWriteFn aoWrite_ = nullptr;
    AiReadFn aiRead_ = nullptr;
};

// The host of the command-line tool without its terminal: the monotonic
// clock in milliseconds, as the tool reads it, and no Escape.
class ClockHost : public platform::NullHost {
public:
    std::uint32_t TickCount() override {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                          static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
    }
};

// A dialog without a window: the procedure's progress texts go nowhere.
class NullDialog : public platform::Dialog {
public:
    platform::WindowHandle Handle() const override { return {}; }
    bool HasControl(int) const override { return true; }
    std::vector<int> ControlNumbers() const override { return {}; }
    void SetCaption(std::string_view) override {}
    std::string Caption() const override { return {}; }
    std::string Text(int) const override { return {}; }
    void SetText(int, std::string_view) override {}
    void SetTextLimit(int, int) override {}
    int CheckState(int) const override { return 0; }
    void SetCheck(int, int) override {}
    void Enable(int, bool) override {}
    bool IsEnabled(int) const override { return true; }
    void Show(int, bool) override {}
    bool IsVisible(int) const override { return true; }
    void SetFocus(int) override {}
    int FocusedControl() const override { return 0; }
    void SelectText(int, int, int) override {}
    void GetSelection(int, int& start, int& end) const override { start = end = 0; }
    void ClearList(int) override {}
    int AddListItem(int, std::string_view) override { return 0; }
    int ListCount(int) const override { return 0; }
    std::string ListItem(int, int) const override { return {}; }
    void SetListSelection(int, int) override {}
    int ListSelection(int) const override { return -1; }
    void SetScrollRange(int, int, int) override {}
    void GetScrollRange(int, int& min, int& max) const override { min = max = 0; }
    void SetScrollPos(int, int) override {}
    int ScrollPos(int) const override { return 0; }
    bool SetTimer(int, unsigned) override { return true; }
    void KillTimer(int) override {}
    bool GetIndicator(int, platform::IndicatorFields&) const override { return false; }
    void SetIndicator(int, const platform::IndicatorFields&) override {}
    std::optional<platform::DialogFont> Font() const override { return std::nullopt; }
    std::optional<platform::DialogFont> ControlFont(int) const override { return std::nullopt; }
    void SetControlFont(int, const platform::DialogFont&) override {}
    platform::Rect ControlRect(int) const override { return {}; }
    void EndDialog(int) override {}
};

// The I-V characteristic on Benchsim as the program runs it: the junction's
// source (16-bit DAC, device 3) as the one Sweep/Define Ic current, its
// voltage input read by a positive and a negative voltmeter, the default
// delays and averaging (one sample a reading), MaxDACStep 4.
struct SweepSetup {
    SweepSetup(const char* path, platform::Host& host, std::uint16_t step) : ui(host) {
        library = daq::LoadDaqDriver(path, real, error);
        if (!library.IsLoaded())
            return;
        Recorder::aoWrite = real.AO_Write;
        Recorder::aiRead = real.AI_Read;
        recording = real;
        recording.AO_Write = &Recorder::AoWrite;
        recording.AI_Read = &Recorder::AiRead;
        daq::BoardReport report;
        if (daq::DiscoverBoards(real, boards, report, "/nonexistent/") != 0) {
            error = "Benchsim shows no boards";
            return;
        }
        daq::VirtualCurrent& c = state.EditChannels().VirtualCurrents[0];
        c.kind = daq::CurrentDefineIcPlus;
        c.DACSlot = 0;
        c.DACChan = 0;
        c.R = 1000.0f;
        for (int v = 0; v < 2; ++v) {
            daq::VirtualVoltage& vm =
                state.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
            vm.kind = v == 0 ? daq::VoltagePositive : daq::VoltageNegative;
            vm.ADCSlot = 0;
            vm.ADCChan = 1;
            vm.ADCGain = 1.0f;
            vm.extGain = 1.0f;
        }
        daq::ResizeAveragingArray(state);
        daq::InitCurrentReadings(state);
        active = real;
        measure.sweeps[measure::kWorkingSweep1] = {0, 65535, step, 0, &daq::FindDefineIcCurrent};
        char pattern[] = "/tmp/quorbit-sweep-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            error = "no folder for the journal";
            return;
        }
        folder = pattern;
        journal.SetPath(folder + "/kyn.journal");
        context.journal = &journal;
        ready = true;
    }
    ~SweepSetup() {
        journal.End();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    SweepSetup(const SweepSetup&) = delete;
    SweepSetup& operator=(const SweepSetup&) = delete;

    // The journal is opened before the procedure runs and closed after it,
    // as the measurement dialog does.
    bool BeginJournal() {
        return journal.Begin(pictures.CurrentPicture, state, ui.host.TickCount());
    }
    void EndJournal() { journal.End(); }

    // One whole characteristic; the number of points measured.
    int Run(platform::Dialog& dialog) {
        measure::MeasureIVC(context, dialog);
        return pictures.CurrentPicture.count > 0 ? pictures.CurrentPicture.curves[0].count : 0;
    }

    std::vector<DriverCall> Record(platform::Dialog& dialog) {
        std::vector<DriverCall> calls;
        Recorder::calls = &calls;
        active = recording;
        BeginJournal();
        Run(dialog);
        EndJournal();
        active = real;
        Recorder::calls = nullptr;
        return calls;
    }

    std::string error;
    bool ready = false;
    DaqDriver real{};
    DaqDriver recording{};
    DaqDriver active{}; // the table the program calls: the real one or the recorder
    daq::DriverLibrary library;
    daq::BoardTables boards;
    Ui ui;
    std::uint16_t maxDacStep = 4;
    daq::DaqState state{ui, active, boards, maxDacStep};
    Pictures pictures;
    ProgramOptions options;
    measure::MeasureState measure;
    measure::MeasureContext context{ui, state, pictures, options, measure};
    std::string folder;
    measure::MeasurementJournal journal;
};

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace quorbit::bench
