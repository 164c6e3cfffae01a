// A fresh folder per test for real INI files, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

namespace quorbit::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The path of a file in the folder.
    std::string File(std::string_view name) const;

private:
    std::string path_;
};

// Whole-file bytes, NUL bytes included.
void WriteBytes(const std::string& path, std::string_view bytes);
// The file's bytes; "<missing>" when it cannot be opened.
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

} // namespace quorbit::testing
