// DAT files as the catalog sees them: the bytes' checksum (SHA-256), the
// info file's text beside them and the few keys the list shows (chip,
// circuit, comment, designer, graph name, picture date, curve and point
// counts). The same description serves a Save, an Open and the indexing of
// a folder of old files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/catalog.h"

namespace quorbit::catalog {

// The SHA-256 of a file's bytes as 64 hexadecimal digits; empty when the
// file cannot be read.
std::string FileChecksum(const std::string& path);

// The info file beside a DAT file: its extension replaced by ".ini".
std::string InfoPathFor(const std::string& datPath);

struct DatDescription {
    std::string path, checksum, info;
    std::int64_t size = 0, mtime = 0;
    std::int64_t date = 0, curves = 0, points = 0;
    std::string chip, circuit, comment, designer, graph;
};

// Describes the DAT file at `path`; false when it cannot be read (a missing
// info file leaves the keys empty).
bool DescribeDat(const std::string& path, DatDescription& out);
// The keys the list shows, from an info file's text.
void ReadInfoKeys(std::string_view info, DatDescription& out);

// The "file" record of an event on a described file.
Record FileRecord(const DatDescription& file, const std::string& event, const std::string& runId,
                  std::int64_t at, const std::string& operatorName);

// This machine's name, as records carry it.
std::string HostName();

struct IndexResult {
    std::size_t found = 0, added = 0, skipped = 0, unreadable = 0;
};

// Adds the DAT files under the folder (recursively, not following links)
// that the catalog does not hold by checksum, in batches of one
// transaction each. False when the catalog could not be written.
bool IndexFolder(Catalog& catalog, const std::string& folder, const std::string& operatorName,
                 IndexResult& result, std::string& error);

// A file of the catalog as it is on the disk now.
struct FileState {
    KnownFile file;
    enum class State { Same, Moved, Changed } state = State::Same;
};
// Every file of the catalog that has moved (missing) or changed (other
// bytes); the size and time are compared first, the checksum only when they
// differ.
bool CheckFiles(Catalog& catalog, std::vector<FileState>& out, std::string& error);

// The first DAT file under the folder with the given size and checksum;
// empty when there is none.
std::string FindByChecksum(const std::string& folder, std::int64_t size,
                           const std::string& checksum);

} // namespace quorbit::catalog
