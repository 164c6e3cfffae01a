// The colour map of a family of 1024 curves of 1024 points, one million
// cells, drawn into the window's image through the canvas, against filling
// a QImage of the same size with colours computed beforehand, in the same
// iteration; "ratio" is the map's time over the fill's. Three cases: a
// paint of the window (the model's image placed 1:1), a drawing after the
// colour limits changed (every cell coloured from its value, then placed),
// and a live refresh after one new row (the model brought up to date, then
// placed).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "plot/map_model.h"
#include "qt/qt_canvas.h"

namespace {

using namespace quorbit;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 1024;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// V(I, H) of a junction: zero inside a Fraunhofer-shaped critical current,
// a resistive branch outside.
void MakeFamily(CurveSet& set, int curves) {
    ClearCurveSet(set);
    ResizeCurveSet(set, static_cast<std::uint16_t>(curves));
    for (int c = 0; c < curves; ++c) {
        Curve& curve = set.curves[c];
        const double phi = (c - kSide / 2) * 0.01;
        const double ic = std::fabs(phi == 0 ? 1.0 : std::sin(M_PI * phi) / (M_PI * phi));
        curve.parameter = static_cast<float>(phi * 1e-3);
        ResizeCurve(curve, kSide);
        for (int k = 0; k < kSide; ++k) {
            const double i = -2.0 + 4.0 * k / (kSide - 1);
            const double v = std::fabs(i) < ic ? 0.0 : std::copysign(std::sqrt(i * i - ic * ic), i);
            curve.points[k] = {static_cast<float>(i * 1e-3), static_cast<float>(v * 1e-3)};
        }
    }
}

void Draw(const MapModel& model, QImage& image) {
    QPainter painter(&image);
    qt::QtCanvas canvas(painter);
    canvas.DrawImage({0, 0, kSide, kSide}, model.Image(), {0, 0, kSide, kSide});
}

// Arg 0: a paint; 1: every cell coloured first.
void MapDrawBench(benchmark::State& state) {
    const bool recolour = state.range(0) != 0;
    CurveSet set;
    MakeFamily(set, kSide);
    CurveLevels levels = FindCurveLevels(set);
    MapModel model;
    model.Update(set, levels, MapSettings{});
    std::vector<std::uint32_t> precomputed(model.Image().pixels,
                                           model.Image().pixels + std::size_t{kSide} * kSide);
    QImage image(kSide, kSide, QImage::Format_RGB32);
    double ours = 0.0, baseline = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int y = 0; y < kSide; ++y)
            std::memcpy(image.scanLine(y), precomputed.data() + std::size_t(y) * kSide,
                        kSide * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(image.constBits());
        const auto t1 = Clock::now();
        if (recolour)
            model.RecolourAll();
        Draw(model, image);
        benchmark::DoNotOptimize(image.constBits());
        const auto t2 = Clock::now();
        baseline += Seconds(t1 - t0);
        ours += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t1));
    }
    state.counters["baseline_ms"] = 1e3 * baseline / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / baseline;
}

void MapLiveRowBench(benchmark::State& state) {
    // 1023 rows measured, the last one arriving: each iteration gives it
    // its points and brings the map up to date, then draws it.
    CurveSet set;
    MakeFamily(set, kSide);
    MapSettings settings;
    settings.autoLimits = false;
    settings.low = -2e-3;
    settings.high = 2e-3;
    MapModel model;
    const CurveLevels levels = FindCurveLevels(set);
    Curve& last = set.curves[kSide - 1];
    std::vector<CurvePoint> points(last.points, last.points + last.count);
    QImage image(kSide, kSide, QImage::Format_RGB32);
    double ours = 0.0, full = 0.0;
    for (auto _ : state) {
        last.count = 0;
        model.Update(set, levels, settings);
        last.count = kSide;
        std::memcpy(last.points, points.data(), points.size() * sizeof(CurvePoint));
        const auto t0 = Clock::now();
        model.Update(set, levels, settings);
        Draw(model, image);
        const auto t1 = Clock::now();
        model.RecolourAll();
        Draw(model, image);
        const auto t2 = Clock::now();
        ours += Seconds(t1 - t0);
        full += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["full_redraw_ms"] = 1e3 * full / static_cast<double>(state.iterations());
    state.counters["rows_resampled"] = model.RowsResampled();
}

BENCHMARK(MapDrawBench)
    ->ArgName("recolour")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MapLiveRowBench)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
