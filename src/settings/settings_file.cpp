/*
 * Moves single settings between typed values and the text stored in a profile file. On the way
 * out, a caller's printf format is parsed and rebuilt before it reaches snprintf, the number is
 * printed under the "C" locale, and the resulting text is written as the key's value. On the way
 * in, 16-bit integers go through the profile integer read, while real and long values are fetched
 * as text and parsed here, with "?" standing for a value that is not set. Apart from one cached
 * locale object, the functions keep no state between calls.
 */
#include "settings/settings_file.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

#include <locale.h>

#include "settings/ini_file.h"
#include "shell/field_helpers.h"

namespace quorbit {

namespace {

enum class ConversionKind { None, Signed, Unsigned, Real };

// A printf format with at most one conversion, rebuilt so that the value can
// be passed with exactly the type the conversion takes.
struct CheckedFormat {
    // None means plain text without a conversion: such a format is still accepted, and the value
    // passed with it is ignored.
    ConversionKind kind = ConversionKind::None;
    // Holds no length modifier, so an int, unsigned or double argument matches the conversion
    // exactly.
    std::string text;
};

bool IsFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLengthModifier(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

// Copies the format piece by piece, leaving out length modifiers: "%5.2lf" becomes "%5.2f" with
// kind Real. After a false return, `out` may hold a partial text and must not be printed.
bool CheckFormat(const char* format, CheckedFormat& out) {
    if (format == nullptr)
        return false;
    out = CheckedFormat();
    const std::string_view f(format);
    std::size_t i = 0;
    while (i < f.size()) {
        if (f[i] != '%') {
            out.text.push_back(f[i++]);
            continue;
        }
        // Both percent signs are kept because the rebuilt text goes through snprintf again, even
        // when it has no conversion.
        if (i + 1 < f.size() && f[i + 1] == '%') {
            out.text.append("%%");
            i += 2;
            continue;
        }
        if (out.kind != ConversionKind::None)
            return false; // one value, one conversion
        std::size_t j = i + 1;
        while (j < f.size() && IsFlag(f[j]))
            ++j;
        while (j < f.size() && IsDigit(f[j]))
            ++j;
        if (j < f.size() && f[j] == '.') {
            ++j;
            while (j < f.size() && IsDigit(f[j]))
                ++j;
        }
        const std::size_t lengthAt = j; // flags, width and precision end here
        while (j < f.size() && IsLengthModifier(f[j]))
            ++j;
        // The format ended inside a conversion, as "%-5" does.
        if (j >= f.size())
            return false;
        const char conv = f[j];
        switch (conv) {
        case 'd':
        case 'i':
            out.kind = ConversionKind::Signed;
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            out.kind = ConversionKind::Unsigned;
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            out.kind = ConversionKind::Real;
            break;
        default:
            return false; // '*', texts, pointers, %n ...
        }
        out.text.append(f.substr(i, lengthAt - i));
        out.text.push_back(conv);
        i = j + 1;
    }
    return true;
}

// Settings files are shared between machines: numbers always carry a '.',
// whatever locale the front end chose for the user.
locale_t ClassicNumericLocale() {
    // Created on the first call and kept for the life of the program. It is null if newlocale
    // fails, and PrintInto then prints under the locale in force.
    static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// The argument types must already match the format, since the compiler's format warnings are
// switched off here. uselocale changes the calling thread only, and the earlier locale must be put
// back before returning or the thread would go on formatting in "C".
template <typename... T> void PrintInto(std::string& out, const std::string& format, T... value) {
    char text[kSettingTextSize];
    const locale_t classic = ClassicNumericLocale();
    const locale_t previous = classic != nullptr ? ::uselocale(classic) : nullptr;
    const int n = std::snprintf(text, sizeof text, format.c_str(), value...);
    if (previous != nullptr)
        ::uselocale(previous);
    // snprintf ends the text with a NUL even when it cuts it, so a longer result keeps its first
    // 511 characters. A negative count leaves the contents unreliable, hence the empty text.
    out.assign(n < 0 ? "" : text);
}
#pragma GCC diagnostic pop

// `Unsigned` must be the unsigned type of the same width as `Int`. Going through it first turns a
// 16-bit -4 into 65532; a direct cast to unsigned would extend the sign and print 4294967292.
template <typename Int, typename Unsigned>
bool FormatInteger(std::string& out, const char* format, Int value) {
    out.clear();
    CheckedFormat f;
    if (!CheckFormat(format, f))
        return false;
    switch (f.kind) {
    case ConversionKind::None:
        PrintInto(out, f.text);
        return true;
    case ConversionKind::Signed:
        PrintInto(out, f.text, static_cast<int>(value));
        return true;
    case ConversionKind::Unsigned:
        PrintInto(out, f.text, static_cast<unsigned>(static_cast<Unsigned>(value)));
        return true;
    case ConversionKind::Real:
        break;
    }
    return false;
}

// The '?' rule of real and long settings: the text read with the default
// "?", or none when it gives the caller's default.
bool ReadNumberText(std::string_view section, std::string_view key, std::string_view path,
                    char (&text)[kSettingTextSize]) {
    ReadStringSetting(section, key, "?", text, sizeof text, path);
    return text[0] != '?';
}

} // namespace

std::int16_t ReadIntSetting(std::string_view section, std::string_view key, int defaultValue,
                            std::string_view path) {
    const std::uint32_t n = ReadProfileInt(section, key, defaultValue, path);
    // Keeps the low 16 bits without a range check: 65532 comes back as -4, and 70000 as 4464.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFFu));
}

std::size_t ReadStringSetting(std::string_view section, std::string_view key,
                              std::string_view defaultText, char* buffer, std::size_t size,
                              std::string_view path) {
    return ReadProfileString(section, key, defaultText, buffer, size, path);
}

bool FormatSettingValue(std::string& out, const char* format, std::int16_t value) {
    return FormatInteger<std::int16_t, std::uint16_t>(out, format, value);
}

bool FormatSettingValue(std::string& out, const char* format, std::int32_t value) {
    return FormatInteger<std::int32_t, std::uint32_t>(out, format, value);
}

bool FormatSettingValue(std::string& out, const char* format, double value) {
    out.clear();
    CheckedFormat f;
    if (!CheckFormat(format, f))
        return false;
    if (f.kind == ConversionKind::None) {
        PrintInto(out, f.text);
        return true;
    }
    // An integer conversion would make printf read a double as an int, so it is refused with `out`
    // still empty.
    if (f.kind != ConversionKind::Real)
        return false;
    PrintInto(out, f.text, value);
    return true;
}

namespace {
template <typename T>
int WriteFormatted(std::string_view section, std::string_view key, const char* format, T value,
                   std::string_view path) {
    std::string text;
    // A format that does not fit returns before the file is touched, so the key keeps its old
    // value.
    if (!FormatSettingValue(text, format, value))
        return 0;
    return WriteProfileString(section, key, text, path) ? 1 : 0;
}
} // namespace

int WriteSettingFormatted(std::string_view section, std::string_view key, const char* format,
                          std::int16_t value, std::string_view path) {
    return WriteFormatted(section, key, format, value, path);
}

int WriteSettingFormatted(std::string_view section, std::string_view key, const char* format,
                          std::int32_t value, std::string_view path) {
    return WriteFormatted(section, key, format, value, path);
}

int WriteSettingFormatted(std::string_view section, std::string_view key, const char* format,
                          double value, std::string_view path) {
    return WriteFormatted(section, key, format, value, path);
}

int WriteStringSetting(std::string_view section, std::string_view key, std::string_view value,
                       std::string_view path) {
    return WriteProfileString(section, key, value, path) ? 1 : 0;
}

double ReadRealSetting(std::string_view section, std::string_view key, double defaultValue,
                       std::string_view path) {
    char text[kSettingTextSize];
    if (!ReadNumberText(section, key, path, text))
        return defaultValue;
    double value = 0;
    // Text that is present but not a number gives 0 here, not the caller's default.
    if (!ParseRealPrefix(text, value))
        return 0;
    return value;
}

std::int32_t ReadLongSetting(std::string_view section, std::string_view key,
                             std::int32_t defaultValue, std::string_view path) {
    char text[kSettingTextSize];
    if (!ReadNumberText(section, key, path, text))
        return defaultValue;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // Steps past either sign, but only '-' sets the flag.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Unsigned arithmetic makes too many digits wrap, where signed overflow would be undefined:
    // "4294967295" ends as -1.
    std::uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = n * 10u + static_cast<std::uint32_t>(*p - '0');
    // Negating while still unsigned lets "-2147483648" through: 2^31 subtracted from 0 is again
    // 2^31, which converts to the smallest 32-bit integer.
    if (negative)
        n = 0u - n;
    return static_cast<std::int32_t>(n);
}

float NarrowToFloat(double value) {
    // Beyond the largest float plus half a unit in its last place the value
    // rounds to infinity; below it, to the nearest float.
    const double limit =
        static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
    // The largest float is 2^128 - 2^104, so the limit is 2^128 - 2^103. A value exactly on it is
    // a tie that rounds to even, which is infinity, hence >= and not >. NaN fails both comparisons
    // and stays NaN through the cast.
    if (value >= limit)
        return std::numeric_limits<float>::infinity();
    if (value <= -limit)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace quorbit
