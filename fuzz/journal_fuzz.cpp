// The measurement journal's reader on arbitrary bytes after its first line:
// whatever a crash or a disk left in the file, reading stays inside its
// buffers and takes memory in proportion to the lines, never to the counts
// they name. The bytes go to the reader in two pieces split where the
// first input byte says, as reads of the file may split them, and must
// give what the whole gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_files.h"
#include "measure/journal.h"

namespace {

constexpr std::string_view kFirstLine = "Quorbit measurement journal 1\n";
// Longer inputs only repeat what shorter ones reach, at a slower pace.
constexpr std::size_t kLongestInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorbit;
    if (size == 0 || size > kLongestInput)
        return 0;
    const std::size_t split = data[0] * (size - 1) / 255;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    measure::JournalReader whole;
    whole.Feed(kFirstLine);
    whole.Feed(bytes);
    measure::RecoveredMeasurement a;
    const bool read = whole.Finish(a);
    fuzzing::Check(read);

    std::uint32_t points = 0;
    for (std::uint16_t c = 0; c < a.picture.count; ++c)
        points += a.picture.curves[c].count;
    fuzzing::Check(a.points == points);
    fuzzing::Check(points <= bytes.size());

    measure::JournalReader pieces;
    pieces.Feed(kFirstLine.substr(0, 7));
    pieces.Feed(kFirstLine.substr(7));
    pieces.Feed(bytes.substr(0, split));
    pieces.Feed(bytes.substr(split));
    measure::RecoveredMeasurement b;
    fuzzing::Check(pieces.Finish(b));
    fuzzing::Check(b.points == a.points && b.settings == a.settings && b.runId == a.runId);
    fuzzing::Check(fuzzing::SameCurves(a.picture, b.picture));
    fuzzing::Check(std::memcmp(&a.failures, &b.failures, sizeof a.failures) == 0);
    return 0;
}
