/*
 * Runs the sensor setup dialog over the thermometer's own settings table. A hook put into that
 * table for the length of the dialog serves the browse button, and after OK the calibration table
 * is loaded again so that it matches the file name now set.
 */
#include "thermo/thermometer_setup.h"

#include <cstdio>
#include <string>

#include "settings/table_dialog.h"
#include "shell/error_report.h"
#include "shell/message.h"

namespace quorbit::thermo {

namespace mb = platform::mb;

std::vector<platform::FileFilter> SensorFileFilters() {
    return {{"Temperature curve  files  (*.t)", "*.t"},
            {"Sensor calibration files (*.scf)", "*.scf"},
            {"All files (*.*)", "*.*"}};
}

int RunThermometerSetup(Ui& ui, platform::FileDialogs& files, Thermometer& th,
                        std::string_view settingsPath) {
    SettingTable& table = th.setupTable;
    // The hook answers only a click on the browse button and returns 0 for the rest. It holds ui
    // and files by reference.
    table.hook = [&ui, &files](platform::Dialog& dialog, int command, std::intptr_t notification) {
        if (command != SetupBrowse || notification != platform::notify::Clicked)
            return 0;
        platform::FileDialogRequest request;
        request.owner = dialog.Handle();
        request.filters = SensorFileFilters();
        // The index counts from 1, so this selects the *.t filter.
        request.filterIndex = 1;
        // The same size as the FileName setting, so a chosen path fits the field it is meant for.
        request.nameBufferSize = kSensorFileNameSize;
        request.flags = platform::ofn::FileMustExist | platform::ofn::PathMustExist |
                        platform::ofn::HideReadOnly;
        const platform::FileDialogResult chosen = files.Open(request);
        // Only the text of the dialog's field changes here; the hook does not touch th.settings.
        if (chosen.chosen)
            dialog.SetText(SetupFileName, chosen.path);
        else
            ReportDialogError(ui, chosen.errorCode); // says nothing for a cancel
        return 1;
    };
    const int result =
        RunTableDialog(ui, kThermometerSetupTemplate, ui.mainWindow, table, settingsPath);
    // The table outlives this call, so the hook is removed before its references can go stale.
    table.hook = nullptr;
    if (result == 1) {
        const int points = LoadSensorTable(ui, th.table, th.settings.FileName.view());
        // The 64 extra characters hold the fixed words and the count; a path of up to 255
        // characters then fits whole.
        char text[kSensorFileNameSize + 64];
        std::snprintf(text, sizeof text, "%d entries were read from file \n%s", points,
                      th.settings.FileName.c_str());
        ShowMessage(ui.host, ui.mainWindow, text, "Information", mb::Ok | mb::IconAsterisk);
    }
    return result;
}

} // namespace quorbit::thermo
