/*
 * Turns a command-line text or an argv into an argument list, reads the file named by an "@"
 * argument into a fixed buffer, and answers option lookups against either source. Both loading
 * functions replace the argument list first and then call LoadOptionsFile, which looks up "@" in
 * the new list. The option lookups go through Locate, which hands back a view into the stored
 * argument or buffer, valid only until that storage is replaced. Errors go through Fail, which
 * counts them and calls a replaceable sink; as that sink may return, the callers still produce a
 * result afterwards.
 */
#include "shell/cmdline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "shell/regular_file.h"

namespace quorbit {
namespace {

constexpr const char* ProgramName = "prog.exe";

bool IsSeparator(char c) {
    // Where plain char is signed, the byte 0xFF reads as -1 and would not equal 0xFF without this
    // cast.
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == 0xFF;
}

bool IsQuote(char c) {
    return c == '\'' || c == '"' || c == '`';
}

bool IsOptionMark(char c) {
    return c == '-' || c == '/';
}

// isspace of the C locale, independent of whatever locale is set later.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Copies at most size - 1 characters and terminates; the two may overlap.
void CopyCut(std::string_view text, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // The zero size was turned away above, so size - 1 cannot wrap. With size 4, "hello" gives n =
    // 3 and the buffer holds "hel".
    const std::size_t n = std::min(text.size(), size - 1);
    std::memmove(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Value of an argument or word for the option name, when it is one.
bool MatchOption(std::string_view word, std::string_view name, std::string_view& value) {
    if (word.empty() || !IsOptionMark(word[0])) {
        return false;
    }
    const std::string_view rest = word.substr(1);
    // This is a case-sensitive prefix test, so "-u:ann" matches the name "u:" with the value
    // "ann", and a short name also matches longer options: "a" takes "-abc" with the value "bc".
    if (!rest.starts_with(name)) {
        return false;
    }
    value = rest.substr(name.size());
    return true;
}

// Magnitude (power of ten of the leading digit) of a decimal number whose
// conversion ran out of range, to tell overflow from underflow.
long DecimalMagnitude(std::string_view mantissa, long exponent) {
    // Leading zeros are not counted: "0012.5" has two integer digits, so its magnitude is 1 plus
    // the exponent.
    long leadingIntegerDigits = 0;
    std::size_t i = 0;
    bool seenNonZero = false;
    for (; i < mantissa.size() && mantissa[i] != '.'; ++i) {
        if (mantissa[i] != '0' || seenNonZero) {
            seenNonZero = true;
            ++leadingIntegerDigits;
        }
    }
    if (leadingIntegerDigits > 0) {
        return leadingIntegerDigits - 1 + exponent;
    }
    long zeros = 0;
    // The first ++i steps over the point. For "0.005" with exponent 0 two zeros are counted, which
    // gives 0 - 2 - 1 = -3.
    for (++i; i < mantissa.size() && mantissa[i] == '0'; ++i) {
        ++zeros;
    }
    return exponent - zeros - 1;
}

} // namespace

OptionParser::OptionParser()
    : fatal([](const std::string& message) {
          std::fwrite(message.data(), 1, message.size(), stderr);
          std::fflush(stderr);
          std::exit(1);
      }),
      arguments_{ProgramName} {
    // One zero byte is enough to make the text empty, because it is read up to its first zero.
    optionsText_[0] = '\0';
}

void OptionParser::Fail(const std::string& message) {
    // Counting comes before the call, so a sink that reads ErrorCount already sees this error
    // included.
    ++errorCount_;
    fatal(message);
}

// The pointer belongs to the stored string and goes stale when SplitCommandLine or SetArguments
// replaces the list.
const char* OptionParser::Argument(int index) const {
    if (index < 0 || index >= ArgumentCount()) {
        return nullptr;
    }
    return arguments_[static_cast<std::size_t>(index)].c_str();
}

// Each round of the outer loop skips separators and then gathers one argument. Quotes may open and
// close in the middle of a word, so a"b c"d becomes the one argument ab cd, and 'it''s' becomes
// it's. Inside one kind of quote the other two kinds are ordinary characters, and a quote left
// open runs to the end of the line.
int OptionParser::SplitCommandLine(std::string_view commandLine) {
    // The line is rewritten in place: quotes are dropped and doubled quotes
    // collapsed, so the write position never passes the read position.
    std::string line(commandLine.substr(0, commandLine.find('\0')));
    const std::size_t end = line.size();
    std::vector<std::string> arguments{ProgramName};

    std::size_t read = 0;
    for (;;) {
        while (read < end && IsSeparator(line[read])) {
            ++read;
        }
        if (read == end) {
            break;
        }
        const std::size_t start = read;
        std::size_t write = read;
        char quote = 0;
        while (read < end) {
            const char c = line[read];
            if (quote == 0) {
                // The character is consumed before it is examined, so a separator that ends the
                // argument is already behind the read position when the loop breaks.
                ++read;
                if (IsSeparator(c)) {
                    break;
                }
                if (IsQuote(c)) {
                    quote = c;
                } else {
                    line[write++] = c;
                }
            } else if (c == quote) {
                // The test for read + 1 keeps a closing quote at the very end of the line from
                // looking past it.
                if (read + 1 < end && line[read + 1] == quote) {
                    line[write++] = quote;
                    read += 2;
                } else {
                    quote = 0;
                    ++read;
                }
            } else {
                line[write++] = c;
                ++read;
            }
        }
        // Only the part up to write belongs to the argument; what follows is left over from the
        // unshortened text. A pair of quotes with nothing between them gives an empty argument,
        // which is kept.
        arguments.emplace_back(line, start, write - start);
    }
    // The old list stays intact until the new one is complete, so an exception while building it
    // changes nothing.
    arguments_ = std::move(arguments);
    return LoadOptionsFile();
}

int OptionParser::SetArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments{ProgramName};
    // The caller's entry 0 is passed over in favour of ProgramName. Null entries are skipped,
    // which moves later arguments to lower indexes, and a null argv leaves the program name alone.
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        if (argv[i] != nullptr) {
            arguments.emplace_back(argv[i]);
        }
    }
    arguments_ = std::move(arguments);
    return LoadOptionsFile();
}

int OptionParser::LoadOptionsFile() {
    // Clearing first means that neither an absent "@" nor a failed open leaves the text of an
    // earlier file in force.
    optionsText_[0] = '\0';
    char name[OptionsFileNameSize];
    const int found = GetStringOption(OptionSource::CommandLine, "@", "", name, sizeof name);
    // A negative result is an "@" without a file name, which GetStringOption has already reported.
    if (found < 0) {
        return 0;
    }
    if (found == 0) {
        return 1;
    }

    // Only a regular file is read: a FIFO nobody writes to, a terminal or a
    // device would hold the start of the program for ever.
    std::FILE* file = OpenRegularStream(name);
    if (file == nullptr) {
        Fail("Can't open option's file '" + std::string(name) + "'");
        return 0;
    }
    // Reading, rather than trusting a size, also bounds files that grow
    // while they are read: one byte past the limit is enough to refuse.
    const std::size_t got = std::fread(optionsText_.data(), 1, OptionsFileLimit, file);
    // The extra byte is asked for only when the buffer is full: a file of exactly 4096 bytes meets
    // the end of file and is accepted, one of 4097 is refused.
    const bool tooBig = got == OptionsFileLimit && std::fgetc(file) != EOF;
    // Asked after fgetc, so that a failure of either read is seen, and before fclose, after which
    // the stream may not be used.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        // The partial read has already overwritten the buffer, so it must be emptied again before
        // Fail, whose sink may look at the text.
        optionsText_[0] = '\0';
        Fail("Can't open option's file '" + std::string(name) + "'");
        return 0;
    }
    if (tooBig) {
        optionsText_[0] = '\0';
        Fail("Options file error: file bigger than " + std::to_string(OptionsFileLimit) +
             " bytes\n");
        return 0;
    }
    // Any bytes may be in the file; the text, like any C string, ends at
    // the first zero.
    optionsText_[got] = '\0';
    return 1;
}

bool OptionParser::SetOptionsText(std::string_view text) {
    // Cutting at the zero first keeps bytes behind it from counting towards the limit or making
    // the result false.
    text = text.substr(0, text.find('\0'));
    const std::size_t n = std::min(text.size(), OptionsFileLimit);
    std::memcpy(optionsText_.data(), text.data(), n);
    optionsText_[n] = '\0';
    return n == text.size();
}

// The first match wins, and value is written only on a match. Positions start at 1 in both
// sources, which leaves 0 free to mean absent.
int OptionParser::Locate(OptionSource source, std::string_view name, std::string_view& value) {
    if (source == OptionSource::CommandLine) {
        for (std::size_t i = 1; i < arguments_.size(); ++i) {
            if (MatchOption(arguments_[i], name, value)) {
                return static_cast<int>(i);
            }
        }
        return 0;
    }

    // The options file has no quoting: words are runs of non-separators,
    // and line breaks and comments mean nothing.
    const std::string_view text(optionsText_.data());
    std::size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsSeparator(text[pos])) {
            ++pos;
        }
        if (pos == text.size()) {
            break;
        }
        std::size_t stop = pos;
        while (stop < text.size() && !IsSeparator(text[stop])) {
            ++stop;
        }
        const std::string_view word = text.substr(pos, stop - pos);
        // Words that are not options count too, so in "foo -u:x" the option is word 2.
        ++number;
        // The length is checked before the match, so a word of 512 characters stops the search
        // even if it is no option at all. A match in an earlier word returns before reaching it.
        if (word.size() > LongestOptionsWord) {
            Fail("Internal Error in line " + std::to_string(WordTooLongCheck) + " of file cmdline");
            return -1;
        }
        if (MatchOption(word, name, value)) {
            return number;
        }
        pos = stop;
    }
    return 0;
}

int OptionParser::FindOption(OptionSource source, std::string_view name, char* value,
                             std::size_t size) {
    std::string_view found;
    const int position = Locate(source, name, found);
    if (position < 0) {
        // CopyCut ignores a null buffer or a zero size, so a caller can ask for the position
        // alone.
        CopyCut("", value, size);
    } else if (position > 0) {
        CopyCut(found, value, size);
    }
    return position;
}

int OptionParser::GetStringOption(OptionSource source, std::string_view name,
                                  std::string_view defaultText, char* buffer, std::size_t size) {
    std::string_view value;
    const int position = Locate(source, name, value);
    if (position > 0 && !value.empty()) {
        CopyCut(value, buffer, size);
        return 1;
    }
    // When the caller passes the buffer as its own default, the text is already in place and the
    // copy is skipped.
    if (defaultText.data() != buffer) {
        CopyCut(defaultText, buffer, size);
    }
    if (position == 0) {
        return 0;
    }
    // A negative position was already reported by Locate; only the empty value still needs its
    // message.
    if (position > 0) {
        Fail("Invalid -" + std::string(name) + " parameter -- string missing\n");
    }
    return -1;
}

char* OptionParser::GetStringOptionWithDefault(std::string_view name, std::string_view defaultText,
                                               char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    // From here on the buffer serves as its own default, so a source without the option leaves it
    // alone. With default "a", "-u:b" in the options text and "-u:c" on the command line, the
    // buffer goes from "a" to "b" to "c". An error in the options text returns before the command
    // line is consulted.
    CopyCut(defaultText, buffer, size);
    if (optionsText_[0] != '\0' &&
        GetStringOption(OptionSource::OptionsText, name, buffer, buffer, size) < 0) {
        return buffer;
    }
    GetStringOption(OptionSource::CommandLine, name, buffer, buffer, size);
    return buffer;
}

std::int32_t OptionParser::GetIntegerOption(OptionSource source, std::string_view name,
                                            std::int32_t defaultValue) {
    std::string_view value;
    if (Locate(source, name, value) <= 0) {
        return defaultValue;
    }
    std::size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // Text after the digits is ignored, so "12abc" gives 12, while "abc" or a lone "-" is an
    // error.
    if (i == value.size() || !IsDigit(value[i])) {
        Fail("Invalid -" + std::string(name) + " parameter -- not an integer number\n");
        return defaultValue;
    }
    // Like strtol with a 32-bit long: an out-of-range value sticks at the
    // nearest end of the range.
    constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < value.size() && IsDigit(value[i]); ++i) {
        // Clamping at every digit keeps the product near 2.1e10 at most, so even a very long row
        // of digits cannot overflow 64 bits.
        magnitude = std::min(magnitude * 10 + (value[i] - '0'), Limit);
    }
    // Limit is 2147483648, which fits only with the minus sign; the positive branch therefore
    // stops one lower, at 2147483647.
    if (negative) {
        return static_cast<std::int32_t>(-magnitude);
    }
    return static_cast<std::int32_t>(std::min(magnitude, Limit - 1));
}

double OptionParser::GetRealOption(OptionSource source, std::string_view name,
                                   double defaultValue) {
    std::string_view value;
    if (Locate(source, name, value) <= 0) {
        return defaultValue;
    }
    // The longest prefix of the form [blanks][sign]digits[.digits][e[sign]digits],
    // in decimal only and with "." as the point whatever the locale.
    std::size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // The sign stays outside the number because from_chars rejects a leading "+"; it is applied to
    // the finished result instead.
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    for (; i < value.size() && IsDigit(value[i]); ++i) {
        ++digits;
    }
    if (i < value.size() && value[i] == '.') {
        ++i;
        for (; i < value.size() && IsDigit(value[i]); ++i) {
            ++digits;
        }
    }
    // Digits on either side of the point will do: ".5" and "5." pass, "." does not.
    if (digits == 0) {
        Fail("Invalid -" + std::string(name) + " parameter -- not a number\n");
        return defaultValue;
    }
    const std::size_t mantissaEnd = i;
    long exponent = 0;
    if (i < value.size() && (value[i] == 'e' || value[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < value.size() && (value[j] == '+' || value[j] == '-')) {
            negativeExponent = value[j] == '-';
            ++j;
        }
        // The exponent counts only if a digit follows, so "2e" and "2e+" both read as 2.
        if (j < value.size() && IsDigit(value[j])) {
            for (; j < value.size() && IsDigit(value[j]); ++j) {
                // The cap keeps a long row of exponent digits from overflowing while staying far
                // beyond what a double can hold.
                exponent = std::min(exponent * 10 + (value[j] - '0'), 1000000L);
            }
            if (negativeExponent) {
                exponent = -exponent;
            }
            i = j;
        }
    }
    const std::string_view number = value.substr(mantissaStart, i - mantissaStart);
    double result = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), result);
    // from_chars leaves result unchanged here and does not say which end was passed. "1e400" has
    // magnitude 400 and becomes HUGE_VAL; "1e-400" has -400 and becomes 0.
    if (ec == std::errc::result_out_of_range) {
        const std::string_view mantissa = value.substr(mantissaStart, mantissaEnd - mantissaStart);
        result = DecimalMagnitude(mantissa, exponent) > 0 ? HUGE_VAL : 0.0;
    } else if (ec != std::errc() || ptr != number.data() + number.size()) {
        Fail("Invalid -" + std::string(name) + " parameter -- not a number\n");
        return defaultValue;
    }
    return negative ? -result : result;
}

bool OptionParser::GetSwitchOption(OptionSource source, std::string_view name, bool defaultFlag) {
    std::string_view value;
    if (Locate(source, name, value) <= 0) {
        return defaultFlag;
    }
    if (value == "+") {
        return true;
    }
    if (value == "-") {
        return false;
    }
    // A bare option flips the default, so its meaning depends on the defaultFlag the caller
    // passes.
    if (value.empty()) {
        return !defaultFlag;
    }
    Fail("Invalid -" + std::string(name) + " parameter -- not +,- or space\n");
    return defaultFlag;
}

const char* OptionParser::GetPositionalArgument(int n) const {
    if (n < 1) {
        return nullptr;
    }
    for (std::size_t i = 1; i < arguments_.size(); ++i) {
        const std::string& argument = arguments_[i];
        if (!argument.empty() && IsOptionMark(argument[0])) {
            continue;
        }
        // n counts down over the arguments that are not options: with -a in.txt /b out.txt, n = 2
        // gives out.txt. An empty argument has no first character to test and is counted.
        if (--n == 0) {
            return argument.c_str();
        }
    }
    return nullptr;
}

} // namespace quorbit
