// Loading the data-acquisition driver: a shared library that exports the
// sixteen driver functions under their upper-case names (Benchsim, or an
// adapter over a real DAQ stack), opened at start-up and kept open for the
// life of the program.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "daq/daq_driver.h"

namespace quorbit {
class OptionParser;
}

namespace quorbit::daq {

// The names the driver exports, in the order of the DaqDriver table.
inline constexpr std::array<std::string_view, 16> kDriverFunctionNames = {
    "GET_NI_DAQ_VERSION", "AI_READ",       "AO_VSCALE",
    "AO_WRITE",           "DAQ_OP",        "WFM_SCALE",
    "WFM_RATE",           "WFM_LOAD",      "WFM_GROUP_CONTROL",
    "WFM_GROUP_SETUP",    "WFM_CLOCKRATE", "SCXI_GET_CHASSIS_INFO",
    "AI_VSCALE",          "SCXI_AO_WRITE", "GET_DAQ_DEVICE_INFO",
    "SCXI_MODULEID_READ",
};

// The simulator ships beside the program and stands in when no other driver
// is named.
inline constexpr std::string_view kDefaultDriverLibrary = "libbenchsim.so";
// Buffer for the value of option "d:" (at most 511 characters are kept).
inline constexpr std::size_t kDriverPathSize = 512;

// Owns the handle of a loaded driver library and closes it when destroyed.
// The functions resolved from it are valid only while it is open.
class DriverLibrary {
public:
    DriverLibrary() = default;
    ~DriverLibrary();
    DriverLibrary(DriverLibrary&& other) noexcept;
    DriverLibrary& operator=(DriverLibrary&& other) noexcept;
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }
    explicit operator bool() const { return IsLoaded(); }
    // The path the library was opened with.
    const std::string& Path() const { return path_; }
    void Close();

private:
    friend DriverLibrary LoadDaqDriver(std::string_view path, DaqDriver& driver,
                                       std::string& error);
    DriverLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    void* handle_ = nullptr;
    std::string path_;
};

// Opens the library (every symbol bound now, none made visible to later
// libraries) and resolves all sixteen functions into `driver`. On success
// the returned object is loaded and error is empty. On failure the returned
// object is empty, every entry of `driver` is null, and error reads
//   Cannot load the driver library "<path>": <reason>
// where the reason is the dynamic loader's own message, or
// "missing function AI_READ" ("missing functions AI_READ, DAQ_OP" for
// several) when the library lacks some of the sixteen.
DriverLibrary LoadDaqDriver(std::string_view path, DaqDriver& driver, std::string& error);

// Where a driver named by the user is looked for:
// - a value with a "/" is a path and is used as given (a relative one from
//   the working directory);
// - a bare file name is taken from the program directory when a file of
//   that name is there, else it is left bare, so the system's library
//   search (LD_LIBRARY_PATH, the loader cache, the standard folders) finds
//   it, as it finds an installed driver.
std::string ResolveDriverPath(std::string_view value, std::string_view programDirectory);

// The driver library to load: option "d:" looked up like "u:" and "i:"
// (default, then the options file, then the command line), with
// kDefaultDriverLibrary as the default, resolved by ResolveDriverPath. An
// empty "-d:" is an option error of the parser; if its error sink returns,
// the earlier sources' value is used.
std::string DriverPathFromOptions(OptionParser& options, std::string_view programDirectory);

} // namespace quorbit::daq
