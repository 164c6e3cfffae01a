// The load-all and save-all lists: every subsystem with settings joins them
// at its fixed position, so the file is read and written in the same order
// however the program happened to assemble itself. The order matters: later
// steps may read keys that earlier ones also own ("PenWidth" is read by the
// axes table and again by the curve styles) and some steps check what
// earlier ones loaded.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbit {

// The positions of the two lists.
enum class SettingsSlot : int {
    AxesOptions = 1,
    DelaysOptions = 2,
    PageSetup = 3,
    OtherOptions = 4,
    IcHSetup = 5,
    MathTables = 6, // smoothing, filter, skip extra points, math setup: use `order` 0..3
    Thermometer = 7,
    VirtualChannels = 8, // the virtual currents, then the virtual voltages
    CurveStyles = 9,
    DataFileOptions = 10,
    WaveformPrograms = 11, // loaded only
    Averaging = 12,        // the table, then its check
};

constexpr int kFirstSettingsSlot = 1;
constexpr int kLastSettingsSlot = 12;

class SettingsRegistry {
public:
    // One step's work on the file at the given path; either may be empty.
    using Step = std::function<void(std::string_view path)>;

    // Joins both lists at the slot. Steps of the same slot run by ascending
    // `order`, and those with the same order in the order they joined.
    // Returns false (and joins nothing) for a slot outside 1..12.
    bool Join(SettingsSlot slot, int order, Step load, Step save);
    bool Join(SettingsSlot slot, Step load, Step save) {
        return Join(slot, 0, std::move(load), std::move(save));
    }

    // Runs the load steps, or the save steps, in list order.
    void RunLoad(std::string_view path) const;
    void RunSave(std::string_view path) const;

    std::size_t StepCount() const { return steps_.size(); }
    // The steps of one slot alone, in their order (a part of the lists to
    // work on, as the fuzz target does to keep each run small).
    SettingsRegistry OnlySlot(SettingsSlot slot) const;

private:
    struct Entry {
        int slot;
        int order;
        Step load;
        Step save;
    };
    std::vector<Entry> steps_; // kept in list order
};

// Reads every setting from the file, which is read once. Returns 1; a
// missing file leaves the built-in values. A file that exists but cannot be
// read (too large, not a regular file, unreadable) also leaves them, and
// `error` (when given) says why; it is left empty otherwise.
// Numbers outside their table's limits keep the value in force; their keys
// ("[section] key (allowed: ...)") go into `replacedKeys` when given.
int LoadAllSettings(const SettingsRegistry& registry, std::string_view path,
                    std::string* error = nullptr, std::vector<std::string>* replacedKeys = nullptr);
// Writes every setting into the file: the file is read once, every key is
// written in memory with the rules of the single writes, and the result
// replaces the file once. Returns 1 when the file was written; 0, with
// `error` saying why, when it was not (the file is then unchanged, or, when
// only some keys were refused for the size limit, holds the others).
int SaveAllSettings(const SettingsRegistry& registry, std::string_view path,
                    std::string* error = nullptr);

} // namespace quorbit
