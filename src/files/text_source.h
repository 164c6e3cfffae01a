// Reading a data file's text in pieces: the numbers are scanned straight out
// of a window of the file that moves along, so a file of any size is read
// with a small buffer, and the readers never look beyond what was read.
#pragma once

#include <cstddef>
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

protected:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool final_ = true;
};

class MemoryTextSource final : public TextSource {
public:
    explicit MemoryTextSource(std::string_view text) : text_(text) { Rewind(); }
    bool More() override { return false; }
    void Rewind() override;

private:
    std::string_view text_;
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
