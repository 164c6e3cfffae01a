#include "tools/tool_run.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace quorbit::testing {

std::string Quoted(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args, const TempDir& dir) {
    const std::string errFile = dir.File("stderr.txt");
    std::string command = Quoted(tool);
    for (const std::string& a : args) {
        command += " " + Quoted(a);
    }
    command += " 2>" + Quoted(errFile);
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadBytes(errFile);
    return run;
}

} // namespace quorbit::testing
