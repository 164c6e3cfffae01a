#include "shell/entry.h"

#include <unistd.h>

#include <vector>

namespace quorbit {

std::string ExecutablePath() {
    // readlink does not say whether it cut the link text, so the buffer
    // grows until the text leaves room to spare.
    for (std::size_t size = 512; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    return std::string();
}

void SetProgramDirectory(FixedText<256>& directory, std::string_view executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    if (slash == std::string_view::npos || slash + 1 > directory.capacity() - 1) {
        directory.Clear();
        return;
    }
    directory.Assign(executablePath.substr(0, slash + 1));
}

int EnterProgram(ProgramEntry& entry, int argc, const char* const* argv) {
    SetProgramDirectory(entry.ProgramDirectory, ExecutablePath());
    if (!entry.options.SetArguments(argc, argv))
        return 0;
    // The start-up sequence asks for these later, once the window exists. A
    // malformed one must stop the program now, before anything else happens,
    // so each is looked up once here; the lookups have no other effect.
    const int errorsBefore = entry.options.ErrorCount();
    for (const char* name : kProgramStringOptions) {
        char scratch[512];
        entry.options.GetStringOptionWithDefault(name, "", scratch, sizeof scratch);
    }
    return entry.options.ErrorCount() == errorsBefore ? 1 : 0;
}

} // namespace quorbit
