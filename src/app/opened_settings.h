// The settings a data file brings with it. A DAT file's info file holds the
// channels it was measured with (kinds, boards, resistances, gains), the
// averaging and the Ic(H) setup; File > Open and Add make them the live
// ones, as stored files have always relied on. The user is told, once and
// without a box to click away, which of them changed and how to get the
// previous ones back.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daq/averaging.h"
#include "daq/virtual_channels.h"

namespace quorbit {
struct SettingTable;
}

namespace quorbit::app {

class Program;

// The live values a file may replace, as the user reads them.
struct SettingsSeen {
    std::array<daq::VirtualCurrent, daq::kVirtualChannelCount> currents{};
    std::array<daq::VirtualVoltage, daq::kVirtualChannelCount> voltages{};
    daq::AveragingSettings averaging;
    // "[section] key" and value text of each Ic(H) setup row.
    std::vector<std::pair<std::string, std::string>> icH;
};

SettingsSeen SeeSettings(const Program& program);
SettingsSeen SeeSettings(const daq::VirtualChannels& channels, const daq::AveragingSettings& a,
                         const SettingTable& icHSetup);

// One line per setting that differs: "Current 2 kind: WaveForm 0 -> NotConnected".
std::vector<std::string> SettingChanges(const SettingsSeen& before, const SettingsSeen& after);

// The notice's text for the file at `path`.
std::string OpenedSettingsNotice(std::string_view path, const std::vector<std::string>& changes);

} // namespace quorbit::app
