// The TermoMeter Setup dialog (template 172, command 166): the sensor mode,
// the sensor current and the calibration file, with ">>" to choose the file.
#pragma once

#include <string_view>

#include "platform/file_dialog.h"
#include "shell/ui.h"
#include "thermo/thermometer.h"

namespace quorbit::thermo {

// The file chooser's filters, the first one chosen at the start.
std::vector<platform::FileFilter> SensorFileFilters();

// Runs the table dialog over the thermometer settings; on OK the
// calibration file is read again and the number of points is shown. Returns
// the dialog's result (1 OK, 0 Cancel, -1 when it cannot be made).
int RunThermometerSetup(Ui& ui, platform::FileDialogs& files, Thermometer& thermometer,
                        std::string_view settingsPath);

} // namespace quorbit::thermo
