// Reading numbers out of dialog fields with the program's one range rule,
// and the one reaction to a bad entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dialog.h"
#include "platform/host.h"

namespace quorbit {

// The range rule: low < high accepts [low, high]; low = high accepts
// everything (the tables use 0 and 0 for "no limit"); low > high accepts
// everything outside the open gap (high, low). Comparisons with a value that
// is not a number are false.
bool InRange(std::int16_t value, std::int16_t low, std::int16_t high);
bool InRange(std::uint16_t value, std::uint16_t low, std::uint16_t high);
bool InRange(double value, double low, double high);

// Conversions of a field text, shared with everything else that reads the
// same kinds of numbers. The integer ones take the whole text (blanks around
// it allowed); the real one takes the longest decimal prefix after leading
// blanks and fails only when nothing converts.
bool ParseSignedText(std::string_view text, std::int16_t& value);
bool ParseUnsignedText(std::string_view text, std::uint16_t& value);
bool ParseRealPrefix(std::string_view text, double& value);

// A bad entry beeps (error sound), takes the focus and has its whole text
// selected; the dialog stays open.
void FlagBadField(platform::Host& host, platform::Dialog& dialog, int control);

// Each returns 1 and writes the result on success, else flags the field and
// returns 0 leaving the result alone.
int ReadSignedField(platform::Host& host, platform::Dialog& dialog, int control,
                    std::int16_t& result);
int ReadUnsignedField(platform::Host& host, platform::Dialog& dialog, int control,
                      std::uint16_t& result);
int ReadRealField(platform::Host& host, platform::Dialog& dialog, int control, double& result);
int ReadSignedFieldInRange(platform::Host& host, platform::Dialog& dialog, int control,
                           std::int16_t& result, std::int16_t low, std::int16_t high);
int ReadUnsignedFieldInRange(platform::Host& host, platform::Dialog& dialog, int control,
                             std::uint16_t& result, std::uint16_t low, std::uint16_t high);
int ReadRealFieldInRange(platform::Host& host, platform::Dialog& dialog, int control,
                         double& result, double low, double high);

// Formats one value with a printf format into a 512-character text and puts
// it into the control. The formats are the program's own constants.
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format, long value)
    __attribute__((format(printf, 3, 0)));
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format,
                         unsigned long value) __attribute__((format(printf, 3, 0)));
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format, int value)
    __attribute__((format(printf, 3, 0)));
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format, unsigned value)
    __attribute__((format(printf, 3, 0)));
void WriteFieldFormatted(platform::Dialog& dialog, int control, const char* format, double value)
    __attribute__((format(printf, 3, 0)));

} // namespace quorbit
