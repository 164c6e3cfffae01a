// Board discovery over arbitrary nidaq.ini and SCXI.ini files in the
// program's folder, with a driver that answers every call with a failure:
// the tables and the report must stay inside their bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "daq/discovery.h"
#include "fuzz_files.h"

namespace {

using namespace quorbit;
using fuzzing::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string nidaq = in.ConsumeRandomLengthString(1 << 16);
    const std::string scxi = in.ConsumeRemainingBytesAsString();
    static const std::string folder = fuzzing::ScratchFolder() + "/";
    fuzzing::WriteFile(folder + "nidaq.ini", nidaq);
    fuzzing::WriteFile(folder + "SCXI.ini", scxi);

    DaqDriver driver{};
    daq::BoardTables tables;
    daq::BoardReport report;
    daq::DiscoverBoards(driver, tables, report, folder);
    Check(tables.adcCount <= daq::kMaxBoards && tables.dacCount <= daq::kMaxBoards);
    return 0;
}
