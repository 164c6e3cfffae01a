#include "common/console_host.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace quorbit::tools {
namespace {

namespace mb = platform::mb;

volatile std::sig_atomic_t pendingInterrupt = 0;
volatile std::sig_atomic_t anyInterrupt = 0;

extern "C" void OnInterrupt(int) {
    pendingInterrupt = 1;
    anyInterrupt = 1;
}

const char* AnswerName(int answer) {
    switch (answer) {
    case platform::AnswerOk:
        return "OK";
    case platform::AnswerCancel:
        return "Cancel";
    case platform::AnswerAbort:
        return "Abort";
    case platform::AnswerRetry:
        return "Retry";
    case platform::AnswerIgnore:
        return "Ignore";
    case platform::AnswerYes:
        return "Yes";
    case platform::AnswerNo:
        return "No";
    default:
        return "nothing";
    }
}

} // namespace

int SafeAnswer(std::uint32_t style) {
    switch (style & mb::ButtonMask) {
    case mb::OkCancel:
    case mb::YesNoCancel:
    case mb::RetryCancel:
        return platform::AnswerCancel;
    case mb::YesNo:
        return platform::AnswerNo;
    case mb::AbortRetryIgnore:
        return platform::AnswerAbort;
    default:
        return platform::AnswerOk;
    }
}

ConsoleHost::ConsoleHost(std::string toolName) : name_(std::move(toolName)) {}

int ConsoleHost::MessageBox(platform::WindowHandle, std::string_view text, std::string_view title,
                            std::uint32_t style) {
    ++messages;
    if (beforeMessage)
        beforeMessage();
    std::fprintf(stderr, "%s: %.*s: %.*s\n", name_.c_str(), static_cast<int>(title.size()),
                 title.data(), static_cast<int>(text.size()), text.data());
    int answer = answerFor ? answerFor(text, title, style) : 0;
    if (answer == 0)
        answer = SafeAnswer(style);
    // A tool cannot wait for a user: it says which answer it took, so that a
    // question on the terminal is never left hanging.
    if ((style & mb::ButtonMask) != mb::Ok)
        std::fprintf(stderr, "%s: answered %s\n", name_.c_str(), AnswerName(answer));
    return answer;
}

void ConsoleHost::Beep(platform::BeepKind) {
    ++beeps;
}

std::uint32_t ConsoleHost::TickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

int ConsoleHost::RunModalDialog(const platform::DialogTemplate& tmpl, platform::WindowHandle,
                                platform::DialogProcedure& procedure, std::intptr_t param) {
    return runModal ? runModal(tmpl, procedure, param) : -1;
}

bool ConsoleHost::EscapePressed() {
    if (!pendingInterrupt)
        return false;
    pendingInterrupt = 0;
    return true;
}

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A second interrupt ends the tool at once, as the user then wants.
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool AskedForHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

bool IsProgramOption(std::string_view a) {
    if (a.size() > 1 && a[0] == '-' && a[1] == '@')
        return true;
    const std::size_t colon = a.find(':');
    return a.size() > 2 && (a[0] == '-' || a[0] == '/') && a[1] != '-' &&
           colon != std::string_view::npos && colon <= 2;
}

bool OptionGiven(OptionParser& options, std::string_view name) {
    char value[2];
    return options.FindOption(OptionSource::CommandLine, name, value, sizeof value) != 0 ||
           options.FindOption(OptionSource::OptionsText, name, value, sizeof value) != 0;
}

bool SettingsFileUsable(std::string_view tool, std::string_view path, bool named) {
    if (!named)
        return true;
    const std::string p(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        std::fprintf(stderr, "%.*s: settings file %s: %s\n", static_cast<int>(tool.size()),
                     tool.data(), p.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "%.*s: settings file %s: not a regular file\n",
                     static_cast<int>(tool.size()), tool.data(), p.c_str());
        return false;
    }
    return true;
}

bool Interrupted() {
    return anyInterrupt != 0;
}

} // namespace quorbit::tools
