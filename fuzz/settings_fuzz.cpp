// The load-all and save-all lists of the program on an arbitrary settings
// file: load it, save every setting back into it, and save once more.
// Nothing may read or write outside its buffers; the saved text never holds
// a line end inside a value, stays within the size limit, and a second save
// of the same settings gives the same bytes. The first byte chooses the
// part of the lists a run works on, one slot, so that a run stays small: the slot of the 64 virtual
// channels works on one current and one voltage, the second byte's, with the loaders and savers its
// step runs for each of them. The text is worked on in memory, as the lists work on the file inside
// their session. The program is made once; each run first loads its part's built-in values (every
// key the savers write, saved from a fresh program), so that a run starts from the same state
// whatever ran before it. The parts whose loaders read keys no saver writes (the waveform programs)
// get a fresh program. (The whole lists in one go are the settings tests' work: a run of them takes
// a hundred times longer.)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/program.h"
#include "app/system_info.h"
#include "daq/virtual_channels.h"
#include "fuzz_files.h"
#include "platform/null_host.h"
#include "settings/ini_file.h"
#include "settings/settings_registry.h"

namespace {

using namespace quorbit;
using fuzzing::Check;

class NoFileDialogs final : public platform::FileDialogs {
public:
    platform::FileDialogResult Open(const platform::FileDialogRequest&) override { return {}; }
    platform::FileDialogResult Save(const platform::FileDialogRequest&) override { return {}; }
};

class NoSystemInfo final : public app::SystemInfo {
public:
    std::string Description() override { return "fuzz"; }
    unsigned long FreeMemoryKb() override { return 0; }
    int FreeResourcesPercent() override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (std::size_t{1} << 16))
        return -1;
    const std::uint8_t part = data[0];
    const int channel = data[1] % static_cast<int>(daq::kVirtualChannelCount);
    const std::string original(reinterpret_cast<const char*>(data) + 2, size - 2);
    // Never written: every session here ends without a commit.
    static const std::string path = fuzzing::ScratchFile("kyn.ini");

    static platform::NullHost host;
    static NoFileDialogs dialogs;
    static NoSystemInfo system;
    static ProgramEntry entry;
    static app::ProgramServices services{host, dialogs, system};
    static app::Program shared(entry, services);
    // The built-in values as the save-all list writes them, in a session
    // that stays open (on a name of its own) for the whole process, so a
    // run's reset does not read them anew.
    static const std::string defaultsPath = fuzzing::ScratchFile("defaults.ini");
    static ProfileSession defaults(defaultsPath, std::string());
    static const bool saved = SaveAllSettings(shared.settings, defaultsPath) == 1;
    Check(saved);

    const auto slot = static_cast<SettingsSlot>(
        kFirstSettingsSlot + part % (kLastSettingsSlot - kFirstSettingsSlot + 1));
    const bool fresh = slot == SettingsSlot::WaveformPrograms;
    std::optional<app::Program> own;
    if (fresh)
        own.emplace(entry, services);
    app::Program& program = fresh ? *own : shared;
    SettingsRegistry lists;
    if (slot == SettingsSlot::VirtualChannels) {
        lists.Join(
            slot,
            [&](std::string_view p) {
                daq::VirtualChannels& channels = program.daq.EditChannels();
                daq::LoadVirtualCurrent(channels, channel, p);
                daq::LoadVirtualVoltage(channels, channel, p);
            },
            [&](std::string_view p) {
                daq::SaveVirtualVoltage(program.daq.channels, channel, p);
                daq::SaveVirtualCurrent(program.daq.channels, channel, p);
            });
    } else {
        lists = program.settings.OnlySlot(slot);
    }
    if (!fresh)
        LoadAllSettings(lists, defaultsPath);

    std::string first;
    {
        ProfileSession session(path, original);
        std::string error;
        LoadAllSettings(lists, path, &error);
        Check(error.empty());
        Check(SaveAllSettings(lists, path, &error) == 1);
        first = session.text();
    }
    // A value that would grow the file beyond the limit is refused.
    Check(first.size() <= kMaxProfileFileBytes);
    // Values never carry a line end: every line of ours is a key, a section
    // or one of the user's own lines, which stay as they were.
    {
        ProfileSession session(path, first);
        Check(SaveAllSettings(lists, path) == 1);
        Check(session.text() == first);
    }
    return 0;
}
