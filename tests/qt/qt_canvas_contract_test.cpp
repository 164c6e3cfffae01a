// The shared canvas behaviour, checked on the Qt canvas over an image, a PDF
// page, a printer page and an SVG file.
#include "platform/canvas_contract.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include "qt/qt_canvas.h"

namespace quorbit::contract {
namespace {

// Owns a device, a painter on it and the canvas; the canvas goes first.
template <typename Device> class QtCanvasDriver : public CanvasDriver {
public:
    explicit QtCanvasDriver(std::unique_ptr<Device> device)
        : device_(std::move(device)), painter_(device_.get()),
          canvas_(std::make_unique<qt::QtCanvas>(painter_)) {}
    ~QtCanvasDriver() override {
        canvas_.reset();
        painter_.end();
    }

    platform::Canvas& Canvas() override { return *canvas_; }
    platform::Pen Pen() override { return canvas_->SelectedPen(); }
    platform::Brush Brush() override { return canvas_->SelectedBrush(); }
    platform::Font Font() override { return canvas_->SelectedFont(); }
    platform::Colour TextColour() override { return canvas_->TextColour(); }
    platform::RasterMode Mode() override { return canvas_->Mode(); }
    std::optional<platform::Rect> Clip() override { return canvas_->ClipRect(); }
    // A height no 16-bit font can have.
    std::optional<platform::Font> RefusedFont() override {
        return platform::Font{"Arial", -40000, 400};
    }

private:
    std::unique_ptr<Device> device_;
    QPainter painter_;
    std::unique_ptr<qt::QtCanvas> canvas_;
};

std::unique_ptr<QImage> WhiteImage() {
    auto image = std::make_unique<QImage>(320, 240, QImage::Format_RGB32);
    image->fill(Qt::white);
    return image;
}

// The writers need somewhere to put their output for as long as they live;
// the holder is a base so that it exists before the writer does.
struct BufferHolder {
    BufferHolder() { buffer.open(QIODevice::WriteOnly); }
    QBuffer buffer;
};
class PdfDevice : private BufferHolder, public QPdfWriter {
public:
    PdfDevice() : QPdfWriter(&buffer) {}
};
class SvgDevice : private BufferHolder, public QSvgGenerator {
public:
    SvgDevice() {
        setOutputDevice(&buffer);
        setSize(QSize(400, 300));
        setViewBox(QRect(0, 0, 400, 300));
    }
};
struct DirHolder {
    QTemporaryDir dir;
};
class PrinterDevice : private DirHolder, public QPrinter {
public:
    PrinterDevice() : QPrinter(QPrinter::HighResolution) {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(dir.filePath("page.pdf"));
    }
};

template <typename Device> CanvasParam On(const char* name) {
    return {name,
            [] { return std::make_unique<QtCanvasDriver<Device>>(std::make_unique<Device>()); }};
}

INSTANTIATE_TEST_SUITE_P(
    Qt, CanvasContract,
    ::testing::Values(
        CanvasParam{"Image", [] { return std::make_unique<QtCanvasDriver<QImage>>(WhiteImage()); }},
        On<PdfDevice>("Pdf"), On<PrinterDevice>("Printer"), On<SvgDevice>("Svg")),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quorbit::contract
