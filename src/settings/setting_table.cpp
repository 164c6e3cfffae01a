/*
 * Moves settings between the live variables, a working copy in each row, and the settings file.
 * TableReadFile fills the working copies from the file and TableApply puts them into the
 * variables; TableSnapshot and TableWriteFile go the other way, and LoadTable and SaveTable run
 * these pairs. Text rows own a heap buffer that reading or taking a snapshot creates and that
 * applying or writing releases, so each apply or write needs a fresh fill before it. Numbers
 * rejected while reading are noted in the innermost live OutOfRangeSettings, reached through a
 * file-wide pointer.
 */
#include "settings/setting_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "settings/ini_file.h"
#include "settings/settings_file.h"
#include "shell/error_report.h"
#include "shell/field_helpers.h"

namespace quorbit {

namespace {

constexpr const char* kModule = "setupdlg";

// The check tells which copy step cut the text. The callers carry on with the shortened text after
// reporting.
void ReportCut(Ui& ui, SetupdlgCheck check) {
    ReportInternalError(ui, InternalErrorStringInternal, check, kModule);
}

// Null when the row is bound to another type as well as when the pointer itself is null; callers
// then leave the row alone.
std::int16_t* SignedTarget(SettingField& row) {
    auto* p = std::get_if<std::int16_t*>(&row.target);
    return p != nullptr ? *p : nullptr;
}
std::uint16_t* UnsignedTarget(SettingField& row) {
    auto* p = std::get_if<std::uint16_t*>(&row.target);
    return p != nullptr ? *p : nullptr;
}
float* RealTarget(SettingField& row) {
    auto* p = std::get_if<float*>(&row.target);
    return p != nullptr ? *p : nullptr;
}
TextTarget* TextOf(SettingField& row) {
    auto* p = std::get_if<TextTarget>(&row.target);
    return p != nullptr && p->IsValid() ? p : nullptr;
}

SettingField MakeRow(std::uint16_t control, SettingType type, SettingTarget target,
                     std::string_view section, std::string_view key, std::string_view format,
                     SettingCell low, SettingCell high, SettingCell working) {
    SettingField row;
    row.control = control;
    row.type = type;
    row.target = target;
    row.section = section;
    row.key = key;
    row.format = format;
    row.low = low;
    row.high = high;
    row.working = working;
    return row;
}

} // namespace

std::string_view TextTarget::View() const {
    if (!IsValid())
        return {};
    const void* nul = std::memchr(data_, '\0', capacity_);
    // Without a NUL the text fills the whole capacity, so the view never runs past the storage.
    const std::size_t n = nul != nullptr
                              ? static_cast<std::size_t>(static_cast<const char*>(nul) - data_)
                              : capacity_;
    return std::string_view(data_, n);
}

bool TextTarget::Assign(std::string_view text) {
    // With nowhere to store it, only an empty text counts as fully assigned.
    if (!IsValid())
        return text.empty();
    const std::size_t n = std::min(text.size(), capacity_ - 1);
    // memmove, because the text may be a view into this same storage. The result is false when
    // characters were dropped: 40 characters into a capacity of 32 leave 31 and the NUL.
    std::memmove(data_, text.data(), n);
    data_[n] = '\0';
    return n == text.size();
}

// An unsigned cell is taken by its bits, so 65535 gives -1. A cell of any other type gives 0.
std::int16_t CellSigned(const SettingCell& cell) {
    if (const auto* v = std::get_if<std::int16_t>(&cell))
        return *v;
    if (const auto* v = std::get_if<std::uint16_t>(&cell))
        return static_cast<std::int16_t>(*v);
    return 0;
}

std::uint16_t CellUnsigned(const SettingCell& cell) {
    if (const auto* v = std::get_if<std::uint16_t>(&cell))
        return *v;
    if (const auto* v = std::get_if<std::int16_t>(&cell))
        return static_cast<std::uint16_t>(*v);
    return 0;
}

float CellReal(const SettingCell& cell) {
    if (const auto* v = std::get_if<float>(&cell))
        return *v;
    return 0.0f;
}

std::size_t SettingField::BufferSize() const {
    // Text rows keep their buffer size in the low limit, where TextRow puts it. At least 1 is
    // returned, so there is room for the NUL and size - 1 in SetWorkingText cannot wrap.
    return std::max<std::size_t>(CellUnsigned(low), 1);
}

SettingField SignedIntRow(std::uint16_t control, std::int16_t& target, std::string_view section,
                          std::string_view key, std::int16_t low, std::int16_t high) {
    return MakeRow(control, SettingType::SignedInt, &target, section, key, "%d", low, high,
                   std::int16_t{0});
}

SettingField UnsignedIntRow(std::uint16_t control, std::uint16_t& target, std::string_view section,
                            std::string_view key, std::uint16_t low, std::uint16_t high) {
    return MakeRow(control, SettingType::UnsignedInt, &target, section, key, "%u", low, high,
                   std::uint16_t{0});
}

SettingField RealRow(std::uint16_t control, float& target, std::string_view section,
                     std::string_view key, float low, float high) {
    return MakeRow(control, SettingType::Real, &target, section, key, "%-G", low, high, 0.0f);
}

SettingField TextRow(std::uint16_t control, TextTarget target, std::string_view section,
                     std::string_view key, std::uint16_t bufferSize) {
    // The size goes into the low cell for BufferSize to find. The zeros are typed because the
    // cells remember their type and CellUnsigned goes by it.
    return MakeRow(control, SettingType::Text, target, section, key, "%s", bufferSize,
                   std::uint16_t{0}, std::uint16_t{0});
}

SettingField CheckBoxRow(std::uint16_t control, std::uint16_t& target, std::string_view section,
                         std::string_view key) {
    // Equal limits stand for no limit in DescribeLimits, which words them as "any whole number".
    return MakeRow(control, SettingType::CheckBox, &target, section, key, "%u", std::uint16_t{0},
                   std::uint16_t{0}, std::uint16_t{0});
}

SettingField RadioGroupRow(std::uint16_t control, std::uint16_t& target, std::string_view section,
                           std::string_view key) {
    return MakeRow(control, SettingType::RadioGroup, &target, section, key, "%u", std::uint16_t{0},
                   std::uint16_t{0}, std::uint16_t{0});
}

bool CreateWorkingText(SettingField& row) {
    // The old buffer goes first, so a view into it is dead from here on and a failed allocation
    // leaves the row without text. The new buffer is zeroed and reads as empty.
    row.workingText.reset();
    const std::size_t size = row.BufferSize();
    row.workingText.reset(new (std::nothrow) char[size]);
    if (!row.workingText)
        return false;
    std::memset(row.workingText.get(), 0, size);
    return true;
}

bool SetWorkingText(SettingField& row, std::string_view text) {
    if (!row.workingText)
        return false;
    const std::size_t size = row.BufferSize();
    // One byte is kept for the NUL. A text of exactly BufferSize characters therefore loses its
    // last one and the result is false.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memmove(row.workingText.get(), text.data(), n);
    row.workingText[n] = '\0';
    return n == text.size();
}

std::string_view WorkingTextView(const SettingField& row) {
    if (!row.workingText)
        return {};
    const char* data = row.workingText.get();
    const std::size_t size = row.BufferSize();
    const void* nul = std::memchr(data, '\0', size);
    return std::string_view(
        data,
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : size);
}

void ReleaseWorkingText(SettingField& row) {
    row.workingText.reset();
}

namespace {

// The live value into the row's working cell; false when a live text had to
// be cut to the row's buffer.
bool SnapshotRow(SettingField& row) {
    switch (row.type) {
    case SettingType::SignedInt:
        if (const std::int16_t* v = SignedTarget(row))
            row.working = *v;
        break;
    case SettingType::UnsignedInt:
    case SettingType::CheckBox:
    case SettingType::RadioGroup:
        if (const std::uint16_t* v = UnsignedTarget(row))
            row.working = *v;
        break;
    case SettingType::Real:
        if (const float* v = RealTarget(row))
            row.working = *v;
        break;
    case SettingType::Text:
        if (const TextTarget* text = TextOf(row)) {
            // Copied first: the buffer may be where the text lives.
            const std::string live(text->View());
            // A failed allocation is not counted as a cut: the row stays without working text, so
            // TableApply keeps the live text and TableWriteFile leaves the key as it is in the
            // file.
            if (CreateWorkingText(row))
                return SetWorkingText(row, live);
        }
        break;
    }
    return true;
}

} // namespace

void TableSnapshot(Ui& ui, SettingTable& table) {
    for (SettingField& row : table.rows)
        if (!SnapshotRow(row))
            ReportCut(ui, SetupdlgSnapshotText);
}

// Copies without checking limits, so the working cells must already hold acceptable values. Text
// buffers are released on the way; writing the table afterwards needs a new snapshot, or its text
// rows are skipped.
void TableApply(Ui& ui, SettingTable& table) {
    for (SettingField& row : table.rows) {
        switch (row.type) {
        case SettingType::SignedInt:
            if (std::int16_t* v = SignedTarget(row))
                *v = CellSigned(row.working);
            break;
        case SettingType::UnsignedInt:
        case SettingType::CheckBox:
        case SettingType::RadioGroup:
            if (std::uint16_t* v = UnsignedTarget(row))
                *v = CellUnsigned(row.working);
            break;
        case SettingType::Real:
            if (float* v = RealTarget(row))
                *v = CellReal(row.working);
            break;
        case SettingType::Text:
            if (TextTarget* text = TextOf(row); text != nullptr && row.workingText) {
                std::string_view working = WorkingTextView(row);
                // A buffer filled to its last byte holds no terminating NUL:
                // the text is one character too long for the row.
                if (working.size() >= row.BufferSize()) {
                    working = working.substr(0, row.BufferSize() - 1);
                    ReportCut(ui, SetupdlgApplyText);
                }
                // The variable may be smaller than the row's buffer, so a text that passed the
                // check above can still be cut here, and that is reported separately.
                if (!text->Assign(working))
                    ReportCut(ui, SetupdlgApplyTarget);
            }
            ReleaseWorkingText(row);
            break;
        }
    }
}

namespace {

// A row without a key lives only in its dialog (a status line, say): the file
// neither gives it a value nor takes one from it, so reading the file leaves
// the live value in the row, as a missing key does.
bool Keyless(const SettingField& row) {
    return row.section.empty() || row.key.empty();
}

} // namespace

namespace {
// The collector constructed last among those alive; null when there is none, and rejected numbers
// are then replaced without a note.
OutOfRangeSettings* gOutOfRange = nullptr;

// A number the file holds outside the row's limits (a hand-edited GridX=0,
// a font of 100000 points) would give an unusable program; it is treated
// like a missing key and noted.
template <typename T> T WithinLimits(const SettingField& row, T read, T live, T low, T high) {
    // A missing key reads as the live value: nothing is replaced then.
    if (InRange(read, low, high) || read == live)
        return read;
    // With GridX live at 10 and 0 in the file, limits 2 to 1000 keep 10 and note "[Setup] GridX"
    // with "a whole number from 2 to 1000". Both lists grow together because Lines pairs them by
    // index.
    if (gOutOfRange != nullptr) {
        gOutOfRange->keys.push_back("[" + std::string(row.section) + "] " + std::string(row.key));
        gOutOfRange->allowed.push_back(AllowedValues(row));
    }
    return live;
}

std::string NumberText(double value) {
    char text[64];
    // %g gives six significant digits and drops trailing zeros: 30000 stays "30000" and 1E+10
    // becomes "1e+10".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

template <typename T> std::string DescribeLimits(const char* kind, T low, T high) {
    const std::string l = NumberText(static_cast<double>(low));
    const std::string h = NumberText(static_cast<double>(high));
    // The order of the limits carries meaning: equal ones set no limit, and a low above the high
    // excludes the gap between them. Low 10 with high -10 reads "up to -10 or from 10".
    if (low == high)
        return std::string("any ") + kind;
    if (low < high)
        return std::string("a ") + kind + " from " + l + " to " + h;
    return std::string("a ") + kind + " up to " + h + " or from " + l;
}
} // namespace

std::string AllowedValues(const SettingField& row) {
    // A row's own wording wins over one built from its limits.
    if (!row.allowed.empty())
        return std::string(row.allowed);
    switch (row.type) {
    case SettingType::SignedInt:
        return DescribeLimits("whole number", CellSigned(row.low), CellSigned(row.high));
    case SettingType::UnsignedInt:
        return DescribeLimits("whole number", CellUnsigned(row.low), CellUnsigned(row.high));
    case SettingType::Real:
        return DescribeLimits("number", CellReal(row.low), CellReal(row.high));
    default:
        return {};
    }
}

std::vector<std::string> OutOfRangeSettings::Lines() const {
    std::vector<std::string> lines;
    // A key with no wording, or with an empty one, is listed alone.
    for (std::size_t i = 0; i < keys.size(); ++i)
        lines.push_back(i < allowed.size() && !allowed[i].empty()
                            ? keys[i] + " (allowed: " + allowed[i] + ")"
                            : keys[i]);
    return lines;
}

std::string OutOfRangeMessage(std::string_view path, const std::vector<std::string>& lines) {
    std::string text = "These settings in\n" + std::string(path) +
                       "\nwere outside their range; the values in force were kept:";
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

// Collectors nest like a stack, so they must be destroyed in the reverse order of their
// construction. An inner one keeps its notes and does not pass them outwards.
OutOfRangeSettings::OutOfRangeSettings() : outer_(gOutOfRange) {
    gOutOfRange = this;
}

OutOfRangeSettings::~OutOfRangeSettings() {
    gOutOfRange = outer_;
}

// Changes only the working copies; the variables keep their values until TableApply. Each read
// passes the live value as its default, so a missing key changes nothing.
void TableReadFile(SettingTable& table, std::string_view path) {
    for (SettingField& row : table.rows) {
        if (Keyless(row)) {
            SnapshotRow(row);
            continue;
        }
        switch (row.type) {
        case SettingType::SignedInt:
            if (const std::int16_t* v = SignedTarget(row))
                row.working = WithinLimits(row, ReadIntSetting(row.section, row.key, *v, path), *v,
                                           CellSigned(row.low), CellSigned(row.high));
            break;
        case SettingType::UnsignedInt:
        case SettingType::CheckBox:
        case SettingType::RadioGroup:
            if (const std::uint16_t* v = UnsignedTarget(row))
                row.working = WithinLimits(
                    row, static_cast<std::uint16_t>(ReadIntSetting(row.section, row.key, *v, path)),
                    *v, CellUnsigned(row.low), CellUnsigned(row.high));
            break;
        case SettingType::Real:
            // Every float widens to double exactly, so passing the live value as the default loses
            // no precision.
            if (const float* v = RealTarget(row))
                row.working =
                    WithinLimits(row,
                                 NarrowToFloat(ReadRealSetting(row.section, row.key,
                                                               static_cast<double>(*v), path)),
                                 *v, CellReal(row.low), CellReal(row.high));
            break;
        case SettingType::Text:
            if (const TextTarget* text = TextOf(row)) {
                // The default is the live text; copy it, since the buffer
                // read into may be the place it lives in another table.
                const std::string live(text->View());
                if (CreateWorkingText(row))
                    ReadStringSetting(row.section, row.key, live, row.workingText.get(),
                                      row.BufferSize(), path);
            }
            break;
        }
    }
}

bool TableWriteFile(SettingTable& table, std::string_view path, std::string* error) {
    std::optional<ProfileSession> session;
    // A session already open on this path takes the writes, and its owner commits them. Otherwise
    // one is opened here, so that all rows reach the file in a single replacement.
    if (ProfileSession::For(path) == nullptr)
        session.emplace(path);
    for (SettingField& row : table.rows) {
        if (Keyless(row)) {
            ReleaseWorkingText(row);
            continue;
        }
        // The formats are spelled out below instead of being taken from row.format, so changing a
        // row's format does not change what the file gets.
        switch (row.type) {
        case SettingType::SignedInt:
            if (SignedTarget(row) != nullptr)
                WriteSettingFormatted(row.section, row.key, "%d", CellSigned(row.working), path);
            break;
        case SettingType::UnsignedInt:
        case SettingType::CheckBox:
        case SettingType::RadioGroup:
            if (UnsignedTarget(row) != nullptr)
                WriteSettingFormatted(row.section, row.key, "%u",
                                      static_cast<std::int32_t>(CellUnsigned(row.working)), path);
            break;
        case SettingType::Real:
            // Six significant digits are written: the default Frequency, held as 8794999808,
            // becomes 8.795E+09, which converts back to the same float.
            if (RealTarget(row) != nullptr)
                WriteSettingFormatted(row.section, row.key, "%-G",
                                      static_cast<double>(CellReal(row.working)), path);
            break;
        case SettingType::Text:
            // A row that was never filled, or whose buffer was already released, leaves its key in
            // the file untouched.
            if (row.workingText)
                WriteStringSetting(row.section, row.key, WorkingTextView(row), path);
            ReleaseWorkingText(row);
            break;
        }
    }
    // Under a caller's session true means only that the rows were handed over; whether the file
    // could be written shows when that session commits.
    if (!session || session->Commit())
        return true;
    if (error != nullptr)
        *error = session->error();
    return false;
}

// For a table that was filled but will be neither applied nor written, as both of those release
// the buffers themselves.
void TableReleaseBuffers(SettingTable& table) {
    for (SettingField& row : table.rows)
        ReleaseWorkingText(row);
}

void LoadTable(Ui& ui, SettingTable& table, std::string_view path) {
    TableReadFile(table, path);
    TableApply(ui, table);
}

bool SaveTable(Ui& ui, SettingTable& table, std::string_view path) {
    // The snapshot must come first: the working cells may still hold values from an earlier read,
    // and the text buffers may be gone.
    TableSnapshot(ui, table);
    return TableWriteFile(table, path);
}

} // namespace quorbit
