// The info file beside a DAT file is an INI file of the same kind as the
// settings file, read and written with the same rules (settings/ini_file.h).
// It can hold thousands of keys (two per curve), so it is not read and
// rewritten once per key as the settings file is: a ProfileBuilder makes
// the whole text of a fresh file in one go, and a ProfileLookup finds every
// key it is asked for in one pass over the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorbit {

// Builds the text that writing the keys one by one into a new file gives:
// sections in the order of their first key, keys in the order written, a key
// written again keeps its place and takes the new value. Names match without
// regard to case. Line ends inside a value would split it into lines the
// reader takes for other keys or sections; they are written as blanks.
class ProfileBuilder {
public:
    void Write(std::string_view section, std::string_view key, std::string_view value);
    // The file's text: "[section]\r\nkey=value\r\n" and so on.
    std::string Text() const;

private:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
        std::unordered_map<std::string, std::size_t> index; // lower-case name -> keys[]
    };
    std::vector<Section> sections_;
};

// The values of a set of keys, found in one pass over a profile text with
// the reader's rules: only the first section of a name counts, and in it the
// first key of a name. Memory grows with the keys asked for, never with the
// text.
class ProfileLookup {
public:
    using Id = std::size_t;

    // Asks for a key; the same section and key give the same id.
    Id Want(std::string_view section, std::string_view key);
    // Finds every key asked for so far in the text (which must outlive the
    // values). Keys asked for later need another Collect.
    void Collect(std::string_view text);
    // The value, trimmed and unquoted; none when the key is missing.
    std::optional<std::string_view> Value(Id id) const;

private:
    std::unordered_map<std::string, std::unordered_map<std::string, Id>> sections_;
    std::vector<std::optional<std::string_view>> values_;
};

// The settings primitives, on a value found by a lookup (none: the key is
// missing). They give what the same read of the file itself gives.

// The string read: at most size - 1 characters, up to a NUL byte.
std::string ProfileStringValue(std::optional<std::string_view> value, std::string_view defaultText,
                               std::size_t size);
// The integer read, taken to 16 bits.
std::int16_t ProfileIntValue(std::optional<std::string_view> value, int defaultValue);
// ReadRealSetting and ReadLongSetting: a text beginning with '?' (or a
// missing key) gives the default.
double ProfileRealValue(std::optional<std::string_view> value, double defaultValue);
std::int32_t ProfileLongValue(std::optional<std::string_view> value, std::int32_t defaultValue);

} // namespace quorbit
