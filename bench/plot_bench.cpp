// A plot of 2 M noisy points (32 curves of 65535 points whose strokes jump
// up and down) drawn by the renderer on a 1600 x 1000 image, against one
// QPainter::drawPolyline of the same points already mapped to pixels, in
// the same iteration; "ratio" is the renderer's time over the polyline's.
// Once with plain lines (symbol size 0), once with the default curve
// styles (symbols on curves 1-6, at a size that is below a pixel on this
// image).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "plot/renderer.h"
#include "qt/qt_canvas.h"
#include "qt_bench_main.h"

namespace {

using namespace quorbit;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

struct NoisyPicture {
    NoisyPicture() {
        ResizeCurveSet(set, 32);
        std::mt19937 rng(9);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        for (std::uint16_t c = 0; c < set.count; ++c) {
            Curve& curve = set.curves[c];
            ResizeCurve(curve, 65535);
            for (std::uint16_t k = 0; k < curve.count; ++k) {
                const float x = static_cast<float>(k) / 65535.0f;
                curve.points[k] = {x, std::sin(6.0f * x + 0.2f * c) + noise(rng)};
            }
        }
        // The same points mapped to the image the plain way.
        for (std::uint16_t c = 0; c < set.count; ++c)
            for (std::uint16_t k = 0; k < set.curves[c].count; ++k) {
                const CurvePoint& p = set.curves[c].points[k];
                mapped.emplace_back(static_cast<int>(50 + p.x * (kWidth - 100)),
                                    static_cast<int>(kHeight / 2 - p.y * (kHeight / 3)));
            }
    }
    CurveSet set;
    std::vector<QPoint> mapped;
};

NoisyPicture& Shared() {
    static NoisyPicture picture;
    return picture;
}

void PlotBench(benchmark::State& state) {
    NoisyPicture& picture = Shared();
    AxesOptions axes;
    if (state.range(0) == 0)
        axes.GraphSymbolSize = 0;
    PageSetupOptions page;
    CurveStyleTable styles;
    PlotSettings settings(axes, page, styles);
    PlotView view;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    double ours = 0.0, baseline = 0.0;
    for (auto _ : state) {
        image.fill(Qt::white);
        const auto t0 = Clock::now();
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(Qt::black, 0));
            for (std::size_t c = 0; c < picture.mapped.size(); c += 65535)
                painter.drawPolyline(picture.mapped.data() + c, 65535);
        }
        const auto t1 = Clock::now();
        image.fill(Qt::white);
        const auto t2 = Clock::now();
        {
            QPainter painter(&image);
            qt::QtCanvas canvas(painter);
            benchmark::DoNotOptimize(
                DrawPicture(PlotTarget::MainWindow, canvas, picture.set, settings, view));
        }
        const auto t3 = Clock::now();
        baseline += Seconds(t1 - t0);
        ours += Seconds(t3 - t2);
        state.SetIterationTime(Seconds(t3 - t2));
    }
    state.counters["baseline_ms"] = 1e3 * baseline / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / baseline;
}

BENCHMARK(PlotBench)
    ->ArgName("default_styles")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return quorbit::bench::RunWithApplication(argc, argv);
}
