/*
 * Writes numbers as printf's %g does and reads them from text as scanf or strtod would, whatever
 * locale the program runs in. Writing takes a direct conversion first and falls back to snprintf
 * under the C locale. Reading has two steps: a scan finds where the number begins and ends, as
 * offsets from the start pointer, and FloatFromScan converts that range. Both scans look at the
 * text through a Cursor, whose record of having touched the end lets Result answer NeedMore when
 * more text may follow. On a broken number the scanf scan uses up what it matched, while the
 * strtod scan backs off to the longest valid number.
 */
#include "files/number_text.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <locale.h>

namespace quorbit {

namespace {

// The C locale, for the few conversions left to the C library: its decimal
// point is '.' whatever the program's locale is.
locale_t ClassicLocale() {
    // Created once, on first use, and kept for the life of the program. newlocale returns null if
    // it fails, which PrintfG tests for.
    static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// printf("%g") in the C locale; only reached if to_chars cannot format.
std::size_t PrintfG(char* out, double value) {
    char text[64];
    const locale_t classic = ClassicLocale();
    // uselocale switches the calling thread only and returns the locale it replaces, which must be
    // put back before returning.
    const locale_t previous = classic != nullptr ? ::uselocale(classic) : nullptr;
    int n = std::snprintf(text, sizeof text, "%g", value);
    if (previous != nullptr)
        ::uselocale(previous);
    if (n < 0)
        n = 0;
    // snprintf returns the length the whole text would have, so the count is bounded before it is
    // used for copying. No closing zero is written to out.
    const std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), kGNumberMaxChars);
    std::memcpy(out, text, len);
    return len;
}

// Changes ASCII letters only, and passes the -1 that Cursor gives at the end through unchanged, so
// a look past the end matches no letter.
int Lower(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}
bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(int c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

// Reads the text as a stream that ends at `end`; remembers how far it had to
// look, so that a scan that reached the end of a text that is not final can
// ask for more.
class Cursor {
public:
    Cursor(const char* p, const char* end) : p_(p), n_(static_cast<std::size_t>(end - p)) {}
    int At(std::size_t k) {
        if (k >= n_) {
            // Merely looking past the end counts, even if the character would not have belonged to
            // the number.
            reachedEnd_ = true;
            return -1;
        }
        // Going through unsigned char keeps bytes from 0x80 up positive; a negative one could be
        // taken for the end.
        return static_cast<unsigned char>(p_[k]);
    }
    bool ReachedEnd() const { return reachedEnd_; }

private:
    const char* p_;
    std::size_t n_;
    bool reachedEnd_ = false;
};

NumberScan Result(Cursor& c, bool final, NumberScan::Status status, std::size_t consumed,
                  std::size_t begin, std::size_t end) {
    NumberScan r;
    // NeedMore overrides a success too: "12" at the end of a text that is not final may go on with
    // "3" in the next piece.
    r.status = (!final && c.ReachedEnd()) ? NumberScan::Status::NeedMore : status;
    r.consumed = consumed;
    r.begin = begin;
    r.end = end;
    return r;
}

// Matches the letters of `word` (lower case) from position i, as scanf does:
// a wrong letter is used up, the end of the text is not.
bool MatchWordScanf(Cursor& c, std::size_t& i, const char* word) {
    for (; *word != '\0'; ++word) {
        const int ch = c.At(i);
        if (ch < 0)
            return false;
        ++i;
        if (Lower(ch) != *word)
            return false;
    }
    return true;
}

// Unlike MatchWordScanf this only looks and moves nothing, so the caller steps over the word
// itself after a match. It stops at the first wrong letter and so looks no further ahead than
// needed.
bool MatchWordAt(Cursor& c, std::size_t i, const char* word) {
    for (std::size_t j = 0; word[j] != '\0'; ++j)
        if (Lower(c.At(i + j)) != word[j])
            return false;
    return true;
}

// strtod's test: does the collected text start with a number?
bool CollectedTextConverts(const std::string& text, bool hex) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (hex)
        return true; // "0x" and at least one more character: "0" converts
    if (i < text.size() && (text[i] == 'n' || text[i] == 'N' || text[i] == 'i' || text[i] == 'I'))
        return true;
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i > digits)
        return true;
    // Without digits before it, a dot needs one behind it: "-.5" converts, "-." does not.
    return i < text.size() && text[i] == '.' && i + 1 < text.size() && IsDigit(text[i + 1]);
}

} // namespace

// Writes the text and its padding without a closing zero and returns the count. A negative width
// pads on the right: 1.5 with width -6 gives "1.5" and three blanks, with 6 the blanks come first.
// Text longer than the width is not cut, so out must hold the longer of the two.
std::size_t FormatGNumber(char* out, double value, int width) {
    char text[kGNumberMaxChars + 16];
    std::size_t len;
    // General format with precision 6 is defined to match %g in the C locale: 1234567 becomes
    // 1.23457e+06.
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    if (r.ec == std::errc())
        len = static_cast<std::size_t>(r.ptr - text);
    else
        len = PrintfG(text, value);
    const bool left = width < 0;
    const std::size_t field = static_cast<std::size_t>(left ? -static_cast<long>(width) : width);
    const std::size_t pad = field > len ? field - len : 0;
    if (left) {
        std::memcpy(out, text, len);
        std::memset(out + len, ' ', pad);
    } else {
        std::memset(out, ' ', pad);
        std::memcpy(out + pad, text, len);
    }
    return len + pad;
}

std::size_t FormatGFloat(char* out, float value, int width) {
    // The text without padding, then padded as asked.
    char text[kGNumberMaxChars + 48];
    std::size_t len;
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Without the sign bit, -0 counts as zero and one comparison finds infinities and NaNs of
    // either sign.
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    std::uint32_t n = 0;
    int x = 0;
    // Zero goes straight to WriteGFloatField. For other values n and x are not used afterwards;
    // the call only decides whether the direct route can be taken.
    if (magnitude != 0 &&
        (magnitude >= 0x7f800000u ||
         !detail::GFloatDigits(static_cast<double>(std::bit_cast<float>(magnitude)), magnitude, n,
                               x)))
        len = PrintfG(text, static_cast<double>(value));
    else
        len = static_cast<std::size_t>(WriteGFloatField(text, value, 0) - text);
    const bool left = width < 0;
    const std::size_t field = static_cast<std::size_t>(left ? -static_cast<long>(width) : width);
    if (len >= field) {
        std::memcpy(out, text, len);
        return len;
    }
    const std::size_t pad = field - len;
    if (left) {
        std::memcpy(out, text, len);
        std::memset(out + len, ' ', pad);
    } else {
        std::memset(out, ' ', pad);
        std::memcpy(out + pad, text, len);
    }
    return field;
}

// Follows scanf's rule of collecting characters one at a time without ever going back. So "1e" is
// a number with both characters consumed, where ScanStrtodText would end it after the "1". Leading
// blanks count in consumed but lie before begin.
NumberScan ScanFloatText(const char* p, const char* end, bool final) {
    using Status = NumberScan::Status;
    Cursor c(p, end);
    std::size_t i = 0;
    while (IsSpace(c.At(i)))
        ++i;
    const std::size_t begin = i;
    // The characters scanf collects; strtod then decides whether they hold a
    // number. Only the first few matter for that, but the token is [begin, i).
    std::string head;
    auto collect = [&](int ch) {
        // Eight characters are enough for CollectedTextConverts, which needs at most a sign, a dot
        // and one digit to decide.
        if (head.size() < 8)
            head.push_back(static_cast<char>(ch));
    };
    if (c.At(i) == '+' || c.At(i) == '-') {
        collect(c.At(i));
        ++i;
        if (c.At(i) < 0)
            return Result(c, final, Status::NoNumber, i, begin, i);
    }
    const int first = Lower(c.At(i));
    if (first == 'n') {
        const bool ok = MatchWordScanf(c, i, "nan");
        return Result(c, final, ok ? Status::Number : Status::NoNumber, i, begin, i);
    }
    if (first == 'i') {
        bool ok = MatchWordScanf(c, i, "inf");
        // An "i" behind "inf" commits to the long word: "infix" fails with the "x" used up, while
        // "infx" is a number ending before the "x".
        if (ok && Lower(c.At(i)) == 'i')
            ok = MatchWordScanf(c, i, "inity");
        return Result(c, final, ok ? Status::Number : Status::NoNumber, i, begin, i);
    }
    bool hex = false;
    bool gotDigit = false;
    bool gotExponent = false;
    bool gotDot = false;
    std::size_t afterPrefix = 0;
    int previous = -1;
    if (c.At(i) == '0') {
        collect('0');
        ++i;
        if (Lower(c.At(i)) == 'x') {
            collect('x');
            ++i;
            hex = true;
            afterPrefix = i;
        } else {
            // The zero counts as a digit, so "0e5" may take an exponent. After "0x" a further
            // digit is needed before a "p" is accepted.
            gotDigit = true;
        }
    }
    const int exponentChar = hex ? 'p' : 'e';
    for (;;) {
        const int ch = c.At(i);
        if (ch < 0)
            break;
        if (IsDigit(ch)) {
            gotDigit = true;
        } else if (!gotExponent && hex && IsHexDigit(ch)) {
            // A sign is accepted only directly behind the exponent letter: "1e-5" is one token,
            // "1-5" ends before the minus.
            gotDigit = true;
        } else if (gotExponent && Lower(previous) == exponentChar && (ch == '+' || ch == '-')) {
        } else if (gotDigit && !gotExponent && Lower(ch) == exponentChar) {
            // Setting gotDot as well bars a dot in the exponent, so "1e5.2" ends before the dot.
            gotExponent = gotDot = true;
        } else if (!gotDot && ch == '.') {
            gotDot = true;
        } else {
            break; // scanf puts this one back
        }
        collect(ch);
        previous = ch;
        ++i;
    }
    // A bare "0x" is no number here, yet both characters are consumed.
    if (hex && i == afterPrefix)
        return Result(c, final, Status::NoNumber, i, begin, i);
    const bool ok = i > begin && CollectedTextConverts(head, hex);
    return Result(c, final, ok ? Status::Number : Status::NoNumber, i, begin, i);
}

// Finds the longest valid number, as strtod does. If there is none, consumed is 0 and even the
// leading blanks are left unread.
NumberScan ScanStrtodText(const char* p, const char* end, bool final) {
    using Status = NumberScan::Status;
    Cursor c(p, end);
    std::size_t i = 0;
    while (IsSpace(c.At(i)))
        ++i;
    const std::size_t begin = i;
    auto none = [&] { return Result(c, final, Status::NoNumber, 0, begin, begin); };
    auto number = [&](std::size_t e) { return Result(c, final, Status::Number, e, begin, e); };
    if (c.At(i) == '+' || c.At(i) == '-')
        ++i;
    if (MatchWordAt(c, i, "inf")) {
        i += 3;
        if (MatchWordAt(c, i, "inity"))
            i += 5;
        return number(i);
    }
    if (MatchWordAt(c, i, "nan")) {
        i += 3;
        if (c.At(i) == '(') {
            std::size_t j = i + 1;
            while (IsDigit(c.At(j)) || (Lower(c.At(j)) >= 'a' && Lower(c.At(j)) <= 'z') ||
                   c.At(j) == '_')
                ++j;
            // The bracketed part counts only if it is closed; "nan(12" ends behind "nan".
            if (c.At(j) == ')')
                i = j + 1;
        }
        return number(i);
    }
    // Returns the position behind a complete exponent, or j unchanged if no digit follows: in
    // "2e+" the number is just "2".
    auto exponent = [&](std::size_t j, int letter) {
        if (Lower(c.At(j)) != letter)
            return j;
        std::size_t k = j + 1;
        if (c.At(k) == '+' || c.At(k) == '-')
            ++k;
        if (!IsDigit(c.At(k)))
            return j;
        while (IsDigit(c.At(k)))
            ++k;
        return k;
    };
    if (c.At(i) == '0' && Lower(c.At(i + 1)) == 'x') {
        std::size_t j = i + 2;
        std::size_t digits = 0;
        while (IsHexDigit(c.At(j)))
            ++j, ++digits;
        if (c.At(j) == '.') {
            ++j;
            while (IsHexDigit(c.At(j)))
                ++j, ++digits;
        }
        if (digits > 0)
            return number(exponent(j, 'p'));
        return number(i + 1); // the "0" before the x
    }
    // Digits on both sides of the dot are counted together, so "5." and ".5" are numbers and a
    // lone dot is not.
    std::size_t digits = 0;
    while (IsDigit(c.At(i)))
        ++i, ++digits;
    if (c.At(i) == '.') {
        ++i;
        while (IsDigit(c.At(i)))
            ++i, ++digits;
    }
    if (digits == 0)
        return none();
    return number(exponent(i, 'e'));
}

float FloatFromScan(const char* begin, const char* end) {
    // from_chars takes a leading minus but no plus, so the plus is stepped over.
    const char* p = begin;
    if (p < end && *p == '+')
        ++p;
    const char* digits = (p < end && *p == '-') ? p + 1 : p;
    const bool plainDecimal = digits < end && (IsDigit(*digits) || *digits == '.') &&
                              !(digits + 1 < end && digits[0] == '0' && Lower(digits[1]) == 'x');
    if (plainDecimal) {
        float value = 0;
        const auto r = fast_float::from_chars(p, end, value, fast_float::chars_format::general);
        if (r.ec == std::errc())
            return value;
    }
    // Infinities, NaNs, hexadecimal numbers and values beyond the float
    // range: what strtof makes of them (an infinity, a zero or the nearest
    // subnormal), in the C locale.
    const std::string text(begin, end);
    // strtof_l needs a closing zero, which the range inside a larger text does not have, hence the
    // copy.
    return ::strtof_l(text.c_str(), nullptr, ClassicLocale());
}

NumberScan ReadFloatText(const char* p, const char* end, bool final, float& value) {
    std::size_t i = 0;
    const std::size_t n = static_cast<std::size_t>(end - p);
    while (i < n && IsSpace(static_cast<unsigned char>(p[i])))
        ++i;
    // A plain decimal followed by a separator is what scanf reads too;
    // anything else takes the long way.
    if (const char* after = PlainDecimalToFloat(p + i, end, value)) {
        NumberScan s;
        s.status = NumberScan::Status::Number;
        s.begin = i;
        // The offsets count from p, blanks included, just as ScanFloatText reports them.
        s.end = s.consumed = static_cast<std::size_t>(after - p);
        return s;
    }
    NumberScan s = ScanFloatText(p, end, final);
    // On this path value is set only for a complete number; after NeedMore or NoNumber it must not
    // be relied on.
    if (s.status == NumberScan::Status::Number)
        value = FloatFromScan(p + s.begin, p + s.end);
    return s;
}

// Numbers need no separator between them: "1 2.5 x" gives 2, and so does "1-2".
std::size_t CountLeadingNumbers(std::string_view text) {
    std::size_t count = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (;;) {
        // The whole text is at hand, so it is scanned as final and NeedMore cannot occur. Each
        // number found consumes at least one character, which ends the loop.
        const NumberScan s = ScanStrtodText(p, end, true);
        if (s.status != NumberScan::Status::Number)
            return count;
        ++count;
        p += s.consumed;
    }
}

} // namespace quorbit
