/*
 * Turns curve styles and the pen width into settings text and back. Loading starts from the
 * default style of an index and overwrites just the leading fields that scan, so a damaged entry
 * still yields a complete style. Saving writes the stored numbers, not the drawn ones, and the
 * registry callbacks work directly on the caller's table and pen width.
 */
#include "settings/curve_styles.h"

#include <cstdio>

#include "settings/settings_file.h"
#include "settings/settings_registry.h"

namespace quorbit {

namespace {

constexpr const char* kSection = "Graphics";

bool IsScanBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d" of a scan: blanks, an optional sign and at least one digit.
// Numbers beyond 32 bits wrap, where the C scan would be undefined.
bool ScanInt(std::string_view text, std::size_t& pos, std::int32_t& value) {
    // Works on a copy of the position; pos and value change only on success, so a failed field
    // leaves the caller's state as it was.
    std::size_t i = pos;
    while (i < text.size() && IsScanBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t digitsFrom = i;
    // Unsigned, so overflow is defined: "4294967297" wraps to 1.
    std::uint32_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(text[i] - '0');
    // A sign needs a digit right after it: "-" and "- 5" both fail here.
    if (i == digitsFrom)
        return false;
    value = static_cast<std::int32_t>(negative ? 0u - n : n);
    pos = i;
    return true;
}

} // namespace

int DrawnLineStyle(const CurveStyle& style) {
    return (style.lineStyle >= 0 && style.lineStyle < kLineStyleCount) ? style.lineStyle : 0;
}

CurveStyle DefaultCurveStyle(int index) {
    CurveStyle style;
    style.symbol = static_cast<std::int16_t>(index);
    return style;
}

CurveStyleTable::CurveStyleTable() {
    for (int i = 0; i < kCurveStyleCount; ++i)
        styles[static_cast<std::size_t>(i)] = DefaultCurveStyle(i);
}

CurveStyle ParseCurveStyle(std::string_view text, int index) {
    CurveStyle style = DefaultCurveStyle(index);
    std::int32_t field[5] = {};
    int read = 0;
    std::size_t pos = 0;
    while (read < 5) {
        // Each field but the first needs its comma exactly at pos. "10,20,,3" stops with read = 2,
        // keeping the default blue, line style and symbol; "10 ,20" stops with read = 1 at the
        // blank.
        if (read > 0) {
            if (pos >= text.size() || text[pos] != ',')
                break;
            ++pos;
        }
        if (!ScanInt(text, pos, field[read]))
            break;
        ++read;
    }
    // Tests on the count, not the value, tell a scanned 0 from a field never reached. The mask
    // turns 256 into 0 and -1 into 255.
    if (read > 0)
        style.red = static_cast<std::uint8_t>(field[0] & 0xFF);
    if (read > 1)
        style.green = static_cast<std::uint8_t>(field[1] & 0xFF);
    if (read > 2)
        style.blue = static_cast<std::uint8_t>(field[2] & 0xFF);
    // The remainder keeps the sign: 8 gives 2, -7 gives -1. Reducing before the cast keeps large
    // numbers from being cut to 16 bits first.
    if (read > 3)
        style.lineStyle = static_cast<std::int16_t>(field[3] % kLineStyleCount);
    if (read > 4)
        style.symbol = static_cast<std::int16_t>(field[4]);
    return style;
}

void LoadCurveStyles(CurveStyleTable& table, std::int16_t& penWidth, std::string_view path) {
    penWidth = ReadIntSetting(kSection, "PenWidth", 1, path);
    for (int i = 0; i < kCurveStyleCount; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "CurveColor[%d]", i);
        char text[64];
        ReadStringSetting(kSection, key, "", text, sizeof text, path);
        // Every entry is assigned, so no style from an earlier load survives a missing key.
        table.styles[static_cast<std::size_t>(i)] =
            text[0] != '\0' ? ParseCurveStyle(text, i) : DefaultCurveStyle(i);
    }
}

void SaveCurveStyles(const CurveStyleTable& table, std::int16_t penWidth, std::string_view path) {
    WriteSettingFormatted(kSection, "PenWidth", "%d", penWidth, path);
    for (int i = 0; i < kCurveStyleCount; ++i) {
        const CurveStyle& s = table.styles[static_cast<std::size_t>(i)];
        char key[32];
        std::snprintf(key, sizeof key, "CurveColor[%d]", i);
        char text[64];
        // The colour bytes are promoted to int, so "%d" prints numbers. The longest text,
        // "255,255,255,-32768,-32768", has 25 characters and fits the buffer.
        std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", s.red, s.green, s.blue, s.lineStyle,
                      s.symbol);
        WriteStringSetting(kSection, key, text, path);
    }
}

void JoinCurveStyles(SettingsRegistry& registry, CurveStyleTable& table, std::int16_t& penWidth) {
    // Both callbacks capture by reference, so a save writes the values current at that moment, not
    // those at joining.
    registry.Join(
        SettingsSlot::CurveStyles,
        [&table, &penWidth](std::string_view path) { LoadCurveStyles(table, penWidth, path); },
        [&table, &penWidth](std::string_view path) { SaveCurveStyles(table, penWidth, path); });
}

} // namespace quorbit
