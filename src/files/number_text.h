// Numbers of the DAT files as text. The files are written with "%*g" and
// read with the scanf-style float read; both are done here without printf
// or scanf, which are slow on tens of megabytes and follow the user's locale
// (a comma locale would write "1,5" and stop reading at every '.'). The
// results are those of glibc's printf and scanf in the C locale, character
// for character and bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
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

// How many numbers follow each other at the start of the text, each read
// as strtod reads it from where the previous one ended.
std::size_t CountLeadingNumbers(std::string_view text);

} // namespace quorbit
