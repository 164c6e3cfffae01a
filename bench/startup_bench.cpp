// The start of the program up to its option check, where every library it
// is linked with has been loaded, relocated and initialised: the program as
// built now (Qt Print Support and Qt SVG only in the print module, opened
// at the first print or export) against the same entry linked the way it
// was before, with both libraries loaded at start. Each iteration starts one
// process of each, one after the other; "ratio" is the program's time over
// the baseline's. An empty -u: option ends both at the check, before any
// window system is asked for, so no display is needed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from the start of `path` to its end; negative when it does not
// end with status 1 (the refused option).
double RunOnce(const char* path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char arg0[] = "quorbit";
    char arg1[] = "-u:";
    char* argv[] = {arg0, arg1, nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1.0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1.0;
    const auto t1 = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
        return -1.0;
    return std::chrono::duration<double>(t1 - t0).count();
}

void StartupBench(benchmark::State& state) {
    // The files and the libraries in the page cache for both.
    for (int i = 0; i < 3; ++i) {
        RunOnce(QUORBIT_PATH);
        RunOnce(BASELINE_PATH);
    }
    double ours = 0.0, baseline = 0.0;
    long round = 0;
    for (auto _ : state) {
        // Alternating which goes first keeps any drift out of the ratio.
        const bool oursFirst = round++ % 2 == 0;
        const double a = RunOnce(oursFirst ? QUORBIT_PATH : BASELINE_PATH);
        const double b = RunOnce(oursFirst ? BASELINE_PATH : QUORBIT_PATH);
        const double now = oursFirst ? a : b;
        const double before = oursFirst ? b : a;
        if (now < 0 || before < 0) {
            state.SkipWithError("a program did not end at its option check with status 1");
            return;
        }
        ours += now;
        baseline += before;
        state.SetIterationTime(now);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = 1e3 * baseline / n;
    state.counters["ours_ms"] = 1e3 * ours / n;
    state.counters["ratio"] = ours / baseline;
}

BENCHMARK(StartupBench)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
