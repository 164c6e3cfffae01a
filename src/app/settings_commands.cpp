#include "app/settings_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <utility>

#include "app/catalog_link.h"
#include "app/file_commands.h"
#include "catalog/catalog_location.h"
#include "measure/journal.h"
#include "settings/ini_file.h"
#include "settings/setting_table.h"
#include "settings/settings_file.h"
#include "settings/settings_registry.h"
#include "settings/window_position.h"
#include "shell/error_report.h"
#include "shell/message.h"

namespace quorbit::app {
namespace {

namespace ofn = platform::ofn;

platform::FileDialogRequest SettingsFileRequest(Program& p, std::uint32_t flags) {
    platform::FileDialogRequest r;
    r.owner = p.ui.mainWindow;
    r.filters = {{"Quorbit configuration  (*.ini)", "*.ini"}};
    r.defaultExtension = "ini";
    r.nameBufferSize = 256;
    r.flags = flags;
    return r;
}

void RedrawMainWindow(Program& p) {
    if (p.window)
        p.window->Invalidate(true);
}

void ReportNotSaved(Program& p, const std::string& error) {
    ShowMessage(p.host, p.ui.mainWindow, std::string(kSettingsNotSaved) + error, "Quorbit",
                platform::mb::Ok | platform::mb::IconHand);
}

// Every setting and the window position, in one write of the file.
void SaveEverything(Program& p) {
    ProfileSession session(p.SettingsPath.view());
    SaveAllSettings(p.settings, p.SettingsPath.view());
    if (p.window)
        SaveWindowPosition(p.window->WindowRect(), p.SettingsPath.view());
    if (!session.Commit())
        ReportNotSaved(p, session.error());
}

// Keys that their readers take from the settings file itself (the Map
// window when it opens, the catalog at start) and that no settings table
// holds, so saving the settings does not write them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kFileOnlyKeys{{
    {"Map", "Value"},
    {"Map", "Palette"},
    {"Map", "Scale"},
    {"Map", "AutoLimits"},
    {"Map", "Low"},
    {"Map", "High"},
    {"Map", "Width"},
    {"Map", "Height"},
    {catalog::kCatalogSection, catalog::kCatalogKey},
}};

// A settings file saved under a new name takes those keys along: the map
// would otherwise open with its defaults, and the next start with the new
// file would write another catalog than the lab's.
void CarryFileOnlyKeys(std::string_view from, std::string_view to) {
    if (from == to)
        return;
    constexpr std::string_view kMissing = "\x01";
    for (const auto& [section, key] : kFileOnlyKeys) {
        char value[kSettingTextSize];
        ReadStringSetting(section, key, kMissing, value, sizeof value, from);
        if (value != kMissing)
            WriteStringSetting(section, key, value, to);
    }
}

} // namespace

void SetSettingsPath(Program& program, std::string_view path, const char* module, int check) {
    if (!program.SettingsPath.Assign(path))
        ReportInternalError(program.ui, InternalErrorStringInternal, check, module);
}

bool LoadSettingsAndReport(Program& program) {
    std::string error;
    std::vector<std::string> replaced;
    LoadAllSettings(program.settings, program.SettingsPath.view(), &error, &replaced);
    if (!replaced.empty())
        ShowMessage(program.host, program.ui.mainWindow,
                    OutOfRangeMessage(program.SettingsPath.view(), replaced), "Quorbit",
                    platform::mb::Ok | platform::mb::IconExclamation);
    if (!error.empty())
        ShowMessage(program.host, program.ui.mainWindow,
                    "The settings file could not be read; the settings stay as they were:\n" +
                        error,
                    "Quorbit", platform::mb::Ok | platform::mb::IconExclamation);
    return error.empty();
}

void OfferInterruptedMeasurement(Program& program) {
    const std::string path = measure::JournalPathFor(program.SettingsPath.view());
    measure::LeftJournal found;
    switch (found.Open(path)) {
    case measure::LeftJournal::State::None:
        return;
    case measure::LeftJournal::State::InUse:
        // Another program or tool measures with these settings now: its
        // journal is its own.
        ShowMessage(program.host, program.ui.mainWindow,
                    measure::JournalInUseText(path) + "\nIt is not offered here.", "Quorbit",
                    platform::mb::Ok | platform::mb::IconAsterisk);
        return;
    case measure::LeftJournal::State::Left:
        break;
    }
    measure::RecoveredMeasurement recovered;
    if (found.Read(recovered) && recovered.points > 0) {
        const std::string question = "A measurement was interrupted. Its journal\n" + path +
                                     "\nholds " + std::to_string(recovered.points) +
                                     " points.\nRestore that picture?";
        const bool restore =
            ShowMessage(program.host, program.ui.mainWindow, question, "Quorbit",
                        platform::mb::YesNo | platform::mb::IconQuestion) == platform::AnswerYes;
        RecordInterrupted(program, path, recovered, restore);
        if (restore) {
            SwapCurveSets(program.pictures.CurrentPicture, recovered.picture);
            measure::RestoreJournalSettings(recovered, program.daq);
            program.unsavedMeasurement = true;
            ForgetCurrentFile(program);
            program.AutoScale = true;
            // The journal now keeps the restored picture until it is saved.
            program.journal.SetPath(path);
            program.journal.Keep(found);
            return;
        }
    }
    // Declined, or nothing in it that could be restored.
    found.Remove();
}

int LoadWindowPositionCommand(Program& program) {
    if (!program.window)
        return 0;
    program.window->Place(
        LoadWindowPosition(program.window->DesktopRect(), program.SettingsPath.view()));
    return 1;
}

int SaveWindowPositionCommand(Program& program) {
    if (!program.window)
        return 0;
    ProfileSession session(program.SettingsPath.view());
    SaveWindowPosition(program.window->WindowRect(), program.SettingsPath.view());
    if (!session.Commit()) {
        ReportNotSaved(program, session.error());
        return 0;
    }
    return 1;
}

int LoadOptionsCommand(Program& program) {
    const platform::FileDialogResult chosen = program.fileDialogs.Open(
        SettingsFileRequest(program, ofn::FileMustExist | ofn::PathMustExist));
    if (chosen.chosen)
        SetSettingsPath(program, chosen.path, "ex", ExSettingsPathTooLong);
    // Cancel reloads the file in use.
    LoadSettingsAndReport(program);
    RedrawMainWindow(program);
    LoadWindowPositionCommand(program);
    RedrawMainWindow(program);
    return 1;
}

int SaveOptionsCommand(Program& program) {
    SaveEverything(program);
    return 1;
}

int SaveOptionsAsCommand(Program& program) {
    const platform::FileDialogResult chosen = program.fileDialogs.Save(
        SettingsFileRequest(program, ofn::PathMustExist | ofn::OverwritePrompt));
    const std::string previous(program.SettingsPath.view());
    if (chosen.chosen)
        SetSettingsPath(program, chosen.path, "ex", ExSettingsPathTooLong);
    CarryFileOnlyKeys(previous, program.SettingsPath.view());
    SaveEverything(program);
    return 1;
}

} // namespace quorbit::app
