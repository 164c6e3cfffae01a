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
// new file holds exactly "[section]\r\nkey=value\r\n". Returns false when
// the file could not be read whole or written; the file is then unchanged
// or, for a failed write, in whatever state the system left it.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view path);

// Files larger than this are not settings files: they read as missing and
// are never rewritten.
constexpr std::size_t kMaxProfileFileBytes = 16u << 20;

} // namespace quorbit
