// The main window on real widgets: the menu bar and the shortcuts against
// the menu data, the accelerator table and the command table; keys, mouse
// and the close button reaching the program; the picture painted.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/app_fakes.h"
#include "app/catalog_link.h"
#include "app/commands.h"
#include "app/export_command.h"
#include "qt/catalog_window.h"
#include "qt/help_window.h"
#include "qt/main_window.h"
#include "qt/picture_widget.h"
#include "qt/plot_export.h"
#include "qt/print_loader.h"
#include "qt/qt_dialog.h"
#include "qt/qt_host.h"
#include "resources/about_pictures.h"
#include "resources/accelerators.h"
#include "resources/menu.h"
#include "settings/temp_dir.h"

namespace quorbit::qt {
namespace {

// Answers the next message box with the button, and remembers its text.
void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text) {
    // The caller blocks inside the box's own event loop, so the answer has to come from a timer
    // that ticks in that loop. Call this before the action that opens the box. The timer keeps
    // polling until a box shows up, so `text` must stay alive until then.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // qobject_cast gives null both when nothing is modal and when the modal widget is some
        // other dialog; in either case the timer simply tries again 5 ms later.
        if (!box || !box->isVisible())
            return;
        // Stopped before the click, so one call answers one box. The timer is still running its
        // own slot here, which is why it is deleted later and not at once.
        poll->stop();
        poll->deleteLater();
        // Read before the click, because the click closes the box.
        if (text)
            *text = box->text();
        // The caller has to name a button the box really has, since QMessageBox::button returns
        // null for the others.
        box->button(button)->click();
    });
    poll->start(5);
}

// Fills in the next Export Size dialog and presses OK; with zero sizes it
// takes what the dialog offers. Remembers the offer.
void AnswerNextExportSize(int width, int height, QSize* offered = nullptr) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, width, height, offered] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A message box is a QDialog too, so the cast alone would let it through. The title keeps
        // this timer waiting until the size dialog itself is on top.
        if (!dialog || !dialog->isVisible() || dialog->windowTitle() != "Export Size")
            return;
        poll->stop();
        poll->deleteLater();
        QLineEdit* w = nullptr;
        QLineEdit* h = nullptr;
        // The two fields are told apart by the control number stored in a dynamic property. An
        // edit without that property reads as 0 and is passed over.
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
            const int id = e->property("quorbitControl").toInt();
            if (id == app::kExportWidthField)
                w = e;
            else if (id == app::kExportHeightField)
                h = e;
        }
        // Taken before the fields are overwritten, so it is the dialog's own proposal even when a
        // size is given.
        if (offered && w && h)
            *offered = QSize(w->text().toInt(), h->text().toInt());
        // A width of 0 leaves both fields alone, and OK then accepts the proposal.
        if (width > 0 && w && h) {
            w->setText(QString::number(width));
            h->setText(QString::number(height));
        }
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
    });
    poll->start(5);
}

// Each test gets a shown and active window joined to a program whose file dialogs and system
// information are fakes, and whose settings path lies in a temporary folder. Message boxes are
// real and modal, so a test must arrange their answers beforehand.
class MainWindowOnQt : public ::testing::Test {
protected:
    MainWindowOnQt()
        : program(entry, app::ProgramServices{host, fileDialogs, systemInfo, nullptr}),
          window(host) {
        entry.ProgramDirectory.Assign(dir.Path() + "/");
        // The tests that close the window look for this very file to learn whether settings were
        // written.
        program.SettingsPath.Assign(dir.File("kyn.ini"));
        // The link runs both ways: the program has to know the window and the window the program
        // before any key, menu item or close can reach the commands.
        program.AttachWindow(window);
        window.SetProgram(program);
        window.setGeometry(50, 60, 800, 600);
        window.show();
        window.activateWindow();
        // Key clicks fire shortcuts only in an active window, so the tests must not start earlier.
        // These are EXPECT checks because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Every action of a menu and its submenus.
    static void Collect(QMenu* menu, std::vector<QAction*>& out) {
        // Walks depth first: a submenu is replaced by its own items at the place where it stands,
        // and separators are dropped. MenuBarIsTheMenuData compares the result index by index, so
        // this order matters.
        for (QAction* a : menu->actions()) {
            if (a->menu())
                Collect(a->menu(), out);
            else if (!a->isSeparator())
                out.push_back(a);
        }
    }

    // The order of the members counts. The program is built from the entry, the host and the
    // fakes, and the window from the host, so those come first. Destruction runs backwards: the
    // window goes first and the temporary folder last.
    testing::TempDir dir;
    QtHost host;
    testing::FakeFileDialogs fileDialogs;
    testing::FakeSystemInfo systemInfo;
    ProgramEntry entry;
    app::Program program;
    MainWindow window;
};

TEST_F(MainWindowOnQt, MenuBarIsTheMenuData) {
    const auto bar = resources::KynMenu();
    const QList<QAction*> popups = window.menuBar()->actions();
    // Fatal, because the loop below indexes both lists with the same number.
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(bar.size()));
    std::vector<QAction*> actions;
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_EQ(popups[i]->text().toStdString(), bar[i].text);
        ASSERT_NE(popups[i]->menu(), nullptr);
        Collect(popups[i]->menu(), actions);
    }
    // The flat list of command items has to match the tree walk in length and in order; one
    // missing or extra item would shift all that follow.
    const auto items = resources::MenuCommandItems();
    ASSERT_EQ(actions.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* a = actions[i];
        const int command = a->data().toInt();
        EXPECT_EQ(command, items[i]->command);
        EXPECT_EQ(a->text().toStdString(), items[i]->text);
        EXPECT_NE(app::FindCommand(command), nullptr) << command;
        // The tab's text is a label: the keys come from the shortcuts.
        EXPECT_TRUE(a->shortcut().isEmpty()) << command;
        EXPECT_EQ(a->isEnabled(), !items[i]->Grayed()) << command;
        // The lookup must lead back to this same action. Two items sharing a command number would
        // fail here, since ActionFor can return just one of them.
        EXPECT_EQ(window.ActionFor(command), a);
    }
}

TEST_F(MainWindowOnQt, CopyAsPopupIsGrayed) {
    QAction* copy = window.ActionFor(192);
    ASSERT_NE(copy, nullptr);
    bool found = false;
    // The popup is found by what it holds and not by its position, so moving it within a menu does
    // not break the test. `found` catches the case where the loops match nothing and no check
    // inside them runs.
    for (QAction* popup : window.menuBar()->actions())
        for (QAction* a : popup->menu()->actions())
            if (a->menu() && a->menu()->actions().contains(copy)) {
                EXPECT_FALSE(a->isEnabled());
                EXPECT_EQ(a->text(), "Copy as..");
                found = true;
            }
    EXPECT_TRUE(found);
}

TEST_F(MainWindowOnQt, ShortcutsAreTheAcceleratorTable) {
    const auto table = resources::AcceleratorTable();
    ASSERT_EQ(window.Shortcuts().size(), table.size());
    std::set<QKeySequence> keys;
    // The shortcuts must stand in the table's order, as each is compared with the entry of the
    // same index.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QShortcut* s = window.Shortcuts()[i];
        EXPECT_EQ(s->key(), MainWindow::KeyOf(table[i]));
        EXPECT_EQ(window.ShortcutCommand(s), table[i].command);
        // insert reports false for a key already present. Qt treats a key shared by two active
        // shortcuts as ambiguous and runs neither as a normal activation, so a duplicate would
        // silence both.
        EXPECT_TRUE(keys.insert(s->key()).second) << s->key().toString().toStdString();
    }
    // Gives 0 for a key without a shortcut, which is what the F6 check at the end expects.
    auto commandOf = [&](QKeySequence key) {
        for (const QShortcut* s : window.Shortcuts())
            if (s->key() == key)
                return window.ShortcutCommand(s);
        return 0;
    };
    // Written out as numbers, so that a wrong entry in the table is noticed too; the loop above
    // would only see that the shortcuts copy it faithfully.
    EXPECT_EQ(commandOf(QKeySequence(Qt::Key_F7)), 154);
    EXPECT_EQ(commandOf(QKeySequence(Qt::Key_F8)), 152);
    EXPECT_EQ(commandOf(QKeySequence(Qt::CTRL | Qt::Key_Backspace)), 187);
    EXPECT_EQ(commandOf(QKeySequence(Qt::ALT | Qt::Key_Backspace)), 191);
    EXPECT_EQ(commandOf(QKeySequence(Qt::ALT | Qt::Key_X)), 125);
    EXPECT_EQ(commandOf(QKeySequence(Qt::CTRL | Qt::Key_F1)), 196);
    EXPECT_EQ(commandOf(QKeySequence(Qt::Key_F6)), 0);
}

TEST_F(MainWindowOnQt, KeysReachTheProgram) {
    testing::AddCurve(program.pictures.CurrentPicture, {{1, 2}, {3, 4}});
    // Undo is grayed: its key does nothing yet.
    QTest::keyClick(&window, Qt::Key_Backspace, Qt::ControlModifier);
    // The curve was put straight into the picture and no command has run, so there is nothing to
    // undo. The count goes 1, still 1 after the grayed key, 0 after Clear Screen and 1 again after
    // Undo.
    EXPECT_EQ(program.pictures.CurrentPicture.count, 1);
    EXPECT_FALSE(window.ActionFor(187)->isEnabled());

    QTest::keyClick(&window, Qt::Key_Backspace, Qt::AltModifier); // Clear Screen
    EXPECT_EQ(program.pictures.CurrentPicture.count, 0);
    EXPECT_TRUE(window.ActionFor(187)->isEnabled());
    QTest::keyClick(&window, Qt::Key_Backspace, Qt::ControlModifier); // Undo
    EXPECT_EQ(program.pictures.CurrentPicture.count, 1);

    // The key switches the picture information on, and the menu action switches it off again.
    // After each step the program's state and the check mark must agree, whichever way the command
    // came.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier); // Picture Info
    EXPECT_TRUE(program.pictureInfo.Checked());
    EXPECT_TRUE(window.ActionFor(135)->isChecked());
    window.ActionFor(135)->trigger();
    EXPECT_FALSE(program.pictureInfo.Checked());
    EXPECT_FALSE(window.ActionFor(135)->isChecked());
}

TEST_F(MainWindowOnQt, CloseButtonAsksAndNeverWritesSettings) {
    QString question;
    AnswerNextMessageBox(QMessageBox::No, &question);
    // close() returns only after the question has been answered. No must leave the window open, so
    // that the same window can be closed again below.
    window.close();
    EXPECT_EQ(question, "Are you sure you want to exit?");
    EXPECT_TRUE(window.isVisible());

    AnswerNextMessageBox(QMessageBox::Yes, nullptr);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(testing::FileExists(dir.File("kyn.ini")));
}

TEST_F(MainWindowOnQt, ExitMenuItemAsksToo) {
    QString question;
    AnswerNextMessageBox(QMessageBox::No, &question);
    // Command 125 is also the one behind Alt+X. The menu route must ask the same question as the
    // close button and likewise leave no settings file.
    window.ActionFor(125)->trigger();
    EXPECT_EQ(question, "Are you sure you want to exit?");
    EXPECT_TRUE(window.isVisible());
    AnswerNextMessageBox(QMessageBox::Yes, nullptr);
    window.ActionFor(125)->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(testing::FileExists(dir.File("kyn.ini")));
}

int CountPixels(const QImage& image, const std::function<bool(QColor)>& match) {
    int n = 0;
    // The predicate's bool adds 1 for a match and 0 otherwise.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y));
    return n;
}

// Text is drawn smoothed: its pixels lie between its colour and the white
// background, so pure blue keeps its full blue and the plot's navy does not.
bool Bluish(QColor c) {
    // Blue text half covering a white pixel gives about (128, 128, 255) and counts. Navy at half
    // cover gives about (128, 128, 192) and fails on blue. White fails the limit on red, as does a
    // very faint edge such as (240, 240, 255).
    return c.blue() == 255 && c.red() == c.green() && c.red() < 230;
}
bool NavyFrame(QColor c) {
    // An exact match, so smoothed edge pixels of navy text or lines are not counted.
    return c == QColor(0, 0, 128);
}

TEST_F(MainWindowOnQt, EmptyPictureShowsTheReportThenThePlot) {
    program.discoveryReport.Assign("NI-DAQ version 0500 detected\nSlot #03: AT-MIO-16XE-50");
    // The report was assigned directly to the program, so the window has to be told to paint anew
    // before the grab.
    window.Invalidate(true);
    const QImage report = window.Picture()->grab().toImage();
    EXPECT_GT(CountPixels(report, Bluish), 20);

    testing::AddCurve(program.pictures.CurrentPicture, {{0, 0}, {1, 1}, {2, 4}});
    program.AutoScale = true;
    // Both the curve and the scale mode were changed behind the window's back; this brings the
    // view up to date with them.
    app::RefreshAllViews(program);
    const QImage plot = window.Picture()->grab().toImage();
    // Not a single pixel of the report may be left once the picture holds a curve.
    EXPECT_EQ(CountPixels(plot, Bluish), 0);
    EXPECT_GT(CountPixels(plot, NavyFrame), 100); // the frame and its ticks
    EXPECT_GT(program.plotView.plotWidth, 0);
}

// A picture's first paint goes straight onto the window, without the image;
// the next one draws the image and copies it. Both show the same pixels,
// for the board report and for a plot.
TEST_F(MainWindowOnQt, APicturesFirstPaintShowsWhatItsImageShows) {
    PictureArea* area = window.Picture();
    const auto shown = [&] { return area->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    program.discoveryReport.Assign("NI-DAQ version 0500 detected\nSlot #03: AT-MIO-16XE-50");
    for (const bool plot : {false, true}) {
        SCOPED_TRACE(plot ? "plot" : "report");
        if (plot) {
            testing::AddCurve(program.pictures.CurrentPicture, {{0, 0}, {1, 1}, {2, 4}});
            program.AutoScale = true;
        }
        area->MarkStale();
        const QImage straight = shown();
        EXPECT_FALSE(area->ImageIsCurrent());
        const QImage through = shown();
        EXPECT_TRUE(area->ImageIsCurrent());
        EXPECT_GT(CountPixels(straight, plot ? NavyFrame : Bluish), 20);
        EXPECT_EQ(straight, through);
        EXPECT_EQ(through, area->Image().convertToFormat(QImage::Format_RGB32));
    }
}

// Whatever the screen font makes of the labels, none runs off the plot's
// edges: the first and last pixel columns and the last row stay white.
TEST_F(MainWindowOnQt, LabelsFitInsideThePlotInTheScreenFont) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        const char* xUnit;
        const char* yUnit;
    };
    const Case cases[] = {
        {"negative hundreds in mA", 0, -0.2f, 10, 0.1f, "Clk", "A"},
        {"per cent", -5, -180, 5, 190, "A", "%"},
        {"long units", 0, 0, 1e-3f, 2e-6f, "Ohm*cm", "Ohm*cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& picture = program.pictures.CurrentPicture;
        ClearCurveSet(picture);
        testing::AddCurve(picture, {{c.x0, c.y0}, {c.x1, c.y1}});
        picture.info.xUnit.Assign(c.xUnit);
        picture.info.yUnit.Assign(c.yUnit);
        program.AutoScale = true;
        app::RefreshAllViews(program);
        const QImage plot = window.Picture()->grab().toImage();
        ASSERT_GT(plot.width(), 100);
        const auto white = [](QColor p) { return p == QColor(Qt::white); };
        int inked = 0;
        for (int y = 0; y < plot.height(); ++y)
            inked += !white(plot.pixelColor(0, y)) + !white(plot.pixelColor(plot.width() - 1, y));
        for (int x = 0; x < plot.width(); ++x)
            inked += !white(plot.pixelColor(x, plot.height() - 1));
        EXPECT_EQ(inked, 0);
    }
}

// A placement larger than the screen (right and bottom edges taken as the
// screen's own) is fitted to the screen, so nothing of the plot is off it.
TEST_F(MainWindowOnQt, APlacementLargerThanTheScreenFitsOnIt) {
    const QRect screen = window.screen()->availableGeometry();
    window.Place({screen.x(), screen.y(), screen.width() + 1, screen.height() + 1});
    QTest::qWait(50);
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on "
        << screen.width() << "x" << screen.height();
}

// A tool window procedure that does nothing.
struct IdleTool : platform::DialogProcedure {};

// Tool windows open over the main window's plot, under its menu bar, and
// whole on the screen even when the main window stands at the screen's
// edge; closing one gives the keyboard back to the main window.
TEST_F(MainWindowOnQt, ToolWindowsOpenOverThePlotOnTheScreen) {
    platform::DialogTemplate t;
    t.caption = "Tool";
    t.cx = 120;
    t.cy = 80;
    const QRect screen = window.screen()->availableGeometry();
    struct Case {
        const char* where;
        QPoint mainAt;
    };
    for (const Case& c : {Case{"inside", QPoint(50, 60)},
                          Case{"at the right edge", QPoint(screen.right() - 100, 60)}}) {
        SCOPED_TRACE(c.where);
        window.move(c.mainAt);
        QTest::qWait(20);
        IdleTool proc;
        auto tool = host.CreateModelessDialog(t, host.HandleOf(&window), proc, 0);
        ASSERT_NE(tool, nullptr);
        QWidget* w = static_cast<QtDialog*>(tool.get())->Widget();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                            << "x" << frame.height() << " on " << screen.width();
        const int menuBottom =
            window.menuBar()->mapToGlobal(QPoint(0, window.menuBar()->height())).y();
        EXPECT_GE(frame.top(), menuBottom) << "not over the menu bar";
        if (std::string(c.where) == "inside")
            EXPECT_EQ(frame.topLeft(), window.centralWidget()->mapToGlobal(QPoint(0, 0)));

        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
        w->hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }))
            << "the keyboard is back";
    }
}

// File > Catalog... opens its window over the plot too, not at (0, 0) over
// the menu bar, where a window without a window manager would stand; its
// Close button gives the keyboard back to the main window.
TEST_F(MainWindowOnQt, TheCatalogWindowOpensUnderTheMenuBar) {
    ::setenv("QUORBIT_CATALOG", dir.File("c.sqlite").c_str(), 1);
    app::AttachCatalog(program, false);
    ::unsetenv("QUORBIT_CATALOG");
    ASSERT_TRUE(program.catalog);
    window.move(0, 0);
    QTest::qWait(20);
    QtCatalogWindows windows(host);
    ASSERT_TRUE(windows.ShowCatalog(program));
    QWidget* w = windows.Window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QRect frame = w->frameGeometry();
    const int menuBottom = window.menuBar()->mapToGlobal(QPoint(0, window.menuBar()->height())).y();
    EXPECT_GE(frame.top(), menuBottom) << frame.x() << "," << frame.y();
    EXPECT_EQ(frame.top(), window.centralWidget()->mapToGlobal(QPoint(0, 0)).y());

    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
    QPushButton* close = nullptr;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == "C&lose")
            close = b;
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }))
        << "the keyboard is back";
}

// A dialog of the main window placed at its origin (Curve Styles, Export
// Size) opens over the plot, not over the menu bar.
TEST_F(MainWindowOnQt, DialogsOfTheMainWindowOpenUnderItsMenuBar) {
    platform::DialogTemplate t;
    t.caption = "Styles";
    t.cx = 120;
    t.cy = 80;
    t.controls = {
        {platform::IdCancel, platform::ControlKind::Button, "&Cancel", 4, 4, 40, 14, 0, {}}};
    QRect seen;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen = dialog->frameGeometry();
        static_cast<QDialog*>(dialog)->done(0);
    });
    poll->start(5);
    struct Closing : platform::DialogProcedure {
        void OnCommand(platform::Dialog& d, int id, int) override {
            if (id == platform::IdCancel)
                d.EndDialog(0);
        }
    } proc;
    host.RunModalDialog(t, host.HandleOf(&window), proc, 0);
    ASSERT_FALSE(seen.isNull());
    const int menuBottom = window.menuBar()->mapToGlobal(QPoint(0, window.menuBar()->height())).y();
    EXPECT_GE(seen.top(), menuBottom);
    EXPECT_TRUE(window.screen()->availableGeometry().contains(seen));
}

// The help window: over the plot, closed by its Close button, Escape or
// Ctrl+W, each time with the keyboard back at the main window.
TEST_F(MainWindowOnQt, HelpWindowClosesByButtonEscapeAndCtrlW) {
    QtHelpViewer viewer(&window);
    for (const char* how : {"button", "escape", "ctrl+w"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(viewer.ShowContents());
        HelpWindow* help = viewer.Window();
        ASSERT_NE(help, nullptr);
        // The help window owned by the main window counts as active for Qt
        // while the main one still is: wait for the help window itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == help; }));
        const int menuBottom =
            window.menuBar()->mapToGlobal(QPoint(0, window.menuBar()->height())).y();
        EXPECT_GE(help->frameGeometry().top(), menuBottom);
        if (std::string(how) == "button") {
            QPushButton* close = nullptr;
            for (QPushButton* b : help->findChildren<QPushButton*>())
                if (b->text() == "Close")
                    close = b;
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
        } else if (std::string(how) == "escape") {
            QTest::keyClick(help->Browser(), Qt::Key_Escape);
        } else {
            QTest::keyClick(help->Browser(), Qt::Key_W, Qt::ControlModifier);
        }
        EXPECT_FALSE(help->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    }
}

TEST_F(MainWindowOnQt, MouseZoomsAndRightClickReturns) {
    testing::AddCurve(program.pictures.CurrentPicture, {{0, 0}, {10, 10}});
    program.AutoScale = true;
    app::RefreshAllViews(program);
    PictureArea* area = window.Picture();
    // This copy keeps its pixels while the area goes on painting: QImage shares its data only
    // until one side is changed.
    const QImage before = area->Image();

    // Press, move and release make up one drag, 220 pixels wide and 230 high. The band is looked
    // at between the move and the release, while the drag is still open.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(area, QPoint(420, 380));
    // The rubber band is on the picture now.
    EXPECT_NE(area->Image(), before);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(420, 380));
    EXPECT_FALSE(program.AutoScale);
    // Both ranges must come out ascending, although pixel rows count downwards.
    EXPECT_LT(program.fixedView.minX, program.fixedView.maxX);
    EXPECT_LT(program.fixedView.minY, program.fixedView.maxY);

    QTest::mouseClick(area, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_TRUE(program.AutoScale);
    // Back to the automatic view: the same picture as before the zoom.
    EXPECT_EQ(area->Image(), before);
}

// The export's sizes count with the screen's real resolution, the one the
// plot's millimetres are drawn with (a 100 dpi screen was taken for 96).
TEST_F(MainWindowOnQt, ExportSizeCountsWithTheScreensOwnResolution) {
    const QScreen* screen = window.Picture()->screen();
    ASSERT_NE(screen, nullptr);
    const QSizeF mm = screen->physicalSize();
    ASSERT_GT(mm.width(), 0);
    EXPECT_NEAR(window.ScreenDotsPerInch(), screen->geometry().width() * 25.4 / mm.width(), 1.0);
}

TEST_F(MainWindowOnQt, ExportAsWritesTheShownWindowAsAPng) {
    QtPlotExporter exporter;
    // The program holds a plain pointer, so the exporter has to live through every trigger in this
    // test.
    program.plotExporter = &exporter;
    testing::AddCurve(program.pictures.CurrentPicture, {{0, 0}, {1, 1}, {2, 4}});
    program.AutoScale = true;
    app::RefreshAllViews(program);
    QAction* action = window.ActionFor(app::CmdExportPlot);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->text(), "PDF, PNG, SVG...");

    const std::string path = dir.File("shown.png");
    // Both answers are prepared before the trigger: the fake file dialog hands out the path, and
    // the timer accepts the size as offered.
    fileDialogs.answers.push_back(testing::FakeFileDialogs::Chosen(path));
    QSize offered;
    AnswerNextExportSize(0, 0, &offered);
    action->trigger();
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    // The window's aspect, at 300 dpi.
    const QSize shown = window.Picture()->size();
    // At 96 dots per inch the factor is 300 / 96 = 3.125, so a picture 800 pixels wide becomes
    // 2500. One pixel of tolerance allows for rounding.
    const double scale = 300.0 / window.ScreenDotsPerInch();
    EXPECT_EQ(image.size(), offered);
    EXPECT_NEAR(image.width(), shown.width() * scale, 1.0);
    EXPECT_NEAR(image.height(), shown.height() * scale, 1.0);
    EXPECT_GT(CountPixels(image, NavyFrame), 100);

    // A chosen size; nothing drawn reaches the edges of the image.
    const std::string big = dir.File("big.png");
    fileDialogs.answers.push_back(testing::FakeFileDialogs::Chosen(big));
    AnswerNextExportSize(3000, 2000);
    action->trigger();
    const QImage large(QString::fromStdString(big));
    ASSERT_EQ(large.size(), QSize(3000, 2000));
    int edgeInk = 0;
    // Reads row 0 and column 0; each pixel that is not pure white adds 1.
    for (int x = 0; x < large.width(); ++x)
        edgeInk += large.pixelColor(x, 0) != Qt::white;
    for (int y = 0; y < large.height(); ++y)
        edgeInk += large.pixelColor(0, y) != Qt::white;
    EXPECT_EQ(edgeInk, 0);

    // A folder that does not exist: the file cannot be made, and the user
    // is told so.
    QString message;
    // Two timers wait at once here, and neither takes the other's dialog: this one accepts only a
    // QMessageBox, the other only the title Export Size.
    AnswerNextMessageBox(QMessageBox::Ok, &message);
    const std::string missing = dir.File("missing/shown.png");
    fileDialogs.answers.push_back(testing::FakeFileDialogs::Chosen(missing));
    AnswerNextExportSize(0, 0);
    action->trigger();
    EXPECT_EQ(message.toStdString(), "Unable to write " + missing);
    EXPECT_FALSE(testing::FileExists(missing));
}

TEST_F(MainWindowOnQt, PrintAndExportOpenThePrintModuleBeforeAnythingElse) {
    testing::AddCurve(program.pictures.CurrentPicture, {{0, 0}, {1, 1}, {2, 4}});
    // Nothing creates this file in the fresh folder, so loading it has to fail.
    const std::string absent = dir.File("libquorbit-print.so");
    PrintModuleLoader missing(absent);
    ModulePrintDialog printDialog(host, missing);
    ModulePlotExporter exporter(missing);
    program.printDialog = &printDialog;
    program.plotExporter = &exporter;
    // The braces turn both commands into int, which gives the list a single element type, and they
    // refuse a narrowing conversion.
    for (const int command : {int{app::CmdPrint}, int{app::CmdExportPlot}}) {
        SCOPED_TRACE(command);
        QString message;
        AnswerNextMessageBox(QMessageBox::Ok, &message);
        // An answer is ready although no file dialog should open. If one did, the request would be
        // recorded and the check on saveRequests would fail.
        fileDialogs.answers.push_back(testing::FakeFileDialogs::Chosen(dir.File("plot.pdf")));
        window.ActionFor(command)->trigger();
        // The end of the message is glibc's wording for a library that is not there, so the text
        // is tied to that loader.
        EXPECT_EQ(message.toStdString(), "Printing and export need the module " + absent +
                                             ", which can not be loaded:\ncannot open shared "
                                             "object file: No such file or directory");
        // Nothing else: no file dialog asked, no job counted.
        EXPECT_TRUE(fileDialogs.saveRequests.empty());
        EXPECT_EQ(program.printJobCounter, 0);
    }
    // The answers queued in the loop were never used up; left in place, they could be handed out
    // instead of the SVG path below.
    fileDialogs.answers.clear();

    // The program's module: Export As goes on to the file.
    PrintModuleLoader present(QUORBIT_PRINT_MODULE_PATH);
    ModulePlotExporter moduleExporter(present);
    program.plotExporter = &moduleExporter;
    const std::string path = dir.File("shown.svg");
    fileDialogs.answers.push_back(testing::FakeFileDialogs::Chosen(path));
    AnswerNextExportSize(0, 0);
    window.ActionFor(app::CmdExportPlot)->trigger();
    EXPECT_TRUE(present.Loaded());
    // The loop above recorded no request, so this is the first and only one.
    EXPECT_EQ(fileDialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(testing::FileExists(path));
}

TEST(PictureControlOnQt, DrawsThePictureInsideItsFrame) {
    // Only the picture class is built here; another class name gives null.
    EXPECT_EQ(CreatePictureControl("Indicator", "153", nullptr), nullptr);
    // Created without a parent, so the unique_ptr is the sole owner.
    std::unique_ptr<QWidget> w(CreatePictureControl(resources::kPictureClassName, "153", nullptr));
    ASSERT_NE(w, nullptr);
    // The size fixes the corner checked below: the last pixel of 136 by 64 is (135, 63).
    w->resize(136, 64);
    const QImage image = w->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(135, 63), QColor(0, 0, 0));
    // The junction's electrodes are blue, its barrier red.
    EXPECT_GT(CountPixels(image, [](QColor c) { return c.blue() > c.red() + 60; }), 500);
    EXPECT_GT(CountPixels(image, [](QColor c) { return c.red() > c.blue() + 100; }), 50);
}

} // namespace
} // namespace quorbit::qt
