// The print module: the print dialog, the printer and the PDF, PNG and SVG
// export, built as a library of its own (libquorbit-print.so beside the
// program) that the program opens the first time it prints or exports.
// Qt Print Support and Qt SVG are linked into the module only, so the
// program starts without loading them for itself.
//
// This header is all the program and the module share. The module exports
// one C function, kPrintModuleEntry, taking the interface version the
// program was built with; it answers with the version it was built with and,
// when the two agree, its PrintModule. Any change to the classes below, or
// to the program's interfaces they hand out (PrintTarget, PlotExporter,
// Canvas), raises kPrintModuleInterface, so a module left over from another
// build is refused instead of being called through a different layout.
#pragma once

#include <memory>

#include "platform/plot_export.h"
#include "plot/printing.h"

class QWidget;

namespace quorbit::qt {

inline constexpr int kPrintModuleInterface = 2;
inline constexpr const char* kPrintModuleFile = "libquorbit-print.so";
inline constexpr const char* kPrintModuleEntry = "quorbit_print_module";

class PrintModule {
public:
    // The interface version the module was built with.
    virtual int Interface() const = 0;
    // The print dialog over `parent` (one copy, one page); the printer
    // chosen, or null when the user cancelled.
    virtual std::unique_ptr<PrintTarget> ChoosePrinter(QWidget* parent) = 0;
    // A new exporter of the picture into PDF, PNG and SVG files.
    virtual std::unique_ptr<platform::PlotExporter> MakeExporter() = 0;

protected:
    // The module owns its one instance; it lives as long as the process.
    ~PrintModule() = default;
};

// The entry's type: `wanted` is the program's kPrintModuleInterface; the
// module's own goes to *offered. Null unless they are equal.
using PrintModuleEntry = PrintModule* (*)(int wanted, int* offered);

} // namespace quorbit::qt
