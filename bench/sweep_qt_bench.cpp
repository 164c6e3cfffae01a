// The default I-V characteristic as the program runs it: the measurement
// dialog built by the Qt host (offscreen unless a platform is chosen),
// "Do It" pressed once the dialog is on the screen, as a user presses it,
// the procedure polling Escape through the host, the points journalled.
// Paired in every iteration with the same driver calls replayed bare
// through dlsym; "ratio" is the procedure's time over theirs.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "measure/measure_dialog.h"
#include "qt/qt_host.h"
#include "qt_bench_main.h"
#include "sweep_support.h"

namespace {

using namespace quorbit;
using Clock = std::chrono::steady_clock;

// The procedure timed from inside the dialog, without the dialog's own
// building and closing.
double procedureSeconds = 0.0;
int TimedIvc(measure::MeasureContext& c, platform::Dialog& dialog) {
    const auto t0 = Clock::now();
    const int result = measure::MeasureIVC(c, dialog);
    procedureSeconds = bench::Seconds(Clock::now() - t0);
    return result;
}

// Presses "Do It" of the dialog that is about to open, once it has been
// painted: a user sees the dialog before pressing, and the first painting
// of a new window is no part of the measurement.
class PaintWatch : public QObject {
public:
    bool painted = false;
    int turns = 0; // of the event loop spent waiting for the paint
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, e);
    }
};

void PressDoItSoon(std::shared_ptr<PaintWatch> watch = nullptr) {
    QTimer::singleShot(0, [watch] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            PressDoItSoon(watch);
            return;
        }
        if (watch == nullptr) {
            auto w = std::make_shared<PaintWatch>();
            modal->installEventFilter(w.get());
            modal->update();
            PressDoItSoon(w);
            return;
        }
        // A window system that never paints it gets the press after a while.
        if (!watch->painted && ++watch->turns < 10000) {
            PressDoItSoon(watch);
            return;
        }
        modal->removeEventFilter(watch.get());
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == "&Do It") {
                b->click();
                return;
            }
    });
}

void SweepQtBench(benchmark::State& state) {
    qt::QtHost host;
    bench::SweepSetup setup(BENCHSIM_PATH, host, static_cast<std::uint16_t>(state.range(0)));
    bench::BareReplay bare(BENCHSIM_PATH);
    if (!setup.ready || !bare.IsLoaded()) {
        state.SkipWithError(setup.error.empty() ? "Benchsim did not load" : setup.error.c_str());
        return;
    }
    setup.measure.sweeps[measure::kSweepIv] = setup.measure.sweeps[measure::kWorkingSweep1];
    bench::NullDialog quiet;
    const std::vector<bench::DriverCall> calls = setup.Record(quiet);
    const measure::MeasurementDescriptor descriptor{
        &TimedIvc, "I-V Characteristics", &setup.measure.sweeps[measure::kSweepIv], nullptr};
    int points = 0;
    double sweepTime = 0.0, bareTime = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bare.Run(calls));
        bareTime += bench::Seconds(Clock::now() - t0);
        procedureSeconds = 0.0;
        PressDoItSoon();
        measure::RunMeasurementDialog(setup.context, measure::kIvTemplate, descriptor);
        points = setup.pictures.CurrentPicture.count > 0
                     ? setup.pictures.CurrentPicture.curves[0].count
                     : 0;
        sweepTime += procedureSeconds;
        state.SetIterationTime(procedureSeconds);
    }
    if (points == 0)
        state.SkipWithError("the measurement did not run");
    state.counters["points"] = points;
    state.counters["bare_ms"] = 1e3 * bareTime / static_cast<double>(state.iterations());
    state.counters["ratio"] = sweepTime / bareTime;
}

BENCHMARK(SweepQtBench)->ArgName("step")->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return quorbit::bench::RunWithApplication(argc, argv);
}
