// Reading a data file's text in pieces: the numbers are scanned straight out
// of a window of the file that moves along, so a file of any size is read
// with a small buffer, and the readers never look beyond what was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/regular_file.h" // OpenRegularFile

namespace quorbit {

class TextSource {
public:
    virtual ~TextSource() = default;

    // The unread characters in memory.
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Nothing follows the unread characters.
    bool final() const { return final_; }
    void Consume(std::size_t n) {
        data_ += n;
        size_ -= n;
    }
    // Brings more characters behind the unread ones. False when none came:
    // the end of the text.
    virtual bool More() = 0;
    // Back to the first character.
    virtual void Rewind() = 0;
    // The regular file the text is read from, open for reading; -1 when the
    // text is not a file's.
    virtual int Descriptor() const { return -1; }

protected:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool final_ = true;
};

// A text in memory; not `final` when it is a piece that more text follows.
class MemoryTextSource final : public TextSource {
public:
    explicit MemoryTextSource(std::string_view text, bool final = true)
        : text_(text), last_(final) {
        Rewind();
    }
    bool More() override { return false; }
    void Rewind() override;

private:
    std::string_view text_;
    bool last_;
};

// The bytes [from, to) of an open file, or from `from` to the file's end
// when `toEnd`, read with pread in windows of `chunk` bytes that grow only
// while a single token fills them. A piece that does not reach the end is
// never `final`: a number that runs into its end asks for more, which does
// not come. The descriptor stays open and its position is not moved.
class FilePieceSource final : public TextSource {
public:
    FilePieceSource(int fd, std::uint64_t from, std::uint64_t to, bool toEnd, std::size_t chunk);
    bool More() override;
    void Rewind() override;
    int Descriptor() const override { return fd_; }

private:
    int fd_;
    std::uint64_t from_;
    std::uint64_t to_;
    bool toEnd_;
    std::uint64_t position_ = 0; // of the next byte to read
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t end_ = 0; // the unread characters end at buffer_[end_]
    bool done_ = false;
};

// A file opened for reading. The window starts at kChunk characters and
// grows only while a single token (a number, a run of blanks) fills it, so
// a token of any length reads as it does from memory; the memory it takes
// is bounded by what the file really holds, never by anything it claims.
class FileTextSource final : public TextSource {
public:
    static constexpr std::size_t kChunk = 1 << 16;

    FileTextSource() = default;
    ~FileTextSource() override;
    FileTextSource(const FileTextSource&) = delete;
    FileTextSource& operator=(const FileTextSource&) = delete;

    // Opens a regular file that can be read (not a folder, a device or a
    // FIFO, whose reads could block for ever). False when it cannot.
    bool Open(const std::string& path);
    bool More() override;
    void Rewind() override;
    int Descriptor() const override { return fd_; }

private:
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t end_ = 0; // the unread characters end at buffer_[end_]
    bool eof_ = false;
};

// The whole of a regular file of at most maxBytes bytes; none when it is
// missing, not a regular file, larger or unreadable.
std::optional<std::string> ReadWholeTextFile(const std::string& path, std::size_t maxBytes);
// Creates or replaces the file with the text, atomically (shell/atomic_file.h).
// False, with `error` saying "<path>: <reason>", when that failed; the old
// file is then unchanged. The calibration protocol and other whole-text
// outputs are written with this.
bool WriteWholeTextFile(const std::string& path, std::string_view text,
                        std::string* error = nullptr);

} // namespace quorbit
