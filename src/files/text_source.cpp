#include "files/text_source.h"

#include "shell/atomic_file.h"
#include "shell/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbit {

void MemoryTextSource::Rewind() {
    data_ = text_.data();
    size_ = text_.size();
    final_ = last_;
}

FilePieceSource::FilePieceSource(int fd, std::uint64_t from, std::uint64_t to, bool toEnd,
                                 std::size_t chunk)
    : fd_(fd), from_(from), to_(to), toEnd_(toEnd),
      buffer_(new char[std::max<std::size_t>(chunk, 64)]),
      capacity_(std::max<std::size_t>(chunk, 64)) {
    Rewind();
}

bool FilePieceSource::More() {
    if (done_)
        return false;
    const std::size_t unread = size_;
    if (data_ != buffer_.get()) {
        std::memmove(buffer_.get(), data_, unread);
        end_ = unread;
    }
    if (end_ == capacity_) {
        // One token fills the window: a larger one holds it whole.
        std::unique_ptr<char[]> grown(new char[2 * capacity_]);
        std::memcpy(grown.get(), buffer_.get(), end_);
        buffer_ = std::move(grown);
        capacity_ *= 2;
    }
    std::size_t want = capacity_ - end_;
    if (!toEnd_)
        want = static_cast<std::size_t>(std::min<std::uint64_t>(want, to_ - position_));
    ssize_t n = 0;
    if (want > 0) {
        do
            n = ::pread(fd_, buffer_.get() + end_, want, static_cast<off_t>(position_));
        while (n < 0 && errno == EINTR);
    }
    data_ = buffer_.get();
    if (n <= 0) {
        // The end of the piece; a read error ends the text like the end of
        // the file.
        done_ = true;
        final_ = toEnd_;
        size_ = end_;
        return false;
    }
    end_ += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
    size_ = end_;
    return true;
}

void FilePieceSource::Rewind() {
    position_ = from_;
    end_ = 0;
    done_ = fd_ < 0;
    final_ = done_;
    data_ = buffer_.get();
    size_ = 0;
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
