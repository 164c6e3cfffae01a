#include "settings/ini_file.h"

#include "shell/atomic_file.h"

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
// that is not a regular file, cannot be read or is too large is unusable,
// and `why` says so.
FileState ReadWholeFile(std::string_view path, std::string& out, std::string* why = nullptr) {
    out.clear();
    const std::string name(path);
    auto unusable = [&](const std::string& reason) {
        if (why != nullptr)
            *why = name + ": " + reason;
        out.clear();
        return FileState::Unusable;
    };
    // Only regular files are read, and the open does not wait for the
    // writer of a FIFO.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileState::Missing;
        return unusable(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return unusable(std::strerror(code));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return unusable("not a regular file");
    }
    const std::string tooLarge =
        "larger than " + std::to_string(kMaxProfileFileBytes >> 20) + " MiB, not a settings file";
    if (static_cast<std::uint64_t>(st.st_size) > kMaxProfileFileBytes) {
        ::close(fd);
        return unusable(tooLarge);
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return unusable(std::strerror(code));
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (out.size() + static_cast<std::size_t>(n) > kMaxProfileFileBytes) {
            ::close(fd);
            return unusable(tooLarge);
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return FileState::Read;
}

ProfileSession* gInnermostSession = nullptr;

// The text the reads work on: the open session's copy, or the file's bytes
// read into `storage`.
std::string_view TextOf(std::string_view path, std::string& storage) {
    if (const ProfileSession* session = ProfileSession::For(path))
        return session->text();
    ReadWholeFile(path, storage);
    return storage;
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
    std::string storage;
    const std::string_view value = ValueOrDefault(TextOf(path, storage), section, key, defaultText);
    std::size_t n = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return std::strlen(buffer);
}

std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultText, std::string_view path) {
    std::string storage;
    return std::string(ValueOrDefault(TextOf(path, storage), section, key, defaultText));
}

std::uint32_t ReadProfileInt(std::string_view section, std::string_view key, int defaultValue,
                             std::string_view path) {
    std::string storage;
    const Lookup found = Find(TextOf(path, storage), section, key);
    return ProfileIntFromText(found.keyFound ? found.value : std::string_view(), defaultValue);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view path) {
    if (ProfileSession* session = ProfileSession::For(path))
        return session->Write(section, key, value);
    ProfileSession one(path);
    return one.Write(section, key, value) && one.Commit();
}

std::string ProfileValueWithoutLineEnds(std::string_view value) {
    std::string out(value);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

ProfileSession::ProfileSession(std::string_view path) : path_(path) {
    usable_ = ReadWholeFile(path, text_, &readError_) != FileState::Unusable;
    outer_ = gInnermostSession;
    gInnermostSession = this;
}

ProfileSession::ProfileSession(std::string_view path, std::string text)
    : path_(path), text_(std::move(text)), changed_(true) {
    outer_ = gInnermostSession;
    gInnermostSession = this;
}

ProfileSession::~ProfileSession() {
    // Sessions end in the reverse order of their start; unlink this one
    // wherever it stands all the same.
    for (ProfileSession** p = &gInnermostSession; *p != nullptr; p = &(*p)->outer_) {
        if (*p == this) {
            *p = outer_;
            break;
        }
    }
}

ProfileSession* ProfileSession::For(std::string_view path) {
    for (ProfileSession* s = gInnermostSession; s != nullptr; s = s->outer_)
        if (s->path_ == path)
            return s;
    return nullptr;
}

bool ProfileSession::Write(std::string_view section, std::string_view key, std::string_view value) {
    if (!usable_) {
        if (error_.empty())
            error_ = readError_;
        return false;
    }
    std::string updated =
        UpdateProfileText(text_, section, key, ProfileValueWithoutLineEnds(value));
    if (updated.size() > kMaxProfileFileBytes) {
        // The key is not written, as the single write refuses it.
        if (error_.empty())
            error_ = path_ + ": would grow beyond " + std::to_string(kMaxProfileFileBytes >> 20) +
                     " MiB, not a settings file";
        return false;
    }
    text_ = std::move(updated);
    changed_ = true;
    return true;
}

bool ProfileSession::Commit() {
    if (!usable_ && error_.empty())
        error_ = readError_;
    if (!error_.empty()) {
        // The keys that fitted are written, as one by one they would have
        // been; the failure is reported all the same.
        if (usable_ && changed_) {
            std::string why;
            if (!WriteFileAtomically(path_, text_, &why))
                error_ += "\n" + why;
        }
        return false;
    }
    if (!changed_)
        return true;
    std::string why;
    if (!WriteFileAtomically(path_, text_, &why)) {
        error_ = why;
        return false;
    }
    changed_ = false;
    return true;
}

} // namespace quorbit
