// Numbers of the DAT files as text. The files are written with "%*g" and
// read with the scanf-style float read; both are done here without printf
// or scanf, which are slow on tens of megabytes and follow the user's locale
// (a comma locale would write "1,5" and stop reading at every '.'). The
// results are those of glibc's printf and scanf in the C locale, character
// for character and bit for bit. The plain decimal numbers are converted by
// fast_float, which rounds correctly as strtof does; only the other texts
// take the scanf-style scan.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include <fast_float/fast_float.h>

namespace quorbit {

// The longest text of "%g" without padding ("-1.23457e-308").
constexpr std::size_t kGNumberMaxChars = 16;

// Writes value as printf("%*g", width, value) does in the C locale, without
// a terminating NUL; a negative width pads on the right. `out` must have
// room for max(|width|, kGNumberMaxChars) characters. Returns the length.
std::size_t FormatGNumber(char* out, double value, int width);
// The same for a single-precision value (the numbers of the curves), with
// the same text as printf("%*g", width, (double)value) for every float.
std::size_t FormatGFloat(char* out, float value, int width);

// The "%*g" field of a float, right-aligned in `width` (0 ... 32)
// characters, as FormatGFloat writes it, for writers that put many of them
// one after the other: the field is written at p and its end returned. It
// writes blanks and scratch up to 48 characters from p (and up to 16 past a
// field wider than `width`); whatever follows the field must be written
// afterwards.
inline char* WriteGFloatField(char* p, float value, int width);

// One number found at the start of [p, end).
struct NumberScan {
    enum class Status {
        Number,   // [begin, end) holds its characters
        NoNumber, // nothing converts; `consumed` characters are used up all the same
        NeedMore, // the text ended in the middle of it and more may follow
    };
    Status status = Status::NoNumber;
    std::size_t consumed = 0; // white space before it and the characters taken
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The float read of scanf ("%f"): white space skipped, then the characters
// that scanf takes. Like scanf it uses up "1e" of "1ex" (value 1) and the
// characters of a failed read ("-." of "-.x"), so reading on from `consumed`
// goes on where scanf would. `final` says that nothing follows `end`.
NumberScan ScanFloatText(const char* p, const char* end, bool final);

// The number strtod finds at the start of [p, end): white space skipped,
// the longest valid prefix; nothing is used up when there is none.
NumberScan ScanStrtodText(const char* p, const char* end, bool final);

// The value of the characters of a number found by ScanFloatText, as scanf
// stores it into a float.
float FloatFromScan(const char* begin, const char* end);

// ScanFloatText and FloatFromScan in one: the value is stored when a
// number was found. Plain decimal numbers followed by a separator, which is
// what the DAT files hold, are converted in one step.
NumberScan ReadFloatText(const char* p, const char* end, bool final, float& value);

// A plain decimal number of the DAT files ([-]digits[.digits][e[+|-]
// digits]) at p, followed by a separator (white space, ',' or ';') before
// `end`: its value as strtof gives it, and where it ends. Such a number is
// what scanf reads there too. Null for any other text (a '+', "1e", an
// infinity, hexadecimal, the end of the text right after the number), which
// the scanf-style read decides; `value` is then untouched.
inline const char* PlainDecimalToFloat(const char* p, const char* end, float& value);

// How many numbers follow each other at the start of the text, each read
// as strtod reads it from where the previous one ended.
std::size_t CountLeadingNumbers(std::string_view text);

namespace detail {

inline bool IsDecimalDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

inline bool IsNumberSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

// The digits of 0 ... 99 in pairs.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^k for k = -33 ... 50, each the double nearest to it: the scales that
// bring a float's six significant digits in front of the decimal point.
inline constexpr int kGScaleFirst = -33;
inline constexpr double kGScale[] = {
    1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22,
    1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
    1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,
    1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,
    1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,
    1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,
    1e39,  1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50};

inline void Store8(char* p, std::uint64_t v) {
    std::memcpy(p, &v, sizeof v);
}
inline void Store16Blanks(char* p) {
    static constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::memcpy(p, kBlanks, 16);
}

// The six significant digits of "%g" for a finite, non-zero float of
// magnitude a: n (100000 ... 999999) and the decimal exponent x, or false
// when printf has to decide: the values whose seventh significant digit and
// the rest lie too close to a half to be judged with a double product.
//
// The product a * 10^(5-x) is within a few 1e-10 of the exact scaled value
// (a is exact, the scale and the product are each rounded once), so a
// fraction or a threshold farther than 1e-6 from the half is judged
// right.
inline bool GFloatDigits(double a, std::uint32_t magnitudeBits, std::uint32_t& n, int& x) {
    // The binary exponent, subnormals included, gives the decimal one or
    // one less: floor(binary * log10(2)), done in integers.
    const auto biased = static_cast<int>(magnitudeBits >> 23);
    const int binary =
        biased != 0 ? biased - 127 : (31 - std::countl_zero(magnitudeBits & 0x7fffffu)) - 149;
    const int estimate = (binary * 78913) >> 18;
    const double first = a * kGScale[5 - estimate - kGScaleFirst];
    if (first > 999999.5 - 1e-6 && first < 999999.5 + 1e-6)
        return false;
    // One more when the estimate was one short; both products are made, so
    // that no branch depends on which.
    x = estimate + (first > 999999.5 ? 1 : 0);
    const double s = a * kGScale[5 - x - kGScaleFirst];
    if (s < 99999.5 + 1e-6)
        return false; // not after the choice of x; printf knows
    // s is positive and below 10^6: truncation is the floor.
    const auto whole = static_cast<std::uint32_t>(s);
    const double fraction = s - static_cast<double>(whole);
    if (fraction > 0.5 - 1e-6 && fraction < 0.5 + 1e-6)
        return false;
    n = whole + (fraction > 0.5 ? 1u : 0u);
    if (n >= 1000000) {
        n = 100000;
        ++x;
    }
    return true;
}

} // namespace detail

inline const char* PlainDecimalToFloat(const char* p, const char* end, float& value) {
    const char* const digits = p + (p < end && *p == '-' ? 1 : 0);
    if (digits >= end || !(detail::IsDecimalDigit(*digits) || *digits == '.'))
        return nullptr; // no sign '+', no infinity or NaN: scanf's own rules decide
    float v = 0;
    const auto r = fast_float::from_chars(p, end, v, fast_float::chars_format::general);
    if (r.ec != std::errc() || r.ptr >= end || !detail::IsNumberSeparator(*r.ptr))
        return nullptr;
    value = v;
    return r.ptr;
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline char*
WriteGFloatField(char* p, float value, int width) {
    using namespace detail;
    Store16Blanks(p);
    Store16Blanks(p + 16);
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    const std::uint32_t negative = bits >> 31;
    std::uint32_t n = 0;
    int x = 0;
    if (magnitude == 0) {
        // "0" or "-0".
        const int len = 1 + static_cast<int>(negative);
        char* q = p + (width > len ? width - len : 0);
        q[0] = '-';
        q[negative] = '0';
        return q + len;
    }
    if (magnitude >= 0x7f800000u ||
        !GFloatDigits(static_cast<double>(std::bit_cast<float>(magnitude)), magnitude, n, x)) {
        // Infinities, NaNs and the values printf has to decide.
        char text[kGNumberMaxChars + 16];
        const std::size_t len = FormatGFloat(text, value, 0);
        char* q = p + (width > static_cast<int>(len) ? width - static_cast<int>(len) : 0);
        std::memcpy(q, text, len);
        return q + len;
    }
    // The six digits as characters, the first in the lowest byte.
    const std::uint32_t high = n / 10000;
    const std::uint32_t rest = n - high * 10000;
    const std::uint32_t mid = rest / 100;
    std::uint16_t pair[3];
    std::memcpy(&pair[0], kDigitPairs + 2 * high, 2);
    std::memcpy(&pair[1], kDigitPairs + 2 * mid, 2);
    std::memcpy(&pair[2], kDigitPairs + 2 * (rest - mid * 100), 2);
    const std::uint64_t digits =
        pair[0] | (std::uint64_t{pair[1]} << 16) | (std::uint64_t{pair[2]} << 32);
    // The last digit that is not a trailing zero of the fraction.
    const std::uint64_t values = digits - 0x0000303030303030u;
    const int last = (63 - std::countl_zero(values)) >> 3;
    // printf's layout: an exponent of two digits (a float's has no more)
    // below 1e-4 and from 1e6 on, fixed notation between.
    const bool scientific = x < -4 || x >= 6;
    int len;
    if (scientific)
        len = 1 + (last > 0 ? last + 1 : 0) + 4;
    else if (x >= 0)
        len = last > x ? last + 2 : x + 1;
    else
        len = 2 - x + last;
    len += static_cast<int>(negative);
    char* const q = p + (width > len ? width - len : 0);
    q[0] = '-';
    char* d = q + negative;
    if (scientific) {
        d[0] = static_cast<char>(digits);
        d[1] = '.';
        Store8(d + 2, digits >> 8);
        char* e = d + (last > 0 ? last + 2 : 1);
        const int ax = x < 0 ? -x : x;
        e[0] = 'e';
        e[1] = x < 0 ? '-' : '+';
        std::memcpy(e + 2, kDigitPairs + 2 * ax, 2);
    } else if (x >= 0) {
        Store8(d, digits);
        d[x + 1] = '.';
        Store8(d + x + 2, digits >> (8 * (x + 1)));
    } else {
        Store8(d, 0x3030303030302e30u); // "0.000000"
        Store8(d + 1 - x, digits);
    }
    return q + len;
}

} // namespace quorbit
