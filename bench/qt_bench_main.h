// The entry of the benchmarks that need a QApplication: the platform is
// offscreen unless one is chosen.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

namespace quorbit::bench {

inline int RunWithApplication(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quorbit::bench
