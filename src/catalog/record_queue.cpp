#include "catalog/record_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quorbit::catalog {
namespace {

void AppendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '=': out += "\\e"; break;
        default: out += c;
        }
    }
}

bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size())
            return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'e': out += '='; break;
        default: return false;
        }
    }
    return true;
}

// The file, open and locked for as long as it lives.
class LockedFile {
public:
    LockedFile(const std::string& path, int flags) {
        fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LockedFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

std::string EncodeRecord(const Record& record) {
    std::string line;
    AppendEscaped(line, record.kind);
    for (const auto& [name, value] : record.fields) {
        line += '\t';
        AppendEscaped(line, name);
        line += '=';
        AppendEscaped(line, value);
    }
    line += '\n';
    return line;
}

bool DecodeRecord(std::string_view line, Record& out) {
    out = Record{};
    std::size_t start = 0;
    bool first = true;
    std::string name, value;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        const std::string_view part =
            line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (first) {
            if (!Unescape(part, out.kind) || out.kind.empty())
                return false;
            first = false;
        } else {
            const std::size_t eq = part.find('=');
            if (eq == std::string_view::npos || !Unescape(part.substr(0, eq), name) ||
                !Unescape(part.substr(eq + 1), value))
                return false;
            out.fields[name] = value;
        }
        if (tab == std::string_view::npos)
            return true;
        start = tab + 1;
    }
}

bool RecordQueue::Append(std::span<const Record> records) {
    error_.clear();
    if (records.empty())
        return true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    LockedFile file(path_, O_RDWR | O_CREAT | O_APPEND);
    if (file.fd() < 0) {
        error_ = path_ + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    for (const Record& r : records)
        text += EncodeRecord(r);
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 ||
        static_cast<std::size_t>(st.st_size) + text.size() > kQueueLimitBytes) {
        error_ = path_ + ": the queue is full";
        return false;
    }
    // Half a line that a crash in an append left is ended first, so that
    // the drain skips it alone and not the record written after it.
    char last = '\n';
    if (st.st_size > 0 && ::pread(file.fd(), &last, 1, st.st_size - 1) == 1 && last != '\n')
        text.insert(text.begin(), '\n');
    // A write cut short (a full disk) would leave half a line, which the
    // drain skips; the file is cut back to where it was instead.
    if (!WriteAll(file.fd(), text) || ::fdatasync(file.fd()) != 0) {
        error_ = path_ + ": " + std::strerror(errno);
        (void)::ftruncate(file.fd(), st.st_size);
        return false;
    }
    return true;
}

bool RecordQueue::Drain(const std::function<bool(std::span<const Record>)>& send) {
    LockedFile file(path_, O_RDWR);
    if (file.fd() < 0)
        return false;
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 || st.st_size == 0)
        return false;
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(st.st_size),
                                                   kQueueLimitBytes);
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(file.fd(), text.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    std::vector<Record> records;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break; // the last line was cut short: not a whole record
        Record r;
        if (DecodeRecord(std::string_view(text).substr(start, end - start), r))
            records.push_back(std::move(r));
        start = end + 1;
    }
    if (!records.empty() && !send(records))
        return false;
    if (::ftruncate(file.fd(), 0) != 0) {
        error_ = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RecordQueue::Pending() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && st.st_size > 0;
}

} // namespace quorbit::catalog
