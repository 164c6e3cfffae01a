// A text of fixed capacity, as the program's buffers of 64, 128 and 512
// characters are. Assigning a longer text cuts it to capacity - 1
// characters and says so, so the caller can raise the internal-error report
// exactly where a text did not fit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace quorbit {

template <std::size_t N> class FixedText {
    static_assert(N >= 1);

public:
    FixedText() { buf_[0] = '\0'; }
    explicit FixedText(std::string_view s) { Assign(s); }

    // Returns false when the text had to be cut.
    bool Assign(std::string_view s) {
        const std::size_t n = std::min(s.size(), N - 1);
        std::memmove(buf_, s.data(), n);
        buf_[n] = '\0';
        return n == s.size();
    }
    bool Append(std::string_view s) { return Assign(std::string(view()) + std::string(s)); }
    void Clear() { buf_[0] = '\0'; }

    const char* c_str() const { return buf_; }
    std::string_view view() const { return std::string_view(buf_); }
    std::string str() const { return std::string(buf_); }
    std::size_t size() const { return std::strlen(buf_); }
    bool empty() const { return buf_[0] == '\0'; }
    static constexpr std::size_t capacity() { return N; }
    // Raw buffer, for code that works on the bytes (a record copied whole).
    char* data() { return buf_; }
    const char* data() const { return buf_; }

    friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

private:
    char buf_[N];
};

} // namespace quorbit
