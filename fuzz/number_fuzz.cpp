// Arbitrary bytes as the text of one number, followed by separators as in a
// DAT file. Whenever the plain decimal conversion of the reader takes the
// text up to a separator, strtof must take the same characters and give the
// same value, bit for bit; the file reader's other conversions must agree with
// the scanf-style scan they stand in for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/number_text.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\n';
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorbit;
    if (size > 96)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string buffer = text + std::string(16, '\t');

    float quick = 0;
    const char* end = PlainDecimalToFloat(buffer.data(), buffer.data() + buffer.size(), quick);
    if (end != nullptr) {
        Check(IsSeparator(*end));
        const std::string number(buffer.data(), end);
        char* strtofEnd = nullptr;
        const float want = std::strtof(number.c_str(), &strtofEnd);
        Check(strtofEnd == number.c_str() + number.size());
        Check(SameBits(quick, want));
    }

    // The one-step read against the scan and conversion it stands in for.
    float read = 0;
    const NumberScan r = ReadFloatText(buffer.data(), buffer.data() + buffer.size(), true, read);
    const NumberScan s = ScanFloatText(buffer.data(), buffer.data() + buffer.size(), true);
    Check(r.status == s.status && r.consumed == s.consumed);
    if (s.status == NumberScan::Status::Number) {
        const float v = FloatFromScan(buffer.data() + s.begin, buffer.data() + s.end);
        Check(SameBits(read, v) || (v != v && read != read));
    }
    return 0;
}
