/*
 * Checks reading and writing of settings files against the behaviour of the Windows profile
 * functions, mostly through tables with one behaviour per row. For reads, a row's bytes are put in
 * a file and fetched by section and key, as text or as a number. For writes, the whole file is
 * compared afterwards, so a byte changed by accident fails too, and the text-only update must give
 * the same result as the write to disk. The remaining tests cover small buffers, paths that cannot
 * be used and the size limit.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "temp_dir.h"

namespace quorbit {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using namespace std::string_literals;

// The file is a std::string, not a C string, because some rows hold NUL bytes; those rows use the
// s suffix so that the literal keeps its full length.
struct ReadCase {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    const char* defaultText;
    std::string expected;
};

// Reading as the Windows profile functions read, one behaviour per row.
TEST(ReadProfileString, ReadsAsTheProfileFunctionsDo) {
    // The order of steps decides many rows: blanks are trimmed first, then one pair of equal
    // quotes is removed, and what stood inside the quotes is not trimmed again. So k=  "x"  gives
    // x, while " a " in quotes keeps its blanks. A lone quote has no partner and stays. The search
    // stops at the first section of a name: with b only in a second [s], the default comes back.
    // The default text is trimmed and unquoted in the same way.
    const ReadCase cases[] = {
        {"section and key names ignore case", "[Setup]\r\nGridX=10\r\n", "sETUP", "gridx", "d",
         "10"},
        {"blanks inside the brackets", "[ section1 ]\r\nname=v\r\n", "section1", "name", "d", "v"},
        {"key and value trimmed", "[S]\r\n \t key \t= \t value \t\r\n", "S", "key", "d", "value"},
        {"VT, FF and Ctrl-Z are blanks",
         "[S]\r\n\vk\f=\x1A"
         "v\x1A\v\r\n",
         "S", "k", "d", "v"},
        {"a Ctrl-Z line is blank", "\x1A\r\n[S]\r\nk=v\r\n\x1A", "S", "k", "d", "v"},
        {"double quotes removed", "[S]\r\nname2=\"val2\"\r\n", "S", "name2", "d", "val2"},
        {"single quotes removed", "[S]\r\nname2='val2'\r\n", "S", "name2", "d", "val2"},
        {"quotes after trimming", "[S]\r\nk=  \"x\"  \r\n", "S", "k", "d", "x"},
        {"blanks inside quotes kept", "[S]\r\nk=\" a \"\r\n", "S", "k", "d", " a "},
        {"unmatched quotes kept", "[S]\r\nk=\"val2'\r\n", "S", "k", "d", "\"val2'"},
        {"a lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", "d", "\""},
        {"two quotes give the empty text", "[S]\r\nk=\"\"\r\n", "S", "k", "d", ""},
        {"a comment line is no key", "[S]\r\n;k=v\r\n", "S", "k", "d", "d"},
        {"an indented comment is no key", "[S]\r\n  ;k=v\r\n", "S", "k", "d", "d"},
        {"no inline comments", "[S]\r\nk=v ;x\r\n", "S", "k", "d", "v ;x"},
        {"'#' is ordinary", "[S]\r\n#k=v\r\n", "S", "#k", "d", "v"},
        {"a line without '=' is no key", "[S]\r\nk\r\n", "S", "k", "d", "d"},
        {"the empty value is not the default", "[S]\r\nname2=\r\n", "S", "name2", "d", ""},
        {"the value runs to the line end", "[S]\r\nk=a=b\r\n", "S", "k", "d", "a=b"},
        {"a header ends at its last ']'", "[S]x]junk\r\nk=v\r\n", "S]x", "k", "d", "v"},
        {"text after the header ignored", "[S] ; about S\r\nk=v\r\n", "S", "k", "d", "v"},
        {"a '[' line without ']' is a key", "[S]\r\n[x=5\r\n", "S", "[x", "d", "5"},
        {"only the first section of a name", "[S]\r\na=1\r\n[T]\r\nb=2\r\n[s]\r\nb=3\r\n", "S", "b",
         "d", "d"},
        {"the first section's key", "[S]\r\na=1\r\n[T]\r\na=2\r\n[s]\r\na=3\r\n", "S", "a", "d",
         "1"},
        {"the first key of a name", "[S]\r\na=1\r\nA=2\r\n", "S", "a", "d", "1"},
        {"keys of the next section are not ours", "[S]\r\n[T]\r\nk=v\r\n", "S", "k", "d", "d"},
        {"LF line ends", "[S]\na=1\nb=2\n", "S", "b", "d", "2"},
        {"CR line ends", "[S]\ra=1\rb=2\r", "S", "b", "d", "2"},
        {"mixed line ends", "[S]\r\na=1\rb=2\nc=3", "S", "c", "d", "3"},
        {"blank lines ignored", "\r\n\r\n[S]\r\n\r\n   \r\n\r\nk=v\r\n\r\n", "S", "k", "d", "v"},
        {"keys before any header belong to no section", "k=v\r\n[S]\r\n", "", "k", "d", "d"},
        {"missing section", "[S]\r\nk=v\r\n", "T", "k", "d", "d"},
        {"missing key", "[S]\r\nk=v\r\n", "S", "j", "d", "d"},
        {"default trimmed", "", "S", "k", " \t dflt \x1A ", "dflt"},
        {"default unquoted", "", "S", "k", "\"q\"", "q"},
        {"a NUL byte ends a value read as text", "[S]\r\nk=ab\0cd\r\n"s, "S", "k", "d", "ab"},
        {"a name holding NUL never matches", "[S]\r\nk\0=1\r\n"s, "S", "k", "d", "d"},
        {"NUL bytes elsewhere are ordinary", "[S]\r\nj=\0\0\r\nk=v\r\n"s, "S", "k", "d", "v"},
    };
    TempDir dir;
    const std::string path = dir.File("read.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.file);
        // Larger than any expected text, so no row is cut; cutting has a test of its own.
        char buffer[64];
        const std::size_t n =
            ReadProfileString(c.section, c.key, c.defaultText, buffer, sizeof buffer, path);
        EXPECT_EQ(std::string(buffer), c.expected);
        // The count leaves out the terminator. For the value with a NUL byte it is 2, so it ends
        // where the text does.
        EXPECT_EQ(n, c.expected.size());
    }
}

TEST(ReadProfileString, MissingOrUnreadableFileGivesTheDefault) {
    TempDir dir;
    // Filled beforehand, so the default must really be written over it.
    char buffer[16] = "junk";
    EXPECT_EQ(ReadProfileString("S", "k", "dflt", buffer, sizeof buffer, dir.File("none.ini")), 4u);
    EXPECT_STREQ(buffer, "dflt");
    // A folder is not a settings file.
    EXPECT_EQ(ReadProfileString("S", "k", "dflt", dir.Path()), "dflt");
}

TEST(ReadProfileString, CutsToTheBufferAndTerminates) {
    TempDir dir;
    const std::string path = dir.File("cut.ini");
    WriteBytes(path, "[S]\r\nk=abcdef\r\n");
    char buffer[8] = "xxxxxxx";
    // A size of 4 leaves room for three characters and the terminator, and the count is of what
    // was stored, not of the six characters in the file.
    EXPECT_EQ(ReadProfileString("S", "k", "", buffer, 4, path), 3u);
    EXPECT_STREQ(buffer, "abc");
    // Size 1 holds just the terminator.
    EXPECT_EQ(ReadProfileString("S", "k", "", buffer, 1, path), 0u);
    EXPECT_STREQ(buffer, "");
    // The buffer is empty after the call before, so a stray terminator would not show without this
    // mark.
    buffer[0] = 'z';
    EXPECT_EQ(ReadProfileString("S", "k", "", buffer, 0, path), 0u);
    EXPECT_EQ(buffer[0], 'z');
    // A null buffer gives 0 even though the size claims eight characters.
    EXPECT_EQ(ReadProfileString("S", "k", "", nullptr, 8, path), 0u);
}

// The search works on text in memory and returns the value whole, while ReadProfileString ends it
// at the first NUL. Section and key are matched without regard to case here as well.
TEST(FindProfileValue, KeepsNulBytesOfTheValue) {
    const std::string text = "[S]\r\nk=ab\0cd\r\n"s;
    const auto value = FindProfileValue(text, "s", "K");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, "ab\0cd"s);
    // A missing key gives no value at all, which a caller can tell from a key with an empty value.
    EXPECT_FALSE(FindProfileValue(text, "S", "x").has_value());
}

TEST(ReadProfileInt, ConvertsModulo2To32) {
    struct Case {
        const char* value; // nullptr: no key
        int defaultValue;
        std::uint32_t expected;
    };
    // Digits are read up to the first other character, and the result wraps at 2 to the 32nd: -5
    // gives 4294967296 - 5 = 4294967291. The default is used only when the key is missing or its
    // value is empty, also when empty between quotes; a value with no digits gives 0. The default
    // is converted as well, so -1 comes back as 4294967295.
    const Case cases[] = {
        {"-1", 7, 4294967295u},
        {"5abc", 7, 5},
        {"abc", 7, 0}, // not the default
        {"4294967297", 7, 1},
        {"-5", 7, 4294967291u},
        {"+12", 7, 12},
        {"\" 42\"", 7, 42}, // blanks inside quotes are skipped too
        {"--5", 7, 0},
        {"", 7, 7},
        {"\"\"", 7, 7},
        {nullptr, 7, 7},
        {nullptr, -1, 4294967295u},
        {"99999999999999999999", 7, 1661992959u},
    };
    TempDir dir;
    const std::string path = dir.File("int.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(missing)");
        // For a missing key the section is still written, with another key in it, so it is the key
        // that is not found and not the section.
        WriteBytes(path, c.value != nullptr ? "[S]\r\nk=" + std::string(c.value) + "\r\n"
                                            : "[S]\r\nj=1\r\n");
        EXPECT_EQ(ReadProfileInt("S", "k", c.defaultValue, path), c.expected);
    }
}

// A case where no file exists is kept apart from one with an empty file; both must end with the
// same bytes.
struct WriteCase {
    const char* what;
    std::string before; // "<missing>": no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// Every write changes exactly the bytes the profile functions change.
TEST(WriteProfileString, ChangesOnlyWhatItMust) {
    // Replacing keeps everything up to and including the '=' as well as the line end, and drops
    // the rest: "  GridX = 10 ; old" becomes "  GridX =20", the seeming comment included. A new
    // key goes after the last line of its section that is not blank, so the blank lines before the
    // next header stay where they were. Added lines end in CR LF even in a file that uses CR
    // alone.
    const WriteCase cases[] = {
        {"a new file", "<missing>", "App", "key", "string", "[App]\r\nkey=string\r\n"},
        {"an empty file", "", "App", "key", "string", "[App]\r\nkey=string\r\n"},
        {"the empty value", "<missing>", "S", "k", "", "[S]\r\nk=\r\n"},
        {"replaced in place, every other byte kept",
         "; about\r\n[Setup]\r\n\r\n  GridX = 10 ; old\r\nOther=1\r\n\r\n[B]\r\nx=1", "Setup",
         "GridX", "20", "; about\r\n[Setup]\r\n\r\n  GridX =20\r\nOther=1\r\n\r\n[B]\r\nx=1"},
        {"replaced with the file's own line ends", "[S]\nk=1\nz=2\n", "S", "k", "7",
         "[S]\nk=7\nz=2\n"},
        {"replaced in the last line without line end", "[S]\r\nk=1", "S", "k", "22", "[S]\r\nk=22"},
        {"replaced without regard to case", "[SETUP]\r\ngridx=1\r\n", "Setup", "GridX", "2",
         "[SETUP]\r\ngridx=2\r\n"},
        {"replaced by the empty value", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
        {"a new key after the last line of its section", "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n", "A",
         "n", "2", "[A]\r\na=1\r\nn=2\r\n\r\n[B]\r\nb=1\r\n"},
        {"a new key where the section has no line end", "[A]\r\na=1", "A", "n", "2",
         "[A]\r\na=1\r\nn=2\r\n"},
        {"a new key under a bare header", "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"a new key goes into the first section of the name", "[S]\r\na=1\r\n[S]\r\nb=1\r\n", "S",
         "b", "2", "[S]\r\na=1\r\nb=2\r\n[S]\r\nb=1\r\n"},
        {"a new section at the end, no blank line", "[A]\r\na=1\r\n", "B", "b", "2",
         "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
        {"a new section after a line end is added", "[A]\r\na=1", "B", "b", "2",
         "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
        {"a CR alone counts as a line end", "[A]\ra=1\r", "B", "b", "2",
         "[A]\ra=1\r[B]\r\nb=2\r\n"},
        {"blank lines at the end kept", "[A]\r\na=1\r\n\r\n", "B", "b", "2",
         "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"NUL bytes and comments elsewhere kept", "[S]\r\n;c\0m\r\nk=1\r\nz=\0\r\n"s, "S", "k", "9",
         "[S]\r\n;c\0m\r\nk=9\r\nz=\0\r\n"s},
    };
    TempDir dir;
    const std::string path = dir.File("write.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path.c_str());
        // The old file was removed just before, so a row without one really starts with none.
        if (c.before != "<missing>")
            WriteBytes(path, c.before);
        EXPECT_TRUE(WriteProfileString(c.section, c.key, c.value, path));
        EXPECT_EQ(ReadBytes(path), c.after);
        // The same change made on text alone, where a missing file counts as empty text.
        EXPECT_EQ(
            UpdateProfileText(c.before == "<missing>" ? "" : c.before, c.section, c.key, c.value),
            c.after);
    }
}

TEST(WriteProfileString, ManyWritesReadBackAndReplaceInPlace) {
    TempDir dir;
    const std::string path = dir.File("many.ini");
    const char* sections[] = {"Setup", "Graphics", "Measure", "Print"};
    // The first round writes i * 10 and the second i * 10 + 1, so key 7 goes from 70 to 71. The 60
    // keys take turns over four sections, fifteen in each, so new keys have to be put into
    // sections that already have others after them.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(WriteProfileString(sections[i % 4], "Key" + std::to_string(i),
                                           std::to_string(i * 10 + round), path));
    const std::string text = ReadBytes(path);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadProfileString(sections[i % 4], "key" + std::to_string(i), "?", path),
                  std::to_string(i * 10 + 1));
        // Each key stands once: the second round replaced the first.
        const std::string line = "\r\nKey" + std::to_string(i) + "=";
        // The line end in front and the '=' behind keep Key1 from being found in Key10.
        const auto first = text.find(line);
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(text.find(line, first + 1), std::string::npos);
    }
    // The first and the last place of each header are the same, so no section was added twice.
    for (const char* s : sections)
        EXPECT_EQ(text.find("[" + std::string(s) + "]"), text.rfind("[" + std::string(s) + "]"));
}

// A folder in place of the file and a path through a folder that does not exist are both refused;
// a write does not create folders.
TEST(WriteProfileString, RefusesWhatIsNotAFile) {
    TempDir dir;
    EXPECT_FALSE(WriteProfileString("S", "k", "v", dir.Path()));
    EXPECT_FALSE(WriteProfileString("S", "k", "v", dir.File("no-such-folder/x.ini")));
}

TEST(WriteProfileString, LeavesAFileTooLargeForSettingsAlone) {
    TempDir dir;
    const std::string path = dir.File("huge.ini");
    std::string text = "[S]\r\nk=v\r\n";
    // One byte above the limit. The filling is a single long comment line, so the text is still a
    // valid settings file and its size alone is the reason to refuse it.
    text.resize(kMaxProfileFileBytes + 1, ';');
    WriteBytes(path, text);
    // The key stands right at the start, yet the default comes back: the file is not read in part.
    EXPECT_EQ(ReadProfileString("S", "k", "dflt", path), "dflt");
    EXPECT_FALSE(WriteProfileString("S", "k", "w", path));
    EXPECT_EQ(ReadBytes(path).size(), text.size());
}

} // namespace
} // namespace quorbit
