// The window system's services for the command-line tools: a host without a
// screen that writes every message box to standard error and answers it the
// safe way, counts beeps, keeps real milliseconds for the measurements' busy
// waits, and takes SIGINT and SIGTERM as the Escape key of the GUI.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_dialog.h"
#include "platform/host.h"
#include "shell/cmdline.h"

namespace quorbit::tools {

// The answer a tool gives to a box with these buttons when nobody can be
// asked: Cancel where offered (nothing goes ahead that the user might not
// want), else No, else OK. A tool may override single boxes by their title.
int SafeAnswer(std::uint32_t style);

class ConsoleHost : public platform::Host {
public:
    // The tool's name starts every line it writes.
    explicit ConsoleHost(std::string toolName);

    // Every box: "NAME: TITLE: TEXT" on stderr (line ends of the text kept),
    // then, for a box with a choice, "NAME: answered ANSWER". `answerFor`, when set, may return an answer for the
    // box (0: the safe answer).
    std::function<int(std::string_view text, std::string_view title, std::uint32_t style)>
        answerFor;
    // When set, called before a box is written (a progress bar on the
    // terminal ends its line).
    std::function<void()> beforeMessage;
    // Modal dialogs are run by the tool itself (it plays the user); without
    // it every dialog counts as not created.
    std::function<int(const platform::DialogTemplate&, platform::DialogProcedure&, std::intptr_t)>
        runModal;

    long beeps = 0;
    int messages = 0;

    int MessageBox(platform::WindowHandle owner, std::string_view text, std::string_view title,
                   std::uint32_t style) override;
    void Beep(platform::BeepKind kind) override;
    std::uint32_t TickCount() override;
    int RunModalDialog(const platform::DialogTemplate& tmpl, platform::WindowHandle owner,
                       platform::DialogProcedure& procedure, std::intptr_t param) override;
    std::unique_ptr<platform::Dialog> CreateModelessDialog(const platform::DialogTemplate&,
                                                           platform::WindowHandle,
                                                           platform::DialogProcedure&,
                                                           std::intptr_t) override {
        return nullptr;
    }
    bool GetWindowRect(platform::WindowHandle, platform::Rect&) override { return false; }
    void MoveWindow(platform::WindowHandle, int, int) override {}
    // True once after each SIGINT or SIGTERM since the last query.
    bool EscapePressed() override;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// SIGINT and SIGTERM from now on set the flag ConsoleHost::EscapePressed
// reads, instead of ending the process.
void CatchInterrupts();
// Whether an interrupt arrived at all during the run (not cleared by queries).
bool Interrupted();

// A settings file named with -i: must be readable: a headless run on the
// built-in values because of a typing error would measure with channels
// nobody chose. Without -i: the program's default applies (missing: the
// built-in values, as in the GUI). False after telling why on stderr.
// Whether an argument is "--help"; prints the usage to stdout when it is.
bool AskedForHelp(int argc, char** argv, const char* usage);
// Arguments the program's own option parser takes ("-i:PATH", "/u:NAME",
// "-@FILE"); the tools pass them on and parse the rest themselves.
bool IsProgramOption(std::string_view argument);

// Whether the option appears on the command line or in the options file.
bool OptionGiven(OptionParser& options, std::string_view name);
bool SettingsFileUsable(std::string_view tool, std::string_view path, bool named);

// No file dialogs: every request counts as cancelled.
class NoFileDialogs final : public platform::FileDialogs {
public:
    platform::FileDialogResult Open(const platform::FileDialogRequest&) override { return {}; }
    platform::FileDialogResult Save(const platform::FileDialogRequest&) override { return {}; }
};

} // namespace quorbit::tools
