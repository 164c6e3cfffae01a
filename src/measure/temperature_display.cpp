/*
 * Writes the thermometer's reading, or its failure text, into the dialog's temperature field; a
 * dialog without a visible field costs no reading.
 */
#include "measure/temperature_display.h"

#include "measure/measure_dialog.h"
#include "thermo/thermometer.h"

namespace quorbit::measure {

void RefreshTemperatureDisplay(MeasureContext& c, platform::Dialog& dialog) {
    if (!dialog.HasControl(ctl::Temperature) || !dialog.IsVisible(ctl::Temperature))
        return;
    dialog.SetText(ctl::Temperature,
                   thermo::TemperatureText(thermo::ReadTemperature(c.daq, c.thermometer)));
}

} // namespace quorbit::measure
