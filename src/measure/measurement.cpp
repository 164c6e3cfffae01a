/*
 * Supplies the arithmetic between sweep units and DAC readings, the starting sweeps, curve naming
 * and the report of failed driver calls. A sweep passes from units to readings through
 * ConvertSweepToReadings, with a factor taken from the board its current is bound to; SignedStep
 * and SweepPositions work in whichever scale they are given. The failure report belongs after a
 * measurement, because it writes into the current picture's comment.
 */
#include "measure/measurement.h"

#include <cstdlib>
#include <string>

#include "shell/message.h"

namespace quorbit::measure {

const char* const kCannotStartTitle = "Can not start measurements";
const char* const kNoDefineIcMessage =
    "No Sweep/Define_Ic virtual current found!\nChoose Options|Virtual Currents from menu\nto "
    "select one or more Sweep/Define_Ic current";
const char* const kNoSweep2Message =
    "No Sweep2 virtual current found!\nChoose Options|Virtual Currents from menu\nto select one "
    "or more Sweep2 current";
const char* const kNoVoltageMessage =
    "I don't know what are you going to measure,\nsince all virtual voltages are "
    "disconnected.\nChoose Options|Virtual Voltages from menu\nto select at least one voltage";

// The order must match kSweepIv to kWorkingSweep2, which index this array. Rows 3 and 4 have no
// current to find, so their stop is a count of points, 256 at first.
std::array<SweepRange, 7> InitialSweeps() {
    return {{
        {0, 65535, 128, 0, &daq::FindDefineIcCurrent},
        {0, 65535, 128, 0, &daq::FindSweep2Current},
        {32768, 36864, 129, 0, &daq::FindSweep2Current},
        {0, 256, 1, 0, nullptr},
        {0, 256, 1, 0, nullptr},
        {0, 65535, 1, 0, nullptr},
        {0, 65535, 1, 0, nullptr},
    }};
}

std::int32_t DacReadingCount(const daq::VirtualChannels& channels, int i) {
    if (i < 0 || i >= daq::kVirtualChannelCount)
        return 0;
    const daq::BoardInfo* board =
        daq::DacBoardOf(channels.boards, channels.VirtualCurrents[static_cast<std::size_t>(i)]);
    if (board == nullptr)
        return 0;
    return static_cast<std::int32_t>(board->readingMax) - board->readingMin + 1;
}

std::int32_t SweepUnitsPerReading(const daq::VirtualChannels& channels, int i) {
    const std::int32_t n = DacReadingCount(channels, i);
    if (n <= 0)
        return 1;
    // A board of 4096 readings gives 16. One of more than 65536 would give 0, so the result is
    // held at 1 and callers can divide by it.
    const std::int32_t factor = 65536 / n;
    return factor > 0 ? factor : 1;
}

std::uint16_t SweepToReading(const daq::VirtualChannels& channels, int i, std::uint16_t value) {
    if (i < 0)
        return value;
    // The division drops the remainder: at 16 units per reading 65535 becomes 4095, and 15 becomes
    // 0. ReadingToSweep therefore turns 4095 into 65520, not back into 65535.
    return static_cast<std::uint16_t>(value / SweepUnitsPerReading(channels, i));
}

std::uint16_t ReadingToSweep(const daq::VirtualChannels& channels, int i, std::uint16_t reading) {
    if (i < 0)
        return reading;
    return static_cast<std::uint16_t>(reading * SweepUnitsPerReading(channels, i));
}

std::int32_t RowScrollSpan(std::int32_t readings) {
    std::int32_t r = readings & 0x1FFFF;
    // 65536 readings are halved twice, to 16384, while 4096 stay as they are.
    while (r >= 32768)
        r /= 2;
    return r > 0 ? r : 1;
}

std::int32_t SignedStep(const SweepRange& sweep) {
    // Equal ends count as downward, so such a sweep leaves its range after one position.
    return sweep.start < sweep.stop ? sweep.step : -static_cast<std::int32_t>(sweep.step);
}

std::uint32_t SweepPositions(std::uint16_t start, std::uint16_t stop, std::uint16_t step) {
    // From 0 to 65535 by 128 this is 511 + 1 = 512 positions; the last is 65408, so the stop
    // itself need not be reached.
    const std::uint32_t span = static_cast<std::uint32_t>(std::abs(int(stop) - int(start)));
    return span / (step > 0 ? step : 1) + 1;
}

void ConvertSweepToReadings(const daq::VirtualChannels& channels, int i, SweepRange& sweep) {
    sweep.start = SweepToReading(channels, i, sweep.start);
    sweep.stop = SweepToReading(channels, i, sweep.stop);
    sweep.step = SweepToReading(channels, i, sweep.step);
    // At 16 units per reading a step of 8 becomes 0, which would hold the sweep at its start.
    // Convert a sweep only once, since a second call divides again.
    if (sweep.step == 0)
        sweep.step = 1;
}

void NameCurvesAfterVoltmeters(CurveSet& picture, const daq::VirtualChannels& channels,
                               const VoltageList& voltages, int nv) {
    for (int k = 0; k < nv && k < picture.count; ++k)
        CurveAt(picture, static_cast<std::uint16_t>(k))
            .name.Assign(channels
                             .VirtualVoltages[static_cast<std::size_t>(
                                 voltages[static_cast<std::size_t>(k)])]
                             .comment.view());
}

void AddDriverFailureNote(PictureInfo& info, const daq::DriverFailures& failures) {
    const std::string text = daq::DriverFailureText(failures);
    if (text.empty())
        return;
    std::string comment(info.comment.view());
    if (!comment.empty() && comment.back() != '\n')
        comment += "\r\n";
    comment += text + "\r\n";
    // A full comment gives way at its end: the count must reach the file.
    const std::size_t limit = info.comment.capacity() - 1;
    // Only earlier text is cut: with a limit of 255 and a note of 40 characters, the first 213
    // stay and the note with its line end fills the rest.
    if (comment.size() > limit)
        comment = comment.substr(0, limit - text.size() - 2) + text + "\r\n";
    info.comment.Assign(comment);
}

void ReportDriverFailures(MeasureContext& c) {
    const std::string text = daq::DriverFailureText(c.daq.failures);
    if (text.empty())
        return;
    AddDriverFailureNote(c.pictures.CurrentPicture.info, c.daq.failures);
    ShowMessage(c.ui.host, c.ui.mainWindow, text, "Quorbit",
                platform::mb::Ok | platform::mb::IconExclamation);
}

} // namespace quorbit::measure
