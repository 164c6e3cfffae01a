// The start of the program up to its option check, where every library it
// is linked with has been loaded, relocated and initialised: the program as
// built now (Qt Print Support and Qt SVG only in the print module, opened
// at the first print or export) against the same entry linked the way it
// was before, with both libraries loaded at start. Each iteration starts one
// process of each, one after the other; "ratio" is the program's time over
// the baseline's. An empty -u: option ends both at the check, before any
// window system is asked for, so no display is needed.
//
// Then the main window: a process that makes the application and shows the
// program's main window with its menu bar (offscreen) and ends, with the
// program's style, which reads the menu bar's icon only when it is drawn,
// against the same with the default style, whose menu bar reads it at once
// and with it opens every image-format plugin (and the Qt SVG library).
//
// Last the first window: the program started as a user starts it (the
// default driver, Benchsim, and its boards found, the settings read) until
// its first window is drawn, against a minimal Qt Widgets program that
// shows one main window, both with the same Qt and the same platform plugin
// (QT_QPA_PLATFORM, offscreen when no display is set). A probe linked into
// both reports the first drawn window through a pipe and ends the process;
// the time is from the spawn to that report, and the program's first
// window must be its main window. The second run gives the minimal program
// a menu bar with the program's menu titles: then it too draws text and
// opens the font database, which the plain one never does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStyle>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qt/deferred_icon_style.h"
#include "qt/main_window.h"
#include "qt/qt_host.h"
#include "shell/entry.h"
#include "spawn_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using quorbit::bench::PairedRuns;
using quorbit::bench::RunOnce;

// The program at its option check (an empty -u: is refused with status 1).
double RunOnce(const char* path) {
    return RunOnce(path, {"quorbit", "-u:"}, 1);
}

void StartupBench(benchmark::State& state) {
    PairedRuns(
        state, [](bool ours) { return RunOnce(ours ? QUORBIT_PATH : BASELINE_PATH); },
        "a program did not end at its option check with status 1");
}

BENCHMARK(StartupBench)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// Seconds from the start of `path` to its first drawn window, which must
// be a main window; negative when it is not.
double RunToFirstWindow(const char* path, const char* option = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end goes first: it may be the descriptor 3 the probe writes to.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QUORBIT_PROBE_FD=", 17) != 0)
            env.emplace_back(*e);
    env.emplace_back("QUORBIT_PROBE_FD=3");
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr)
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = path;
    std::string argument = option != nullptr ? option : "";
    char* argv[] = {name.data(), option != nullptr ? argument.data() : nullptr, nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1.0;
    }
    char kind = 0;
    const bool reported = ::read(fds[0], &kind, 1) == 1;
    const auto t1 = Clock::now();
    ::close(fds[0]);
    if (!reported)
        ::kill(pid, SIGKILL); // it ended or hangs without a window
    int ended = 0;
    waitpid(pid, &ended, 0);
    if (!reported || kind != 'M')
        return -1.0;
    return std::chrono::duration<double>(t1 - t0).count();
}

void FirstWindowBench(benchmark::State& state) {
    const char* option = state.range(0) != 0 ? "--menu" : nullptr;
    PairedRuns(
        state,
        [option](bool ours) {
            return ours ? RunToFirstWindow(FIRST_WINDOW_PATH)
                        : RunToFirstWindow(MINIMAL_WINDOW_PATH, option);
        },
        "a program did not draw a main window first");
}

BENCHMARK(FirstWindowBench)
    ->ArgName("menu")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::string self;

// This program again, showing the main window with or without the style.
double RunWindow(bool deferred) {
    return RunOnce(self.c_str(), {self, "--show-window", deferred ? "deferred" : "default"}, 0);
}

void WindowBench(benchmark::State& state) {
    PairedRuns(state, RunWindow, "the window did not show");
}

BENCHMARK(WindowBench)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child: the application and the program's main window, shown once.
int ShowWindow(int argc, char** argv, bool deferred) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (deferred)
        QApplication::setStyle(new quorbit::qt::DeferredIconStyle(QApplication::style()->name()));
    quorbit::qt::QtHost host;
    quorbit::qt::MainWindow window(host);
    window.resize(800, 600);
    window.show();
    QApplication::processEvents();
    return window.isVisible() ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--show-window") == 0)
        return ShowWindow(argc, argv, std::strcmp(argv[2], "deferred") == 0);
    // This program by its own absolute name, whatever the working directory.
    self = quorbit::ExecutablePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
