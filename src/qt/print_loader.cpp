#include "qt/print_loader.h"

#include <dlfcn.h>

#include "qt/qt_host.h"
#include "shell/message.h"

namespace quorbit::qt {

std::string PrintModulePathBeside(std::string_view executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    if (executablePath.empty() || executablePath.front() != '/' || slash == std::string_view::npos)
        return {};
    return std::string(executablePath.substr(0, slash + 1)) + kPrintModuleFile;
}

PrintModuleLoader::PrintModuleLoader(std::string path) : path_(std::move(path)) {}

PrintModule* PrintModuleLoader::Load() {
    if (module_)
        return module_;
    error_.clear();
    // Only an absolute name: a bare name would send the loader along the
    // library search path, a relative one into the working directory.
    if (path_.empty()) {
        error_ = "the program's folder is not known";
        return nullptr;
    }
    if (path_.front() != '/') {
        error_ = "not an absolute file name";
        return nullptr;
    }
    ::dlerror();
    // Every symbol is bound now, so a module or a Qt library that does not
    // fit is refused here rather than failing in the middle of a print.
    void* handle = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error_ = why ? why : "the library can not be opened";
        // The loader puts the file name in front; the message has it already.
        if (error_.starts_with(path_ + ": "))
            error_.erase(0, path_.size() + 2);
        return nullptr;
    }
    // A refused library is not closed: the Qt libraries it brought in may
    // have registered themselves with the toolkit, and unloading them under
    // it is not safe. It is never called.
    auto entry = reinterpret_cast<PrintModuleEntry>(::dlsym(handle, kPrintModuleEntry));
    if (!entry) {
        error_ = std::string("it has no function ") + kPrintModuleEntry +
                 " (not a print module of this program)";
        return nullptr;
    }
    int offered = 0;
    PrintModule* module = entry(kPrintModuleInterface, &offered);
    if (!module || offered != kPrintModuleInterface ||
        module->Interface() != kPrintModuleInterface) {
        error_ = "it was built for another version of the program (interface " +
                 std::to_string(offered) + ", this program needs " +
                 std::to_string(kPrintModuleInterface) + ")";
        return nullptr;
    }
    module_ = module;
    return module_;
}

std::string PrintModuleLoader::Message() const {
    const std::string file = path_.empty() ? std::string(kPrintModuleFile) : path_;
    return "Printing and export need the module " + file + ", which can not be loaded:\n" + error_;
}

bool LoadPrintModuleOrTell(PrintModuleLoader& loader, platform::Host& host,
                           platform::WindowHandle owner) {
    if (loader.Load())
        return true;
    ShowMessage(host, owner, loader.Message(), "Quorbit", platform::mb::IconHand);
    return false;
}

std::unique_ptr<PrintTarget> ModulePrintDialog::ChoosePrinter(platform::WindowHandle owner) {
    if (!LoadPrintModuleOrTell(loader_, host_, owner))
        return nullptr;
    return loader_.Load()->ChoosePrinter(host_.WidgetOf(owner));
}

platform::PlotExporter* ModulePlotExporter::Exporter() {
    if (!exporter_) {
        PrintModule* module = loader_.Load();
        failed_ = module == nullptr;
        if (module)
            exporter_ = module->MakeExporter();
    }
    return exporter_.get();
}

bool ModulePlotExporter::Export(std::string_view path, platform::PlotFileFormat format,
                                platform::Extent size,
                                const std::function<void(platform::Canvas&, bool)>& draw) {
    platform::PlotExporter* exporter = Exporter();
    return exporter && exporter->Export(path, format, size, draw);
}

bool ModulePlotExporter::ExportAtSize(std::string_view path, platform::PlotFileFormat format,
                                      platform::Extent pixels, int dotsPerInch,
                                      const std::function<void(platform::Canvas&)>& draw) {
    platform::PlotExporter* exporter = Exporter();
    return exporter && exporter->ExportAtSize(path, format, pixels, dotsPerInch, draw);
}

bool ModulePlotExporter::Ready(std::string& why) {
    if (Exporter() != nullptr)
        return true;
    why = loader_.Message();
    return false;
}

std::string ModulePlotExporter::LastError() const {
    if (failed_)
        return loader_.Message();
    return exporter_ ? exporter_->LastError() : std::string();
}

} // namespace quorbit::qt
