// Opening a file that came from outside for reading: only a regular file is
// opened. A FIFO that nobody writes to would block the open for ever, a
// terminal or a device would block or never end the reads, and a folder
// cannot be read; all of them are refused at once.
#pragma once

#include <cstdio>
#include <string>

namespace quorbit {

// A descriptor open for reading (blocking reads, close-on-exec); -1 with
// errno set (EINVAL for anything that is not a regular file).
int OpenRegularFile(const std::string& path);
// The same as a stdio stream ("rb"); null with errno set.
std::FILE* OpenRegularStream(const std::string& path);

} // namespace quorbit
