// Setting tables: rows that bind a live setting variable to a key of the
// settings file and to a control of an option dialog. The table operations
// move values between the live variables, the rows' working cells and the
// file; the option dialogs move them between the working cells and their
// controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dialog.h"
#include "platform/fixed_text.h"
#include "shell/ui.h"

namespace quorbit {

// The kinds of value a row holds; the codes are those of the program's
// tables.
enum class SettingType : std::uint16_t {
    SignedInt = 1,   // std::int16_t, written "%d"
    UnsignedInt = 2, // std::uint16_t, written "%u"
    Real = 5,        // float, written "%-G" of the value widened to double
    Text = 7,        // a text of at most low - 1 characters, written as it is
    CheckBox = 8,    // std::uint16_t 0 or 1, written "%u"
    RadioGroup = 9,  // std::uint16_t index of the chosen button, written "%u"
};

// A live text variable: the characters of a FixedText (or any buffer of a
// known capacity that holds a NUL-terminated text).
class TextTarget {
public:
    TextTarget() = default;
    template <std::size_t N> TextTarget(FixedText<N>& text) : data_(text.data()), capacity_(N) {}
    TextTarget(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}

    bool IsValid() const { return data_ != nullptr && capacity_ > 0; }
    std::size_t Capacity() const { return capacity_; }
    // The text up to its NUL, or up to the capacity when there is none.
    std::string_view View() const;
    // Cuts to capacity - 1 characters; false when it had to cut.
    bool Assign(std::string_view text);

private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

// The live variable of a row. SignedInt rows refer to std::int16_t, Real
// rows to float, Text rows to a TextTarget, the others to std::uint16_t. A
// row whose target does not fit its type is passed over by every operation.
using SettingTarget = std::variant<std::int16_t*, std::uint16_t*, float*, TextTarget>;

// One value cell of a row, holding the value of the row's type: the signed
// alternative for SignedInt, the float for Real, the unsigned one for the
// other types. A Text row keeps its buffer size (maximum length + 1) in
// `low`; its working text lives in the row's working buffer.
using SettingCell = std::variant<std::int16_t, std::uint16_t, float>;

std::int16_t CellSigned(const SettingCell& cell);
std::uint16_t CellUnsigned(const SettingCell& cell);
float CellReal(const SettingCell& cell);

struct SettingField {
    std::uint16_t control = 0; // the dialog control that shows the setting
    SettingType type = SettingType::SignedInt;
    SettingTarget target;
    std::string_view section;
    std::string_view key;
    // The format listed beside the row; reading and writing use the type's.
    std::string_view format;
    // Limits of numbers (equal limits: none; low above high: everything
    // outside the gap). For Text rows `low` is the buffer size.
    SettingCell low;
    SettingCell high;
    // What the limits mean, when the bare numbers do not say it ("from 0
    // to 10000, or negative for never"); empty: the limits are described.
    std::string_view allowed;
    SettingCell working; // working copy of a number
    // Text rows: the working text buffer of BufferSize() bytes while one
    // exists (between a snapshot or file read and the apply, file write or
    // release that ends it).
    std::unique_ptr<char[]> workingText;

    // A Text row's buffer size; a size of 0 is taken as 1 (empty text only).
    std::size_t BufferSize() const;
};

// Rows of each type, with the type's format and no limits unless given.
SettingField SignedIntRow(std::uint16_t control, std::int16_t& target, std::string_view section,
                          std::string_view key, std::int16_t low = 0, std::int16_t high = 0);
SettingField UnsignedIntRow(std::uint16_t control, std::uint16_t& target, std::string_view section,
                            std::string_view key, std::uint16_t low = 0, std::uint16_t high = 0);
SettingField RealRow(std::uint16_t control, float& target, std::string_view section,
                     std::string_view key, float low = 0, float high = 0);
SettingField TextRow(std::uint16_t control, TextTarget target, std::string_view section,
                     std::string_view key, std::uint16_t bufferSize);
SettingField CheckBoxRow(std::uint16_t control, std::uint16_t& target, std::string_view section,
                         std::string_view key);
SettingField RadioGroupRow(std::uint16_t control, std::uint16_t& target, std::string_view section,
                           std::string_view key);

// The working text buffer of a Text row. Create makes a zeroed buffer of the
// row's size (replacing one that exists) and returns false when memory is
// refused; Set copies a text in, cut to size - 1 characters, and returns
// false when it had to cut or there is no buffer; the view stops at the
// first NUL or at the end of the buffer.
bool CreateWorkingText(SettingField& row);
bool SetWorkingText(SettingField& row, std::string_view text);
std::string_view WorkingTextView(const SettingField& row);
void ReleaseWorkingText(SettingField& row);

// What a table dialog's hook receives: the dialog, the command (0 once at
// the end of initialisation, with the dialog's handle as the parameter) and
// its parameter. A non-zero result means the hook handled the command and
// the standard handling is skipped. The dialog code calls it; the table
// operations here never do.
using SettingHook =
    std::function<int(platform::Dialog& dialog, int command, std::intptr_t parameter)>;

struct SettingTable {
    std::vector<SettingField> rows;
    SettingHook hook; // empty when the table has none

    std::uint16_t RowCount() const { return static_cast<std::uint16_t>(rows.size()); }
};

// Check numbers of module "setupdlg" raised by the table operations (the
// option dialogs number theirs from 100).
enum SetupdlgCheck : int {
    SetupdlgSnapshotText = 1, // a live text longer than its row's buffer
    SetupdlgApplyText = 2,    // a working text that filled its buffer
    SetupdlgApplyTarget = 3,  // a working text longer than its live variable
};

// Live variables → working cells. Text rows get a new zeroed working buffer
// holding the live text; a live text of `low` characters or more is
// reported (internal error kind 3, "setupdlg") and cut.
void TableSnapshot(Ui& ui, SettingTable& table);
// Working cells → live variables. Text rows copy their working text (cut
// and reported when it does not fit) and release the buffer; a Text row
// without a working buffer leaves its variable alone.
void TableApply(Ui& ui, SettingTable& table);
// The file → working cells, each with its live value as the default, so a
// missing key keeps the current value. Text rows first get their buffer.
// While one lives, TableReadFile notes here every key whose number lay
// outside its row's limits ("[section] key"); such a key keeps the value in
// force, as a missing key does. The load-all list gathers them so that the
// program can say once which keys it replaced.
class OutOfRangeSettings {
public:
    OutOfRangeSettings();
    ~OutOfRangeSettings();
    OutOfRangeSettings(const OutOfRangeSettings&) = delete;
    OutOfRangeSettings& operator=(const OutOfRangeSettings&) = delete;

    // Each key noted, and beside it what its row allows.
    std::vector<std::string> keys;
    std::vector<std::string> allowed;
    // "[section] key (allowed: ...)" of each key noted.
    std::vector<std::string> Lines() const;

private:
    OutOfRangeSettings* outer_;
};

void TableReadFile(SettingTable& table, std::string_view path);

// What a row's number may be, in words: "a whole number from 2 to 1000",
// "a number from 0.001 to 10000", "any whole number", or the row's own
// `allowed` text. Empty for rows that are not numbers.
std::string AllowedValues(const SettingField& row);

// The message that names the settings of a file that were outside their
// range (the lines of OutOfRangeSettings) and kept their values in force;
// wherever a file's settings are read (the settings file, a data file's
// info file, a dialog's Load) it is shown.
std::string OutOfRangeMessage(std::string_view path, const std::vector<std::string>& lines);
// Working cells → the file in the format of each row's type. Text rows
// write their working text and release the buffer; one without a buffer
// writes nothing.
// The keys are written in one go: the file is replaced once (or, inside an
// open ProfileSession on the path, by that session's commit). False, with
// `error` saying "<path>: <reason>", when the file could not be written.
bool TableWriteFile(SettingTable& table, std::string_view path, std::string* error = nullptr);
void TableReleaseBuffers(SettingTable& table);

// The file's values become the live values; missing keys leave theirs.
void LoadTable(Ui& ui, SettingTable& table, std::string_view path);
// The live values are written into the file.
bool SaveTable(Ui& ui, SettingTable& table, std::string_view path);

} // namespace quorbit
