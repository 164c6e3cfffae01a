// Runs a command-line tool as the user runs it: a subprocess with its
// arguments, standard output captured, standard error in a file.
#pragma once

#include <string>
#include <vector>

#include "settings/temp_dir.h"

namespace quorbit::testing {

struct ToolRun {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out, err;
};

// The argument quoted for the shell.
std::string Quoted(const std::string& arg);
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args, const TempDir& dir);

} // namespace quorbit::testing
