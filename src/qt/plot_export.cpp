/*
 * Runs a drawing callback on a canvas over a PDF, PNG or SVG file. Both public exports follow one
 * path: clear the last error, draw into a temporary file beside the target, then move it into the
 * target's place, or discard it on failure. Export uses an A4 page for PDF and the screen's
 * density for the other formats, while ExportAtSize takes pixels and density from the caller. The
 * error text is handed only to the replacing step, so it stays empty when drawing returns false.
 */
#include "qt/plot_export.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSvgGenerator>
#include <cmath>

#include "qt/qt_canvas.h"
#include "shell/atomic_file.h"

namespace quorbit::qt {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString ToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Pixels per metre of the screen, so that an image of the window gets the
// tick lengths and font sizes the window shows (they are worked out from
// the device's millimetres).
double ScreenDotsPerMetre() {
    // A screen 1920 pixels wide and 480 mm across gives 1920 * 1000 / 480 = 4000 dots per metre.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSizeF mm = screen->physicalSize();
        if (mm.width() > 0)
            return screen->geometry().width() * 1000.0 / mm.width();
        // Some screens report no physical width; their logical density then serves, 96 dots per
        // inch becoming about 3780 per metre.
        if (screen->logicalDotsPerInchX() > 0)
            return screen->logicalDotsPerInchX() / 0.0254;
    }
    return 96 / 0.0254;
}

bool ExportPdf(const QString& path, const std::function<void(platform::Canvas&, bool)>& draw) {
    QPdfWriter writer(path);
    // Resolution and layout are set before the painter begins so that the first page has them; A4
    // comes to about 4960 by 7016 dots.
    writer.setResolution(QtPlotExporter::kPdfResolution);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setCreator(QStringLiteral("Quorbit"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    {
        // The inner scope destroys the canvas while its painter is still active; end() then
        // finishes the document and supplies the result.
        QtCanvas canvas(painter);
        draw(canvas, true);
    }
    return painter.end();
}

bool ExportPng(const QString& path, QSize size,
               const std::function<void(platform::Canvas&, bool)>& draw) {
    QImage image(size, QImage::Format_RGB32);
    // The image is null when its memory cannot be allocated.
    if (image.isNull())
        return false;
    const int dpm = static_cast<int>(std::lround(ScreenDotsPerMetre()));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A new QImage holds uninitialised pixels, so whatever the drawing leaves untouched would
    // otherwise be garbage.
    image.fill(Qt::white);
    {
        // Leaving this scope ends the painter, so the drawing is complete in the image before it
        // is saved.
        QPainter painter(&image);
        QtCanvas canvas(painter);
        draw(canvas, false);
    }
    return image.save(path, "PNG");
}

bool ExportSvg(const QString& path, QSize size,
               const std::function<void(platform::Canvas&, bool)>& draw) {
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(size);
    // With the view box equal to the size, one drawing unit is one pixel.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The generator wants dots per inch: 4000 per metre * 0.0254 = 101.6, rounded to 102.
    generator.setResolution(static_cast<int>(std::lround(ScreenDotsPerMetre() * 0.0254)));
    generator.setTitle(QStringLiteral("Quorbit"));
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    {
        QtCanvas canvas(painter);
        draw(canvas, false);
    }
    return painter.end();
}

// A PDF page exactly the size of the picture: the page is the window.
bool ExportPdfAtSize(const QString& path, QSize pixels, int dpi,
                     const std::function<void(platform::Canvas&)>& draw) {
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    // 960 pixels at 96 dpi are 960 * 25.4 / 96 = 254 mm. The writer runs at the same dpi, so
    // drawing coordinates remain the caller's pixels. The division relies on the caller having
    // refused a dpi of zero.
    const QSizeF mm(pixels.width() * 25.4 / dpi, pixels.height() * 25.4 / dpi);
    writer.setPageLayout(QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    writer.setCreator(QStringLiteral("Quorbit"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.fillRect(QRect(QPoint(0, 0), pixels), Qt::white);
    {
        QtCanvas canvas(painter, platform::Rect{0, 0, pixels.width(), pixels.height()});
        draw(canvas);
    }
    return painter.end();
}

} // namespace

namespace {

// The file made at its own path; ExportAtSize gives it a temporary one.
bool ExportAtSizeTo(std::string_view path, platform::PlotFileFormat format, platform::Extent pixels,
                    int dotsPerInch, const std::function<void(platform::Canvas&)>& draw) {
    const QString file = ToQString(path);
    // Checked before a device is opened, since the sizes and the density are used below without
    // further tests.
    if (file.isEmpty() || pixels.width <= 0 || pixels.height <= 0 || dotsPerInch <= 0)
        return false;
    const QSize size(pixels.width, pixels.height);
    switch (format) {
    case platform::PlotFileFormat::Pdf:
        return ExportPdfAtSize(file, size, dotsPerInch, draw);
    case platform::PlotFileFormat::Png: {
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull())
            return false;
        // QImage keeps its density per metre: 96 / 0.0254 is about 3779.5, stored as 3780.
        const int dpm = static_cast<int>(std::lround(dotsPerInch / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QtCanvas canvas(painter);
            draw(canvas);
        }
        return image.save(file, "PNG");
    }
    case platform::PlotFileFormat::Svg: {
        QSvgGenerator generator;
        generator.setFileName(file);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setResolution(dotsPerInch);
        generator.setTitle(QStringLiteral("Quorbit"));
        QPainter painter;
        if (!painter.begin(&generator))
            return false;
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        {
            QtCanvas canvas(painter);
            draw(canvas);
        }
        return painter.end();
    }
    }
    // Reached only by a format value outside the three cases.
    return false;
}

} // namespace

bool QtPlotExporter::ExportAtSize(std::string_view path, platform::PlotFileFormat format,
                                  platform::Extent pixels, int dotsPerInch,
                                  const std::function<void(platform::Canvas&)>& draw) {
    lastError_.clear();
    if (path.empty())
        return false;
    // As Export: written beside the target and renamed over it whole.
    const std::string target(path);
    const std::string temp = TemporaryPathBeside(target);
    // A refusal can come before anything is written, as with a width of 0, so the discard has to
    // cope with a file that was never made.
    if (!ExportAtSizeTo(temp, format, pixels, dotsPerInch, draw)) {
        DiscardTemporaryFile(temp);
        return false;
    }
    // The painter and its device were locals of the finished call, so they are gone before the
    // file is moved.
    return ReplaceWithWrittenFile(temp, target, &lastError_);
}

bool QtPlotExporter::Export(std::string_view path, platform::PlotFileFormat format,
                            platform::Extent size,
                            const std::function<void(platform::Canvas&, bool)>& draw) {
    lastError_.clear();
    if (path.empty())
        return false;
    // PDF is exempt because its page is fixed and ExportPdf never receives the size.
    if (format != platform::PlotFileFormat::Pdf && (size.width <= 0 || size.height <= 0))
        return false;
    // Qt writes the file by name: it writes a temporary file beside the
    // target, which then replaces the target whole, so an export that fails
    // halfway never leaves a cut file where the old one stood.
    const std::string target(path);
    const std::string temp = TemporaryPathBeside(target);
    const QString file = ToQString(temp);
    const QSize pixels(size.width, size.height);
    bool ok = false;
    // The callback's flag is true for the PDF page and false for the two pixel-sized formats. A
    // value that is neither PDF nor PNG is drawn as SVG here, whereas ExportAtSizeTo returns false
    // for an unknown one.
    if (format == platform::PlotFileFormat::Pdf)
        ok = ExportPdf(file, draw);
    else if (format == platform::PlotFileFormat::Png)
        ok = ExportPng(file, pixels, draw);
    else
        ok = ExportSvg(file, pixels, draw);
    if (!ok) {
        DiscardTemporaryFile(temp);
        return false;
    }
    return ReplaceWithWrittenFile(temp, target, &lastError_);
}

} // namespace quorbit::qt
