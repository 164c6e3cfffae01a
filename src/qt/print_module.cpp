// The entry of the print module (libquorbit-print.so): the module's one
// PrintModule over the print dialog and the exporter of this folder.
#include "qt/print_module.h"

#include <type_traits>

#include "qt/plot_export.h"
#include "qt/qt_print.h"

namespace quorbit::qt {
namespace {

class QtPrintModule final : public PrintModule {
public:
    int Interface() const override { return kPrintModuleInterface; }
    std::unique_ptr<PrintTarget> ChoosePrinter(QWidget* parent) override {
        return ChoosePrinterInDialog(parent);
    }
    std::unique_ptr<platform::PlotExporter> MakeExporter() override {
        return std::make_unique<QtPlotExporter>();
    }
};

} // namespace
} // namespace quorbit::qt

// The only symbol the module exports (the build hides the rest).
extern "C" __attribute__((visibility("default"))) quorbit::qt::PrintModule*
quorbit_print_module(int wanted, int* offered) {
    static_assert(std::is_same_v<decltype(&quorbit_print_module), quorbit::qt::PrintModuleEntry>);
    if (offered)
        *offered = quorbit::qt::kPrintModuleInterface;
    if (wanted != quorbit::qt::kPrintModuleInterface)
        return nullptr;
    static quorbit::qt::QtPrintModule module;
    return &module;
}
