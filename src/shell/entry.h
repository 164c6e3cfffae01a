// The first steps of the program, before any window exists: where the
// program's own files are, and the start-up options.
#pragma once

#include <string>
#include <string_view>

#include "platform/fixed_text.h"
#include "shell/cmdline.h"

namespace quorbit {

struct ProgramEntry {
    // Folder of the executable, ending with "/"; empty when unknown. The
    // simulator library and the default settings file are looked for here.
    FixedText<256> ProgramDirectory;
    OptionParser options;
};

// Full path of the running executable, or "" when it cannot be read.
std::string ExecutablePath();

// Sets directory to the part of the path up to and including its last "/".
// Empty when the path has no "/" or the folder does not fit in 255
// characters (a cut folder name would point somewhere else).
void SetProgramDirectory(FixedText<256>& directory, std::string_view executablePath);

// The string options the program asks for: the operator's name, the
// settings file and the driver library.
inline constexpr const char* kProgramStringOptions[] = {"u:", "i:", "d:"};

// Fills ProgramDirectory from ExecutablePath(), takes argv as the arguments
// and loads the options file named by "@". An option error goes to
// entry.options.fatal (by default: message on stderr, exit status 1); so
// does a program option given with an empty value.
// Returns 1, or 0 when a returning fatal sink received an error.
int EnterProgram(ProgramEntry& entry, int argc, const char* const* argv);

} // namespace quorbit
