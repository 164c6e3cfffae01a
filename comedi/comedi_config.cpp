/*
 * Turns INI text into the setup of a device, and finds the file the text comes from. ForEachKey
 * cuts the text into trimmed lines, follows the sections and hands each key and value of the
 * wanted one to a visitor; FindIniValue and ReadIniSection are both built on it. ReadDeviceSetup
 * starts from defaults and replaces a number or reference only when its key holds an acceptable
 * value. No state is kept between calls and no error is reported: an unreadable file gives empty
 * text, and empty text gives the defaults.
 */
#include "comedi_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace qcomedi {

namespace {

// Counts 0x1A, the DOS end-of-file character, as blank, so one left at the end of a file does not
// become part of the last value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Folds only the ASCII letters, whatever the locale; other bytes must be identical.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The next line of the text; CR LF, CR and LF all end one.
std::string_view NextLine(std::string_view& text) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
        ++end;
    }
    const std::string_view line = text.substr(0, end);
    // The line was cut before this step, so taking CR LF as one ending only affects the rest:
    // "a\r\nb" gives "a" and leaves "b". A last line without an ending leaves the text empty,
    // which stops the caller's loop.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
        ++end;
    }
    text.remove_prefix(end < text.size() ? end + 1 : end);
    return line;
}

std::string ProgramFolder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating null, so the length has to come from n.
    std::string folder(path, static_cast<std::size_t>(n));
    const std::size_t slash = folder.rfind('/');
    // The slash is kept so that a file name can be appended directly.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Only a regular file is read: a FIFO or a device named as the
// configuration would block the program's start or read without end.
std::string ReadFileStart(const std::string& path) {
    std::string text;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could reject it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return text;
    }
    text.resize(kMaxConfigBytes);
    std::size_t n = 0;
    // read may deliver less than asked, so it is repeated until the limit, the end of the file or
    // an error; what arrived before an error is kept.
    while (n < text.size()) {
        const ssize_t got = ::read(fd, text.data() + n, text.size() - n);
        if (got <= 0) {
            break;
        }
        n += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text.resize(n);
    return text;
}

// The numbers are Comedi's AREF_GROUND, AREF_COMMON, AREF_DIFF and AREF_OTHER. An unknown word
// keeps the fallback.
unsigned ParseReference(std::string_view value, unsigned fallback) {
    if (SameName(value, "ground")) {
        return 0;
    }
    if (SameName(value, "common")) {
        return 1;
    }
    if (SameName(value, "diff")) {
        return 2;
    }
    if (SameName(value, "other")) {
        return 3;
    }
    return fallback;
}

// Leaves the field at the caller's default when the key is missing, is not a number or is out of
// range. Nothing is clamped: AiRange=300 leaves 0, not 255.
void ReadInt(std::string_view text, std::string_view section, std::string_view key, int& field,
             long long min, long long max) {
    std::string value;
    long long number = 0;
    if (FindIniValue(text, section, key, value) && ParseIniInteger(value, number) &&
        number >= min && number <= max) {
        field = static_cast<int>(number);
    }
}

} // namespace

namespace {

// Visits the key lines of the first section named `section`, in order, as
// (key, value) with the rules FindIniValue tells, until visit returns false.
template <typename Visit>
void ForEachKey(std::string_view text, std::string_view section, Visit visit) {
    bool inSection = false;
    bool sectionSeen = false;
    while (!text.empty()) {
        const std::string_view line = Trim(NextLine(text));
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // Any later line starting with '[' ends the visit, even a malformed one or one
            // repeating the name.
            if (sectionSeen) {
                return; // only the first matching section counts
            }
            // The line starts with '[', so a bracket found is at position 1 or later and close - 1
            // cannot wrap. A header without ']' opens no section, and the keys below it are
            // skipped.
            const std::size_t close = line.rfind(']');
            const std::string_view name = close == std::string_view::npos
                                              ? std::string_view()
                                              : Trim(line.substr(1, close - 1));
            inSection = close != std::string_view::npos && SameName(name, section);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) {
            continue;
        }
        // Splitting at the first '=' lets the value itself contain more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        std::string_view v = Trim(line.substr(eq + 1));
        // The size test keeps a single quote character from serving as both ends. Blanks inside
        // the quotes survive, since trimming came first.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
            v = v.substr(1, v.size() - 2);
        }
        if (!visit(Trim(line.substr(0, eq)), v)) {
            return;
        }
    }
}

} // namespace

bool FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value) {
    bool found = false;
    ForEachKey(text, section, [&](std::string_view k, std::string_view v) {
        if (!SameName(k, key)) {
            return true;
        }
        // Copied only on a match, so the caller's string is untouched when the key is missing.
        value.assign(v);
        found = true;
        return false;
    });
    return found;
}

std::vector<std::pair<std::string, std::string>> ReadIniSection(std::string_view text,
                                                                std::string_view section) {
    std::vector<std::pair<std::string, std::string>> keys;
    ForEachKey(text, section, [&](std::string_view k, std::string_view v) {
        keys.emplace_back(std::string(k), std::string(v));
        return true;
    });
    return keys;
}

bool ParseIniInteger(std::string_view value, long long& number) {
    value = Trim(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    long long n = 0;
    std::size_t digits = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        // Stops growing at 10^12 or above, so a long digit string cannot overflow, yet the result
        // stays too large for the limits ReadInt is given. The remaining digits are still passed
        // over.
        if (n < 1000000000000LL) {
            n = n * 10 + (c - '0');
        }
        ++digits;
    }
    // An empty value, a lone sign or a leading letter fails and leaves number as it was.
    if (digits == 0) {
        return false;
    }
    number = negative ? -n : n;
    return true;
}

DeviceSetup ReadDeviceSetup(std::string_view text, int device) {
    DeviceSetup setup;
    setup.file = "/dev/comedi" + std::to_string(device - 1);
    const std::string section = "Device" + std::to_string(device);
    std::string value;
    // An empty value still counts as found and clears the default path, unlike a missing key.
    if (FindIniValue(text, section, "File", value)) {
        setup.file = value;
    }
    int type = -1;
    ReadInt(text, section, "Type", type, 0, 0x7FFFFFFF);
    setup.type = type;
    ReadInt(text, section, "AiSubdevice", setup.aiSubdevice, 0, 255);
    ReadInt(text, section, "AoSubdevice", setup.aoSubdevice, 0, 255);
    ReadInt(text, section, "AiRange", setup.aiRange, 0, 255);
    ReadInt(text, section, "AoRange", setup.aoRange, 0, 255);
    if (FindIniValue(text, section, "Reference", value)) {
        // Trimmed again because a quoted value such as " diff " keeps its inner blanks.
        setup.reference = ParseReference(Trim(value), setup.reference);
    }
    return setup;
}

std::string LoadConfigText() {
    return LoadConfigText(kConfigEnvironment, kConfigFileName);
}

std::string LoadConfigText(const char* environment, std::string_view fileName) {
    const char* named = std::getenv(environment);
    // A variable set to nothing counts as unset. A named file that cannot be read gives empty
    // text, with no fallback to the program's folder.
    if (named != nullptr && *named != '\0') {
        return ReadFileStart(named);
    }
    const std::string folder = ProgramFolder();
    // Without this, the bare name would be looked up in the current directory.
    if (folder.empty()) {
        return {};
    }
    return ReadFileStart(folder + std::string(fileName));
}

} // namespace qcomedi
