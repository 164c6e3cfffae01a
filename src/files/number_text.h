// Numbers of the DAT files as text. The files are written with "%*g" and
// read with the scanf-style float read; both are done here without printf
// or scanf, which are slow on tens of megabytes and follow the user's locale
// (a comma locale would write "1,5" and stop reading at every '.'). The
// results are those of glibc's printf and scanf in the C locale, character
// for character and bit for bit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The plain decimal numbers of the DAT files ([-]digits[.digits][e[+|-]
// digits], at most 19 significant digits) converted exactly as strtof does,
// without a library call. Returns where the number ends, or null when the
// text is not of that kind or the value needs the full conversion (ties,
// values beyond the normal floats); `value` is then untouched.
const char* SimpleDecimalToFloat(const char* p, const char* end, float& value);

// The same conversion as SimpleDecimalToFloat for the numbers this
// program writes, without a loop over the characters: eight of them are
// looked at in one step. It reads up to kQuickDecimalWindow characters from
// p, which must all be there (the caller makes sure of it), and takes
// [-]digits[.digits][e[+|-]digits] with at most 7 digits before the point,
// at most 19 digits in all and at most 3 in the exponent. Returns where the
// number ends, or null when the text is not of that kind or the value needs
// the full conversion; `value` is then untouched.
constexpr std::size_t kQuickDecimalWindow = 48;
inline const char* QuickDecimalToFloat(const char* p, float& value);

// How many numbers follow each other at the start of the text, each read
// as strtod reads it from where the previous one ended.
std::size_t CountLeadingNumbers(std::string_view text);

namespace detail {

inline std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v; // little-endian: the first character is the lowest byte
}

// The high bit of every byte of v that is not a decimal digit.
inline std::uint64_t NonDigitBytes(std::uint64_t v) {
    const std::uint64_t x = v ^ 0x3030303030303030u; // digits become 0 ... 9
    return (((x & 0x7f7f7f7f7f7f7f7fu) + 0x7676767676767676u) | x) & 0x8080808080808080u;
}

// The high bit of every byte of v that is not the digit 0.
inline std::uint64_t NonZeroDigitBytes(std::uint64_t v) {
    const std::uint64_t x = v ^ 0x3030303030303030u; // '0' becomes 0
    return (((x & 0x7f7f7f7f7f7f7f7fu) + 0x7f7f7f7f7f7f7f7fu) | x) & 0x8080808080808080u;
}

// The value of eight digit bytes (already less '0'), the first the most
// significant: pairs, then quadruples, then the whole.
inline std::uint64_t EightDigits(std::uint64_t x) {
    x = (x * 10) + (x >> 8);
    return (((x & 0x000000ff000000ffu) * (100 + (std::uint64_t{1000000} << 32))) +
            (((x >> 16) & 0x000000ff000000ffu) * (1 + (std::uint64_t{10000} << 32)))) >>
           32;
}

// The value of the first n (0 ... 8) digit bytes of x (less '0').
inline std::uint64_t LeadingDigits(std::uint64_t x, unsigned n) {
    // Moved to the top, the zero bytes below them count as leading zeros.
    return n == 0 ? 0 : EightDigits(x << (64 - 8 * n));
}

inline constexpr std::uint64_t kTenTo[] = {1,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};
inline constexpr double kExactTenTo[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline constexpr float kExactFloatTenTo[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
// The doubles nearest to 10^-k.
inline constexpr double kNearTenToMinus[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                             1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                             1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

inline bool IsDecimalDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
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

// The rest of a quick conversion, from the end of the digits at p: the
// exponent, and the value of w * 10^(exponent - fraction) with its checks.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline const char*
FinishQuickDecimal(const char* p, std::uint64_t w, unsigned digits, unsigned fraction,
                   bool negative, float& value) {
    if (digits == 0 || digits > 19)
        return nullptr; // no digit ("-.", "."), or w may have overflowed
    int exponent = -static_cast<int>(fraction);
    if ((*p | 0x20) == 'e') {
        const char* q = p + 1;
        const bool negativeExponent = *q == '-';
        q += (*q == '-' || *q == '+') ? 1 : 0;
        if (!IsDecimalDigit(*q))
            return nullptr; // "1e" and the like: scanf's own rules decide
        int e = *q++ - '0';
        if (IsDecimalDigit(*q)) {
            e = e * 10 + (*q++ - '0');
            if (IsDecimalDigit(*q)) {
                e = e * 10 + (*q++ - '0');
                if (IsDecimalDigit(*q))
                    return nullptr;
            }
        }
        exponent += negativeExponent ? -e : e;
        p = q;
    }
    if (w == 0) {
        value = negative ? -0.0f : 0.0f;
        return p;
    }
    if (w < (std::uint64_t{1} << 24) && exponent >= -10 && exponent <= 10) {
        // w and 10^|e| are exact floats: one float operation rounds the
        // exact value correctly (the result is a normal float).
        const auto fw = static_cast<float>(w);
        const float f =
            exponent >= 0 ? fw * kExactFloatTenTo[exponent] : fw / kExactFloatTenTo[-exponent];
        value = negative ? -f : f;
        return p;
    }
    if (w >= (std::uint64_t{1} << 53) || exponent > 22 || exponent < -22)
        return nullptr;
    constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1; // the bits a float drops
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 28;
    double d;
    if (exponent >= 0) {
        d = static_cast<double>(w) * kExactTenTo[exponent];
    } else {
        d = static_cast<double>(w) * kNearTenToMinus[-exponent];
        if ((std::bit_cast<std::uint64_t>(d) & kDropped) - (kHalf - 8) <= 16)
            d = static_cast<double>(w) / kExactTenTo[-exponent];
    }
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const auto biased = static_cast<int>(bits >> 52);
    if (biased < 1023 - 126 || biased > 1023 + 126)
        return nullptr; // beyond the normal floats
    if ((bits & kDropped) == kHalf)
        return nullptr; // exactly halfway between two floats
    const auto f = static_cast<float>(d);
    value = negative ? -f : f;
    return p;
}

// The digits of a quick conversion in steps of eight, for the numbers with
// more digits than the usual ones.
inline const char* QuickDecimalInSteps(const char* p, float& value) {
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t v = Load8(p);
    std::uint64_t other = NonDigitBytes(v);
    if (other == 0)
        return nullptr; // eight digits or more before the point
    const auto whole = static_cast<unsigned>(std::countr_zero(other) >> 3);
    std::uint64_t w = LeadingDigits(v ^ 0x3030303030303030u, whole);
    p += whole;
    unsigned fraction = 0;
    if (*p == '.') {
        ++p;
        v = Load8(p);
        other = NonDigitBytes(v);
        if (other == 0) {
            w = w * kTenTo[8] + EightDigits(v ^ 0x3030303030303030u);
            p += 8;
            fraction = 8;
            v = Load8(p);
            other = NonDigitBytes(v);
            if (other == 0)
                return nullptr;
        }
        const auto more = static_cast<unsigned>(std::countr_zero(other) >> 3);
        w = w * kTenTo[more] + LeadingDigits(v ^ 0x3030303030303030u, more);
        p += more;
        fraction += more;
    }
    return FinishQuickDecimal(p, w, whole + fraction, fraction, negative, value);
}

} // namespace detail

// Why the value is exact: w and 10^|e| (|e| <= 22) are exact doubles, so one
// multiplication or division gives d, the double nearest to w * 10^e. The
// float nearest to d is the float nearest to w * 10^e unless d is exactly
// halfway between two floats: every such midpoint of the normal floats is a
// double itself, so a midpoint lying strictly between the exact value and d
// would be a double nearer to the exact value than d. Midpoints, values
// beyond the normal floats (subnormals, overflow) and larger w or e go to
// the full conversion.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline const char*
QuickDecimalToFloat(const char* p, float& value) {
    using namespace detail;
    constexpr std::uint64_t kZeros = 0x3030303030303030u;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t v = Load8(p);
    std::uint64_t other = NonDigitBytes(v);
    if (other == 0)
        return nullptr; // eight digits or more before the point
    const auto whole = static_cast<unsigned>(std::countr_zero(other) >> 3);
    std::uint64_t w;
    unsigned fraction = 0;
    const char* const point = p + whole;
    if (*point != '.') {
        w = LeadingDigits(v ^ kZeros, whole);
        p = point;
    } else if (whole == 0 || (whole == 1 && (v & 0xff) == '0')) {
        // "0.000123": the zeros after the point only move it; what follows
        // them is read in one step.
        const std::uint64_t after = Load8(point + 1);
        const auto zeros = static_cast<unsigned>(std::countr_zero(NonZeroDigitBytes(after)) >> 3);
        const std::uint64_t digits = Load8(point + 1 + zeros);
        const auto n = static_cast<unsigned>(std::countr_zero(NonDigitBytes(digits)) >> 3);
        if (zeros == 8 || n == 8)
            return QuickDecimalInSteps(p - (negative ? 1 : 0), value);
        w = LeadingDigits(digits ^ kZeros, n);
        fraction = zeros + n;
        p = point + 1 + fraction;
    } else {
        // The digits before and after the point joined in one word.
        const std::uint64_t after = Load8(point + 1);
        const auto n = static_cast<unsigned>(std::countr_zero(NonDigitBytes(after)) >> 3);
        if (whole + n > 8)
            return QuickDecimalInSteps(p - (negative ? 1 : 0), value);
        const std::uint64_t joined =
            (v & (~std::uint64_t{0} >> (64 - 8 * whole))) | (after << (8 * whole));
        w = LeadingDigits(joined ^ kZeros, whole + n);
        fraction = n;
        p = point + 1 + n;
    }
    return FinishQuickDecimal(p, w, whole + fraction, fraction, negative, value);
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
