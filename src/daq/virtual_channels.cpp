#include "daq/virtual_channels.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "settings/settings_file.h"

namespace quorbit::daq {

namespace {

constexpr std::string_view kCurrentSection = "Virtual Currents";
constexpr std::string_view kVoltageSection = "Virtual Voltages";

constexpr std::array<std::string_view, 22> kCurrentKindTexts = {
    "NotConnected", "Contsant",    "+Sweep/Define Ic", "-Sweep/Define Ic", "+Sweep 2",
    "-Sweep 2",     "WaveForm 0",  "WaveForm 1",       "WaveForm 2",       "WaveForm 3",
    "WaveForm 4",   "WaveForm 5",  "WaveForm 6",       "WaveForm 7",       "WaveForm 8",
    "WaveForm 9",   "WaveForm 10", "WaveForm 11",      "WaveForm 12",      "WaveForm 13",
    "WaveForm 14",  "WaveForm 15",
};
constexpr std::array<std::string_view, 4> kVoltageKindTexts = {"Not Connected", "Positive",
                                                               "Negative", "T-sensor"};

bool ValidIndex(int i) {
    return i >= 0 && i < kVirtualChannelCount;
}

// "VirtCurr[007].kind" and the like.
std::string Key(const char* prefix, int index, const char* field) {
    char text[64];
    std::snprintf(text, sizeof text, "%s[%03d].%s", prefix, index, field);
    return text;
}

float ReadFloat(std::string_view section, const std::string& key, float defaultValue,
                std::string_view path) {
    return NarrowToFloat(ReadRealSetting(section, key, defaultValue, path));
}

template <std::size_t N>
void ReadComment(std::string_view section, const std::string& key, FixedText<N>& comment,
                 std::string_view path) {
    char text[N];
    ReadStringSetting(section, key, "", text, sizeof text, path);
    comment.Assign(text);
}

// Channel counts and board counts are compared unsigned: a negative slot or
// channel from a hand-edited file is as invalid as one that is too large.
bool Below(std::int16_t value, int limit) {
    return static_cast<std::uint16_t>(value) < static_cast<unsigned>(limit < 0 ? 0 : limit);
}

// The entries a table really holds, whatever its count claims.
int Entries(std::uint16_t count) {
    return std::min<int>(count, static_cast<int>(kMaxBoards));
}

// A gain the board really offers: the last entry equal to the stored one,
// else the board's first gain. A board without a gain list knows only the
// unity gain its driver reads with by default.
float SnapGain(const BoardInfo& board, float gain) {
    if (board.gains.empty())
        return 1.0f;
    float snapped = board.gains.front();
    for (float g : board.gains)
        if (g == gain)
            snapped = g;
    return snapped;
}

unsigned RepairAdcBinding(const BoardTables& boards, std::int16_t& slot, std::int16_t& chan,
                          float& gain) {
    unsigned bits = 0;
    if (!Below(slot, Entries(boards.adcCount))) {
        slot = 0;
        bits |= RepairAdcSlot;
    }
    // Slot 0 of an empty table is a zeroed entry with no channels.
    const BoardInfo& board = boards.AdcBoards[static_cast<std::size_t>(slot)];
    if (!Below(chan, board.channels)) {
        chan = 0;
        bits |= RepairAdcChan;
    }
    gain = SnapGain(board, gain);
    return bits;
}

} // namespace

std::string_view CurrentKindText(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kCurrentKindTexts.size()))
        return {};
    return kCurrentKindTexts[static_cast<std::size_t>(kind)];
}

std::string_view VoltageKindText(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kVoltageKindTexts.size()))
        return {};
    return kVoltageKindTexts[static_cast<std::size_t>(kind)];
}

bool operator==(const VirtualCurrent& a, const VirtualCurrent& b) {
    return a.kind == b.kind && a.DACSlot == b.DACSlot && a.DACChan == b.DACChan &&
           a.comment.view() == b.comment.view() && a.ADCSlot == b.ADCSlot &&
           a.ADCChan == b.ADCChan && a.ADCGain == b.ADCGain && a.extGain == b.extGain &&
           a.R == b.R && a.flag == b.flag;
}

bool operator==(const VirtualVoltage& a, const VirtualVoltage& b) {
    return a.kind == b.kind && a.comment.view() == b.comment.view() && a.ADCSlot == b.ADCSlot &&
           a.ADCChan == b.ADCChan && a.ADCGain == b.ADCGain && a.extGain == b.extGain;
}

VirtualCurrent DefaultVirtualCurrent() {
    VirtualCurrent c;
    c.DACChan = -1;
    c.ADCGain = 1.0f;
    c.extGain = 1.0f;
    c.R = 1.0f;
    return c;
}

VirtualVoltage DefaultVirtualVoltage() {
    VirtualVoltage v;
    v.ADCGain = 1.0f;
    v.extGain = 1.0f;
    return v;
}

unsigned RepairVirtualCurrent(const BoardTables& boards, VirtualCurrent& record) {
    unsigned bits = 0;
    if (static_cast<std::uint16_t>(record.kind) > CurrentWaveformLast) {
        record.kind = CurrentNotConnected;
        bits |= RepairKind;
    }
    if (!Below(record.DACSlot, Entries(boards.dacCount))) {
        record.DACSlot = 0;
        bits |= RepairDacSlot;
    }
    const BoardInfo& dac = boards.DacBoards[static_cast<std::size_t>(record.DACSlot)];
    if (!Below(record.DACChan, dac.channels)) {
        record.DACChan = 0;
        bits |= RepairDacChan;
    }
    bits |= RepairAdcBinding(boards, record.ADCSlot, record.ADCChan, record.ADCGain);
    if (record.extGain == 0.0f) {
        record.extGain = 1.0f;
        bits |= RepairExtGain;
    }
    if (record.R == 0.0f) {
        record.R = 1.0f;
        bits |= RepairR;
    }
    return bits;
}

unsigned RepairVirtualVoltage(const BoardTables& boards, VirtualVoltage& record) {
    unsigned bits = 0;
    if (static_cast<std::uint16_t>(record.kind) > VoltageTSensor) {
        record.kind = VoltageNotConnected;
        bits |= RepairKind;
    }
    bits |= RepairAdcBinding(boards, record.ADCSlot, record.ADCChan, record.ADCGain);
    if (record.extGain == 0.0f) {
        record.extGain = 1.0f;
        bits |= RepairExtGain;
    }
    return bits;
}

void LoadVirtualCurrent(VirtualChannels& channels, int i, std::string_view path) {
    if (!ValidIndex(i))
        return;
    const std::string_view s = kCurrentSection;
    const VirtualCurrent d = DefaultVirtualCurrent();
    VirtualCurrent& c = channels.VirtualCurrents[static_cast<std::size_t>(i)];
    c.kind = ReadIntSetting(s, Key("VirtCurr", i, "kind"), d.kind, path);
    ReadComment(s, Key("VirtCurr", i, "comment"), c.comment, path);
    c.DACSlot = ReadIntSetting(s, Key("VirtCurr", i, "DACSlot"), d.DACSlot, path);
    c.DACChan = ReadIntSetting(s, Key("VirtCurr", i, "DACChan"), d.DACChan, path);
    c.ADCSlot = ReadIntSetting(s, Key("VirtCurr", i, "ADCSlot"), d.ADCSlot, path);
    c.ADCChan = ReadIntSetting(s, Key("VirtCurr", i, "ADCChan"), d.ADCChan, path);
    c.ADCGain = ReadFloat(s, Key("VirtCurr", i, "ADCGain"), d.ADCGain, path);
    c.extGain = ReadFloat(s, Key("VirtCurr", i, "extGain"), d.extGain, path);
    c.R = ReadFloat(s, Key("VirtCurr", i, "R"), d.R, path);
    c.flag = ReadIntSetting(s, Key("VirtCurr", i, "flag"), d.flag, path);
    RepairVirtualCurrent(channels.boards, c);
}

void LoadVirtualVoltage(VirtualChannels& channels, int v, std::string_view path) {
    if (!ValidIndex(v))
        return;
    const std::string_view s = kVoltageSection;
    const VirtualVoltage d = DefaultVirtualVoltage();
    VirtualVoltage& r = channels.VirtualVoltages[static_cast<std::size_t>(v)];
    r.kind = ReadIntSetting(s, Key("VirtVolt", v, "kind"), d.kind, path);
    ReadComment(s, Key("VirtVolt", v, "comment"), r.comment, path);
    r.ADCSlot = ReadIntSetting(s, Key("VirtVolt", v, "ADCSlot"), d.ADCSlot, path);
    r.ADCChan = ReadIntSetting(s, Key("VirtVolt", v, "ADCChan"), d.ADCChan, path);
    r.ADCGain = ReadFloat(s, Key("VirtVolt", v, "ADCGain"), d.ADCGain, path);
    r.extGain = ReadFloat(s, Key("VirtVolt", v, "extGain"), d.extGain, path);
    RepairVirtualVoltage(channels.boards, r);
}

void SaveVirtualCurrent(const VirtualChannels& channels, int i, std::string_view path) {
    if (!ValidIndex(i))
        return;
    const std::string_view s = kCurrentSection;
    const VirtualCurrent& c = channels.VirtualCurrents[static_cast<std::size_t>(i)];
    WriteSettingFormatted(s, Key("VirtCurr", i, "kind"), "%d", c.kind, path);
    WriteStringSetting(s, Key("VirtCurr", i, "comment"), c.comment.view(), path);
    WriteSettingFormatted(s, Key("VirtCurr", i, "DACSlot"), "%d", c.DACSlot, path);
    WriteSettingFormatted(s, Key("VirtCurr", i, "DACChan"), "%d", c.DACChan, path);
    WriteSettingFormatted(s, Key("VirtCurr", i, "ADCSlot"), "%d", c.ADCSlot, path);
    WriteSettingFormatted(s, Key("VirtCurr", i, "ADCChan"), "%d", c.ADCChan, path);
    WriteSettingFormatted(s, Key("VirtCurr", i, "ADCGain"), "%G", double{c.ADCGain}, path);
    WriteSettingFormatted(s, Key("VirtCurr", i, "extGain"), "%G", double{c.extGain}, path);
    WriteSettingFormatted(s, Key("VirtCurr", i, "R"), "%G", double{c.R}, path);
    WriteSettingFormatted(s, Key("VirtCurr", i, "flag"), "%d", c.flag, path);
}

void SaveVirtualVoltage(const VirtualChannels& channels, int v, std::string_view path) {
    if (!ValidIndex(v))
        return;
    const std::string_view s = kVoltageSection;
    const VirtualVoltage& r = channels.VirtualVoltages[static_cast<std::size_t>(v)];
    WriteSettingFormatted(s, Key("VirtVolt", v, "kind"), "%d", r.kind, path);
    WriteStringSetting(s, Key("VirtVolt", v, "comment"), r.comment.view(), path);
    WriteSettingFormatted(s, Key("VirtVolt", v, "ADCSlot"), "%d", r.ADCSlot, path);
    WriteSettingFormatted(s, Key("VirtVolt", v, "ADCChan"), "%d", r.ADCChan, path);
    WriteSettingFormatted(s, Key("VirtVolt", v, "ADCGain"), "%G", double{r.ADCGain}, path);
    WriteSettingFormatted(s, Key("VirtVolt", v, "extGain"), "%G", double{r.extGain}, path);
}

void LoadVirtualChannels(VirtualChannels& channels, std::string_view path) {
    for (int i = 0; i < kVirtualChannelCount; ++i)
        LoadVirtualCurrent(channels, i, path);
    for (int v = 0; v < kVirtualChannelCount; ++v)
        LoadVirtualVoltage(channels, v, path);
}

void SaveVirtualChannels(const VirtualChannels& channels, std::string_view path) {
    for (int v = 0; v < kVirtualChannelCount; ++v)
        SaveVirtualVoltage(channels, v, path);
    for (int i = 0; i < kVirtualChannelCount; ++i)
        SaveVirtualCurrent(channels, i, path);
}

int CountWaveformCurrents(const VirtualChannels& channels) {
    int n = 0;
    for (int i = 0; i < kVirtualChannelCount; ++i)
        n += IsWaveformCurrent(channels, i) ? 1 : 0;
    return n;
}

int FirstWaveformCurrent(const VirtualChannels& channels) {
    for (int i = 0; i < kVirtualChannelCount; ++i)
        if (IsWaveformCurrent(channels, i))
            return i;
    return -1;
}

int FindDefineIcCurrent(const VirtualChannels& channels) {
    for (int i = 0; i < kVirtualChannelCount; ++i)
        if (IsDefineIcCurrent(channels, i))
            return i;
    return -1;
}

int FindSweep2Current(const VirtualChannels& channels) {
    for (int i = 0; i < kVirtualChannelCount; ++i)
        if (IsSweep2Current(channels, i))
            return i;
    return -1;
}

int FindConnectedVoltage(const VirtualChannels& channels) {
    for (int v = 0; v < kVirtualChannelCount; ++v)
        if (IsConnectedVoltage(channels, v))
            return v;
    return -1;
}

int ListConnectedVoltages(const VirtualChannels& channels, std::int16_t* list) {
    int n = 0;
    for (int v = 0; v < kVirtualChannelCount; ++v) {
        if (!IsConnectedVoltage(channels, v))
            continue;
        if (list != nullptr)
            list[n] = static_cast<std::int16_t>(v);
        ++n;
    }
    return n;
}

int FindTSensorVoltage(const VirtualChannels& channels) {
    for (int v = 0; v < kVirtualChannelCount; ++v)
        if (channels.VirtualVoltages[static_cast<std::size_t>(v)].kind == VoltageTSensor)
            return v;
    return -1;
}

namespace {
// The two tables, not the boards they refer to (the copy has its own).
void CopyTables(const VirtualChannels& from, VirtualChannels& to) {
    to.VirtualCurrents = from.VirtualCurrents;
    to.VirtualVoltages = from.VirtualVoltages;
}
} // namespace

void ChannelStore::Lend(VirtualChannels& copy) {
    Settle();
    lent_.store(&copy, std::memory_order_release);
}

void ChannelStore::TakeLoan(VirtualChannels& copy) const {
    VirtualChannels* mine = &copy;
    if (lent_.compare_exchange_strong(mine, Taking(), std::memory_order_acquire)) {
        CopyTables(tables_, copy);
        lent_.store(nullptr, std::memory_order_release);
        return;
    }
    // The program filled it (or is filling it) before a write.
    while (lent_.load(std::memory_order_acquire) == Taking())
        std::this_thread::yield();
}

void ChannelStore::Settle() {
    VirtualChannels* lent = lent_.load(std::memory_order_acquire);
    while (lent != nullptr) {
        if (lent == Taking()) {
            // The borrower copies now: a few microseconds.
            std::this_thread::yield();
            lent = lent_.load(std::memory_order_acquire);
        } else if (lent_.compare_exchange_weak(lent, Taking(), std::memory_order_acquire)) {
            CopyTables(tables_, *lent);
            lent_.store(nullptr, std::memory_order_release);
            return;
        }
    }
}

} // namespace quorbit::daq
