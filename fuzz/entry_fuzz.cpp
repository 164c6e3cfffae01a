// The program's entry over an arbitrary options file named with "@": the
// options file is read from disk, every program option is asked for, and
// errors go to a sink that returns instead of ending the process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "shell/entry.h"

namespace {

using namespace quorbit;
using fuzzing::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzzing::ScratchFile("options.txt");
    fuzzing::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    const std::string at = "-@" + path;
    const char* argv[] = {"quorbit", at.c_str(), "-u:tester"};

    ProgramEntry entry;
    int errors = 0;
    entry.options.fatal = [&errors](const std::string&) { ++errors; };
    const int entered = EnterProgram(entry, 3, argv);
    Check(entered == 0 || entered == 1);
    for (const char* name : kProgramStringOptions) {
        char value[128];
        const int found =
            entry.options.GetStringOption(OptionSource::OptionsText, name, "", value, sizeof value);
        Check(found >= -1 && found <= 1);
        entry.options.GetStringOption(OptionSource::CommandLine, name, "", value, sizeof value);
    }
    return 0;
}
