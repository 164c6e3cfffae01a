// The primitive reads and writes of settings on a private-profile file:
// every one takes the file's path last. A missing file, section or key reads
// as the caller's default; write failures are not reported to the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorbit {

// The start of the message that reports a settings file that could not be
// written; the path and the reason follow.
inline constexpr std::string_view kSettingsNotSaved = "The settings were not saved:\n";

// Values are formatted into, and real and long values read through, texts of
// this many characters (the terminating NUL included).
constexpr std::size_t kSettingTextSize = 512;

// The decimal number at the start of the value, as the profile functions
// read it (modulo 2^32), taken to 16 bits: a number written with "%d" or
// with "%u" of its 16-bit pattern reads back as the same 16 bits. The
// default when the key is missing or empty. An unsigned setting takes the
// result as std::uint16_t.
std::int16_t ReadIntSetting(std::string_view section, std::string_view key, int defaultValue,
                            std::string_view path);

// The value, at most size - 1 characters, into the buffer; the default text
// when the key is missing. Returns the length of the text in the buffer.
std::size_t ReadStringSetting(std::string_view section, std::string_view key,
                              std::string_view defaultText, char* buffer, std::size_t size,
                              std::string_view path);

// Formats one value with a printf format into a text of kSettingTextSize
// characters. The format holds at most one conversion ("%%" aside): for an
// integer one of d i u x X o, for a double one of f F e E g G a A; flags,
// width and precision as printf takes them, no '*'; a length modifier is
// accepted and replaced by the one that fits the value. An unsigned
// conversion of a 16-bit value prints its 16-bit pattern ("%u" of -4 gives
// 65532), as the program always did. Numbers are written with a '.' as the
// decimal point whatever the locale, so the files stay portable. Returns
// false, leaving `out` empty, for a format that does not fit the value.
bool FormatSettingValue(std::string& out, const char* format, std::int16_t value);
bool FormatSettingValue(std::string& out, const char* format, std::int32_t value);
bool FormatSettingValue(std::string& out, const char* format, double value);

// Formats the value as above and writes it as the key's value. Returns 1
// when it was written, 0 when the format did not fit or the file could not
// be written.
int WriteSettingFormatted(std::string_view section, std::string_view key, const char* format,
                          std::int16_t value, std::string_view path);
int WriteSettingFormatted(std::string_view section, std::string_view key, const char* format,
                          std::int32_t value, std::string_view path);
int WriteSettingFormatted(std::string_view section, std::string_view key, const char* format,
                          double value, std::string_view path);

// Writes a text as the key's value. Returns 1 when written, else 0.
int WriteStringSetting(std::string_view section, std::string_view key, std::string_view value,
                       std::string_view path);

// A real setting: the value read as text (at most 511 characters) with the
// default text "?". A text that begins with '?' gives the default (the
// program writes "?" for "not set"); otherwise the longest decimal prefix
// after leading blanks, 0 when nothing converts. An empty value is present
// and therefore 0.
double ReadRealSetting(std::string_view section, std::string_view key, double defaultValue,
                       std::string_view path);

// A 32-bit setting under the same '?' rule: leading blanks and tabs, an
// optional sign and decimal digits, 0 when there are none. More digits than
// 32 bits hold wrap modulo 2^32, as the integer read does.
std::int32_t ReadLongSetting(std::string_view section, std::string_view key,
                             std::int32_t defaultValue, std::string_view path);

// A double narrowed to the 32-bit float of a setting variable: values
// beyond the float range become infinities of their sign instead of leaving
// the result undefined.
float NarrowToFloat(double value);

} // namespace quorbit
