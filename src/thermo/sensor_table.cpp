/*
 * Turns calibration text into paired float arrays and looks temperatures up in them.
 * LoadSensorTable opens the file and hands the stream to ReadSensorFile, which cuts it into lines;
 * ReadSensorText does the same for text in memory. Both start from an empty table and pass each
 * line to ReadSensorLine, which appends a point or counts why it did not. The report travels back
 * beside the table, so the loader can tell that points were left out. Interpolate needs only the
 * filled arrays and their count.
 */
#include "thermo/sensor_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "shell/message.h"
#include "shell/regular_file.h"

namespace quorbit::thermo {

namespace {

namespace mb = platform::mb;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One number the way "%f" reads it: blanks skipped, an optional sign, then a
// decimal number with an optional exponent. Words such as "inf" or "nan"
// and values beyond the float range are no calibration points.
bool ReadNumber(std::string_view line, std::size_t& at, float& value) {
    while (at < line.size() && IsSpace(line[at]))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) {
        negative = line[at] == '-';
        ++at;
    }
    // The sign is already consumed, and from_chars would itself accept "-", "inf" or "nan".
    // Demanding a digit or a point here refuses "+-5" and the words.
    if (at >= line.size() || !((line[at] >= '0' && line[at] <= '9') || line[at] == '.'))
        return false;
    const char* first = line.data() + at;
    const char* last = line.data() + line.size();
    float v = 0.0f;
    // Conversion stops at the first character that cannot continue the number: "300.0,0.5" yields
    // 300 and leaves `at` on the comma, where the next call fails.
    const auto [end, error] = std::from_chars(first, last, v, std::chars_format::general);
    if (error != std::errc() || !std::isfinite(v))
        return false;
    at += static_cast<std::size_t>(end - first);
    value = negative ? -v : v;
    return true;
}

bool IsBlankLine(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

constexpr const char* kOpenError = "Can not open temperature curve file";
constexpr const char* kTooLong =
    "The temperature curve file holds more than 256 points.\nOnly the first 256 points were read.";
constexpr const char* kInitCaption = "TermoInit Error";

} // namespace

void ReadSensorLine(std::string_view line, SensorTable& table, SensorFileReport& report) {
    if (line.size() > kSensorLineLength)
        line = line.substr(0, kSensorLineLength);
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '\r' || line[0] == '\n')
        return;
    if (IsBlankLine(line))
        return;
    std::size_t at = 0;
    float t = 0.0f, x = 0.0f;
    if (!ReadNumber(line, at, t) || !ReadNumber(line, at, x)) {
        ++report.skipped;
        return;
    }
    // Counted before the room check: with 257 data lines the count stays at 256 while dataLines
    // reaches 257, which is what makes truncated() true.
    ++report.dataLines;
    if (table.count >= kSensorTablePoints)
        return;
    table.t[table.count] = t;
    table.x[table.count] = x;
    ++table.count;
}

SensorFileReport ReadSensorText(std::string_view text, SensorTable& table) {
    table.count = 0;
    SensorFileReport report;
    while (!text.empty()) {
        // Without a further line end, `end` is npos and substr takes all the rest, so an
        // unterminated last line is still read.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        ReadSensorLine(line, table, report);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return report;
}

SensorFileReport ReadSensorFile(std::FILE* file, SensorTable& table) {
    table.count = 0;
    SensorFileReport report;
    // Line by line with a line of at most 255 characters in memory, whatever
    // the size of the file.
    std::string line;
    line.reserve(kSensorLineLength);
    bool open = false; // a line has begun and not ended
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == '\n') {
            ReadSensorLine(line, table, report);
            line.clear();
            open = false;
            continue;
        }
        open = true;
        // Excess characters are dropped but still consumed up to the line end, so the tail of a
        // long line is never mistaken for a new point.
        if (line.size() < kSensorLineLength)
            line.push_back(static_cast<char>(c));
    }
    if (open)
        ReadSensorLine(line, table, report);
    return report;
}

bool IsNoCalibrationFile(std::string_view path) {
    if (path.size() != 3)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(path[0]) == 'n' && lower(path[1]) == 'u' && lower(path[2]) == 'l';
}

int LoadSensorTable(Ui& ui, SensorTable& table, std::string_view path) {
    // Cleared before any return, so "nul" or a failed open cannot leave earlier points in use.
    table.count = 0;
    if (IsNoCalibrationFile(path))
        return 0;
    const std::string name(path);
    // A regular file only: a FIFO or a device would block the program.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularStream(name), &std::fclose);
    if (!file) {
        ShowMessage(ui.host, ui.mainWindow, kOpenError, kInitCaption, mb::Ok | mb::IconHand);
        return 0;
    }
    const SensorFileReport report = ReadSensorFile(file.get(), table);
    if (report.truncated())
        ShowMessage(ui.host, ui.mainWindow, kTooLong, kInitCaption, mb::Ok | mb::IconExclamation);
    return table.count;
}

int Interpolate(const float* x, const float* t, std::uint16_t count, float value, float& result) {
    // Starting at 1 makes a table of no or one point fall straight through to 0, with `result`
    // untouched.
    for (std::uint16_t i = 1; i < count; ++i) {
        const float a = x[i - 1], b = x[i];
        const bool inside = (a <= value && value <= b) || (b <= value && value <= a);
        if (!inside)
            continue;
        // Must come before the division, which would otherwise be 0/0.
        if (a == b) {
            // The segment is a single point: no slope to follow.
            result = t[i - 1];
            return 1;
        }
        // With points (0.5192, 300) and (1.0233, 77.35), the value 0.77125 lies halfway and gives
        // 188.675.
        result = static_cast<float>(double{t[i - 1]} + (double{t[i]} - double{t[i - 1]}) /
                                                           (double{b} - double{a}) *
                                                           (double{value} - double{a}));
        return 1;
    }
    return 0;
}

} // namespace quorbit::thermo
