/*
 * Checks the option parser from splitting text into arguments to typed lookups. A line goes
 * through SplitCommandLine, or ready-made arguments through SetArguments; if one of them starts
 * with -@ or /@, the named options file is loaded as a second source. FindOption and the typed
 * getters then search one source, while GetStringOptionWithDefault tries the command line, then
 * the options text, then the default. The fixture records errors so that parsing goes on after
 * them; the death tests at the end use the real sink, which ends the process.
 */
#include "shell/cmdline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace quorbit {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Starts at 1 because index 0 holds the program name, which the tests check separately.
std::vector<std::string> Arguments(const OptionParser& parser) {
    std::vector<std::string> out;
    for (int i = 1; i < parser.ArgumentCount(); ++i) {
        out.emplace_back(parser.Argument(i));
    }
    return out;
}

// A parser whose errors are recorded instead of ending the process, and a
// private folder for options files.
class OptionParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Replacing the sink lets a test see both the message and the value returned after it. The
        // lambda captures the fixture, which outlives the parser it owns.
        parser.fatal = [this](const std::string& message) { errors.push_back(message); };
        std::string pattern = (std::filesystem::temp_directory_path() / "cmdline_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        // The unnamed stream is destroyed at the end of the statement, so the bytes are on disk
        // before the path is returned. Writing a name again replaces the old content, which lets
        // tests reuse one path.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    OptionParser parser;
    std::vector<std::string> errors;
    std::filesystem::path dir;
};

struct SplitCase {
    std::string line;
    std::vector<std::string> arguments;
};

TEST_F(OptionParserTest, SplitsCommandLine) {
    // Space, tab, CR, LF and the byte 0xFF separate arguments. Any of the three quote characters
    // opens a stretch in which separators are ordinary, and quoted parts join the text around
    // them: x"y z"w gives xy zw. A doubled quote inside a stretch stands for one quote, so 'it''s'
    // gives it's. A missing closing quote runs to the end of the line, and a backslash has no
    // special meaning. The literal with 0xFF is written in two pieces because the hex escape would
    // otherwise swallow the b.
    const SplitCase cases[] = {
        {"", {}},
        {" \t\r\n\xFF", {}},
        {"a b", {"a", "b"}},
        {"  a\t\tb\r\nc ", {"a", "b", "c"}},
        {"a\xFF"
         "b",
         {"a", "b"}},
        {"-u:\"Ann Lee\"", {"-u:Ann Lee"}},
        {"-u:'it''s'", {"-u:it's"}},
        {"/i:\"/home/my data/kyn.ini\" next", {"/i:/home/my data/kyn.ini", "next"}},
        {"`a b`c", {"a bc"}},
        {"x\"y z\"w v", {"xy zw", "v"}},
        // Inside a stretch the other two quote characters are ordinary.
        {"'a\"b`c'", {"a\"b`c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"`a``b`", {"a`b"}},
        // Outside quotes a doubled quote is an empty stretch.
        {"a\"\"b", {"ab"}},
        {"\"\"", {""}},
        {"\"\" x", {"", "x"}},
        {"\"unterminated arg", {"unterminated arg"}},
        {"'a b\t", {"a b\t"}},
        {"'ab''", {"ab'"}},
        {"'ab'", {"ab"}},
        {"a\\b \"c\\\"", {"a\\b", "c\\"}},
        {"\"a\nb\xFF\"", {"a\nb\xFF"}},
    };
    for (const SplitCase& c : cases) {
        // The result 1 means success, also for an empty line; 0 is kept for trouble with an
        // options file.
        EXPECT_EQ(parser.SplitCommandLine(c.line), 1) << c.line;
        EXPECT_STREQ(parser.Argument(0), "prog.exe");
        EXPECT_EQ(parser.ArgumentCount(), static_cast<int>(c.arguments.size()) + 1) << c.line;
        EXPECT_THAT(Arguments(parser), ElementsAreArray(c.arguments)) << c.line;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionParserTest, CommandLineTextEndsAtZeroByte) {
    // The length is given because a view built from the bare literal would already end at the zero
    // byte, and the parser's own cut would go untested.
    parser.SplitCommandLine(std::string_view("a b\0c d", 7));
    EXPECT_THAT(Arguments(parser), ElementsAre("a", "b"));
}

TEST_F(OptionParserTest, EmptyLineGivesProgramNameOnly) {
    parser.SplitCommandLine("");
    EXPECT_EQ(parser.ArgumentCount(), 1);
    EXPECT_STREQ(parser.Argument(0), "prog.exe");
    // An index outside the range gives null on either side instead of reading past the arguments.
    EXPECT_EQ(parser.Argument(1), nullptr);
    EXPECT_EQ(parser.Argument(-1), nullptr);
}

TEST_F(OptionParserTest, KeepsEveryArgumentBeyondThirtyOne) {
    std::string line;
    std::vector<std::string> expected;
    for (int i = 1; i <= 40; ++i) {
        expected.push_back("-a" + std::to_string(i) + ":" + std::to_string(i * 10));
        // Builds "-a1:10 -a2:20 " and so on up to "-a40:400 "; the trailing space must not add an
        // argument, so the count is 40 plus the program name.
        line += expected.back() + " ";
    }
    parser.SplitCommandLine(line);
    EXPECT_EQ(parser.ArgumentCount(), 41);
    EXPECT_THAT(Arguments(parser), ElementsAreArray(expected));
    char value[16];
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "a40:", value, sizeof value), 40);
    EXPECT_STREQ(value, "400");
}

TEST_F(OptionParserTest, FindsOptionsOnCommandLine) {
    // The indexes are 1 for -uX, 2 for positional, 3 for -u:X, 4 for /u:Y, 5 for -U:Z and 6 for
    // -i:.
    parser.SplitCommandLine("-uX positional -u:X /u:Y -U:Z -i:");
    char value[32] = "untouched";
    // The name includes its colon; the first match wins and gives its index.
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "u:", value, sizeof value), 3);
    EXPECT_STREQ(value, "X");
    // A prefix comparison: "u" matches "-uX" first.
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "u", value, sizeof value), 1);
    EXPECT_STREQ(value, "X");
    // Names are matched with their case.
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "U:", value, sizeof value), 5);
    EXPECT_STREQ(value, "Z");
    // An option without a value is still found: the index comes back and the buffer is emptied,
    // unlike a miss, which gives 0.
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "i:", value, sizeof value), 6);
    EXPECT_STREQ(value, "");
    // The buffer is refilled to prove that a miss does not write to it. The word positional is a
    // miss because it has no leading dash or slash.
    std::strcpy(value, "untouched");
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "positional", value, sizeof value), 0);
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "d:", value, sizeof value), 0);
    EXPECT_STREQ(value, "untouched");

    // A slash introduces an option just as a dash does, so the first word wins here.
    parser.SplitCommandLine("/u:Y -u:X");
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "u:", value, sizeof value), 1);
    EXPECT_STREQ(value, "Y");
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionParserTest, CutsValueToBufferSizeMinusOne) {
    parser.SplitCommandLine("-u:abcdef");
    char value[8];
    // The fill makes a write past the given size visible. With size 4 the call stores abc and a
    // zero, so value[4] is still #.
    std::memset(value, '#', sizeof value);
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "u:", value, 4), 1);
    EXPECT_STREQ(value, "abc");
    EXPECT_EQ(value[4], '#');
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "u:", value, 1), 1);
    EXPECT_STREQ(value, "");
    // With size 1 only the terminating zero fits at value[0]; the b left by the call before proves
    // that nothing more was written.
    EXPECT_EQ(value[1], 'b');

    // FixedText<4> holds three characters and a zero, and a default is cut the same way as a found
    // value.
    FixedText<4> small;
    EXPECT_EQ(parser.GetStringOption(OptionSource::CommandLine, "u:", "", small), 1);
    EXPECT_EQ(small, "abc");
    EXPECT_EQ(parser.GetStringOption(OptionSource::CommandLine, "x:", "defaults", small), 0);
    EXPECT_EQ(small, "def");
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionParserTest, OptionsTextIsSplitAtSeparatorsOnly) {
    // Words are numbered from 1: #, my, options, -u:"Ann, Lee", /i:k.ini, -d:x, -u:Bob. The hash
    // does not start a comment; its line is passed over because none of its words begins with a
    // dash or slash.
    ASSERT_TRUE(parser.SetOptionsText("# my options\n-u:\"Ann Lee\"\r\n\t/i:k.ini\xFF-d:x -u:Bob"));
    char value[32];
    // Word number 4; quotes mean nothing in the file.
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "u:", value, sizeof value), 4);
    EXPECT_STREQ(value, "\"Ann");
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "i:", value, sizeof value), 6);
    EXPECT_STREQ(value, "k.ini");
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "d:", value, sizeof value), 7);
    EXPECT_STREQ(value, "x");
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "my", value, sizeof value), 0);
    // The command line is a separate source.
    parser.SplitCommandLine("-z:1");
    // New options text replaces the previous text and leaves the command line alone, so neither
    // source finds the other's option.
    parser.SetOptionsText("-u:Ann");
    EXPECT_EQ(parser.FindOption(OptionSource::CommandLine, "u:", value, sizeof value), 0);
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "z:", value, sizeof value), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionParserTest, OptionsWordLongerThan511IsInternalError) {
    char value[600];
    // Three characters of name plus 508 of value make 511, the longest word accepted.
    const std::string longest = "-k:" + std::string(508, 'a');
    ASSERT_EQ(longest.size(), 511u);
    parser.SetOptionsText(longest);
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "k:", value, sizeof value), 1);
    EXPECT_EQ(std::strlen(value), 508u);
    EXPECT_TRUE(errors.empty());

    // The appended b makes the second word 512 characters long. A search for u: stops at word 1,
    // but a search for i: has to pass the long word and fails there with -1 and an empty buffer.
    parser.SetOptionsText("-u:Ann " + longest + "b -i:x");
    // The scan stops at the first match, before the long word.
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "u:", value, sizeof value), 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "i:", value, sizeof value), -1);
    EXPECT_STREQ(value, "");
    EXPECT_THAT(errors, ElementsAre("Internal Error in line 1 of file cmdline"));

    errors.clear();
    // The starting text shows that the default is stored after an error, rather than the old
    // content being kept.
    FixedText<64> user("kept");
    parser.GetStringOptionWithDefault("i:", "default", user);
    EXPECT_EQ(user, "default");
    EXPECT_THAT(errors, ElementsAre("Internal Error in line 1 of file cmdline"));
    EXPECT_EQ(parser.GetIntegerOption(OptionSource::OptionsText, "i:", 7), 7);
    // The parser keeps its own count: one failure each from FindOption, the string getter and the
    // integer getter. Clearing the test's vector does not reset it.
    EXPECT_EQ(parser.ErrorCount(), 3);
}

TEST_F(OptionParserTest, SetOptionsTextEndsAtZeroAndCutsAtLimit) {
    // The 11 bytes are six for -u:Ann, the zero byte, and four for -i:x. Ending at the zero is not
    // treated as a cut, so the result is still true.
    EXPECT_TRUE(parser.SetOptionsText(std::string_view("-u:Ann\0-i:x", 11)));
    EXPECT_STREQ(parser.OptionsText(), "-u:Ann");
    EXPECT_TRUE(parser.SetOptionsText(std::string(4096, 'x')));
    EXPECT_EQ(std::strlen(parser.OptionsText()), 4096u);
    // Text over the limit returns false, yet its first 4096 characters are stored.
    EXPECT_FALSE(parser.SetOptionsText(std::string(5000, 'y')));
    EXPECT_EQ(std::string(parser.OptionsText()), std::string(4096, 'y'));
}

struct PrecedenceCase {
    std::string file; // empty: no options file
    std::string line;
    std::string expected;
};

TEST_F(OptionParserTest, CommandLineWinsOverOptionsFileOverDefault) {
    // Created empty just to obtain the path; each case with a file then overwrites the content.
    const std::string path = WriteFile("opts", "");
    const PrecedenceCase cases[] = {
        {"-u:Ann", "-u:Bob", "Bob"}, {"-u:Ann", "", "Ann"}, {"-i:x -u:Ann", "-i:y", "Ann"},
        {"-i:x", "", "anonymous"},   {"", "-u:Bob", "Bob"}, {"", "", "anonymous"},
    };
    for (const PrecedenceCase& c : cases) {
        std::string line = c.line;
        // An empty file field adds no -@ to the line, which is how the cases without an options
        // file are made.
        if (!c.file.empty()) {
            WriteFile("opts", c.file);
            line += " -@" + path;
        }
        ASSERT_EQ(parser.SplitCommandLine(line), 1) << line;
        FixedText<64> user;
        // The returned pointer must give the same text as the one stored in user.
        EXPECT_STREQ(parser.GetStringOptionWithDefault("u:", "anonymous", user), user.c_str());
        EXPECT_EQ(user, c.expected) << c.file << " | " << c.line;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionParserTest, StringOptionWithDefaultCutsEverySource) {
    // Each source repeats a letter of its own, f, c or d, so the 63 characters left by the 64-byte
    // buffer also tell where the value came from.
    const std::string path = WriteFile("opts", "-u:" + std::string(100, 'f'));
    FixedText<64> user;
    parser.SplitCommandLine("/@" + path);
    parser.GetStringOptionWithDefault("u:", std::string(100, 'd'), user);
    EXPECT_EQ(user, std::string(63, 'f'));
    parser.SplitCommandLine("-u:" + std::string(100, 'c') + " -@" + path);
    parser.GetStringOptionWithDefault("u:", "anonymous", user);
    EXPECT_EQ(user, std::string(63, 'c'));
    parser.SplitCommandLine("");
    parser.GetStringOptionWithDefault("u:", std::string(100, 'd'), user);
    EXPECT_EQ(user, std::string(63, 'd'));
}

TEST_F(OptionParserTest, EmptyStringValueIsAnErrorInEitherSource) {
    const std::string path = WriteFile("opts", "-u:");
    parser.SplitCommandLine("-@" + path);
    FixedText<64> user;
    parser.GetStringOptionWithDefault("u:", "anonymous", user);
    EXPECT_EQ(user, "anonymous");
    EXPECT_THAT(errors, ElementsAre("Invalid -u: parameter -- string missing\n"));

    errors.clear();
    WriteFile("opts", "-u:Ann");
    // The empty value on the command line is reported, and the search then goes on to the file,
    // which supplies Ann. This is visible only because the recording sink returns.
    parser.SplitCommandLine("-u: -@" + path);
    parser.GetStringOptionWithDefault("u:", "anonymous", user);
    EXPECT_EQ(user, "Ann");
    EXPECT_THAT(errors, ElementsAre("Invalid -u: parameter -- string missing\n"));

    errors.clear();
    char buffer[16] = "old";
    // The result -1 tells an option with a missing value from an absent one, which gives 0. In
    // both cases the default replaces what the buffer held.
    EXPECT_EQ(parser.GetStringOption(OptionSource::CommandLine, "u:", "dflt", buffer, 16), -1);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_THAT(errors, ElementsAre("Invalid -u: parameter -- string missing\n"));
}

TEST_F(OptionParserTest, OptionsFileOfExactly4096BytesIsAccepted) {
    // 4090 spaces and the six characters of -u:Ann make exactly 4096. The option comes last, so
    // losing even one byte of the file would change the name that is read.
    std::string content = std::string(4096 - 6, ' ') + "-u:Ann";
    ASSERT_EQ(content.size(), 4096u);
    const std::string path = WriteFile("opts", content);
    EXPECT_EQ(parser.SplitCommandLine("-@" + path), 1);
    EXPECT_EQ(std::strlen(parser.OptionsText()), 4096u);
    FixedText<64> user;
    parser.GetStringOptionWithDefault("u:", "anonymous", user);
    EXPECT_EQ(user, "Ann");
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionParserTest, OptionsFileOf4097BytesIsRefused) {
    // Six characters and 4091 spaces make 4097. The excess is only blanks, so it is the size of
    // the file that counts, and nothing of it is kept.
    const std::string path = WriteFile("opts", "-u:Ann" + std::string(4097 - 6, ' '));
    EXPECT_EQ(parser.SplitCommandLine("-@" + path), 0);
    EXPECT_THAT(errors, ElementsAre("Options file error: file bigger than 4096 bytes\n"));
    EXPECT_STREQ(parser.OptionsText(), "");
}

TEST_F(OptionParserTest, OptionsFileErrors) {
    EXPECT_EQ(parser.SplitCommandLine("-@"), 0);
    EXPECT_THAT(errors, ElementsAre("Invalid -@ parameter -- string missing\n"));

    errors.clear();
    const std::string missing = (dir / "no such file").string();
    // The file name contains spaces, so the whole argument is quoted to keep it in one piece.
    EXPECT_EQ(parser.SplitCommandLine("'-@" + missing + "'"), 0);
    EXPECT_THAT(errors, ElementsAre("Can't open option's file '" + missing + "'"));

    // A folder opens on Linux but cannot be read.
    errors.clear();
    EXPECT_EQ(parser.SplitCommandLine("/@" + dir.string()), 0);
    EXPECT_THAT(errors, ElementsAre("Can't open option's file '" + dir.string() + "'"));
    EXPECT_STREQ(parser.OptionsText(), "");
    // A FIFO nobody writes to is refused at once instead of blocking.
    errors.clear();
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(parser.SplitCommandLine("-@" + fifo), 0);
    EXPECT_THAT(errors, ElementsAre("Can't open option's file '" + fifo + "'"));
    errors.clear();
    EXPECT_EQ(parser.SplitCommandLine("/@" + dir.string()), 0);
    // The arguments stay split for whoever looks after the error.
    EXPECT_EQ(parser.ArgumentCount(), 2);
}

TEST_F(OptionParserTest, OptionsFileNameIsLookedUpOnCommandLineOnly) {
    const std::string inner = WriteFile("inner", "-u:Inner");
    // The -@ inside the outer file does not bring in the inner one: the lookup of u: gives Outer,
    // not Inner.
    const std::string outer = WriteFile("outer", "-@" + inner + " -u:Outer");
    EXPECT_EQ(parser.SplitCommandLine("-@" + outer), 1);
    FixedText<64> user;
    parser.GetStringOptionWithDefault("u:", "anonymous", user);
    EXPECT_EQ(user, "Outer");

    // A later command line without "@" has no options file.
    EXPECT_EQ(parser.SplitCommandLine("-i:x"), 1);
    // Each split drops the options text of the one before, so values from an earlier file cannot
    // leak into a later command line.
    EXPECT_STREQ(parser.OptionsText(), "");
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionParserTest, OptionsFileTextEndsAtFirstZeroByte) {
    const std::string path = WriteFile("opts", std::string("-u:Ann\0-i:x", 11));
    EXPECT_EQ(parser.SplitCommandLine("-@" + path), 1);
    EXPECT_STREQ(parser.OptionsText(), "-u:Ann");
    char value[8];
    EXPECT_EQ(parser.FindOption(OptionSource::OptionsText, "i:", value, sizeof value), 0);

    // A zero as the first byte makes the whole file count as empty; that is no error, and the
    // default applies.
    WriteFile("opts", std::string("\0-u:Ann", 7));
    EXPECT_EQ(parser.SplitCommandLine("-@" + path), 1);
    FixedText<64> user;
    parser.GetStringOptionWithDefault("u:", "anonymous", user);
    EXPECT_EQ(user, "anonymous");
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionParserTest, SetArgumentsTakesShellSplitArguments) {
    const std::string path = WriteFile("opts", "-i:/data/kyn.ini -u:Ann");
    const std::string at = "-@" + path;
    // These arguments arrive already split, so quotes, inner spaces and the empty argument must
    // survive unchanged. The count of 5 leaves out the closing null, and the path in argv[0] is
    // replaced by the fixed program name.
    const char* argv[] = {
        "/opt/quorbit/quorbit", "-u:Ann Lee", "-d:'lib x.so'", "", at.c_str(), nullptr};
    EXPECT_EQ(parser.SetArguments(5, argv), 1);
    EXPECT_STREQ(parser.Argument(0), "prog.exe");
    EXPECT_THAT(Arguments(parser), ElementsAre("-u:Ann Lee", "-d:'lib x.so'", "", at));
    FixedText<64> user;
    FixedText<128> settings;
    parser.GetStringOptionWithDefault("u:", "anonymous", user);
    parser.GetStringOptionWithDefault("i:", "kyn.ini", settings);
    EXPECT_EQ(user, "Ann Lee");
    EXPECT_EQ(settings, "/data/kyn.ini");

    // The count decides, not the array: with 1 the remaining entries are ignored, including the -@
    // argument, so the options text is emptied too.
    EXPECT_EQ(parser.SetArguments(1, argv), 1);
    EXPECT_EQ(parser.ArgumentCount(), 1);
    EXPECT_STREQ(parser.OptionsText(), "");
    // A count of zero with a null array is allowed and still leaves the program name as argument
    // 0.
    EXPECT_EQ(parser.SetArguments(0, nullptr), 1);
    EXPECT_EQ(parser.ArgumentCount(), 1);
    EXPECT_TRUE(errors.empty());
}

struct IntegerCase {
    std::string value;
    std::int32_t expected;
};

TEST_F(OptionParserTest, IntegerOption) {
    // Reading stops at the first character that does not fit, so 12abc gives 12 and 3.9 gives 3.
    // Numbers outside the 32-bit range are held at the nearest limit and are not reported as
    // errors.
    const IntegerCase cases[] = {
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"007", 7},
        {"12abc", 12},
        {"3.9", 3},
        {"2147483647", 2147483647},
        {"99999999999999999999", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const IntegerCase& c : cases) {
        parser.SplitCommandLine("-n:" + c.value);
        EXPECT_EQ(parser.GetIntegerOption(OptionSource::CommandLine, "n:", -1), c.expected)
            << c.value;
    }
    // Blanks before the digits are skipped; the quotes only serve to keep the blank inside the
    // argument.
    parser.SplitCommandLine("\"-n: 12\"");
    EXPECT_EQ(parser.GetIntegerOption(OptionSource::CommandLine, "n:", -1), 12);
    parser.SplitCommandLine("-m:5");
    EXPECT_EQ(parser.GetIntegerOption(OptionSource::CommandLine, "n:", -1), -1);
    parser.SetOptionsText("-n:31");
    EXPECT_EQ(parser.GetIntegerOption(OptionSource::OptionsText, "n:", -1), 31);
    EXPECT_TRUE(errors.empty());

    for (const char* bad : {"", "abc", "-", "+x", " "}) {
        errors.clear();
        // Single quotes keep the case with a lone space as one argument. None of these values has
        // a digit where the number should start, so each gives the default and one error.
        parser.SplitCommandLine(std::string("'-n:") + bad + "'");
        EXPECT_EQ(parser.GetIntegerOption(OptionSource::CommandLine, "n:", 77), 77) << bad;
        EXPECT_THAT(errors, ElementsAre("Invalid -n: parameter -- not an integer number\n")) << bad;
    }
}

struct RealCase {
    std::string value;
    double expected;
};

TEST_F(OptionParserTest, RealOption) {
    const double inf = std::numeric_limits<double>::infinity();
    // An exponent without digits is ignored, so 1e+ reads as 1. Too large a value becomes infinity
    // and too small a one becomes 0, both without an error. Hexadecimal is not understood: 0x10
    // reads as 0 and stops at the x. A comma also ends the number, so 12,5 gives 12.
    const RealCase cases[] = {
        {"1.5", 1.5},     {"-2.5e3", -2500.0}, {"+.25", 0.25},  {"5.", 5.0},
        {"1e", 1.0},      {"1e+", 1.0},        {"3.0xyz", 3.0}, {"2E-2", 0.02},
        {"1e999", inf},   {"-1e999", -inf},    {"1e-999", 0.0}, {"0.0001e-400", 0.0},
        {"0e99999", 0.0}, {"12,5", 12.0},      {"0x10", 0.0},   {"1.5.5", 1.5},
    };
    for (const RealCase& c : cases) {
        parser.SplitCommandLine("-r:" + c.value);
        // Compared exactly, without a tolerance: the parsed value has to be the very double that
        // the compiler makes of the literal.
        EXPECT_EQ(parser.GetRealOption(OptionSource::CommandLine, "r:", -1.0), c.expected)
            << c.value;
    }
    parser.SetOptionsText("-r:0.125");
    EXPECT_EQ(parser.GetRealOption(OptionSource::OptionsText, "r:", -1.0), 0.125);
    EXPECT_EQ(parser.GetRealOption(OptionSource::OptionsText, "q:", -1.0), -1.0);
    EXPECT_TRUE(errors.empty());

    // The words inf and nan are refused although strtod would take them; at least one digit is
    // required, so a lone point or an exponent alone fails as well.
    for (const char* bad : {"", "abc", ".", "e5", "-", "inf", "nan", "-.e1"}) {
        errors.clear();
        parser.SplitCommandLine(std::string("-r:") + bad);
        EXPECT_EQ(parser.GetRealOption(OptionSource::CommandLine, "r:", 4.5), 4.5) << bad;
        EXPECT_THAT(errors, ElementsAre("Invalid -r: parameter -- not a number\n")) << bad;
    }
}

TEST_F(OptionParserTest, SwitchOption) {
    struct Case {
        std::string line;
        bool defaultFlag;
        bool expected;
    };
    // A plus sets the switch and a minus clears it whatever the default, while the bare name
    // inverts the default: -s with true gives false. With several on one line the first one
    // counts.
    const Case cases[] = {
        {"-s+", false, true}, {"-s+", true, true}, {"-s-", false, false},
        {"-s-", true, false}, {"-s", false, true}, {"-s", true, false},
        {"", false, false},   {"", true, true},    {"/s+ -s-", false, true},
    };
    for (const Case& c : cases) {
        parser.SplitCommandLine(c.line);
        EXPECT_EQ(parser.GetSwitchOption(OptionSource::CommandLine, "s", c.defaultFlag), c.expected)
            << c.line << " default " << c.defaultFlag;
    }
    parser.SetOptionsText("-s-");
    EXPECT_FALSE(parser.GetSwitchOption(OptionSource::OptionsText, "s", true));
    EXPECT_TRUE(errors.empty());

    // After the name there may be nothing or a single sign; anything more is an error and gives
    // the default. The name is passed without a colon here, so the message shows -s alone.
    for (const char* bad : {"-sx", "-s++", "-s+x", "-s0"}) {
        errors.clear();
        parser.SplitCommandLine(bad);
        EXPECT_TRUE(parser.GetSwitchOption(OptionSource::CommandLine, "s", true)) << bad;
        EXPECT_THAT(errors, ElementsAre("Invalid -s parameter -- not +,- or space\n")) << bad;
    }
}

TEST_F(OptionParserTest, PositionalArguments) {
    // Positions count from 1 and skip words that start with a dash or slash. The quoted empty
    // argument takes position 3, while the lone dash at the end counts as an option, so position 5
    // is null.
    parser.SplitCommandLine("first -u:x second /i:y \"\" third -");
    EXPECT_STREQ(parser.GetPositionalArgument(1), "first");
    EXPECT_STREQ(parser.GetPositionalArgument(2), "second");
    EXPECT_STREQ(parser.GetPositionalArgument(3), "");
    EXPECT_STREQ(parser.GetPositionalArgument(4), "third");
    EXPECT_EQ(parser.GetPositionalArgument(5), nullptr);
    EXPECT_EQ(parser.GetPositionalArgument(0), nullptr);
    EXPECT_EQ(parser.GetPositionalArgument(-1), nullptr);
    parser.SplitCommandLine("");
    EXPECT_EQ(parser.GetPositionalArgument(1), nullptr);
}

// The real sink: the message alone on stderr, then exit status 1.
TEST(OptionParserDeathTest, EmptyUserNameEndsProcess) {
    // The block runs in a child process. Its exit(0) is reached only if the error did not end the
    // process, and the status then fails the check. Eq demands that stderr holds the message and
    // nothing else.
    EXPECT_EXIT(
        {
            OptionParser parser;
            parser.SplitCommandLine("-u:");
            FixedText<64> user;
            parser.GetStringOptionWithDefault("u:", "anonymous", user);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq("Invalid -u: parameter -- string missing\n"));
}

TEST(OptionParserDeathTest, OptionsFileErrorsEndProcess) {
    // There is no fixture folder here, so the process id in the name keeps test processes running
    // side by side from sharing the file.
    const std::string big =
        (std::filesystem::temp_directory_path() / ("cmdline_big_" + std::to_string(getpid())))
            .string();
    std::ofstream(big, std::ios::binary) << std::string(4097, 'x');
    EXPECT_EXIT(
        {
            OptionParser parser;
            parser.SplitCommandLine("-@" + big);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        ::testing::Eq("Options file error: file bigger than 4096 bytes\n"));
    // Removing the file lets the second block use the same path for the case where it cannot be
    // opened.
    std::filesystem::remove(big);
    EXPECT_EXIT(
        {
            OptionParser parser;
            parser.SplitCommandLine("-@" + big);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq("Can't open option's file '" + big + "'"));
}

} // namespace
} // namespace quorbit
