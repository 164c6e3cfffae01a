/*
 * Converts between plain floats and numbers with a prefixed unit, with one prefix table serving
 * both directions. Both formatting overloads share Format, which picks the prefix and builds the
 * text; the buffer overload then cuts it to size. Parsing walks the same table from its small end.
 */
#include "shell/unit_prefix.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace quorbit {

namespace {

// Prefixes from pico to tera, one every three decades; the blank stands for
// no prefix so that columns of numbers stay aligned.
constexpr const char* kPrefixes[] = {"p", "n", "u", "m", " ", "k", "M", "G", "T"};

std::uint16_t Format(float x, std::string_view unit, std::string& text) {
    if (unit.size() > 128)
        return unit_prefix::UnitTooLong;
    std::uint16_t result = 0;
    const double magnitude = std::fabs(static_cast<double>(x));
    double e = -12;
    // Zero, smaller magnitudes and NaN fail this test and keep -12, so the logarithm never sees
    // zero.
    if (magnitude >= 1e-12)
        e = 3 * std::floor(std::log10(magnitude) / 3);
    // Held to the range of the prefixes; an infinity lands on tera.
    if (e < -12) {
        e = -12;
        result |= unit_prefix::RaisedToPico;
    }
    if (e > 12) {
        e = 12;
        result |= unit_prefix::LoweredToTera;
    }
    // For 0.0015 the exponent is -3, the mantissa 1.5 and the index (-3 + 12) / 3 = 3, which is
    // "m". The exponent must stay a multiple of 3 within -12 to 12 for the index to be valid.
    const int exponent = static_cast<int>(e);
    const float f = static_cast<float>(static_cast<double>(x) / std::pow(10.0, exponent));
    const char* prefix = kPrefixes[(exponent + 12) / 3];
    const std::string u(unit);
    const char* format = "%+6.3f %s%s";
    if (std::fabs(f) > 100)
        format = "%+6.1f %s%s";
    else if (std::fabs(f) > 10)
        format = "%+6.2f %s%s";
    // Large enough for the longest case: the greatest float in tera takes 30 characters, and
    // blank, prefix and a 128-character unit bring it to 160.
    char buf[200];
    std::snprintf(buf, sizeof buf, format, static_cast<double>(f), prefix, u.c_str());
    text = buf;
    return result;
}

} // namespace

std::uint16_t FormatWithUnitPrefix(char* dest, float x, std::string_view unit, std::size_t size) {
    std::string text;
    std::uint16_t result = Format(x, unit, text);
    if (result & unit_prefix::UnitTooLong)
        return result;
    if (size == 0)
        return result | unit_prefix::Cut;
    // One byte is kept for the terminator: "+1.500 mA" with size 6 becomes "+1.50" and sets Cut.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
    if (n < text.size())
        result |= unit_prefix::Cut;
    return result;
}

std::string FormatWithUnitPrefix(float x, std::string_view unit, std::uint16_t* result) {
    std::string text;
    const std::uint16_t r = Format(x, unit, text);
    if (result != nullptr)
        *result = r;
    return text;
}

float ParseUnitPrefix(std::string& unit) {
    // The factor moves in step with the table, so the order of kPrefixes matters: "m" is reached
    // after three multiplications, at about 1e-3.
    float factor = 1e-12f;
    for (const char* prefix : kPrefixes) {
        if (unit.compare(0, 1, prefix) == 0) {
            unit.erase(0, 1);
            return factor;
        }
        factor *= 1000.0f;
    }
    return 1.0f;
}

} // namespace quorbit
