#include "map_output.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/export_command.h"
#include "plot/map_view.h"

#ifdef QUORBIT_CURVES_MAP
#include <QGuiApplication>

#include "qt/plot_export.h"
#endif

namespace quorbit::tools {

namespace {

bool Fail(const std::string& text) {
    std::fprintf(stderr, "quorbit-curves: %s\n", text.c_str());
    return false;
}

bool Number(std::string_view s, double& v) {
    const std::string text(s);
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

} // namespace

bool TakeMapOptions(int& argc, char** argv, MapRequest& request) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool takesValue =
            a == "--map" || a == "--map-value" || a == "--map-scale" || a == "--map-limits";
        if (!takesValue && a != "--map-log") {
            argv[kept++] = argv[i];
            continue;
        }
        std::string_view v;
        if (takesValue) {
            if (i + 1 >= argc)
                return Fail(std::string(a) + " needs a value");
            v = argv[++i];
        }
        if (a == "--map") {
            if (!platform::PlotFileFormatOf(v))
                return Fail("--map: the name must end in .png, .pdf or .svg: " + std::string(v));
            request.wanted = true;
            request.path = std::string(v);
        } else if (a == "--map-value") {
            if (v == "y")
                request.settings.value = MapValue::Y;
            else if (v == "dydx")
                request.settings.value = MapValue::DyDx;
            else if (v == "abs")
                request.settings.value = MapValue::AbsY;
            else
                return Fail("--map-value takes y, dydx or abs");
        } else if (a == "--map-scale") {
            if (v == "viridis")
                request.settings.palette = MapPalette::Viridis;
            else if (v == "diverging")
                request.settings.palette = MapPalette::Diverging;
            else
                return Fail("--map-scale takes viridis or diverging");
        } else if (a == "--map-log") {
            request.settings.scale = MapScale::Logarithmic;
        } else {
            const std::size_t comma = v.find(',');
            double lo = 0, hi = 0;
            if (comma == std::string_view::npos || !Number(v.substr(0, comma), lo) ||
                !Number(v.substr(comma + 1), hi) || !(hi > lo))
                return Fail("--map-limits takes LOW,HIGH with LOW below HIGH");
            request.settings.autoLimits = false;
            request.settings.low = lo;
            request.settings.high = hi;
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

int WriteMapFile(app::Program& program, const MapRequest& request) {
#ifdef QUORBIT_CURVES_MAP
    const platform::PlotFileFormat format = *platform::PlotFileFormatOf(request.path);
    MapModel model;
    CurveSet derivative;
    const MapSource source =
        UpdateMapModel(program.ui, program.pictures.CurrentPicture, program.mathSettings,
                       request.settings, derivative, model);
    std::fprintf(stderr, "quorbit-curves: map: %s\n", model.StatusText().c_str());
    if (model.Empty()) {
        Fail("--map: the picture has no curve with points; nothing written");
        return 1;
    }
    // Text and images need the window system's fonts and painters, not a
    // screen: the offscreen platform serves.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quorbit-curves";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // The size a figure for print takes: 160 x 100 mm at 300 dots per inch.
    int dpi = app::kExportImageDpi;
    const platform::Extent pixels =
        app::ExportPixels(app::DefaultExportSize(format, {0, 0}, 96), dpi);
    qt::QtPlotExporter exporter;
    const bool written =
        exporter.ExportAtSize(request.path, format, pixels, dpi, [&](platform::Canvas& canvas) {
            DrawMapWithBorder(canvas, model, source.units, program.options.axes);
        });
    if (!written) {
        Fail("--map: " + (exporter.LastError().empty() ? request.path : exporter.LastError()) +
             ": cannot be written");
        return 3;
    }
    return 0;
#else
    (void)program;
    (void)request;
    Fail("--map: this build has no Qt, so it cannot draw maps");
    return 1;
#endif
}

} // namespace quorbit::tools
