// The Map window on real widgets: opened and closed by its menu item, the
// crosshair's reading and the click that picks the cursor curve, its
// settings kept in the settings file, the live map and Export As.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <optional>
#include <vector>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "qt/main_window.h"
#include "qt/map_window.h"
#include "qt/plot_export.h"
#include "qt/qt_canvas.h"
#include "qt/qt_host.h"
#include "settings/settings_file.h"
#include "settings/temp_dir.h"

namespace quorbit::qt {
namespace {

class MapWindowOnQt : public ::testing::Test {
protected:
    MapWindowOnQt()
        : program(entry, app::ProgramServices{host, fileDialogs, systemInfo, nullptr}),
          window(host) {
        entry.ProgramDirectory.Assign(dir.Path() + "/");
        program.SettingsPath.Assign(dir.File("kyn.ini"));
        program.AttachWindow(window);
        window.SetProgram(program);
        window.show();
        // A family of four curves at 1 ... 4 mA, y = level x.
        for (int c = 1; c <= 4; ++c) {
            testing::AddCurve(program.pictures.CurrentPicture,
                              {{0, 0}, {1, float(c)}, {2, 2.0f * c}, {3, 3.0f * c}});
            program.pictures.CurrentPicture.curves[c - 1].parameter = c * 1e-3f;
        }
        program.pictures.CurrentPicture.info.xUnit.Assign("A");
        program.pictures.CurrentPicture.info.yUnit.Assign("V");
    }
    ~MapWindowOnQt() override { program.mapWindow = nullptr; }

    MapWindow& Map() { return window.Map(); }
    QAction* Action() { return window.ActionFor(app::CmdMapWindow); }
    // The centre of the cell of `curve` at column x.
    QPoint CellCentre(int curve, int column) {
        const MapGeometry& g = Map().Geometry();
        const double x = column, y = curve * 1e-3;
        return QPoint(static_cast<int>(g.frame.plotLeft +
                                       (x - g.x.min) / (g.x.max - g.x.min) * g.frame.plotWidth),
                      static_cast<int>(g.frame.plotBottom -
                                       (y - g.y.min) / (g.y.max - g.y.min) * g.frame.plotHeight));
    }

    testing::TempDir dir;
    QtHost host;
    testing::FakeFileDialogs fileDialogs;
    testing::FakeSystemInfo systemInfo;
    ProgramEntry entry;
    app::Program program;
    MainWindow window;
};

TEST_F(MapWindowOnQt, TheMenuItemOpensAndClosesItAndEscapeClosesIt) {
    ASSERT_NE(Action(), nullptr);
    EXPECT_EQ(Action()->text(), "Map");
    Action()->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Map()));
    EXPECT_TRUE(app::MenuItemChecked(program, app::CmdMapWindow));
    EXPECT_TRUE(Action()->isChecked());
    EXPECT_EQ(Map().Model().Rows(), 4);
    EXPECT_EQ(Map().StatusLine().toStdString(),
              "4 rows x 4 columns; rows at the recorded Sweep 2 currents");
    Action()->trigger();
    EXPECT_FALSE(Map().isVisible());
    EXPECT_FALSE(Action()->isChecked());

    Action()->trigger();
    QTest::keyClick(&Map(), Qt::Key_Escape);
    EXPECT_FALSE(Map().isVisible());
    EXPECT_FALSE(Action()->isChecked());
}

// The window is made at its first opening, and made once: until then there
// is nothing to refresh and it is not open.
TEST_F(MapWindowOnQt, ItIsMadeAtItsFirstOpeningOnly) {
    // The window has no meta-object of its own: found by its C++ type.
    const auto made = [&] {
        std::vector<MapWindow*> found;
        for (QWidget* child : window.findChildren<QWidget*>())
            if (auto* map = dynamic_cast<MapWindow*>(child))
                found.push_back(map);
        return found;
    };
    ASSERT_NE(program.mapWindow, nullptr);
    EXPECT_TRUE(made().empty());
    EXPECT_FALSE(program.mapWindow->IsOpen());
    EXPECT_FALSE(app::MenuItemChecked(program, app::CmdMapWindow));
    program.mapWindow->Refresh();
    EXPECT_TRUE(made().empty());

    Action()->trigger();
    ASSERT_EQ(made().size(), 1u);
    EXPECT_TRUE(program.mapWindow->IsOpen());
    Action()->trigger();
    EXPECT_FALSE(program.mapWindow->IsOpen());
    Action()->trigger();
    ASSERT_EQ(made().size(), 1u);
    EXPECT_EQ(&Map(), made().front());
}

// Without a window manager the main window stands at (0, 0) and the map
// would open there too, over the menu bar: it opens at the plot's top left
// instead, and closing it gives the keyboard back to the main window.
TEST_F(MapWindowOnQt, ItOpensOverThePlotUnderTheMenuBar) {
    window.setGeometry(0, 0, 700, 500);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Action()->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Map()));
    const QRect frame = Map().frameGeometry();
    const int menuBottom = window.menuBar()->mapToGlobal(QPoint(0, window.menuBar()->height())).y();
    EXPECT_GE(frame.top(), menuBottom) << frame.x() << "," << frame.y();
    EXPECT_EQ(frame.top(), window.centralWidget()->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_LE(frame.bottom(), window.screen()->availableGeometry().bottom());

    Map().activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Map(); }));
    QTest::keyClick(&Map(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }))
        << "the keyboard is back";
}

// An 800 x 600 screen (a small laptop, a projector) holds the whole window:
// the controls, a status line longer than the screen is wide, and a size
// kept from a larger screen.
TEST_F(MapWindowOnQt, ItFitsASmallScreenWhateverItsStatusLineAndItsKeptSize) {
    CurveSet& picture = program.pictures.CurrentPicture;
    ClearCurveSet(picture);
    for (int c = 0; c < 12; ++c)
        testing::AddCurve(picture, {{0, 0}, {1, std::nanf("")}, {2, 2.0f * c}, {3, 3.0f * c}});
    const QRect room(0, 0, 800, 600);
    ASSERT_TRUE(window.screen()->availableGeometry().contains(room));
    const struct {
        int width, height; // kept in the settings file; 0: none
    } cases[] = {{0, 0}, {1500, 1100}, {790, 590}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        if (c.width > 0) {
            WriteSettingFormatted("Map", "Width", "%d", static_cast<std::int16_t>(c.width),
                                  program.SettingsPath.view());
            WriteSettingFormatted("Map", "Height", "%d", static_cast<std::int16_t>(c.height),
                                  program.SettingsPath.view());
        }
        Action()->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Map()));
        const QString line = Map().StatusLine();
        auto* status = Map().findChildren<QLabel*>().back();
        ASSERT_GT(status->fontMetrics().horizontalAdvance(line), room.width()) << "a long line";
        EXPECT_LE(Map().minimumSizeHint().width(), room.width());
        EXPECT_LE(Map().minimumSizeHint().height(), room.height());
        const QRect frame = Map().frameGeometry();
        EXPECT_TRUE(window.screen()->availableGeometry().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // What does not fit is elided, and the whole line is in the tool tip.
        EXPECT_EQ(status->toolTip(), line);
        EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->width());
        // And it takes the screen's size, frame included, when asked to.
        Map().resize(room.size() - (frame.size() - Map().size()));
        EXPECT_EQ(Map().frameGeometry().width(), room.width());
        Action()->trigger(); // closed
    }
}

TEST_F(MapWindowOnQt, TheMouseReadsACellAndAClickPicksItsCurve) {
    Action()->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Map()));
    Map().Area()->repaint();
    const QPoint at = CellCentre(3, 2); // curve 2 (level 3 mA), x = 2
    QTest::mouseMove(Map().Area(), at);
    const std::string reading = Map().StatusLine().toStdString();
    EXPECT_NE(reading.find("value = +6.000  V"), std::string::npos) << reading;
    EXPECT_NE(reading.find("(curve 2)"), std::string::npos) << reading;
    QTest::mouseClick(Map().Area(), Qt::LeftButton, {}, at);
    EXPECT_EQ(program.cursors.State().curve, 2);
}

TEST_F(MapWindowOnQt, ItsSettingsAreKeptInTheSettingsFile) {
    Action()->trigger();
    auto* value = Map().findChildren<QComboBox*>().at(0);
    value->setCurrentIndex(1); // dy/dx
    EXPECT_EQ(ReadIntSetting("Map", "Value", 0, program.SettingsPath.view()), 1);
    EXPECT_EQ(Map().Model().Settings().value, MapValue::DyDx);
    Map().resize(700, 420);
    Action()->trigger(); // closed: its size is kept
    EXPECT_EQ(ReadIntSetting("Map", "Width", 0, program.SettingsPath.view()), 700);
    // Opening it again reads the file, as a new run of the program does.
    WriteSettingFormatted("Map", "Value", "%d", std::int16_t{2}, program.SettingsPath.view());
    Action()->trigger();
    EXPECT_EQ(value->currentIndex(), 2);
    EXPECT_EQ(Map().Model().Settings().value, MapValue::AbsY);
    EXPECT_EQ(Map().size(), QSize(700, 420));
}

TEST_F(MapWindowOnQt, TheLiveMapShowsTheRowsMeasuredSoFar) {
    Action()->trigger();
    CurveSet live;
    testing::AddCurve(live, {{0, 1}, {1, 2}});
    live.curves[0].parameter = 2e-3f;
    ASSERT_GT(ResizeCurveSet(live, 3), 0); // the curves still to come
    program.livePicture = &live;
    Map().Refresh();
    EXPECT_EQ(Map().Model().Rows(), 1);
    program.livePicture = nullptr;
    Map().Refresh();
    EXPECT_EQ(Map().Model().Rows(), 4);
}

TEST_F(MapWindowOnQt, ExportAsWritesTheMapAtTheWindowsSize) {
    QtPlotExporter exporter;
    program.plotExporter = &exporter;
    Action()->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Map()));
    const std::string path = dir.File("map.png");
    ASSERT_TRUE(Map().ExportTo(path));
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    const double scale = 300.0 / Map().logicalDpiX();
    EXPECT_NEAR(image.width(), Map().Area()->width() * scale, 1.0);
    // The lowest and the highest value's colours are in it.
    EXPECT_TRUE(image.pixelColor(image.width() / 2, image.height() / 2) != Qt::white);
    program.plotExporter = nullptr;
}

// A printer whose page is an image of 1000 x 700 pixels; the dialog keeps
// the job's name and the page after the printer is gone.
struct PrintedJob {
    std::string name;
    QImage page{1000, 700, QImage::Format_RGB32};
    int printers = 0;
};

class ImagePrinter : public PrintTarget {
public:
    explicit ImagePrinter(PrintedJob& job) : job_(job) {}
    bool Start(std::string_view jobName) override {
        job_.name = std::string(jobName);
        job_.page.fill(Qt::white);
        painter_.emplace(&job_.page);
        canvas_.emplace(*painter_);
        return true;
    }
    platform::Canvas& Page() override { return *canvas_; }
    void End() override {
        canvas_.reset();
        painter_.reset();
    }

private:
    PrintedJob& job_;
    std::optional<QPainter> painter_;
    std::optional<QtCanvas> canvas_;
};

class ImagePrintDialog : public PrintDialog {
public:
    std::unique_ptr<PrintTarget> ChoosePrinter(platform::WindowHandle) override {
        ++job.printers;
        return std::make_unique<ImagePrinter>(job);
    }
    PrintedJob job;
};

TEST_F(MapWindowOnQt, PrintPutsTheMapOnAPageAsAJobOfItsOwn) {
    ImagePrintDialog dialog;
    program.printDialog = &dialog;
    Action()->trigger();
    const std::uint16_t before = program.printJobCounter;
    ASSERT_TRUE(Map().Print());
    EXPECT_EQ(dialog.job.printers, 1);
    EXPECT_EQ(program.printJobCounter, before + 1);
    EXPECT_EQ(dialog.job.name, PrintJobName("", program.printJobCounter));
    // The cells of the map are on the page: the colour of the highest value.
    const QColor top = QColor::fromRgb(Map().Model().ColourOf(12.0f));
    int cells = 0;
    const QImage& page = dialog.job.page;
    for (int y = 0; y < page.height(); y += 4)
        for (int x = 0; x < page.width(); x += 4)
            cells += page.pixelColor(x, y) == top;
    EXPECT_GT(cells, 20);
    program.printDialog = nullptr;
}

} // namespace
} // namespace quorbit::qt
