#include "app/startup.h"

#include <cstdio>
#include <string>

#include "app/catalog_link.h"
#include "app/commands.h"
#include "app/settings_commands.h"
#include "daq/analog_io.h"
#include "daq/discovery.h"
#include "daq/driver_loader.h"
#include "settings/settings_registry.h"
#include "shell/error_report.h"
#include "shell/message.h"

namespace quorbit::app {
namespace {

namespace mb = platform::mb;

constexpr const char* kNoBoardsText =
    "At least one DAC and one ADC card are required\nto run Quorbit. Currently no DAC or/and no "
    "ADC\ncards are found. %s will exit.";

void Refuse(Program& p, const std::string& text) {
    ShowMessage(p.host, p.ui.mainWindow, text, kInitializationErrorTitle, mb::Ok | mb::IconHand);
}

void FixSettingsPath(Program& p) {
    const std::string_view dir = p.entry.ProgramDirectory.view();
    std::string defaultPath(dir);
    if (dir.size() + std::string_view("kyn.ini").size() >= 256)
        ReportInternalError(p.ui, InternalErrorStringInternal, KynProgramDirectoryTooLong, "kyn");
    else
        defaultPath += "kyn.ini";
    // A default cut to the settings path's size would name another file.
    if (defaultPath.size() >= p.SettingsPath.capacity())
        ReportInternalError(p.ui, InternalErrorStringInternal, KynDefaultSettingsPath, "kyn");
    p.entry.options.GetStringOptionWithDefault("i:", defaultPath, p.SettingsPath);
}

} // namespace

int StartDriverAndBoards(Program& p) {
    // The driver stands behind every board access; without it there is
    // nothing to discover.
    const std::string driverPath =
        daq::DriverPathFromOptions(p.entry.options, p.entry.ProgramDirectory.view());
    std::string error;
    p.driverLibrary = daq::LoadDaqDriver(driverPath, p.driver, error);
    if (!p.driverLibrary) {
        Refuse(p, error + "\nQuorbit will exit.");
        return 0;
    }

    if (daq::DiscoverBoards(p.driver, p.boards, p.discoveryReport,
                            p.entry.ProgramDirectory.view()) != 0) {
        char text[256];
        std::snprintf(text, sizeof text, kNoBoardsText, "Quorbit");
        Refuse(p, text);
        return 0;
    }

    daq::InitCurrentReadings(p.daq);
    return 1;
}

bool LoadProgramSettings(Program& p) {
    FixSettingsPath(p);
    return LoadSettingsAndReport(p);
}

int BeginStartUpSequence(Program& p) {
    p.entry.options.GetStringOptionWithDefault("u:", "anonymous", p.options.UserName);
    if (StartDriverAndBoards(p) != 1)
        return 0;
    LoadProgramSettings(p);
    LoadWindowPositionCommand(p);
    p.AutoScale = true;
    return 1;
}

void FinishStartUpSequence(Program& p) {
    // The catalog opens on its own thread, but starting it (the thread, the
    // SQLite library, the file) takes about a millisecond on one core: a
    // host that shows the window first shows it without waiting for that.
    AttachCatalogAtStart(p);
    OfferInterruptedMeasurement(p);
    DispatchCommand(p, CmdAbout);
    if (p.window)
        p.window->Invalidate(false);
}

int RunStartUpSequence(Program& p) {
    if (BeginStartUpSequence(p) != 1)
        return 0;
    FinishStartUpSequence(p);
    return 1;
}

} // namespace quorbit::app
