// The Temperature tool window (template 173, command 134): the sample
// temperature once a second as a number and as a thermometer column on a
// scale from Tmin to Tmax. Minimised, the temperature goes into the title.
#pragma once

#include <memory>
#include <string>

#include "daq/analog_io.h"
#include "platform/canvas.h"
#include "platform/dialog.h"
#include "shell/ui.h"
#include "thermo/thermometer.h"

namespace quorbit::thermo {

constexpr int kTemperatureTemplate = 173;
constexpr int kTemperatureTimer = 1;
constexpr unsigned kTemperatureTimerPeriod = 1000; // ms
constexpr const char* kTemperatureTitle = "Temperature";

enum TemperatureControl : int {
    TemperatureText999 = 999, // the temperature, read-only
    TemperatureMax = 998,
    TemperatureMin = 993,
    TemperatureLabel80 = 997, // the scale labels from the top down
    TemperatureLabel60 = 996,
    TemperatureLabel40 = 995,
    TemperatureLabel20 = 994,
    TemperatureColumn = 1069, // the column, painted by the program
    TemperatureOrigin = 1076, // hidden, at the window's origin
};

// Colours of the column and its scale.
constexpr platform::Colour kColumnFilled = platform::Rgb(0, 128, 255);
constexpr platform::Colour kColumnEmpty = platform::Rgb(192, 192, 192);
constexpr platform::Colour kScaleColour = platform::Rgb(255, 0, 0);

// The level of the column (a y between top and bottom of the column) for the
// temperature on the scale Tmin..Tmax: the bottom below Tmin, the top above
// Tmax, the middle when the scale is narrower than 0.01 K.
int ColumnLevel(const platform::Rect& column, float kelvin, float tmin, float tmax);

// Paints the column in its own coordinates: filled from the level down,
// grey above it, and the red scale over it (a line 3 pixels in from the
// left edge with ticks every 2 %, longer every 10 % and 20 %).
void PaintTemperatureColumn(platform::Canvas& canvas, const platform::Rect& column, int level);

class TemperatureWindow final : public platform::DialogProcedure {
public:
    // The thermometer and the hardware state must outlive the window.
    TemperatureWindow(Ui& ui, daq::DaqState& daq, const Thermometer& thermometer)
        : ui_(ui), daq_(daq), thermometer_(thermometer) {}

    // Command 134: closes the window while its item is checked, else opens
    // it and checks the item (which stays unchecked when it cannot be made).
    void Toggle();
    bool Checked() const { return checked_; }
    platform::Dialog* Window() const;

    float Tmax() const { return tmax_; }
    float Tmin() const { return tmin_; }
    // Where the column stands now, in the window's client coordinates.
    const platform::Rect& Column() const { return column_; }
    int Level() const { return level_; }

    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;
    void OnTimer(platform::Dialog& dialog, int timer) override;
    void OnClose(platform::Dialog& dialog) override;
    void OnRestore(platform::Dialog& dialog) override { dialog.SetCaption(kTemperatureTitle); }
    void OnActivate(platform::Dialog& dialog, bool active) override {
        SetActiveModelessDialog(ui_, dialog.Handle(), active);
    }

    // One update: read the temperature, move the column, write the text.
    void Update(platform::Dialog& dialog);

private:
    void ReadLimit(platform::Dialog& dialog, int control, float& limit);
    void WriteLabels(platform::Dialog& dialog);

    Ui& ui_;
    daq::DaqState& daq_;
    const Thermometer& thermometer_;
    std::unique_ptr<platform::Dialog> window_;
    bool checked_ = false;
    // The scale lives for the program's run; it is not saved.
    float tmax_ = 300.0f;
    float tmin_ = 0.0f;
    platform::Rect column_;
    int level_ = 0;
};

} // namespace quorbit::thermo
