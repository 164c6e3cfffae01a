// The print dialog and the printer over Qt Print Support. Any printer the
// dialog offers will do, among them "Print to File (PDF)". This code lives
// in the print module, which the program loads when it first prints.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"
#include "plot/printing.h"
#include "qt/qt_canvas.h"

class QWidget;

namespace quorbit::qt {

// One document of one page on a QPrinter. The page is the printer's
// printable area, so margins of 0 put the plot at its edge; a printer set to
// grey scale gives a page of one bit per pixel.
class QtPrintTarget : public PrintTarget {
public:
    explicit QtPrintTarget(std::unique_ptr<QPrinter> printer);
    // A document still open is ended, so what was drawn is not lost.
    ~QtPrintTarget() override;
    QtPrintTarget(const QtPrintTarget&) = delete;
    QtPrintTarget& operator=(const QtPrintTarget&) = delete;

    // The job name becomes the document name: the spooler's job title, or
    // the title of a PDF file.
    bool Start(std::string_view jobName) override;
    // Outside Start ... End, a canvas on which nothing lands.
    platform::Canvas& Page() override;
    void End() override;

    QPrinter& Printer() { return *printer_; }

private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    std::optional<QtCanvas> page_;
    QImage nowhere_; // behind the canvas handed out outside a document
    std::optional<QPainter> nowherePainter_;
    std::optional<QtCanvas> nowhereCanvas_;
};

// A printer that writes a PDF file at `path`, at the printer's high
// resolution, on the default paper.
std::unique_ptr<QtPrintTarget> PdfPrintTarget(const QString& path);

// The print dialog over `parent`: one copy, no page numbers, no selection,
// no current-page choice. `prepare` may preset the printer before the
// dialog shows it (a file name for "Print to File", the paper). Null when
// cancelled.
std::unique_ptr<QtPrintTarget>
ChoosePrinterInDialog(QWidget* parent, const std::function<void(QPrinter&)>& prepare = {});

// The same as the program's PrintDialog, the owner's widget found by
// `widgetOf`.
class QtPrintDialog : public PrintDialog {
public:
    using WidgetOf = std::function<QWidget*(platform::WindowHandle)>;
    explicit QtPrintDialog(WidgetOf widgetOf, std::function<void(QPrinter&)> prepare = {});

    std::unique_ptr<PrintTarget> ChoosePrinter(platform::WindowHandle owner) override;

private:
    WidgetOf widgetOf_;
    std::function<void(QPrinter&)> prepare_;
};

} // namespace quorbit::qt
