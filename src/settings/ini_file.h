// Private-profile INI files: the settings file, the info file beside every
// DAT file and the driver's configuration files. Users bring files written
// by Windows programs and edit them by hand, so reading and writing follow
// what the Windows profile functions do wherever that can be observed:
//
// - section and key names match without regard to (ASCII) case;
// - lines end with CR LF, CR or LF; every line is trimmed of tab, LF, VT,
//   FF, CR, space and Ctrl-Z; blank lines are ignored;
// - a line whose first character is ';' is a comment; there are no inline
//   comments and '#' is an ordinary character;
// - a line beginning with '[' that holds a ']' is a section header; the
//   name is what lies between the '[' and the last ']', trimmed, and the
//   rest of the line is ignored (a '[' line without ']' is an ordinary line);
// - any other line with a '=' is a key: the name before the first '=' and
//   the value after it, both trimmed; a value of two or more characters
//   that begins and ends with the same quote (" or ') loses both quotes;
// - only the first section of a name is searched, and in it the first key;
// - lines before the first section header belong to no section.
//
// A NUL byte in the file is an ordinary byte of a name or value. The
// readers that fill a character buffer hand back C texts, so such a value
// reads as its part before the NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorbit {

// The blanks that surround names and values.
bool IsProfileBlank(char c);
std::string_view TrimProfileText(std::string_view text);
// Trims, then takes a pair of matching quotes off the ends.
std::string_view CleanProfileValue(std::string_view text);

// ---- On the bytes of a file (used by the file functions and the fuzzer) ----

// The value of the key, trimmed and unquoted, as a view into `text`; none
// when the section or the key is missing.
std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key);

// The file contents after writing `value` as the key's value: an existing
// key has its value replaced in place, a new key goes after the last line of
// its section, a new section goes at the end of the file. Every other byte
// stays as it was.
std::string UpdateProfileText(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value);

// The integer conversion of the profile functions: empty text gives the
// default; otherwise leading blanks, one sign, decimal digits up to the
// first non-digit, taken modulo 2^32 (no digits give 0).
std::uint32_t ProfileIntFromText(std::string_view value, int defaultValue);

// ---- On files ----

// The value (or the default text, trimmed and unquoted the same way) into
// the buffer: at most size - 1 characters and a terminating NUL. Returns the
// length of the text left in the buffer; with size 0 nothing is written.
// A missing or unreadable file reads as the default.
std::size_t ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultText, char* buffer, std::size_t size,
                              std::string_view path);
// The whole value (or the cleaned default) without a length limit.
std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultText, std::string_view path);

// GetPrivateProfileInt: the value converted by ProfileIntFromText; the
// default, taken as unsigned, when the key is missing or its value empty.
std::uint32_t ReadProfileInt(std::string_view section, std::string_view key, int defaultValue,
                             std::string_view path);

// Writes the key, creating the file, the section or the key as needed. A
// new file holds exactly "[section]\r\nkey=value\r\n". Line ends in the
// value are written as blanks: a value can never add a line, a key or a
// section to the file. The file is replaced whole (shell/atomic_file.h), so
// it holds its old bytes or its new ones and never anything in between.
// Returns false when the file could not be read whole or written; it is
// then unchanged. While a ProfileSession is open on the path the write goes
// to the session's text instead.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view path);

// Files larger than this are not settings files: they read as missing and
// are never rewritten.
constexpr std::size_t kMaxProfileFileBytes = 16u << 20;

// A value as the writer stores it: CR and LF become blanks.
std::string ProfileValueWithoutLineEnds(std::string_view value);

// A run of reads and writes on one file done in memory: the file is read
// once when the session opens, every read and write of the functions above
// on the same path (the same text) goes to the session's copy while it
// lives, and Commit writes the result once. The bytes are those that the
// same writes one by one on the file give. Sessions on the same path nest:
// the latest one serves. Single-threaded, like the rest of the program.
class ProfileDocument;

class ProfileSession {
public:
    // Starts from the file's bytes.
    explicit ProfileSession(std::string_view path);
    // Starts from the given text instead (a file that is about to be
    // replaced whole, such as a fresh info file).
    ProfileSession(std::string_view path, std::string text);
    // Leaves the file as it is when Commit was not called.
    ~ProfileSession();
    ProfileSession(const ProfileSession&) = delete;
    ProfileSession& operator=(const ProfileSession&) = delete;

    // Writes the text to the file once (nothing is done when no key was
    // written and the session started from the file). False, with error()
    // saying why, when the file could not be read (too large, not a regular
    // file, unreadable), a write was refused because the file would have
    // grown beyond the size limit, or the file could not be written; the
    // file is then unchanged.
    bool Commit();

    const std::string& path() const { return path_; }
    // The text as the writes so far left it.
    const std::string& text() const;
    // The key's value as the reader finds it in that text (trimmed and
    // unquoted); none when the section or the key is missing.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // "<path>: <reason>" of the first failure; empty while none occurred.
    const std::string& error() const { return error_; }
    // Why the file could not be read when the session opened (empty: it was
    // read, or it was missing and reads as empty).
    const std::string& readError() const { return readError_; }

    // Used by the file functions.
    static ProfileSession* For(std::string_view path);
    bool Write(std::string_view section, std::string_view key, std::string_view value);

private:
    std::string path_;
    std::unique_ptr<ProfileDocument> doc_;
    std::string error_;
    std::string readError_;
    bool usable_ = true;
    bool changed_ = false;
    ProfileSession* outer_ = nullptr;
};

} // namespace quorbit
