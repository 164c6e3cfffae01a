// What the benchmarks that start whole programs share: one process timed
// from its spawn to its end, and the pairing of ours with a baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace quorbit::bench {

// Seconds from the start of `argv[0]` to its end; negative when it does not
// end with `status`.
inline double RunOnce(const char* path, std::vector<std::string> args, int status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1.0;
    int ended = 0;
    if (waitpid(pid, &ended, 0) != pid)
        return -1.0;
    const auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(ended) || WEXITSTATUS(ended) != status)
        return -1.0;
    return std::chrono::duration<double>(t1 - t0).count();
}

// Runs `run(true)` (ours) and `run(false)` (the baseline) once each per
// iteration after three warm-up rounds that bring the files and libraries
// into the page cache, and reports the ratio of the two totals.
template <typename Run> void PairedRuns(benchmark::State& state, Run run, const char* failure) {
    for (int i = 0; i < 3; ++i) {
        run(true);
        run(false);
    }
    double ours = 0.0, baseline = 0.0;
    long round = 0;
    for (auto _ : state) {
        // Alternating which goes first keeps any drift out of the ratio.
        const bool oursFirst = round++ % 2 == 0;
        const double a = run(oursFirst);
        const double b = run(!oursFirst);
        const double now = oursFirst ? a : b;
        const double before = oursFirst ? b : a;
        if (now < 0 || before < 0) {
            state.SkipWithError(failure);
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

} // namespace quorbit::bench
