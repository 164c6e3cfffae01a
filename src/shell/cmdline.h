// The program's start-up options: the command line split into arguments, an
// optional options file named with "@", and lookups of "-name value" (or
// "/name value", with no space between name and value) in either source.
//
// Every malformed option ends the program before any window exists: the
// message goes to `fatal`, whose default writes it to the standard error
// stream and exits with status 1. A replacement sink may return; every
// function then returns the failure result its comment names, and the
// parser stays in a defined state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.h"

namespace quorbit {

enum class OptionSource {
    CommandLine, // the argument vector, from entry 1 on
    OptionsText, // the text of the options file
};

class OptionParser {
public:
    // The options file is read whole into a buffer of this many bytes plus
    // its terminating zero; a larger file is refused.
    static constexpr std::size_t OptionsFileLimit = 4096;
    // Longest word of the options text the lookup can hold.
    static constexpr std::size_t LongestOptionsWord = 511;
    // Buffer for the name of the options file (value of option "@").
    static constexpr std::size_t OptionsFileNameSize = 512;
    // Check number reported with "Internal Error in line %d of file cmdline".
    static constexpr int WordTooLongCheck = 1;

    OptionParser();

    // Receives the text of an option error. The default writes it to stderr
    // and exits with status 1.
    std::function<void(const std::string& message)> fatal;

    // Splits a command-line text (without the program's name) into the
    // argument vector, then loads the options file. The text ends at its
    // first zero byte. Returns 1, or 0 after an options-file error.
    int SplitCommandLine(std::string_view commandLine);

    // Takes arguments already split by the shell: argv[1..argc-1] become the
    // arguments proper, entry 0 stays "prog.exe". Then loads the options
    // file. Returns 1, or 0 after an options-file error.
    int SetArguments(int argc, const char* const* argv);

    // Reads the file named by option "@" of the command line into the
    // options text (empty when "@" is absent). Returns 1, or 0 after an error
    // (the options text is then empty).
    int LoadOptionsFile();

    // Replaces the options text directly. The text ends at its first zero
    // byte and is cut to OptionsFileLimit bytes; returns false when cut.
    bool SetOptionsText(std::string_view text);

    // Entry 0 is "prog.exe"; the count includes it. Out of range: nullptr.
    int ArgumentCount() const { return static_cast<int>(arguments_.size()); }
    const char* Argument(int index) const;
    const char* OptionsText() const { return optionsText_.data(); }

    // Finds the first argument (or options word) "-<name>..." or
    // "/<name>..." and copies the rest after the name into value, cut to
    // size - 1 characters. Returns the argument index (for the options text,
    // the number of the word, from 1), 0 when absent (value untouched), -1
    // after an error (value empty).
    int FindOption(OptionSource source, std::string_view name, char* value, std::size_t size);

    // 1: present, value copied. 0: absent, default copied (unless it is the
    // buffer itself). -1: error reported (empty value, or a faulty options
    // text); the buffer then holds the default.
    int GetStringOption(OptionSource source, std::string_view name, std::string_view defaultText,
                        char* buffer, std::size_t size);

    // Default, then the options text, then the command line: the last source
    // that has the option decides. Returns buffer. After an error the buffer
    // keeps what the earlier sources gave.
    char* GetStringOptionWithDefault(std::string_view name, std::string_view defaultText,
                                     char* buffer, std::size_t size);

    // Longest decimal prefix of the value, clamped to the 32-bit range.
    // Absent or after an error: the default.
    std::int32_t GetIntegerOption(OptionSource source, std::string_view name,
                                  std::int32_t defaultValue);

    // Longest decimal floating-point prefix of the value. Absent or after an
    // error: the default.
    double GetRealOption(OptionSource source, std::string_view name, double defaultValue);

    // "+" on, "-" off, empty value the opposite of the default. Absent or
    // after an error: the default.
    bool GetSwitchOption(OptionSource source, std::string_view name, bool defaultFlag);

    // The n-th argument (from 1) that does not begin with "-" or "/";
    // nullptr when there is none.
    const char* GetPositionalArgument(int n) const;

    // How many errors went to `fatal` (only a returning sink lets one see it).
    int ErrorCount() const { return errorCount_; }

    template <std::size_t N>
    int FindOption(OptionSource source, std::string_view name, FixedText<N>& value) {
        return FindOption(source, name, value.data(), N);
    }
    template <std::size_t N>
    int GetStringOption(OptionSource source, std::string_view name, std::string_view defaultText,
                        FixedText<N>& buffer) {
        return GetStringOption(source, name, defaultText, buffer.data(), N);
    }
    template <std::size_t N>
    const char* GetStringOptionWithDefault(std::string_view name, std::string_view defaultText,
                                           FixedText<N>& buffer) {
        return GetStringOptionWithDefault(name, defaultText, buffer.data(), N);
    }

private:
    // Position as FindOption; value views the stored argument or word.
    int Locate(OptionSource source, std::string_view name, std::string_view& value);
    void Fail(const std::string& message);

    std::vector<std::string> arguments_;
    std::array<char, OptionsFileLimit + 1> optionsText_;
    int errorCount_ = 0;
};

} // namespace quorbit
