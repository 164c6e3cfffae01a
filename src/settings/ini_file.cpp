#include "settings/ini_file.h"

#include "shell/atomic_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <list>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbit {

namespace {

// ASCII letters to lower case, by table: names are compared and hashed a
// thousand times in a save.
constexpr std::array<unsigned char, 256> kLowerAscii = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] =
            static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return table;
}();

char LowerAscii(char c) {
    return static_cast<char>(kLowerAscii[static_cast<unsigned char>(c)]);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Names are mostly written as they are read: the same bytes.
    if (a == b)
        return true;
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

// The key's value as a read finds it: in the open session's text, or in
// the file's bytes read into `storage`.
std::optional<std::string_view> LookUp(std::string_view path, std::string_view section,
                                       std::string_view key, std::string& storage) {
    if (const ProfileSession* session = ProfileSession::For(path))
        return session->Find(section, key);
    ReadWholeFile(path, storage);
    const Lookup found = Find(storage, section, key);
    if (!found.keyFound)
        return std::nullopt;
    return found.value;
}

} // namespace

// The text of a profile file as lines, with an index of the first section
// of every name and of the first key of every name in it, so that a save of
// a thousand keys into a large file does not scan the file a thousand
// times. Every change gives exactly the bytes UpdateProfileText gives; the
// rare change that would alter the file's structure (a key that reads as a
// section header, a value that turns a line into one) takes that function
// itself and indexes the result anew.
class ProfileDocument {
public:
    explicit ProfileDocument(std::string_view text) { Parse(text); }

    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const {
        const auto s = sections_.find(section);
        if (s == sections_.end())
            return std::nullopt;
        const auto k = s->second.keys.find(key);
        if (k == s->second.keys.end())
            return std::nullopt;
        const std::string_view trimmed = TrimProfileText(k->second->content);
        return CleanProfileValue(trimmed.substr(trimmed.find('=') + 1));
    }

    // The size of the text after the update.
    std::size_t SizeAfter(std::string_view section, std::string_view key,
                          std::string_view value) const {
        const auto s = sections_.find(section);
        if (s != sections_.end()) {
            const auto k = s->second.keys.find(key);
            if (k != s->second.keys.end()) {
                const std::string& content = k->second->content;
                return size_ - (content.size() - content.find('=') - 1) + value.size();
            }
            return size_ + (s->second.last->end.empty() ? 2 : 0) + key.size() + value.size() + 3;
        }
        return size_ + (!lines_.empty() && lines_.back().end.empty() ? 2 : 0) + section.size() + 4 +
               key.size() + value.size() + 3;
    }

    void Update(std::string_view section, std::string_view key, std::string_view value) {
        const auto s = sections_.find(section);
        if (s != sections_.end()) {
            Section& sec = s->second;
            const auto k = sec.keys.find(key);
            if (k != sec.keys.end()) {
                Line& line = *k->second;
                // A key line that begins with '[' could become a header.
                if (TrimProfileText(line.content).front() == '[')
                    return Slow(section, key, value);
                const std::size_t eq = line.content.find('=');
                size_ += value.size();
                size_ -= line.content.size() - eq - 1;
                line.content.resize(eq + 1);
                line.content.append(value);
                flatValid_ = false;
                return;
            }
            if (!PlainKey(key))
                return Slow(section, key, value);
            if (sec.last->end.empty()) {
                sec.last->end = "\r\n";
                size_ += 2;
            }
            const auto at = lines_.insert(std::next(sec.last), Line{KeyLine(key, value), "\r\n"});
            size_ += at->content.size() + 2;
            sec.last = at;
            sec.keys.emplace(std::string(key), at);
            flatValid_ = false;
            return;
        }
        if (!lines_.empty() && lines_.back().end.empty()) {
            lines_.back().end = "\r\n";
            size_ += 2;
        }
        Append(Line{"[" + std::string(section) + "]", "\r\n"});
        Append(Line{KeyLine(key, value), "\r\n"});
        flatValid_ = false;
    }

    const std::string& Text() const {
        if (!flatValid_) {
            flat_.clear();
            flat_.reserve(size_);
            for (const Line& line : lines_) {
                flat_.append(line.content);
                flat_.append(line.end);
            }
            flatValid_ = true;
        }
        return flat_;
    }

private:
    struct Line {
        std::string content;
        // "\r\n", "\r", "\n" or, for a last line without one, "": always one
        // of these literals, so a line costs one text, not two.
        std::string_view end;
    };
    static std::string_view LineEnd(std::string_view end) {
        if (end == "\r\n")
            return "\r\n";
        if (end == "\r")
            return "\r";
        if (end == "\n")
            return "\n";
        return "";
    }
    using LineIt = std::list<Line>::iterator;
    // Names are compared without regard to case, and looked up without
    // making a lower-case copy first: a save of a thousand keys makes none.
    struct NoCaseHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            std::uint64_t h = 14695981039346656037ull; // FNV-1a
            for (const char c : name) {
                h ^= static_cast<unsigned char>(LowerAscii(c));
                h *= 1099511628211ull;
            }
            return static_cast<std::size_t>(h);
        }
    };
    struct NoCaseEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept {
            return SameName(a, b);
        }
    };
    template <typename T>
    using NameMap = std::unordered_map<std::string, T, NoCaseHash, NoCaseEqual>;
    struct Section {
        LineIt last; // the last non-blank line: the header when nothing else
        NameMap<LineIt> keys;
    };

    static std::string KeyLine(std::string_view key, std::string_view value) {
        std::string line(key);
        line.push_back('=');
        line.append(value);
        return line;
    }
    // A key that reads back as itself on a line of its own.
    static bool PlainKey(std::string_view key) {
        return !key.empty() && !IsProfileBlank(key.front()) && !IsProfileBlank(key.back()) &&
               key.front() != '[' && key.front() != ';' &&
               key.find('=') == std::string_view::npos &&
               key.find('\r') == std::string_view::npos && key.find('\n') == std::string_view::npos;
    }

    void Parse(std::string_view text) {
        lines_.clear();
        sections_.clear();
        current_ = nullptr;
        size_ = text.size();
        std::size_t pos = 0;
        while (pos < text.size()) {
            const auto line = LineAt(text, pos);
            pos = line.next;
            Classify(lines_.insert(
                lines_.end(),
                Line{std::string(text.substr(line.begin, line.contentEnd - line.begin)),
                     LineEnd(text.substr(line.contentEnd, line.next - line.contentEnd))}));
        }
        flat_.assign(text);
        flatValid_ = true;
    }

    void Append(Line line) {
        size_ += line.content.size() + line.end.size();
        Classify(lines_.insert(lines_.end(), std::move(line)));
    }

    // The reader's view of one more line at the end of the text.
    void Classify(LineIt it) {
        const std::string_view trimmed = TrimProfileText(it->content);
        if (trimmed.empty())
            return;
        if (trimmed.front() == '[') {
            const std::size_t close = trimmed.rfind(']');
            if (close != std::string_view::npos) {
                const auto [s, added] = sections_.try_emplace(
                    std::string(TrimProfileText(trimmed.substr(1, close - 1))), Section{it, {}});
                // Only the first section of a name is read.
                current_ = added ? &s->second : nullptr;
                return;
            }
        }
        if (current_ == nullptr)
            return;
        current_->last = it;
        if (trimmed.front() == ';')
            return;
        const std::size_t eq = trimmed.find('=');
        if (eq != std::string_view::npos)
            current_->keys.emplace(std::string(TrimProfileText(trimmed.substr(0, eq))), it);
    }

    void Slow(std::string_view section, std::string_view key, std::string_view value) {
        const std::string updated = UpdateProfileText(Text(), section, key, value);
        Parse(updated);
    }

    std::list<Line> lines_;
    NameMap<Section> sections_;
    Section* current_ = nullptr; // the section the next line at the end belongs to
    std::size_t size_ = 0;
    mutable std::string flat_;
    mutable bool flatValid_ = true;
};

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
    const std::string_view value =
        LookUp(path, section, key, storage).value_or(CleanProfileValue(defaultText));
    std::size_t n = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return std::strlen(buffer);
}

std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultText, std::string_view path) {
    std::string storage;
    return std::string(
        LookUp(path, section, key, storage).value_or(CleanProfileValue(defaultText)));
}

std::uint32_t ReadProfileInt(std::string_view section, std::string_view key, int defaultValue,
                             std::string_view path) {
    std::string storage;
    return ProfileIntFromText(LookUp(path, section, key, storage).value_or(std::string_view()),
                              defaultValue);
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
    std::string text;
    usable_ = ReadWholeFile(path, text, &readError_) != FileState::Unusable;
    doc_ = std::make_unique<ProfileDocument>(text);
    outer_ = gInnermostSession;
    gInnermostSession = this;
}

ProfileSession::ProfileSession(std::string_view path, std::string text)
    : path_(path), doc_(std::make_unique<ProfileDocument>(text)), changed_(true) {
    outer_ = gInnermostSession;
    gInnermostSession = this;
}

const std::string& ProfileSession::text() const {
    return doc_->Text();
}

std::optional<std::string_view> ProfileSession::Find(std::string_view section,
                                                     std::string_view key) const {
    return doc_->Value(section, key);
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
    const std::string clean = ProfileValueWithoutLineEnds(value);
    if (doc_->SizeAfter(section, key, clean) > kMaxProfileFileBytes) {
        // The key is not written, as the single write refuses it.
        if (error_.empty())
            error_ = path_ + ": would grow beyond " + std::to_string(kMaxProfileFileBytes >> 20) +
                     " MiB, not a settings file";
        return false;
    }
    doc_->Update(section, key, clean);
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
            if (!WriteFileAtomically(path_, doc_->Text(), &why))
                error_ += "\n" + why;
        }
        return false;
    }
    if (!changed_)
        return true;
    std::string why;
    if (!WriteFileAtomically(path_, doc_->Text(), &why)) {
        error_ = why;
        return false;
    }
    changed_ = false;
    return true;
}

} // namespace quorbit
