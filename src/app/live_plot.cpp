#include "app/live_plot.h"

#include <algorithm>
#include <cstring>

namespace quorbit::app {

LivePlot::LivePlot(Program& program) : program_(program) {
    program_.host.SetMeasurementTick([this] { Tick(); });
}

LivePlot::~LivePlot() {
    program_.host.SetMeasurementTick(nullptr);
    program_.livePicture = nullptr;
    program_.liveAutoScale = false;
}

void LivePlot::Tick() {
    ++polls_;
    if (!program_.options.axes.LivePlot || !program_.window)
        return;
    // The first poll comes before the procedure runs (it may not run at
    // all): the picture is still the one the user had.
    if (polls_ == 1)
        return;
    if (polls_ == 2) {
        TakeShadow();
        last_ = program_.host.TickCount();
        program_.liveAutoScale =
            program_.options.axes.RescalePlotAfterMeasurement ? true : program_.AutoScale;
        // From now on any paint of the window shows the points so far (none
        // yet); the first redraw waits its interval like every other.
        ClearCurveSet(shown_);
        CopyPictureInfo(program_.pictures.CurrentPicture, shown_);
        ResizeCurveSet(shown_, program_.pictures.CurrentPicture.count);
        program_.livePicture = &shown_;
        return;
    }
    // The clock is read at every 16th point only: a sweep point takes far
    // less than the interval, and the procedure's own loop stays as fast.
    if ((polls_ & 15) != 0)
        return;
    const std::uint32_t now = program_.host.TickCount();
    const std::uint32_t interval =
        static_cast<std::uint32_t>(std::max<int>(program_.options.delays.InteractionTime, 20));
    if (now - last_ < interval)
        return;
    last_ = now;
    Redraw();
}

void LivePlot::TakeShadow() {
    const CurveSet& picture = program_.pictures.CurrentPicture;
    shadow_.assign(picture.count, {});
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const Curve& c = picture.curves[i];
        if (c.count > 0)
            shadow_[i].assign(c.points, c.points + c.count);
    }
}

void LivePlot::Redraw() {
    Build();
    program_.livePicture = &shown_;
    // Marks of the cursors are drawn over by the new picture; the refresh at
    // the end of the measurement puts them back.
    program_.cursors.State().shown = {false, false};
    program_.window->Invalidate(true);
    // The map follows row by row, from the same points.
    if (program_.mapWindow && program_.mapWindow->IsOpen())
        program_.mapWindow->Refresh();
    ++redraws_;
}

void LivePlot::Build() {
    const CurveSet& picture = program_.pictures.CurrentPicture;
    ClearCurveSet(shown_);
    CopyPictureInfo(picture, shown_);
    if (ResizeCurveSet(shown_, picture.count) < 0)
        return;
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const Curve& from = picture.curves[i];
        Curve& to = shown_.curves[i];
        to.name = from.name;
        to.parameter = from.parameter;
        const std::vector<CurvePoint>* before = i < shadow_.size() ? &shadow_[i] : nullptr;
        if (from.count == 0 || ReserveCurve(to, from.count) < 0)
            continue;
        std::uint16_t n = 0;
        for (std::uint16_t j = 0; j < from.count; ++j) {
            const CurvePoint& p = from.points[j];
            if (before && j < before->size() &&
                std::memcmp(&(*before)[j], &p, sizeof(CurvePoint)) == 0)
                continue; // not written since the first point
            to.points[n++] = p;
        }
        to.count = n;
    }
}

} // namespace quorbit::app
