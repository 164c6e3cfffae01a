#include "files/text_source.h"

#include "shell/atomic_file.h"
#include "shell/regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbit {

void MemoryTextSource::Rewind() {
    data_ = text_.data();
    size_ = text_.size();
    final_ = true;
}

FileTextSource::~FileTextSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileTextSource::Open(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    buffer_.assign(kChunk, '\0');
    Rewind();
    return true;
}

bool FileTextSource::More() {
    if (fd_ < 0 || eof_)
        return false;
    std::size_t begin = static_cast<std::size_t>(data_ - buffer_.data());
    const std::size_t unread = size_;
    if (begin > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin, unread);
        begin = 0;
        end_ = unread;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A read error ends the text like the end of the file.
            eof_ = true;
            final_ = true;
            data_ = buffer_.data() + begin;
            return false;
        }
        end_ += static_cast<std::size_t>(n);
        break;
    }
    data_ = buffer_.data() + begin;
    size_ = end_ - begin;
    final_ = false;
    return true;
}

void FileTextSource::Rewind() {
    end_ = 0;
    eof_ = false;
    final_ = false;
    data_ = buffer_.data();
    size_ = 0;
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        eof_ = true;
        final_ = true;
    }
}

std::optional<std::string> ReadWholeTextFile(const std::string& path, std::size_t maxBytes) {
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) <= maxBytes) {
        std::string text;
        text.reserve(static_cast<std::size_t>(st.st_size));
        char chunk[1 << 14];
        bool ok = true;
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
                ok = false; // it grew while it was read
                break;
            }
            text.append(chunk, static_cast<std::size_t>(n));
        }
        if (ok)
            out = std::move(text);
    }
    ::close(fd);
    return out;
}

bool WriteWholeTextFile(const std::string& path, std::string_view text, std::string* error) {
    return WriteFileAtomically(path, text, error);
}

} // namespace quorbit
