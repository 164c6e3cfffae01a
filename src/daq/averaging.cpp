#include "daq/averaging.h"

#include <algorithm>
#include <new>

namespace quorbit::daq {

namespace {

constexpr std::string_view kSection = "Math";

// The largest count the dialog accepts: the samples of one reading once had
// to fit one 64 KB segment.
constexpr std::uint16_t kMaxDialogCount = 32766;

std::vector<SettingField> KeyedRows(AveragingSettings& s) {
    std::vector<SettingField> rows;
    rows.push_back(UnsignedIntRow(ControlCurrentTimes, s.GetCurrentAveragingTimes, kSection,
                                  "GetCurrentAveragingTimes", 1, 65535));
    rows.push_back(UnsignedIntRow(ControlCurrentStart, s.GetCurrentAveragingStart, kSection,
                                  "GetCurrentAveragingStart", 0, 32767));
    rows.push_back(UnsignedIntRow(ControlVoltageTimes, s.GetVoltageAveragingTimes, kSection,
                                  "GetVoltageAveragingTimes", 1, 65535));
    rows.push_back(UnsignedIntRow(ControlVoltageStart, s.GetVoltageAveragingStart, kSection,
                                  "GetVoltageAveragingStart", 0, 32767));
    rows.push_back(CheckBoxRow(ControlTurbo, s.TurboAveraging, kSection, "TurboAveraging"));
    rows.push_back(RealRow(ControlSampleRate, s.TA_SampleRate, kSection, "TA_SampleRate", 0.00153f,
                           500000.0f));
    return rows;
}

// Returns 0, or the control of the count or the start that breaks the rule.
int CheckPair(std::uint16_t times, std::uint16_t start, int timesControl, int startControl) {
    if (times < 1 || times > kMaxDialogCount)
        return timesControl;
    if (start > (times - 1) / 2)
        return startControl;
    return 0;
}

bool RepairPair(std::uint16_t& times, std::uint16_t& start) {
    const int bad = CheckPair(times, start, 1, 2);
    if (bad == 1)
        times = 1;
    if (bad != 0)
        start = 0;
    return bad == 0;
}

} // namespace

SettingTable MakeAveragingTable(AveragingSettings& settings) {
    SettingTable table;
    table.rows = KeyedRows(settings);
    table.rows.push_back(
        SignedIntRow(ControlAveragingStatus, settings.AveragingStatus, "", "", -32768, 32767));
    return table;
}

SettingTable MakeAveragingFileTable(AveragingSettings& settings) {
    SettingTable table;
    table.rows = KeyedRows(settings);
    return table;
}

int CheckAveragingCounts(std::uint16_t currentTimes, std::uint16_t currentStart,
                         std::uint16_t voltageTimes, std::uint16_t voltageStart) {
    if (int bad = CheckPair(currentTimes, currentStart, ControlCurrentTimes, ControlCurrentStart))
        return bad;
    return CheckPair(voltageTimes, voltageStart, ControlVoltageTimes, ControlVoltageStart);
}

int CheckAveragingSettings(const AveragingSettings& s) {
    return CheckAveragingCounts(s.GetCurrentAveragingTimes, s.GetCurrentAveragingStart,
                                s.GetVoltageAveragingTimes, s.GetVoltageAveragingStart);
}

bool RepairAveragingCounts(AveragingSettings& s) {
    const bool currentsOk = RepairPair(s.GetCurrentAveragingTimes, s.GetCurrentAveragingStart);
    const bool voltagesOk = RepairPair(s.GetVoltageAveragingTimes, s.GetVoltageAveragingStart);
    return currentsOk && voltagesOk;
}

bool AveragingArray::Resize(std::size_t entries) {
    entries = std::max<std::size_t>(entries, 1);
    if (refuseAllocation && refuseAllocation(entries))
        return false;
    std::unique_ptr<std::uint16_t[]> fresh(new (std::nothrow) std::uint16_t[entries]);
    if (!fresh)
        return false;
    // Samples never outlive a reading, so nothing needs to be carried over.
    buffer_ = std::move(fresh);
    capacity_ = entries;
    return true;
}

std::uint32_t TrimmedSum(std::uint16_t* samples, std::size_t n, std::size_t drop) {
    if (samples == nullptr || n == 0 || 2 * drop >= n)
        return 0;
    if (drop > 0) {
        // The `drop` smallest to the front, then the `drop` largest of the
        // rest to the back: the middle holds the same samples as the middle
        // of the sorted buffer.
        std::nth_element(samples, samples + drop, samples + n);
        std::nth_element(samples + drop, samples + (n - drop), samples + n);
    }
    std::uint32_t sum = 0;
    for (std::size_t k = drop; k < n - drop; ++k)
        sum += samples[k];
    return sum;
}

} // namespace quorbit::daq
