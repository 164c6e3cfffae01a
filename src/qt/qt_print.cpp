#include "qt/qt_print.h"

#include <QPrintDialog>
#include <utility>

namespace quorbit::qt {

QtPrintTarget::QtPrintTarget(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

QtPrintTarget::~QtPrintTarget() {
    if (painter_.isActive())
        End();
}

bool QtPrintTarget::Start(std::string_view jobName) {
    if (painter_.isActive())
        return false;
    printer_->setDocName(QString::fromUtf8(jobName.data(), static_cast<qsizetype>(jobName.size())));
    // Beginning to paint opens the document and its first page; a printer
    // that cannot be reached or a file that cannot be made refuses here.
    if (!painter_.begin(printer_.get()))
        return false;
    page_.emplace(painter_, printer_->colorMode() == QPrinter::GrayScale
                                ? QtCanvas::Colours::GreyScale
                                : QtCanvas::Colours::AsDevice);
    return true;
}

platform::Canvas& QtPrintTarget::Page() {
    if (page_)
        return *page_;
    if (!nowhereCanvas_) {
        nowhere_ = QImage(1, 1, QImage::Format_RGB32);
        nowherePainter_.emplace(&nowhere_);
        nowhereCanvas_.emplace(*nowherePainter_);
    }
    return *nowhereCanvas_;
}

void QtPrintTarget::End() {
    // The canvas hands the painter its own state back before the document
    // is closed.
    page_.reset();
    if (painter_.isActive())
        painter_.end();
}

std::unique_ptr<QtPrintTarget> PdfPrintTarget(const QString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return std::make_unique<QtPrintTarget>(std::move(printer));
}

std::unique_ptr<QtPrintTarget>
ChoosePrinterInDialog(QWidget* parent, const std::function<void(QPrinter&)>& prepare) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setCopyCount(1);
    if (prepare)
        prepare(*printer);
    QPrintDialog dialog(printer.get(), parent);
    // The picture is one page: nothing to choose but the printer.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dialog.setMinMax(1, 1);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return std::make_unique<QtPrintTarget>(std::move(printer));
}

QtPrintDialog::QtPrintDialog(WidgetOf widgetOf, std::function<void(QPrinter&)> prepare)
    : widgetOf_(std::move(widgetOf)), prepare_(std::move(prepare)) {}

std::unique_ptr<PrintTarget> QtPrintDialog::ChoosePrinter(platform::WindowHandle owner) {
    return ChoosePrinterInDialog(widgetOf_ ? widgetOf_(owner) : nullptr, prepare_);
}

} // namespace quorbit::qt
