// The program's side of the print module: finding and opening
// libquorbit-print.so beside the program the first time it is needed, and
// the print dialog and the exporter that stand in for the module's until
// then. A module that cannot be opened is said in a message box naming the
// file and the reason, and the command does nothing else.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/plot_export.h"
#include "plot/printing.h"
#include "qt/print_module.h"

namespace quorbit::qt {

class QtHost;

// The module in the folder of the program's executable (its absolute path,
// as the system reports it), never looked for on a search path or in the
// working directory; empty when the path is not absolute.
std::string PrintModulePathBeside(std::string_view executablePath);

class PrintModuleLoader {
public:
    // The module at `path`, an absolute file name, opened at the first Load.
    explicit PrintModuleLoader(std::string path);
    // The module stays loaded for the rest of the run: the printers and
    // exporters it made may outlive this object.
    ~PrintModuleLoader() = default;
    PrintModuleLoader(const PrintModuleLoader&) = delete;
    PrintModuleLoader& operator=(const PrintModuleLoader&) = delete;

    // The module, opened now if it is not yet; null when it cannot be, with
    // Error() saying why. A failed load is tried again at the next call.
    PrintModule* Load();
    bool Loaded() const { return module_ != nullptr; }
    const std::string& Path() const { return path_; }
    // Why the last Load failed, without the file name.
    const std::string& Error() const { return error_; }
    // The message for the user: the file and the reason.
    std::string Message() const;

private:
    std::string path_;
    PrintModule* module_ = nullptr;
    std::string error_;
};

// Opens the module, or says in an error box why it cannot be and returns
// false.
bool LoadPrintModuleOrTell(PrintModuleLoader& loader, platform::Host& host,
                           platform::WindowHandle owner);

// The program's print dialog: the module's, opened at the first print.
class ModulePrintDialog : public PrintDialog {
public:
    ModulePrintDialog(QtHost& host, PrintModuleLoader& loader) : host_(host), loader_(loader) {}
    // Null (as if cancelled) after the error box when the module cannot be
    // opened.
    std::unique_ptr<PrintTarget> ChoosePrinter(platform::WindowHandle owner) override;

private:
    QtHost& host_;
    PrintModuleLoader& loader_;
};

// The program's exporter: the module's, opened at the first export. When
// the module cannot be opened the export fails and LastError names the
// module and the reason.
class ModulePlotExporter : public platform::PlotExporter {
public:
    explicit ModulePlotExporter(PrintModuleLoader& loader) : loader_(loader) {}

    bool Export(std::string_view path, platform::PlotFileFormat format, platform::Extent size,
                const std::function<void(platform::Canvas& canvas, bool onPage)>& draw) override;
    bool ExportAtSize(std::string_view path, platform::PlotFileFormat format,
                      platform::Extent pixels, int dotsPerInch,
                      const std::function<void(platform::Canvas& canvas)>& draw) override;
    std::string LastError() const override;
    // Opens the module; when it can not be, why (the loader's message).
    bool Ready(std::string& why) override;

private:
    platform::PlotExporter* Exporter();

    PrintModuleLoader& loader_;
    std::unique_ptr<platform::PlotExporter> exporter_;
    bool failed_ = false; // the last call found no module
};

} // namespace quorbit::qt
