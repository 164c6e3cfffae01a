// The queue file: records the catalog could not take wait here, one line
// each ("kind<TAB>name=value<TAB>..." with backslash, tab and line ends
// escaped), until the catalog is back. Several programs of one user may
// share it: appending and draining hold an exclusive lock on the file. A
// drain that is cut short leaves the file as it was, and sending a record
// twice stores it once, so nothing is lost and nothing doubled.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "catalog/catalog.h"

namespace quorbit::catalog {

// The largest queue file read back; beyond it new records are refused
// rather than letting a queue grow without bound.
inline constexpr std::size_t kQueueLimitBytes = 64u << 20;

std::string EncodeRecord(const Record& record);
// False for a line that is not a record (cut short by a crash, edited).
bool DecodeRecord(std::string_view line, Record& out);

class RecordQueue {
public:
    explicit RecordQueue(std::string path) : path_(std::move(path)) {}

    // Appends the records; false (with error()) when the file cannot take
    // them: the records are then lost, and the caller says so.
    bool Append(std::span<const Record> records);
    // Hands every queued record to `send` (in the order queued); when it
    // returns true the file is emptied. False when nothing was queued or
    // the send failed (the file then stays).
    bool Drain(const std::function<bool(std::span<const Record>)>& send);
    // Whether the file holds records.
    bool Pending() const;

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
};

} // namespace quorbit::catalog
