#include "common/tool_program.h"

#include "app/startup.h"

namespace quorbit::tools {

bool ToolProgram::Enter(int argc, char** argv) {
    if (EnterProgram(entry, argc, argv) != 1)
        return false;
    entry.options.GetStringOptionWithDefault("u:", "anonymous", program.options.UserName);
    return true;
}

bool ToolProgram::LoadSettings() {
    const bool named = OptionGiven(entry.options, "i:");
    // A file that exists but cannot be read (too large, unreadable) stops
    // the tool too: its results would come from settings nobody chose.
    const bool read = app::LoadProgramSettings(program);
    return SettingsFileUsable(host.Name(), program.SettingsPath.view(), named) && read;
}

} // namespace quorbit::tools
