// What the catalog costs. "Record": the program's call at the end of a
// measurement (RecordMeasurement: the run's record, its settings as the info
// file holds them, handed to the recorder's thread that writes a SQLite
// catalog) against the shortest default I-V sweep on Benchsim (step 128,
// 512 points, as sweep_bench runs it), paired in every iteration; "ratio" is
// the call's time over the sweep's. The run's id is drawn before each sweep,
// as the program's Measure does when its command starts, and that drawing
// is timed with the call (record_us holds both, reserve_us the drawing
// alone). With "changed" a resistor is written
// before every run, so the channel tables are lent to the recorder's thread
// and their text is made afresh each time.
// The recorder's thread writes each run before the next sweep (write_us, its
// own time).
// "Index": quorbit-catalog's index of 10 000 DAT files with their info files
// into a fresh SQLite catalog, against reading the same info files with the
// program's reader (the reader of File > Open, given each info file and an
// empty DAT file); "ratio" is the index's time over the reading's.
// "Start": the program started until its option check (an empty -u: ends it
// there, before any window system is asked for), against the same entry
// with libpq linked in, as it was before the catalog opened libpq only for
// a server; one process of each per iteration, "ratio" ours over that one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_fakes.h"
#include "app/catalog_link.h"
#include "catalog/file_index.h"
#include "files/dat_file.h"
#include "files/text_source.h"
#include "settings/ini_file.h"
#include "spawn_support.h"
#include "sweep_support.h"

namespace {

using namespace quorbit;
using Clock = std::chrono::steady_clock;

void RecordBench(benchmark::State& state) {
    const bool changed = state.range(0) != 0;
    bench::ClockHost host;
    bench::SweepSetup setup(BENCHSIM_PATH, host, 128);
    if (!setup.ready) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    bench::NullDialog dialog;
    testing::ProgramFixture f;
    app::Program& p = f.program;
    ::setenv("QUORBIT_CATALOG", f.dir.File("catalog.sqlite").c_str(), 1);
    app::AttachCatalog(p, true);
    ::unsetenv("QUORBIT_CATALOG");
    if (!p.catalog) {
        state.SkipWithError("no catalog");
        return;
    }
    const measure::MeasurementDescriptor descriptor{nullptr, "I-V Characteristics", nullptr,
                                                    nullptr};
    double sweepTime = 0.0, recordTime = 0.0, writeTime = 0.0, reserveTime = 0.0;
    int points = 0;
    for (auto _ : state) {
        // The program draws the run's id before the measurement starts: a
        // part of recording the run, timed with the call at its end.
        const auto r0 = Clock::now();
        app::ReserveMeasurementRun(p);
        const auto r1 = Clock::now();
        reserveTime += bench::Seconds(r1 - r0);
        if (!setup.BeginJournal()) {
            state.SkipWithError("the journal cannot be opened");
            break;
        }
        const auto t0 = Clock::now();
        points = setup.Run(dialog);
        const auto t1 = Clock::now();
        setup.EndJournal();
        // The program's picture is the sweep's.
        CopyCurveSet(p.pictures.CurrentPicture, setup.pictures.CurrentPicture);
        if (changed)
            p.daq.EditChannels().VirtualCurrents[0].R += 1.0f;
        const auto t2 = Clock::now();
        app::RecordMeasurement(p, descriptor);
        const auto t3 = Clock::now();
        // The recorder's thread writes the run before the next measurement
        // ends, as it does in the lab; its time is its own, not the
        // program's, and shows as write_us.
        if (!p.catalog->recorder().Flush()) {
            state.SkipWithError("the catalog was not written");
            break;
        }
        const auto t4 = Clock::now();
        sweepTime += bench::Seconds(t1 - t0);
        const double record = bench::Seconds(r1 - r0) + bench::Seconds(t3 - t2);
        recordTime += record;
        writeTime += bench::Seconds(t4 - t3);
        state.SetIterationTime(record);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["points"] = points;
    state.counters["sweep_ms"] = 1e3 * sweepTime / n;
    state.counters["record_us"] = 1e6 * recordTime / n;
    state.counters["write_us"] = 1e6 * writeTime / n;
    state.counters["reserve_us"] = 1e6 * reserveTime / n;
    state.counters["ratio"] = recordTime / sweepTime;
}

BENCHMARK(RecordBench)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    // Each run adds its settings to the catalog: a few thousand runs keep
    // the file small.
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

constexpr int kFiles = 10000;

// 10 000 pairs of files as File > Save writes them: two curves of 50
// points, every file's numbers its own, 500 to a folder.
struct IndexFiles {
    IndexFiles() {
        testing::AddCurve(f.program.pictures.CurrentPicture, {});
        testing::AddCurve(f.program.pictures.CurrentPicture, {});
        CurveSet& picture = f.program.pictures.CurrentPicture;
        picture.info.chipName.Assign("chip 7");
        picture.info.comment.Assign("at 4.2 K\r\n");
        for (int k = 0; k < 50; ++k) {
            AppendPoint(CurveAt(picture, 0), static_cast<float>(k), 0.5f * k);
            AppendPoint(CurveAt(picture, 1), static_cast<float>(k), -0.5f * k);
        }
        root = f.dir.File("data");
        for (int i = 0; i < kFiles; ++i) {
            const std::string folder = root + "/run" + std::to_string(i / 500);
            std::filesystem::create_directories(folder);
            CurveAt(picture, 0).points[0].y = static_cast<float>(i);
            DataFileContext ctx = f.program.MakeDataFileContext();
            ctx.path = folder + "/iv" + std::to_string(i) + ".dat";
            if (WriteDatFile(ctx) != 0)
                return;
            paths.push_back(ctx.path);
        }
    }
    testing::ProgramFixture f;
    std::string root;
    std::vector<std::string> paths;
};

void IndexBench(benchmark::State& state) {
    IndexFiles files;
    if (files.paths.size() != static_cast<std::size_t>(kFiles)) {
        state.SkipWithError("the DAT files could not be written");
        return;
    }
    app::Program& p = files.f.program;
    double indexTime = 0.0, readTime = 0.0;
    std::size_t added = 0;
    int round = 0;
    for (auto _ : state) {
        catalog::CatalogLocation where;
        where.sqlitePath = files.f.dir.File("catalog" + std::to_string(round++) + ".sqlite");
        std::string error;
        auto catalog = catalog::Catalog::Open(where, error);
        if (!catalog) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto t0 = Clock::now();
        catalog::IndexResult result;
        if (!catalog::IndexFolder(*catalog, files.root, "bench", result, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto t1 = Clock::now();
        std::size_t read = 0;
        for (const std::string& path : files.paths) {
            DataFileContext ctx = p.MakeDataFileContext();
            ctx.path = path;
            const std::optional<std::string> info =
                ReadWholeTextFile(InfoFilePath(p.ui, path), kMaxProfileFileBytes);
            const std::string_view text = info ? std::string_view(*info) : std::string_view();
            read += info && ReadDatText(ctx, false, "", &text) == 0 ? 1 : 0;
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(read);
        added = result.added;
        indexTime += bench::Seconds(t1 - t0);
        readTime += bench::Seconds(t2 - t1);
        state.SetIterationTime(bench::Seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(added);
    state.counters["index_ms"] = 1e3 * indexTime / n;
    state.counters["read_ms"] = 1e3 * readTime / n;
    state.counters["ratio"] = indexTime / readTime;
}

BENCHMARK(IndexBench)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

#if defined(QUORBIT_PATH) && defined(PQ_LINKED_PATH)
// The program's start to its option check against the same entry with
// libpq linked in, alternating which goes first.
void StartBench(benchmark::State& state) {
    // An empty -u: ends both at the option check with status 1.
    bench::PairedRuns(
        state,
        [](bool ours) {
            return bench::RunOnce(ours ? QUORBIT_PATH : PQ_LINKED_PATH, {"quorbit", "-u:"}, 1);
        },
        "a program did not stop at its option check");
}

BENCHMARK(StartBench)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
