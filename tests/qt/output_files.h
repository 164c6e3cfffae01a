// Looking into the files the printer and the export write: PDF pages and
// title, pages turned into images, and where the ink lies on an image.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace quorbit::qt::testing {

// Where a test writes its files: a fresh temporary folder, or the folder
// named by QUORBIT_KEEP_TEST_FILES, so the files can be looked at later.
class OutputFolder {
public:
    OutputFolder() {
        const QString keep = qEnvironmentVariable("QUORBIT_KEEP_TEST_FILES");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            path_ = keep;
        } else {
            temp_ = std::make_unique<QTemporaryDir>();
            path_ = temp_->path();
        }
    }
    QString File(const QString& name) const { return path_ + "/" + name; }

private:
    std::unique_ptr<QTemporaryDir> temp_;
    QString path_;
};

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Page objects of a PDF (its object dictionaries are plain text).
inline int PdfPageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    int n = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++n;
    return n;
}

// The document title of a PDF: a literal string, UTF-16 when it starts with
// the byte order mark.
inline QString PdfTitle(const QByteArray& pdf) {
    const qsizetype at = pdf.indexOf("/Title (");
    if (at < 0)
        return {};
    QByteArray bytes;
    for (qsizetype i = at + 8; i < pdf.size(); ++i) {
        const char c = pdf[i];
        if (c == ')')
            break;
        if (c == '\\' && i + 1 < pdf.size())
            ++i;
        bytes.append(pdf[i]);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QString s;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            s.append(QChar(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                 static_cast<unsigned char>(bytes[i + 1]))));
        return s;
    }
    return QString::fromLatin1(bytes);
}

// The first page of a PDF as an image at `dpi`, through poppler's
// pdftoppm; a null image when the tool is missing or fails.
inline QImage RasterisePdf(const QString& pdf, int dpi = 50) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    const QString prefix = pdf.left(pdf.size() - 4) + "-page";
    const int rc =
        QProcess::execute(tool, {"-png", "-r", QString::number(dpi), "-singlefile", pdf, prefix});
    if (rc != 0)
        return {};
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

inline bool HavePdfToPpm() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// The pixels of `rect` that are not white: how many, and their bounding box.
struct Ink {
    int count = 0;
    QRect box;
};

inline Ink InkIn(const QImage& image, QRect rect = {}) {
    if (rect.isNull())
        rect = image.rect();
    rect = rect.intersected(image.rect());
    Ink ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                ++ink.count;
                ink.box |= QRect(x, y, 1, 1);
            }
    return ink;
}

inline int CountColour(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                ++n;
    return n;
}

} // namespace quorbit::qt::testing
