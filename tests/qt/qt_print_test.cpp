// Printing on a real Qt printer writing a PDF file: the page count, the job
// name in the document, the page layouts on the page as poppler renders it,
// a printer that refuses the job, and the print dialog's answers.
#include "qt/qt_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "fakes/fake_host.h"
#include "qt/output_files.h"
#include "qt/qt_host.h"

namespace quorbit::qt {
namespace {

using testing::HavePdfToPpm;
using testing::InkIn;
using testing::OutputFolder;
using testing::PdfPageCount;
using testing::PdfTitle;
using testing::RasterisePdf;
using testing::ReadAll;

bool Reddish(QRgb p) {
    return qRed(p) > 160 && qGreen(p) < 120 && qBlue(p) < 120;
}

QRect RedBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Reddish(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

class QtPrintTest : public ::testing::Test {
protected:
    fakes::FakeHost host;
    AxesOptions axes;
    PageSetupOptions page;
    CurveStyleTable styles;
    PlotSettings settings{axes, page, styles};
    CurveSet picture;
    std::uint16_t counter = 0;
    PrintContext context{host, 0x42, counter, picture, settings};
    OutputFolder folder;

    void SetUp() override {
        // A red and a green curve, with some picture info for the box.
        styles.styles[0] = {255, 0, 0, 0, 0};
        styles.styles[1] = {0, 160, 0, 0, 0};
        axes.PenWidth = 5;
        ASSERT_EQ(ResizeCurveSet(picture, 2), 2);
        for (int i = 0; i <= 40; ++i) {
            const float x = static_cast<float>(i) / 40.0f;
            AppendPoint(picture.curves[0], x, x * x);
            AppendPoint(picture.curves[1], x, 1.0f - x);
        }
        picture.info.graphName.Assign("Nb junction 7");
        picture.info.designer.Assign("A. Tester");
        picture.info.comment.Assign("first line\r\nsecond line");
    }

    QString Print(const QString& name) {
        const QString path = folder.File(name);
        auto printer = PdfPrintTarget(path);
        EXPECT_EQ(PrintPicture(context, *printer), 1);
        return path;
    }
};

TEST_F(QtPrintTest, PrintsOnePageNamedAfterTheJob) {
    const QString first = Print("first.pdf");
    settings.dataFileName = "ivc_0815.dat";
    const QString second = Print("second.pdf");

    const QByteArray pdf = ReadAll(first);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_EQ(PdfTitle(pdf), "Quorbit -- Screen (ID=1)");
    EXPECT_EQ(PdfTitle(ReadAll(second)), "Quorbit -- ivc_0815.dat (ID=2)");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(QtPrintTest, PageLayoutsPlaceThePlotOnThePaper) {
    if (!HavePdfToPpm())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is needed to look at the page";
    struct Case {
        std::uint16_t layout;
        bool curvesAbove, curvesBelow, inkBelow;
    };
    const Case cases[] = {
        {PageUpperHalf, true, false, false},
        {PageLowerHalf, false, true, true},
        {PageUpperHalfWithInfo, true, false, true}, // the info box fills the lower half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        page.PageLayout = c.layout;
        const QString path = Print(QString("layout%1.pdf").arg(c.layout));
        const QImage sheet = RasterisePdf(path, 100);
        ASSERT_FALSE(sheet.isNull());
        // A4 portrait at 100 dots per inch.
        EXPECT_NEAR(sheet.width(), 827, 2);
        EXPECT_NEAR(sheet.height(), 1169, 2);
        const int middle = sheet.height() / 2;
        const QRect upper(0, 0, sheet.width(), middle);
        const QRect lower(0, middle + 1, sheet.width(), sheet.height() - middle - 1);
        const QRect red = RedBox(sheet);
        ASSERT_FALSE(red.isNull());
        EXPECT_EQ(red.intersects(upper), c.curvesAbove);
        EXPECT_EQ(red.intersects(lower), c.curvesBelow);
        EXPECT_EQ(InkIn(sheet, lower).count > 0, c.inkBelow);
        EXPECT_GT(InkIn(sheet, c.curvesAbove ? upper : lower).count, 0);
    }
}

TEST_F(QtPrintTest, AGreyScalePrinterGetsTheCurvesInBlack) {
    for (const bool grey : {false, true}) {
        auto printer = PdfPrintTarget(folder.File("caps.pdf"));
        printer->Printer().setColorMode(grey ? QPrinter::GrayScale : QPrinter::Color);
        ASSERT_TRUE(printer->Start("caps"));
        EXPECT_EQ(printer->Page().Caps().IsMonochrome(), grey);
        printer->End();
    }
    const QString path = folder.File("grey.pdf");
    {
        auto printer = PdfPrintTarget(path);
        printer->Printer().setColorMode(QPrinter::GrayScale);
        ASSERT_EQ(PrintPicture(context, *printer), 1);
    }
    if (!HavePdfToPpm())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is needed to look at the page";
    const QImage sheet = RasterisePdf(path, 100);
    ASSERT_FALSE(sheet.isNull());
    // The printer would turn red and green into mid greys; drawn in black
    // they are dark, with mid grey only at the smoothed edges.
    int dark = 0;
    int midGrey = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const int v = qGray(sheet.pixel(x, y));
            dark += v < 40;
            midGrey += v >= 50 && v <= 130;
        }
    EXPECT_GT(dark, 1000);
    EXPECT_LT(midGrey, dark / 4);
}

TEST_F(QtPrintTest, AnEmptyPictureGivesAnEmptyPage) {
    ClearCurveSet(picture);
    const QString path = Print("empty.pdf");
    const QByteArray pdf = ReadAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    if (HavePdfToPpm()) {
        const QImage sheet = RasterisePdf(path);
        ASSERT_FALSE(sheet.isNull());
        EXPECT_EQ(InkIn(sheet).count, 0);
    }
}

TEST_F(QtPrintTest, APrinterThatRefusesTheJobIsReported) {
    const QString path = folder.File("no such folder/job.pdf");
    auto printer = PdfPrintTarget(path);
    EXPECT_EQ(PrintPicture(context, *printer), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Unable to start print job");
    EXPECT_EQ(host.messages[0].title, "Print Error");
    EXPECT_EQ(counter, 1); // the refused job still took its number
    EXPECT_FALSE(QFileInfo::exists(path));
    // Outside a document the page takes drawing without harm.
    printer->Page().FillRect({0, 0, 10, 10}, platform::Rgb(0, 0, 0));
    printer->End();
}

TEST_F(QtPrintTest, AJobLeftOpenIsFinishedWhenThePrinterGoes) {
    const QString path = folder.File("left_open.pdf");
    {
        auto printer = PdfPrintTarget(path);
        ASSERT_TRUE(printer->Start("Quorbit -- Screen (ID=9)"));
        printer->Page().FillRect({100, 100, 2000, 2000}, platform::Rgb(0, 0, 0));
    }
    const QByteArray pdf = ReadAll(path);
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(PdfPageCount(pdf), 1);
}

// Answers the next modal print dialog once it shows.
void AnswerPrintDialog(const std::function<void(QPrintDialog&)>& answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*d);
        }
    });
    timer->start(10);
}

TEST_F(QtPrintTest, ThePrintDialogChoosesThePrinterOrCancels) {
    QtHost qtHost;
    QWidget mainWindow;
    const platform::WindowHandle owner = qtHost.HandleOf(&mainWindow);
    const QString path = folder.File("chosen.pdf");
    QFile::remove(path);
    QtPrintDialog dialog([&](platform::WindowHandle h) { return qtHost.WidgetOf(h); },
                         [&](QPrinter& printer) {
                             printer.setOutputFormat(QPrinter::PdfFormat);
                             printer.setOutputFileName(path);
                         });

    QWidget* parent = nullptr;
    AnswerPrintDialog([&](QPrintDialog& d) {
        parent = d.parentWidget();
        d.reject();
    });
    context.owner = owner;
    EXPECT_EQ(PrintCommand(context, dialog), 0);
    EXPECT_EQ(parent, &mainWindow);
    EXPECT_EQ(counter, 0); // a cancelled dialog is no job

    AnswerPrintDialog([](QPrintDialog& d) { d.accept(); });
    EXPECT_EQ(PrintCommand(context, dialog), 1);
    EXPECT_EQ(counter, 1);
    const QByteArray pdf = ReadAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_EQ(PdfTitle(pdf), "Quorbit -- Screen (ID=1)");
}

} // namespace
} // namespace quorbit::qt
