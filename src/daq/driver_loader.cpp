/*
 * Opens a shared library with dlopen, looks up sixteen functions in it by name and hands them over
 * as a complete table or not at all. DriverPathFromOptions picks the file through
 * ResolveDriverPath, and LoadDaqDriver takes that path and returns a DriverLibrary owning the
 * handle. The caller must keep that object while it uses the table, because closing it leaves the
 * table's pointers dangling.
 */
#include "daq/driver_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

#include "shell/cmdline.h"

namespace quorbit::daq {

namespace {

// A name that is not found is appended to missing and fn keeps its value, so one pass collects all
// the absent names for a single message.
template <typename Fn>
void Resolve(void* handle, std::string_view name, Fn& fn, std::vector<std::string_view>& missing) {
    // The names are literals of kDriverFunctionNames, so they end in a zero byte.
    void* symbol = ::dlsym(handle, name.data());
    if (symbol == nullptr) {
        missing.push_back(name);
        return;
    }
    fn = reinterpret_cast<Fn>(symbol);
}

std::string LoadError(std::string_view path, std::string_view reason) {
    return "Cannot load the driver library \"" + std::string(path) + "\": " + std::string(reason);
}

// stat follows symbolic links, so a link to a library counts; a path that cannot be examined
// counts as absent.
bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

DriverLibrary::~DriverLibrary() {
    Close();
}

DriverLibrary::DriverLibrary(DriverLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

DriverLibrary& DriverLibrary::operator=(DriverLibrary&& other) noexcept {
    // Without this test a self-assignment would close the very handle it is about to keep.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

void DriverLibrary::Close() {
    if (handle_ != nullptr) {
        ::dlclose(handle_);
    }
    // Clearing the handle makes a second Close, or the destructor after an explicit one, do
    // nothing.
    handle_ = nullptr;
    path_.clear();
}

DriverLibrary LoadDaqDriver(std::string_view path, DaqDriver& driver, std::string& error) {
    driver = DaqDriver{};
    error.clear();
    if (path.empty()) {
        error = LoadError(path, "no library named");
        return DriverLibrary();
    }
    const std::string pathText(path);
    ::dlerror();
    void* handle = ::dlopen(pathText.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = ::dlerror();
        error = LoadError(path, why != nullptr ? why : "the library cannot be opened");
        return DriverLibrary();
    }
    // From here the object owns the handle, so the return for missing functions below also closes
    // the library.
    DriverLibrary library(handle, pathText);

    DaqDriver d{};
    std::vector<std::string_view> missing;
    const auto& n = kDriverFunctionNames;
    // Each index must match the position of the name in kDriverFunctionNames. The cast accepts any
    // function type, so a swapped pair would compile and call the wrong function.
    Resolve(handle, n[0], d.Get_NI_DAQ_Version, missing);
    Resolve(handle, n[1], d.AI_Read, missing);
    Resolve(handle, n[2], d.AO_VScale, missing);
    Resolve(handle, n[3], d.AO_Write, missing);
    Resolve(handle, n[4], d.DAQ_Op, missing);
    Resolve(handle, n[5], d.WFM_Scale, missing);
    Resolve(handle, n[6], d.WFM_Rate, missing);
    Resolve(handle, n[7], d.WFM_Load, missing);
    Resolve(handle, n[8], d.WFM_Group_Control, missing);
    Resolve(handle, n[9], d.WFM_Group_Setup, missing);
    Resolve(handle, n[10], d.WFM_ClockRate, missing);
    Resolve(handle, n[11], d.SCXI_Get_Chassis_Info, missing);
    Resolve(handle, n[12], d.AI_VScale, missing);
    Resolve(handle, n[13], d.SCXI_AO_Write, missing);
    Resolve(handle, n[14], d.Get_DAQ_Device_Info, missing);
    Resolve(handle, n[15], d.SCXI_ModuleID_Read, missing);
    if (!missing.empty()) {
        std::string reason = missing.size() == 1 ? "missing function " : "missing functions ";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            if (i > 0) {
                reason += ", ";
            }
            reason += missing[i];
        }
        error = LoadError(path, reason);
        return DriverLibrary();
    }
    driver = d;
    return library;
}

std::string ResolveDriverPath(std::string_view value, std::string_view programDirectory) {
    std::string name(value);
    // An empty directory must leave here, since back() below needs at least one character.
    if (name.empty() || name.find('/') != std::string::npos || programDirectory.empty()) {
        return name;
    }
    std::string besideProgram(programDirectory);
    if (besideProgram.back() != '/') {
        besideProgram += '/';
    }
    besideProgram += name;
    return IsFile(besideProgram) ? besideProgram : name;
}

std::string DriverPathFromOptions(OptionParser& options, std::string_view programDirectory) {
    char value[kDriverPathSize];
    options.GetStringOptionWithDefault("d:", kDefaultDriverLibrary, value, sizeof value);
    return ResolveDriverPath(value, programDirectory);
}

} // namespace quorbit::daq
