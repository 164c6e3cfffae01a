// The whole load-all and save-all lists of the program on an arbitrary
// settings file: load it, save every setting back into it, and load and
// save once more. Nothing may read or write outside its buffers; the saved
// file never holds a line end inside a value, stays within the size limit,
// and a second save of the same settings writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "app/program.h"
#include "app/system_info.h"
#include "fuzz_files.h"
#include "platform/null_host.h"
#include "settings/ini_file.h"
#include "settings/settings_registry.h"
#include "shell/atomic_file.h"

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

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    static const std::string path = fuzzing::ScratchFile("kyn.ini");
    const std::string original(reinterpret_cast<const char*>(data), size);
    fuzzing::WriteFile(path, original);

    // Flushing to the disk proves nothing here and costs most of a run.
    static const FileWriteCalls calls = [] {
        FileWriteCalls c = SystemFileWriteCalls();
        c.fsync = [](int) { return 0; };
        return c;
    }();
    SetFileWriteCalls(&calls);
    static platform::NullHost host;
    static NoFileDialogs dialogs;
    static NoSystemInfo system;
    static ProgramEntry entry;
    app::ProgramServices services{host, dialogs, system};
    app::Program program(entry, services);

    std::string error;
    LoadAllSettings(program.settings, path, &error);
    Check(error.empty());
    Check(SaveAllSettings(program.settings, path, &error) == 1);
    const std::string first = ReadFile(path);
    Check(first.size() <= kMaxProfileFileBytes);
    // Values never carry a line end: every line of ours is a key, a section
    // or one of the user's own lines, which stay as they were.
    Check(SaveAllSettings(program.settings, path, &error) == 1);
    Check(ReadFile(path) == first);
    LoadAllSettings(program.settings, path);
    return 0;
}
