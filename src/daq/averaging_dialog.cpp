#include "daq/averaging_dialog.h"

#include <cstdint>
#include <limits>

#include "resources/dialog_templates.h"
#include "settings/setting_table.h"
#include "settings/table_dialog.h"
#include "shell/field_helpers.h"

namespace quorbit::daq {

namespace {

// A field without a number stands for a value the rule refuses: a count of
// 0, or a start that no count allows.
std::uint16_t FieldOr(const platform::Dialog& dialog, int control, std::uint16_t otherwise) {
    std::uint16_t value = 0;
    return ParseUnsignedText(dialog.Text(control), value) ? value : otherwise;
}

int AveragingHook(platform::Host& host, const platform::DialogTemplate& tmpl, SettingTable& table,
                  std::string_view settingsPath, platform::Dialog& dialog, int command,
                  std::intptr_t parameter) {
    if (command == 0) {
        ApplyTurboEnableRule(dialog);
        return 0;
    }
    if (parameter != platform::notify::Clicked)
        return 0;
    switch (command) {
    case ControlTurbo:
        ApplyTurboEnableRule(dialog);
        return 1;
    case platform::IdOk:
    case kTableDialogSave:
        // Refused: the field is flagged and the dialog stays open. Accepted:
        // the standard handling reads, applies or writes.
        return CheckAveragingFields(host, dialog) != 0 ? 1 : 0;
    case kTableDialogLoad:
        // The file may switch the buffered acquisition on or off; the rate
        // field follows the check box it brings.
        TableReadFile(table, settingsPath);
        TableToControls(dialog, tmpl, table);
        ApplyTurboEnableRule(dialog);
        return 1;
    default:
        return 0;
    }
}

} // namespace

void ApplyTurboEnableRule(platform::Dialog& dialog) {
    const bool turbo = dialog.CheckState(ControlTurbo) != 0;
    dialog.Enable(ControlSampleRate, turbo);
    dialog.Enable(ControlSampleRateLabel, turbo);
}

int CheckAveragingFields(platform::Host& host, platform::Dialog& dialog) {
    constexpr std::uint16_t kNoCount = 0;
    constexpr std::uint16_t kNoStart = std::numeric_limits<std::uint16_t>::max();
    const int bad = CheckAveragingCounts(FieldOr(dialog, ControlCurrentTimes, kNoCount),
                                         FieldOr(dialog, ControlCurrentStart, kNoStart),
                                         FieldOr(dialog, ControlVoltageTimes, kNoCount),
                                         FieldOr(dialog, ControlVoltageStart, kNoStart));
    if (bad != 0)
        FlagBadField(host, dialog, bad);
    return bad;
}

int RunAveragingSetup(DaqState& daq, platform::WindowHandle owner, std::string_view settingsPath) {
    int result = -1;
    if (const platform::DialogTemplate* tmpl =
            resources::FindDialogTemplate(kAveragingSetupTemplate)) {
        SettingTable table = MakeAveragingTable(daq.averaging);
        platform::Host& host = daq.ui.host;
        table.hook = [&host, tmpl, &table, settingsPath](platform::Dialog& dialog, int command,
                                                         std::intptr_t parameter) {
            return AveragingHook(host, *tmpl, table, settingsPath, dialog, command, parameter);
        };
        result = RunTableDialog(daq.ui, *tmpl, owner, table, settingsPath);
    }
    ResizeAveragingArray(daq);
    return result;
}

} // namespace quorbit::daq
