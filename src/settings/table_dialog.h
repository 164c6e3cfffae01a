// The one dialog procedure behind most option dialogs: it runs a dialog
// template against a setting table. The controls show the live settings;
// OK validates and applies them, Cancel (or the close box) discards them,
// Save writes what the dialog shows into the settings file without applying
// it, and Load refills the dialog from the file without applying it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/host.h"
#include "settings/setting_table.h"
#include "shell/ui.h"

namespace quorbit {

// The buttons every table dialog may have besides OK (1) and Cancel (2).
constexpr int kTableDialogSave = 2000;
constexpr int kTableDialogLoad = 2001;

// Runs the dialog template with the table: 1 when the user pressed OK and the
// values were applied, 0 otherwise (Cancel, close box), -1 when the template
// does not exist or the dialog cannot be created. Save and Load work on the
// settings file at `settingsPath`. A table dialog never runs inside another.
// The table's hook gets command 0 with the dialog's handle once the controls
// are filled, then every command (control number, notification code as the
// parameter; the close box comes as Cancel) before the standard handling.
int RunTableDialog(Ui& ui, int templateNumber, platform::WindowHandle owner, SettingTable& table,
                   std::string_view settingsPath);
int RunTableDialog(Ui& ui, const platform::DialogTemplate& tmpl, platform::WindowHandle owner,
                   SettingTable& table, std::string_view settingsPath);

// The controls of the radio group that `control` belongs to, starting at
// `control` and following the template order to the end of the group, then
// wrapping to the group's first control. A group starts at a control marked
// style::Group and runs up to the next one so marked. Empty when the
// template has no such control.
std::vector<int> RadioGroupOrder(const platform::DialogTemplate& tmpl, int control);

// Shows every row's working cell in its control (signed and unsigned
// decimals, reals with "%-G", the text of a Text row with its length limit,
// check marks, the chosen button of a radio group) and releases the Text
// rows' working buffers. Returns the number of rows.
int TableToControls(platform::Dialog& dialog, const platform::DialogTemplate& tmpl,
                    SettingTable& table);

// How ControlsToTable gets a Text row's working buffer; false when memory is
// refused. CreateWorkingText unless a test wants the refusal.
using WorkingTextMaker = bool (*)(SettingField& row);

// Reads the controls into the working cells, in table order, skipping rows
// whose control is disabled (they keep what they held). Each number is
// checked against its row's limits. Returns 0 on success; on the first bad
// field (flagged: error beep, focus, whole text selected) the row's position
// counted from 1; when a Text row's buffer cannot be made, the bitwise
// complement of the row's 0-based index. On failure the rows after it are
// not read and no working text buffer made in this pass is left.
int ControlsToTable(platform::Host& host, platform::Dialog& dialog,
                    const platform::DialogTemplate& tmpl, SettingTable& table,
                    WorkingTextMaker makeText = CreateWorkingText);

} // namespace quorbit
