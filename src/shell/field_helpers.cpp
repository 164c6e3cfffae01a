/*
 * Reads numbers from dialog fields and writes formatted numbers back. A reader takes the field's
 * text, parses it into a local value and stores the result only on success; on failure it beeps,
 * moves the focus to the field and selects its text. The range variants run a plain reader first
 * and then test the bounds. Integer fields must be a number as a whole, while real fields accept a
 * number followed by other text.
 */
#include "shell/field_helpers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace quorbit {

namespace {

// Field texts are read into a buffer of 512 characters.
constexpr std::size_t kFieldChars = 511;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Bounds given in falling order describe a range that wraps round: with low 350 and high 10, both
// 355 and 5 pass and 180 fails. Equal bounds also take the second form, so with 5 and 5 every
// integer passes.
template <typename T> bool InRangeOf(T value, T low, T high) {
    if (high > low)
        return low <= value && value <= high;
    return value >= low || value <= high;
}

bool ParseWholeInteger(std::string_view text, bool allowMinus, long long& out) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        // The sign alone decides, so even "-0" is refused where no minus is allowed.
        if (text.front() == '-' && !allowMinus)
            return false;
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Twelve characters fit easily in a long long, so the conversion cannot overflow and the
    // callers can compare with their narrower limits. Leading zeros count towards the twelve.
    if (text.empty() || text.size() > 12)
        return false;
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Anything left after the digits makes the text invalid, so "12 km" fails.
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = negative ? -v : v;
    return true;
}

std::string FieldText(const platform::Dialog& dialog, int control) {
    std::string t = dialog.Text(control);
    if (t.size() > kFieldChars)
        t.resize(kFieldChars);
    return t;
}

} // namespace

bool InRange(std::int16_t value, std::int16_t low, std::int16_t high) {
    return InRangeOf(value, low, high);
}
bool InRange(std::uint16_t value, std::uint16_t low, std::uint16_t high) {
    return InRangeOf(value, low, high);
}
bool InRange(double value, double low, double high) {
    return InRangeOf(value, low, high);
}

bool ParseSignedText(std::string_view text, std::int16_t& value) {
    long long v = 0;
    // A number outside 16 bits is refused, not clamped: "40000" fails and leaves value unchanged.
    if (!ParseWholeInteger(text, true, v) || v < std::numeric_limits<std::int16_t>::min() ||
        v > std::numeric_limits<std::int16_t>::max())
        return false;
    value = static_cast<std::int16_t>(v);
    return true;
}

bool ParseUnsignedText(std::string_view text, std::uint16_t& value) {
    long long v = 0;
    if (!ParseWholeInteger(text, false, v) || v < 0 ||
        v > std::numeric_limits<std::uint16_t>::max())
        return false;
    value = static_cast<std::uint16_t>(v);
    return true;
}

// The decimal forms a user types: [sign] digits [. digits] [e [sign] digits].
// Words such as "inf" or "nan" and hexadecimal numbers are not numbers here,
// so a field can never hand the program a value it cannot compute with.
bool ParseRealPrefix(std::string_view text, double& value) {
    std::size_t i = 0;
    while (i < text.size() && (IsBlank(text[i]) || text[i] == '\v' || text[i] == '\f'))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    // i stays at the end of the mantissa while end moves past a complete exponent. For "2e" the
    // two remain equal and the result is 2.
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        std::size_t expDigits = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j, ++expDigits;
        if (expDigits > 0)
            end = j;
    }
    // from_chars does not take a leading '+'.
    std::size_t from = start;
    if (text[from] == '+')
        ++from;
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data() + from, text.data() + end, v);
    if (ptr == text.data() + from)
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Too large gives an infinity of the sign written, too small a zero,
        // as the C conversion does. The decimal magnitude tells which.
        const char* p = text.data() + from;
        const char* last = text.data() + i; // end of the mantissa
        const bool negative = *p == '-';
        if (negative)
            ++p;
        // The magnitude is the power of ten just above the mantissa: "123.4" gives 3 and "0.004"
        // gives -2.
        long magnitude = 0;
        while (p < last && *p == '0')
            ++p;
        while (p < last && *p >= '0' && *p <= '9')
            ++p, ++magnitude;
        if (p < last && *p == '.') {
            ++p;
            // Zeros after the point matter only when no non-zero digit stood before it.
            if (magnitude == 0)
                while (p < last && *p == '0')
                    ++p, --magnitude;
        }
        long exponent = 0;
        const char* e = text.data() + i;
        if (end > i) {
            long sign = 1;
            ++e;
            if (*e == '+' || *e == '-')
                sign = *e++ == '-' ? -1 : 1;
            // The loop stops once the exponent reaches 100000, so it never exceeds 999999 and
            // cannot overflow.
            for (; e < text.data() + end && exponent < 100000; ++e)
                exponent = exponent * 10 + (*e - '0');
            exponent *= sign;
        }
        // "1e400" gives 1 + 400, which is positive and so an infinity; "1e-400" gives -399 and so
        // a zero.
        const bool huge = magnitude + exponent > 0;
        const double inf = std::numeric_limits<double>::infinity();
        v = huge ? (negative ? -inf : inf) : (negative ? -0.0 : 0.0);
    }
    value = v;
    return true;
}

void FlagBadField(platform::Host& host, platform::Dialog& dialog, int control) {
    host.Beep(platform::BeepKind::Error);
    dialog.SetFocus(control);
    dialog.SelectText(control, 0, -1);
}

int ReadSignedField(platform::Host& host, platform::Dialog& dialog, int control,
                    std::int16_t& result) {
    std::int16_t v = 0;
    // Parsing into v keeps the caller's result as it was when the text is bad.
    if (!ParseSignedText(FieldText(dialog, control), v)) {
        FlagBadField(host, dialog, control);
        return 0;
    }
    result = v;
    return 1;
}

int ReadUnsignedField(platform::Host& host, platform::Dialog& dialog, int control,
                      std::uint16_t& result) {
    std::uint16_t v = 0;
    if (!ParseUnsignedText(FieldText(dialog, control), v)) {
        FlagBadField(host, dialog, control);
        return 0;
    }
    result = v;
    return 1;
}

int ReadRealField(platform::Host& host, platform::Dialog& dialog, int control, double& result) {
    double v = 0;
    // Only a prefix has to be a number, so "3.5 kg" reads as 3.5.
    if (!ParseRealPrefix(FieldText(dialog, control), v)) {
        FlagBadField(host, dialog, control);
        return 0;
    }
    result = v;
    return 1;
}

namespace {

template <typename T, typename Reader>
int ReadInRange(platform::Host& host, platform::Dialog& dialog, int control, T& result, T low,
                T high, Reader read) {
    T v{};
    // The reader has already flagged the field when it fails, so returning at once avoids a second
    // beep.
    if (!read(host, dialog, control, v))
        return 0;
    // The type of v picks the InRange overload. A value that parses but lies outside the bounds is
    // flagged like bad text, and result is left alone.
    if (!InRange(v, low, high)) {
        FlagBadField(host, dialog, control);
        return 0;
    }
    result = v;
    return 1;
}

} // namespace

int ReadSignedFieldInRange(platform::Host& host, platform::Dialog& dialog, int control,
                           std::int16_t& result, std::int16_t low, std::int16_t high) {
    return ReadInRange(host, dialog, control, result, low, high, ReadSignedField);
}

int ReadUnsignedFieldInRange(platform::Host& host, platform::Dialog& dialog, int control,
                             std::uint16_t& result, std::uint16_t low, std::uint16_t high) {
    return ReadInRange(host, dialog, control, result, low, high, ReadUnsignedField);
}

int ReadRealFieldInRange(platform::Host& host, platform::Dialog& dialog, int control,
                         double& result, double low, double high) {
    return ReadInRange(host, dialog, control, result, low, high, ReadRealField);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
namespace {
// The format must match T exactly, for example %ld for long and %u for unsigned, since the
// compiler's check for non-literal formats is switched off here. Output is cut to 511 characters.
template <typename T> void WriteFormatted(platform::Dialog& d, int control, const char* f, T v) {
    char text[512];
    std::snprintf(text, sizeof text, f, v);
    d.SetText(control, text);
}
} // namespace
#pragma GCC diagnostic pop

void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format, long value) {
    WriteFormatted(dialog, control, format, value);
}
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format,
                         unsigned long value) {
    WriteFormatted(dialog, control, format, value);
}
// Values of 16 bits, signed or unsigned, are promoted to int and arrive here, so their format
// needs %d.
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format, int value) {
    WriteFormatted(dialog, control, format, value);
}
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format,
                         unsigned value) {
    WriteFormatted(dialog, control, format, value);
}
// A float argument is promoted to double and also lands here.
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format, double value) {
    WriteFormatted(dialog, control, format, value);
}

} // namespace quorbit
