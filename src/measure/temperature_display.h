// The temperature display of the measurement dialog (control 1243 of
// template 1556): refreshed by the dialog's timer and by the temperature
// sweeps after each point.
#pragma once

#include "measure/measurement.h"
#include "platform/dialog.h"

namespace quorbit::measure {

// Reads the thermometer and shows the temperature, or the text of its
// failure, when the dialog has a visible display; otherwise nothing is read.
void RefreshTemperatureDisplay(MeasureContext& context, platform::Dialog& dialog);

} // namespace quorbit::measure
