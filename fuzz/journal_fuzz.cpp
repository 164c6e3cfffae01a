// The measurement journal's reader on arbitrary bytes after its first line:
// whatever a crash or a disk left in the file, reading stays inside its
// buffers and takes memory in proportion to the lines, never to the counts
// they name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "measure/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorbit;
    static const std::string path = fuzzing::ScratchFile("kyn.journal");
    fuzzing::WriteFile(path, "Quorbit measurement journal 1\n" +
                                 std::string(reinterpret_cast<const char*>(data), size));
    measure::RecoveredMeasurement recovered;
    if (measure::ReadJournal(path, recovered)) {
        std::uint32_t points = 0;
        for (std::uint16_t c = 0; c < recovered.picture.count; ++c)
            points += recovered.picture.curves[c].count;
        fuzzing::Check(recovered.points == points);
        fuzzing::Check(points <= size);
    }
    return 0;
}
