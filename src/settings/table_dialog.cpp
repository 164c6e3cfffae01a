/*
 * Runs an option dialog over a SettingTable, with the rows' working cells standing between the
 * controls and the live variables. RunTableDialog hands the table's address to the dialog
 * procedure, whose initialisation snapshots the live values and fills the controls. OK and Save
 * read the controls back into the cells, then go on to the live variables or to the settings file;
 * Load goes from the file through the cells to the controls. Text rows hold a working buffer only
 * between the step that fills it and the step that uses it up, so each transfer must be paired
 * with its follow-up.
 */
#include "settings/table_dialog.h"

#include <algorithm>
#include <cstddef>

#include "resources/dialog_templates.h"
#include "settings/settings_file.h"
#include "shell/dialog_fonts.h"
#include "shell/field_helpers.h"
#include "shell/message.h"

namespace quorbit {

namespace {

namespace style = platform::style;

// The working value is a position in RadioGroupOrder, not a control id. With three buttons a value
// of 3 or more matches none and clears them all, which ReadRadioGroup reads back as 3.
void ShowRadioGroup(platform::Dialog& dialog, const platform::DialogTemplate& tmpl,
                    const SettingField& row) {
    const std::vector<int> order = RadioGroupOrder(tmpl, row.control);
    const std::uint16_t chosen = CellUnsigned(row.working);
    for (std::size_t j = 0; j < order.size(); ++j)
        dialog.SetCheck(order[j], j == chosen ? 1 : 0);
}

std::uint16_t ReadRadioGroup(const platform::Dialog& dialog, const platform::DialogTemplate& tmpl,
                             const SettingField& row) {
    const std::vector<int> order = RadioGroupOrder(tmpl, row.control);
    for (std::size_t j = 0; j < order.size(); ++j)
        if (dialog.CheckState(order[j]) != 0)
            return static_cast<std::uint16_t>(j);
    // None checked: the number of buttons walked, an index no button has.
    return static_cast<std::uint16_t>(order.size());
}

// Reads one row's control into its working cell; false when the field was
// flagged as bad.
bool ReadRow(platform::Host& host, platform::Dialog& dialog, const platform::DialogTemplate& tmpl,
             SettingField& row) {
    switch (row.type) {
    case SettingType::SignedInt: {
        std::int16_t v = 0;
        // The number is read into a local, so a refused field leaves this row's working cell as it
        // was.
        if (!ReadSignedFieldInRange(host, dialog, row.control, v, CellSigned(row.low),
                                    CellSigned(row.high)))
            return false;
        row.working = v;
        return true;
    }
    case SettingType::UnsignedInt: {
        std::uint16_t v = 0;
        if (!ReadUnsignedFieldInRange(host, dialog, row.control, v, CellUnsigned(row.low),
                                      CellUnsigned(row.high)))
            return false;
        row.working = v;
        return true;
    }
    case SettingType::Real: {
        double v = 0;
        if (!ReadRealFieldInRange(host, dialog, row.control, v,
                                  static_cast<double>(CellReal(row.low)),
                                  static_cast<double>(CellReal(row.high))))
            return false;
        // The limits are checked on the double; a value such as 1e39 that passes them becomes
        // infinity here instead of an undefined conversion.
        row.working = NarrowToFloat(v);
        return true;
    }
    case SettingType::Text:
        // The buffer is made by the caller; the text is cut to its size.
        SetWorkingText(row, dialog.Text(row.control));
        return true;
    case SettingType::CheckBox:
        // Any non-zero state counts as checked, so the cell holds only 0 or 1.
        row.working = static_cast<std::uint16_t>(dialog.CheckState(row.control) != 0 ? 1 : 0);
        return true;
    case SettingType::RadioGroup:
        row.working = ReadRadioGroup(dialog, tmpl, row);
        return true;
    }
    // Reached only for a type code outside the enumerators: the row is passed over, not refused.
    return true;
}

// The dialog procedure. The table becomes the current table when the dialog
// receives it with its initialisation.
class TableDialogProcedure : public platform::DialogProcedure {
public:
    TableDialogProcedure(Ui& ui, const platform::DialogTemplate& tmpl, platform::WindowHandle owner,
                         std::string_view settingsPath)
        : ui_(ui), tmpl_(tmpl), owner_(owner), settingsPath_(settingsPath) {}

    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override {
        table_ = reinterpret_cast<SettingTable*>(param);
        // Without a table the dialog still opens, but Command then answers nothing except Cancel.
        if (table_ == nullptr)
            return true;
        // The snapshot must come before Fill, because it makes the text buffers that Fill shows
        // and releases. The hook runs last, so whatever it changes in the controls is not
        // overwritten by the filling.
        TableSnapshot(ui_, *table_);
        Fill(dialog);
        CenterOverWindow(ui_.host, dialog.Handle(), owner_);
        SetNormalFontOnLabels(dialog);
        if (table_->hook)
            table_->hook(dialog, 0, static_cast<std::intptr_t>(dialog.Handle()));
        return true;
    }

    void OnCommand(platform::Dialog& dialog, int control, int notification) override {
        Command(dialog, control, notification);
    }

    // The close box acts as Cancel, hook included.
    void OnClose(platform::Dialog& dialog) override {
        Command(dialog, platform::IdCancel, platform::notify::Clicked);
    }

private:
    // The controls into the table; a refused field (flagged by the reader)
    // is also told in words with what it takes, then gets the focus back.
    bool ReadControls(platform::Dialog& dialog) {
        // A positive result is the row's index plus 1. A negative one means a text buffer could
        // not be made: no message is shown here, but the result is still false and the dialog
        // stays open.
        const int bad = ControlsToTable(ui_.host, dialog, tmpl_, *table_);
        if (bad > 0) {
            const SettingField& row = table_->rows[static_cast<std::size_t>(bad - 1)];
            const std::string allowed = AllowedValues(row);
            if (!allowed.empty()) {
                // The field's flag has beeped already.
                ui_.host.MessageBox(dialog.Handle(),
                                    "This value is not allowed here.\nAllowed: " + allowed + ".",
                                    "Quorbit", platform::mb::Ok | platform::mb::IconExclamation);
                dialog.SetFocus(row.control);
                dialog.SelectText(row.control, 0, -1);
            }
        }
        return bad == 0;
    }

    // The edit fields report the texts put into them as changes; those are
    // the procedure's own doing, not commands, and the hook never sees them
    // (so its first call is the one with command 0).
    void Fill(platform::Dialog& dialog) {
        filling_ = true;
        TableToControls(dialog, tmpl_, *table_);
        filling_ = false;
    }

    void Command(platform::Dialog& dialog, int control, int notification) {
        if (filling_)
            return;
        if (table_ == nullptr) {
            if (control == platform::IdCancel)
                dialog.EndDialog(0);
            return;
        }
        // The hook comes before the click filter, so it also sees other notifications such as edit
        // changes. A non-zero result for OK or Cancel keeps the dialog open unless the hook ends
        // it itself.
        if (table_->hook && table_->hook(dialog, control, notification) != 0)
            return;
        if (notification != platform::notify::Clicked)
            return;
        switch (control) {
        case platform::IdOk:
            // Every enabled control is read before anything is applied, so one refused field
            // leaves all the live variables unchanged.
            if (!ReadControls(dialog))
                return;
            TableApply(ui_, *table_);
            dialog.EndDialog(1);
            return;
        case kTableDialogSave:
            // Save writes the dialog's values to the file without applying them; the live
            // variables still wait for OK. The write uses up the text buffers, and the next OK or
            // Save makes new ones.
            if (!ReadControls(dialog))
                return;
            if (std::string error; !TableWriteFile(*table_, settingsPath_, &error))
                ShowMessage(ui_.host, dialog.Handle(), std::string(kSettingsNotSaved) + error,
                            "Quorbit", platform::mb::Ok | platform::mb::IconHand);
            return;
        case platform::IdCancel:
            dialog.EndDialog(0);
            return;
        case kTableDialogLoad: {
            // Must exist before TableReadFile runs, since keys are noted only while such an object
            // lives. Missing or refused keys fall back to the live values, so unsaved edits in the
            // controls are replaced too.
            OutOfRangeSettings noted;
            TableReadFile(*table_, settingsPath_);
            Fill(dialog);
            if (!noted.keys.empty())
                ShowMessage(ui_.host, dialog.Handle(),
                            OutOfRangeMessage(settingsPath_, noted.Lines()), "Quorbit",
                            platform::mb::Ok | platform::mb::IconExclamation);
            return;
        }
        default:
            return;
        }
    }

    // The references and the path view are borrowed. The procedure lives on RunTableDialog's
    // stack, so they need to last until the modal run returns.
    Ui& ui_;
    const platform::DialogTemplate& tmpl_;
    platform::WindowHandle owner_;
    std::string_view settingsPath_;
    SettingTable* table_ = nullptr;
    bool filling_ = false;
};

} // namespace

// Lists the ids of the control's group, starting at the control itself and wrapping round to the
// group's start. With ids 10 (Group), 11, 12, 13 (Group), control 11 gives 11, 12, 10. Every
// control in the range takes an index, whatever its kind, so reordering the template changes what
// stored indexes mean. An unknown control gives an empty list.
std::vector<int> RadioGroupOrder(const platform::DialogTemplate& tmpl, int control) {
    const auto& controls = tmpl.controls;
    std::size_t self = controls.size();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].id == control) {
            self = i;
            break;
        }
    }
    if (self == controls.size())
        return {};
    std::size_t first = self;
    while (first > 0 && (controls[first].style & style::Group) == 0)
        --first;
    // Starts one past the control, because the control may carry the Group style itself and would
    // otherwise end its own group.
    std::size_t end = self + 1;
    while (end < controls.size() && (controls[end].style & style::Group) == 0)
        ++end;
    std::vector<int> order;
    order.reserve(end - first);
    for (std::size_t i = self; i < end; ++i)
        order.push_back(controls[i].id);
    for (std::size_t i = first; i < self; ++i)
        order.push_back(controls[i].id);
    return order;
}

// Needs the text buffers of a snapshot or file read made just before, and releases each one once
// shown; the number cells stay as they are.
int TableToControls(platform::Dialog& dialog, const platform::DialogTemplate& tmpl,
                    SettingTable& table) {
    for (SettingField& row : table.rows) {
        switch (row.type) {
        case SettingType::SignedInt:
            WriteFieldFormatted(dialog, row.control, "%d",
                                static_cast<int>(CellSigned(row.working)));
            break;
        case SettingType::UnsignedInt:
            WriteFieldFormatted(dialog, row.control, "%u",
                                static_cast<unsigned>(CellUnsigned(row.working)));
            break;
        case SettingType::Real:
            // As in printf, %G keeps six significant digits: 1234567 shows as 1.23457E+06, and
            // that text is what a later read of the field gets.
            WriteFieldFormatted(dialog, row.control, "%-G",
                                static_cast<double>(CellReal(row.working)));
            break;
        case SettingType::Text: {
            dialog.SetText(row.control, WorkingTextView(row));
            // The field takes no more than the buffer keeps, so what the user
            // sees is what is stored.
            const int keeps = static_cast<int>(row.BufferSize()) - 1;
            // A buffer size of 9 gives a limit of 8. A size of 1 gives 0, raised to 1 because a
            // Win32 edit control takes 0 as a request for its default maximum.
            dialog.SetTextLimit(row.control, std::max(keeps, 1));
            ReleaseWorkingText(row);
            break;
        }
        case SettingType::CheckBox:
            dialog.SetCheck(row.control, CellUnsigned(row.working) != 0 ? 1 : 0);
            break;
        case SettingType::RadioGroup:
            ShowRadioGroup(dialog, tmpl, row);
            break;
        }
    }
    return table.RowCount();
}

// Returns 0 when all went well, index + 1 for a refused field and ~index when a buffer could not
// be made: for row 2 that is 3 or -3. On success the text buffers stay for the caller to apply or
// write; on failure those of this pass are released, though number cells already read keep their
// new values.
int ControlsToTable(platform::Host& host, platform::Dialog& dialog,
                    const platform::DialogTemplate& tmpl, SettingTable& table,
                    WorkingTextMaker makeText) {
    std::vector<SettingField*> made; // text buffers of this pass
    auto releaseMade = [&made] {
        for (SettingField* row : made)
            ReleaseWorkingText(*row);
    };
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        SettingField& row = table.rows[i];
        // A disabled control keeps its row's cell. A disabled Text row gets no buffer, so applying
        // or writing the table leaves its setting alone.
        if (!dialog.IsEnabled(row.control))
            continue;
        if (row.type == SettingType::Text) {
            if (!makeText(row)) {
                // This row is not in the list yet, so it is released on its own.
                ReleaseWorkingText(row);
                releaseMade();
                return ~static_cast<int>(i);
            }
            made.push_back(&row);
        }
        if (!ReadRow(host, dialog, tmpl, row)) {
            releaseMade();
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int RunTableDialog(Ui& ui, const platform::DialogTemplate& tmpl, platform::WindowHandle owner,
                   SettingTable& table, std::string_view settingsPath) {
    TableDialogProcedure procedure(ui, tmpl, owner, settingsPath);
    // The table travels as an integer and is cast back in OnInit; it must stay in place until the
    // dialog ends.
    const int result =
        ui.host.RunModalDialog(tmpl, owner, procedure, reinterpret_cast<std::intptr_t>(&table));
    // Whatever way the dialog ended, no working text outlives it.
    TableReleaseBuffers(table);
    if (result < 0)
        return -1;
    // Any other non-negative result, such as one a hook ended the dialog with, counts as
    // cancelled.
    return result == 1 ? 1 : 0;
}

int RunTableDialog(Ui& ui, int templateNumber, platform::WindowHandle owner, SettingTable& table,
                   std::string_view settingsPath) {
    const platform::DialogTemplate* tmpl = resources::FindDialogTemplate(templateNumber);
    // An unknown template number gives the same -1 as a dialog that could not run, with the table
    // untouched.
    if (tmpl == nullptr)
        return -1;
    return RunTableDialog(ui, *tmpl, owner, table, settingsPath);
}

} // namespace quorbit
