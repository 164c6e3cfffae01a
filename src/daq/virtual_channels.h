// The 32 logical current sources and 32 logical voltmeters that measurements
// work with. Each is bound by the user to a channel of a discovered board and
// given a role (its kind); the procedures find "the" sweep current, the
// connected voltmeters or the thermometer input through the lookups here.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "daq/boards.h"
#include "platform/fixed_text.h"

namespace quorbit::daq {

constexpr int kVirtualChannelCount = 32;

// Roles of a current source. Kinds 2 and 3 form the Define-Ic group, 4 and 5
// the Sweep-2 group; 3 and 5 are the negative members, which receive the
// mirrored DAC reading so that both polarities move together.
enum CurrentKind : std::int16_t {
    CurrentNotConnected = 0,
    CurrentConstant = 1,
    CurrentDefineIcPlus = 2,
    CurrentDefineIcMinus = 3,
    CurrentSweep2Plus = 4,
    CurrentSweep2Minus = 5,
    CurrentWaveformFirst = 6, // "WaveForm 0": output of waveform program kind - 6
    CurrentWaveformLast = 21, // "WaveForm 15"
};

enum VoltageKind : std::int16_t {
    VoltageNotConnected = 0,
    VoltagePositive = 1,
    VoltageNegative = 2, // the reading is negated
    VoltageTSensor = 3,  // the thermometer input
};

// The display texts of the kinds, indexed by kind.
std::string_view CurrentKindText(int kind);
std::string_view VoltageKindText(int kind);

// Bit 0 of VirtualCurrent::flag: the current is read back through its check
// input instead of being taken from the last DAC reading written.
constexpr std::int16_t kCurrentCheckInput = 0x1;

// Every field is zero until the first load; what a key missing from the
// settings file gives is DefaultVirtualCurrent() / DefaultVirtualVoltage().
struct VirtualCurrent {
    std::int16_t kind = 0;
    std::int16_t DACSlot = 0; // index into DacBoards
    std::int16_t DACChan = 0;
    FixedText<128> comment;
    std::int16_t ADCSlot = 0; // index into AdcBoards of the check input
    std::int16_t ADCChan = 0;
    float ADCGain = 0.0f; // amplifier gain of the check input
    float extGain = 0.0f; // external amplifier in front of the check input
    float R = 0.0f;       // ohms: output voltage / R = current
    std::int16_t flag = 0;
};

struct VirtualVoltage {
    std::int16_t kind = 0;
    FixedText<128> comment;
    std::int16_t ADCSlot = 0; // index into AdcBoards
    std::int16_t ADCChan = 0;
    float ADCGain = 0.0f;
    float extGain = 0.0f;
};

bool operator==(const VirtualCurrent& a, const VirtualCurrent& b);
bool operator==(const VirtualVoltage& a, const VirtualVoltage& b);

// What a key missing from the settings file gives.
VirtualCurrent DefaultVirtualCurrent();
VirtualVoltage DefaultVirtualVoltage();

// The two tables, beside the boards they refer to.
struct VirtualChannels {
    explicit VirtualChannels(const BoardTables& b) : boards(b) {}

    const BoardTables& boards;
    std::array<VirtualCurrent, kVirtualChannelCount> VirtualCurrents{};
    std::array<VirtualVoltage, kVirtualChannelCount> VirtualVoltages{};
};

// The program's own tables (DaqState::channels). Everyone reads them; they
// are written only through Edit(), which counts each write, so that what was
// made from the tables before (the settings the catalog recorded with the
// last run) is known to hold still by comparing one count, without reading
// the tables. Taking Edit()'s reference counts as the write: it is taken
// where the write is made and not kept, since what went through a kept
// reference after the next count was read would not be counted.
//
// Another thread may be lent the tables as they are at one moment (Lend):
// it copies them when it gets to it (TakeLoan). Should the program write
// them before, Edit() first makes that copy for the borrower, so the copy
// always holds the tables of the moment of the loan, and the program pays
// for it only when it writes before the borrower took it.
class ChannelStore {
public:
    explicit ChannelStore(const BoardTables& boards) : tables_(boards) {}
    ChannelStore(const ChannelStore&) = delete;
    ChannelStore& operator=(const ChannelStore&) = delete;

    const VirtualChannels& Tables() const { return tables_; }
    VirtualChannels& Edit() {
        ++changes_;
        if (lent_.load(std::memory_order_acquire) != nullptr)
            Settle();
        return tables_;
    }
    // How many writes there were: another count than the one read before
    // means the tables may have changed since.
    std::uint64_t Changes() const { return changes_; }

    // The program's thread lends the tables as they are now: `copy` gets
    // them at the borrower's TakeLoan, or at the next Edit(), whichever
    // comes first. An earlier loan not yet taken is settled first. `copy`
    // is the borrower's alone, and lent no other time, until its TakeLoan
    // returns; the borrower takes every loan before the store goes.
    void Lend(VirtualChannels& copy);
    // The borrower's thread: fills `copy` with the tables of its loan (or
    // waits for the program, copying them for it at that moment, to finish).
    void TakeLoan(VirtualChannels& copy) const;

private:
    void Settle();
    // What lent_ holds while one side copies.
    VirtualChannels* Taking() const { return const_cast<VirtualChannels*>(&tables_); }

    VirtualChannels tables_;
    std::uint64_t changes_ = 0;
    // The copy a loan waits to have filled; Taking() while one side fills
    // it; null when no loan waits.
    mutable std::atomic<VirtualChannels*> lent_{nullptr};
};

// What a repair reset, one bit per rule.
enum RepairBits : unsigned {
    RepairKind = 0x1,
    RepairDacSlot = 0x2,
    RepairDacChan = 0x4,
    RepairAdcSlot = 0x10,
    RepairAdcChan = 0x20,
    RepairExtGain = 0x100,
    RepairR = 0x200,
};

// Brings a loaded record back onto the boards that exist. Slots and channels
// are compared as unsigned numbers, so negative ones are reset too. The ADC
// gain is snapped to one the board offers (no bit). Returns the bits of what
// was reset.
unsigned RepairVirtualCurrent(const BoardTables& boards, VirtualCurrent& record);
unsigned RepairVirtualVoltage(const BoardTables& boards, VirtualVoltage& record);

// Settings file: sections "Virtual Currents" and "Virtual Voltages".
// Loading reads every key with its default and repairs the record; an index
// outside 0-31 does nothing.
void LoadVirtualCurrent(VirtualChannels& channels, int i, std::string_view path);
void LoadVirtualVoltage(VirtualChannels& channels, int v, std::string_view path);
void SaveVirtualCurrent(const VirtualChannels& channels, int i, std::string_view path);
void SaveVirtualVoltage(const VirtualChannels& channels, int v, std::string_view path);
// All 32 currents, then all 32 voltages.
void LoadVirtualChannels(VirtualChannels& channels, std::string_view path);
// All 32 voltages, then all 32 currents.
void SaveVirtualChannels(const VirtualChannels& channels, std::string_view path);

// Lookups. An index outside 0-31 belongs to no role; the finders return the
// lowest index with the role, or -1.
// The predicates are inline: the ramp of a swept group asks them for every
// member.
inline bool IsWaveformCurrentKind(std::int16_t kind) {
    return kind >= CurrentWaveformFirst && kind <= CurrentWaveformLast;
}
inline bool IsDefineIcKind(std::int16_t kind) {
    return kind == CurrentDefineIcPlus || kind == CurrentDefineIcMinus;
}
inline bool IsSweep2Kind(std::int16_t kind) {
    return kind == CurrentSweep2Plus || kind == CurrentSweep2Minus;
}
inline bool IsConnectedVoltageKind(std::int16_t kind) {
    return kind == VoltagePositive || kind == VoltageNegative;
}
inline bool IsWaveformCurrent(const VirtualChannels& channels, int i) {
    return i >= 0 && i < kVirtualChannelCount &&
           IsWaveformCurrentKind(channels.VirtualCurrents[static_cast<std::size_t>(i)].kind);
}
inline bool IsDefineIcCurrent(const VirtualChannels& channels, int i) {
    return i >= 0 && i < kVirtualChannelCount &&
           IsDefineIcKind(channels.VirtualCurrents[static_cast<std::size_t>(i)].kind);
}
inline bool IsSweep2Current(const VirtualChannels& channels, int i) {
    return i >= 0 && i < kVirtualChannelCount &&
           IsSweep2Kind(channels.VirtualCurrents[static_cast<std::size_t>(i)].kind);
}
inline bool IsConnectedVoltage(const VirtualChannels& channels, int v) {
    return v >= 0 && v < kVirtualChannelCount &&
           IsConnectedVoltageKind(channels.VirtualVoltages[static_cast<std::size_t>(v)].kind);
}
int CountWaveformCurrents(const VirtualChannels& channels);
int FirstWaveformCurrent(const VirtualChannels& channels);
int FindDefineIcCurrent(const VirtualChannels& channels);
int FindSweep2Current(const VirtualChannels& channels);
int FindConnectedVoltage(const VirtualChannels& channels);
// Number of connected voltmeters (kinds Positive and Negative); when a list
// is given their indices are stored in it in ascending order (it must hold
// 32 entries).
int ListConnectedVoltages(const VirtualChannels& channels, std::int16_t* list = nullptr);
int FindTSensorVoltage(const VirtualChannels& channels);

// The board a record names, or null when its slot is not below the table's
// count. Slots are compared unsigned, so a negative one names no board.
inline const BoardInfo* DacBoardOf(const BoardTables& boards, const VirtualCurrent& current) {
    const auto slot = static_cast<std::uint16_t>(current.DACSlot);
    return slot < std::min<std::size_t>(boards.dacCount, kMaxBoards) ? &boards.DacBoards[slot]
                                                                     : nullptr;
}
inline const BoardInfo* AdcBoardOf(const BoardTables& boards, const VirtualCurrent& current) {
    const auto slot = static_cast<std::uint16_t>(current.ADCSlot);
    return slot < std::min<std::size_t>(boards.adcCount, kMaxBoards) ? &boards.AdcBoards[slot]
                                                                     : nullptr;
}
inline const BoardInfo* AdcBoardOf(const BoardTables& boards, const VirtualVoltage& voltage) {
    const auto slot = static_cast<std::uint16_t>(voltage.ADCSlot);
    return slot < std::min<std::size_t>(boards.adcCount, kMaxBoards) ? &boards.AdcBoards[slot]
                                                                     : nullptr;
}

// readingMin + readingMax - r of current i's DAC board (16-bit arithmetic):
// the reading that gives the opposite output. Returns r for an index outside
// 0-31 or a DAC slot that names no board.
inline std::uint16_t MirrorReading(const VirtualChannels& channels, int i, std::uint16_t r) {
    if (i < 0 || i >= kVirtualChannelCount)
        return r;
    const BoardInfo* board =
        DacBoardOf(channels.boards, channels.VirtualCurrents[static_cast<std::size_t>(i)]);
    if (board == nullptr)
        return r;
    return static_cast<std::uint16_t>(board->readingMin + board->readingMax - r);
}
// The reading current i must be given so that it carries r in the polarity
// of a positive member: mirrored for kinds 3 and 5, else r (also for i < 0).
inline std::uint16_t OutputReading(const VirtualChannels& channels, int i, std::uint16_t r) {
    if (i < 0 || i >= kVirtualChannelCount)
        return r;
    const std::int16_t kind = channels.VirtualCurrents[static_cast<std::size_t>(i)].kind;
    if (kind == CurrentDefineIcMinus || kind == CurrentSweep2Minus)
        return MirrorReading(channels, i, r);
    return r;
}

} // namespace quorbit::daq
