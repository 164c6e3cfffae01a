// The catalog's readers of outside bytes: the queue file (whatever a crash,
// a full disk or an editor left in it) and an info file's keys as indexing
// reads them. Each stays inside its buffers, and a record read back is
// written out again as the same line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/catalog_text.h"
#include "catalog/file_index.h"
#include "catalog/record_queue.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorbit;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        catalog::Record record;
        if (catalog::DecodeRecord(line, record)) {
            catalog::Record again;
            const std::string encoded = catalog::EncodeRecord(record);
            fuzzing::Check(catalog::DecodeRecord(encoded.substr(0, encoded.size() - 1), again));
            fuzzing::Check(again.kind == record.kind && again.fields == record.fields);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    catalog::DatDescription d;
    catalog::ReadInfoKeys(text, d);
    fuzzing::Check(d.curves >= 0 && d.curves <= 65535 && d.points >= 0);
    const auto rows = catalog::CompareSettings(text, text);
    for (const auto& row : rows)
        fuzzing::Check(!row.differs);
    return 0;
}
