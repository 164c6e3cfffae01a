// The program object of a command-line tool: Quorbit's own state and
// commands over the console host, without file dialogs.
#pragma once

#include <string>

#include "app/program.h"
#include "app/system_info.h"
#include "common/console_host.h"
#include "shell/entry.h"

namespace quorbit::tools {

struct ToolProgram {
    explicit ToolProgram(std::string toolName) : host(std::move(toolName)) {}

    // The entry's options from the arguments and the operator's name;
    // false after an option error (told on stderr).
    bool Enter(int argc, char** argv);
    // The settings path and every setting as the program loads them; false
    // when a settings file named with -i: is missing or when the settings
    // file exists but cannot be read (told on stderr).
    bool LoadSettings();

    ProgramEntry entry;
    ConsoleHost host;
    NoFileDialogs fileDialogs;
    app::ProcSystemInfo systemInfo;
    app::Program program{entry, {host, fileDialogs, systemInfo}};
};

} // namespace quorbit::tools
