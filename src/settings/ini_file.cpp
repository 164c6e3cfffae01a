#include "settings/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbit {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// One line of the file: [begin, contentEnd) is its text, [contentEnd, next)
// its line end (empty for a last line without one).
struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t next = 0;
    bool HasLineEnd() const { return next > contentEnd; }
};

// Reads the line that starts at `pos`; CR LF, CR and LF each end a line.
Line LineAt(std::string_view text, std::size_t pos) {
    Line line;
    line.begin = pos;
    std::size_t i = pos;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n')
        ++i;
    line.contentEnd = i;
    if (i < text.size()) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            i += 2;
        else
            i += 1;
    }
    line.next = i;
    return line;
}

// Where a section and a key lie in the file.
struct Lookup {
    bool sectionFound = false;
    // Just after the last non-blank line of the section (the header when the
    // section holds nothing else), line end included.
    std::size_t sectionEnd = 0;
    bool sectionEndHasLineEnd = true;
    bool keyFound = false;
    // The raw bytes after the key's '=' up to its line end.
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
    std::string_view value; // trimmed and unquoted
};

Lookup Find(std::string_view text, std::string_view section, std::string_view key) {
    Lookup found;
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Line line = LineAt(text, pos);
        pos = line.next;
        const std::string_view raw = text.substr(line.begin, line.contentEnd - line.begin);
        const std::string_view trimmed = TrimProfileText(raw);
        if (trimmed.empty())
            continue;
        if (trimmed.front() == '[') {
            const std::size_t close = trimmed.rfind(']');
            if (close != std::string_view::npos) {
                if (inSection)
                    break; // only the first section of the name counts
                if (SameName(TrimProfileText(trimmed.substr(1, close - 1)), section)) {
                    inSection = true;
                    found.sectionFound = true;
                    found.sectionEnd = line.next;
                    found.sectionEndHasLineEnd = line.HasLineEnd();
                }
                continue;
            }
        }
        if (!inSection)
            continue;
        found.sectionEnd = line.next;
        found.sectionEndHasLineEnd = line.HasLineEnd();
        if (trimmed.front() == ';')
            continue;
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (!SameName(TrimProfileText(trimmed.substr(0, eq)), key))
            continue;
        found.keyFound = true;
        // The first '=' of the raw line is the trimmed line's first '=':
        // leading blanks hold none.
        const std::size_t rawEq = raw.find('=');
        found.valueBegin = line.begin + rawEq + 1;
        found.valueEnd = line.contentEnd;
        found.value = CleanProfileValue(trimmed.substr(eq + 1));
        break;
    }
    return found;
}

enum class FileState { Missing, Read, Unusable };

// Reads a whole regular file. A file that is missing reads as empty; one
// that is not a regular file, cannot be read or is too large is unusable.
FileState ReadWholeFile(std::string_view path, std::string& out) {
    out.clear();
    const std::string name(path);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? FileState::Missing : FileState::Unusable;
    FileState state = FileState::Read;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxProfileFileBytes) {
        state = FileState::Unusable;
    } else {
        out.reserve(static_cast<std::size_t>(st.st_size));
        char chunk[8192];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                state = FileState::Unusable;
                break;
            }
            if (n == 0)
                break;
            // The file may grow while it is read.
            if (out.size() + static_cast<std::size_t>(n) > kMaxProfileFileBytes) {
                state = FileState::Unusable;
                break;
            }
            out.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (state != FileState::Read)
        out.clear();
    return state;
}

bool WriteWholeFile(std::string_view path, std::string_view data) {
    const std::string name(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

std::string_view ValueOrDefault(std::string_view text, std::string_view section,
                                std::string_view key, std::string_view defaultText) {
    const Lookup found = Find(text, section, key);
    return found.keyFound ? found.value : CleanProfileValue(defaultText);
}

} // namespace

bool IsProfileBlank(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == '\x1A';
}

std::string_view TrimProfileText(std::string_view text) {
    while (!text.empty() && IsProfileBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsProfileBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view CleanProfileValue(std::string_view text) {
    text = TrimProfileText(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key) {
    const Lookup found = Find(text, section, key);
    if (!found.keyFound)
        return std::nullopt;
    return found.value;
}

std::string UpdateProfileText(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value) {
    const Lookup found = Find(text, section, key);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (found.keyFound) {
        out.append(text.substr(0, found.valueBegin));
        out.append(value);
        out.append(text.substr(found.valueEnd));
    } else if (found.sectionFound) {
        out.append(text.substr(0, found.sectionEnd));
        if (!found.sectionEndHasLineEnd)
            out.append("\r\n");
        out.append(key);
        out.push_back('=');
        out.append(value);
        out.append("\r\n");
        out.append(text.substr(found.sectionEnd));
    } else {
        out.append(text);
        if (!text.empty() && text.back() != '\n' && text.back() != '\r')
            out.append("\r\n");
        out.push_back('[');
        out.append(section);
        out.append("]\r\n");
        out.append(key);
        out.push_back('=');
        out.append(value);
        out.append("\r\n");
    }
    return out;
}

std::uint32_t ProfileIntFromText(std::string_view value, int defaultValue) {
    if (value.empty())
        return static_cast<std::uint32_t>(defaultValue);
    std::size_t i = 0;
    while (i < value.size() && IsProfileBlank(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    std::uint32_t n = 0; // unsigned arithmetic wraps modulo 2^32
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(value[i] - '0');
    return negative ? 0u - n : n;
}

std::size_t ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultText, char* buffer, std::size_t size,
                              std::string_view path) {
    if (buffer == nullptr || size == 0)
        return 0;
    std::string text;
    ReadWholeFile(path, text);
    const std::string_view value = ValueOrDefault(text, section, key, defaultText);
    std::size_t n = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return std::strlen(buffer);
}

std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultText, std::string_view path) {
    std::string text;
    ReadWholeFile(path, text);
    return std::string(ValueOrDefault(text, section, key, defaultText));
}

std::uint32_t ReadProfileInt(std::string_view section, std::string_view key, int defaultValue,
                             std::string_view path) {
    std::string text;
    ReadWholeFile(path, text);
    const Lookup found = Find(text, section, key);
    return ProfileIntFromText(found.keyFound ? found.value : std::string_view(), defaultValue);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view path) {
    std::string text;
    if (ReadWholeFile(path, text) == FileState::Unusable)
        return false;
    const std::string updated = UpdateProfileText(text, section, key, value);
    if (updated.size() > kMaxProfileFileBytes)
        return false;
    return WriteWholeFile(path, updated);
}

} // namespace quorbit
