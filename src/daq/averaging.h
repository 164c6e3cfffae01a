// Averaging of many ADC samples into one reading: the settings (number of
// samples and how many are dropped at each end, for currents and for
// voltages, and the buffered "turbo" acquisition), the shared sample buffer,
// and the trimmed mean itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "settings/setting_table.h"

namespace quorbit::daq {

// The settings variables, with the values the program starts with. The
// counts start at 0 (no built-in default); the check after loading makes
// them usable.
struct AveragingSettings {
    std::uint16_t GetCurrentAveragingTimes = 0; // N of the check inputs of currents
    std::uint16_t GetCurrentAveragingStart = 0; // S: samples dropped at each end
    std::uint16_t GetVoltageAveragingTimes = 0; // N of the voltmeters
    std::uint16_t GetVoltageAveragingStart = 0;
    std::uint16_t TurboAveraging = 0; // 1: one buffered acquisition when N > 3
    float TA_SampleRate = 1000.0f;    // samples per second of the buffered acquisition
    // Shown only: -13 at the start of every averaged reading, then the status
    // of the buffered acquisition when one was attempted.
    std::int16_t AveragingStatus = 0;
};

// Controls of the Averaging Setup dialog.
enum AveragingControl : std::uint16_t {
    ControlCurrentTimes = 1010,
    ControlCurrentStart = 1001,
    ControlVoltageTimes = 1002,
    ControlVoltageStart = 1003,
    ControlTurbo = 1098,
    ControlSampleRateLabel = 1011,
    ControlSampleRate = 1231,
    ControlAveragingStatus = 1233,
};

// The Averaging Setup dialog's table: the six keyed rows of section "Math"
// and the status row, which has no key and is only shown.
SettingTable MakeAveragingTable(AveragingSettings& settings);
// The keyed rows only: what the settings file and a data file's info file
// hold.
SettingTable MakeAveragingFileTable(AveragingSettings& settings);

// The rule of the dialog's OK and Save: N of 1-32766 and S of at most
// (N - 1) / 2, first for currents, then for voltages. Returns 0 when all
// four hold, else the control of the first field that breaks it.
int CheckAveragingCounts(std::uint16_t currentTimes, std::uint16_t currentStart,
                         std::uint16_t voltageTimes, std::uint16_t voltageStart);
int CheckAveragingSettings(const AveragingSettings& settings);

// The check after loading: a set whose N breaks the rule becomes N = 1,
// S = 0 (one plain sample); one whose S alone breaks it keeps N with S = 0.
// A count of 0 would leave nothing to divide by. Returns true when nothing
// had to change.
bool RepairAveragingCounts(AveragingSettings& settings);

// The one sample buffer that every averaged reading shares, so that no
// memory is taken per reading. Without a buffer it holds one built-in entry.
class AveragingArray {
public:
    AveragingArray() = default;
    AveragingArray(const AveragingArray&) = delete;
    AveragingArray& operator=(const AveragingArray&) = delete;

    std::uint16_t* data() { return buffer_ ? buffer_.get() : &single_; }
    std::size_t capacity() const { return buffer_ ? capacity_ : 1; }
    bool allocated() const { return static_cast<bool>(buffer_); }

    // Makes room for `entries` samples (0 taken as 1). False when the memory
    // was refused: the old buffer, or the built-in entry, stays in use.
    bool Resize(std::size_t entries);

    // Tests set this to refuse allocations of the given size.
    std::function<bool(std::size_t entries)> refuseAllocation;

private:
    std::unique_ptr<std::uint16_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::uint16_t single_ = 0;
};

// The 32-bit sum of the samples that remain when the `drop` lowest and the
// `drop` highest are set aside: exactly the sum of entries drop ..
// n - drop - 1 of the samples sorted in ascending order, found by partial
// selection in linear time. The buffer is reordered. Requires 2 * drop < n.
std::uint32_t TrimmedSum(std::uint16_t* samples, std::size_t n, std::size_t drop);

} // namespace quorbit::daq
