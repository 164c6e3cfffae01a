// The main window's plot following a running measurement: the picture is
// drawn again as the points arrive, at most every InteractionTime
// milliseconds, scaled as it will be at the end (automatically when
// "RescalePlotAfterMeasurement" is set). The Other Options switch it off
// ("LivePlot").
//
// It runs from the host's measurement tick, which comes with every poll of
// the Escape key: once when "Do It" is pressed, then once per point. The
// procedures size their curves before the first point and fill the slots
// as they go, so a slot may still hold what it held before (an earlier
// picture, or memory never written). The slots as they stand at the first
// point are remembered, and only a slot that has changed since is drawn: a
// point that measures exactly what its slot held, and the very first
// point, show when the measurement ends. The picture itself is never
// touched.
#pragma once

#include <cstdint>
#include <vector>

#include "app/program.h"

namespace quorbit::app {

class LivePlot {
public:
    // Installs the tick on the program's host for the lifetime of this
    // object (a measurement dialog's run).
    explicit LivePlot(Program& program);
    ~LivePlot();
    LivePlot(const LivePlot&) = delete;
    LivePlot& operator=(const LivePlot&) = delete;

    // One poll of the Escape key.
    void Tick();
    // How often the main window was drawn again.
    int Redraws() const { return redraws_; }
    // The points drawn at the last redraw.
    const CurveSet& Shown() const { return shown_; }

private:
    void TakeShadow();
    // The points written since the first one into shown_.
    void Build();
    void Redraw();

    Program& program_;
    int polls_ = 0;
    int redraws_ = 0;
    std::uint32_t last_ = 0;
    std::vector<std::vector<CurvePoint>> shadow_;
    CurveSet shown_;
};

} // namespace quorbit::app
