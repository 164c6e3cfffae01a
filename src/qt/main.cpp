// The program's entry: the directory and the options come first, before any
// window or toolkit object exists, so that an option error ends the program
// with its message on the standard error stream and nothing else. Then the
// main window is made and the start-up sequence runs before the message
// loop; a refusal (no driver, no boards) ends the program with 0. What ends
// the sequence (the catalog, the offer of an interrupted measurement, the
// about box) waits until the main window is on the screen, so that the
// window comes up without waiting for them.
#include <clocale>
#include <functional>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "app/program.h"
#include "app/startup.h"
#include "app/system_info.h"
#include "qt/catalog_window.h"
#include "qt/deferred_icon_style.h"
#include "qt/help_window.h"
#include "qt/main_window.h"
#include "qt/print_loader.h"
#include "qt/qt_file_dialog.h"
#include "qt/qt_host.h"
#include "qt/text_window.h"
#include "shell/entry.h"

namespace {

// Runs `run` once, from the message loop, after `window` is first exposed
// (the toolkit draws a window when it is exposed), or after a while if it
// never is (a window started minimised).
class AfterFirstExpose : public QObject {
public:
    AfterFirstExpose(QWindow* window, std::function<void()> run) : run_(std::move(run)) {
        if (window != nullptr && !window->isExposed())
            window->installEventFilter(this);
        else
            QMetaObject::invokeMethod(
                this, [this] { Run(); }, Qt::QueuedConnection);
        QTimer::singleShot(500, this, [this] { Run(); });
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            QMetaObject::invokeMethod(
                this, [this] { Run(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void Run() {
        if (done_)
            return;
        done_ = true;
        run_();
    }

    std::function<void()> run_;
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv) {
    quorbit::ProgramEntry entry;
    if (!quorbit::EnterProgram(entry, argc, argv))
        return 1;

    QApplication application(argc, argv);
    // Files and settings are written with a decimal point whatever the
    // user's locale says; the toolkit has just taken the locale from the
    // environment.
    std::setlocale(LC_NUMERIC, "C");
    // The exit question decides when the program ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    // The menu bar's icon is read when first shown, not while the window is
    // made: reading it opens all of Qt's image-format plugins.
    QApplication::setStyle(new quorbit::qt::DeferredIconStyle(QApplication::style()->name()));

    quorbit::qt::QtHost host;
    quorbit::qt::QtFileDialogs fileDialogs(host);
    quorbit::app::ProcSystemInfo systemInfo;
    // Printing and export live in a module beside the program, opened the
    // first time one of them is asked for.
    quorbit::qt::PrintModuleLoader printModule(
        quorbit::qt::PrintModulePathBeside(quorbit::ExecutablePath()));
    quorbit::qt::ModulePrintDialog printDialog(host, printModule);
    quorbit::qt::ModulePlotExporter plotExporter(printModule);
    quorbit::qt::QtTextViewer textViewer(host);
    quorbit::app::Program program(entry, {.host = host,
                                          .fileDialogs = fileDialogs,
                                          .systemInfo = systemInfo,
                                          .printDialog = &printDialog,
                                          .plotExporter = &plotExporter,
                                          .textViewer = &textViewer});
    quorbit::qt::MainWindow window(host);
    program.AttachWindow(window);
    window.SetProgram(program);
    window.SetDestroyHandler([] { QCoreApplication::exit(0); });
    quorbit::qt::QtHelpViewer help(&window);
    program.help = &help;
    program.catalogWanted = true;
    quorbit::qt::QtCatalogWindows catalogWindows(host);
    program.catalogWindow = &catalogWindows;

    if (!quorbit::app::BeginStartUpSequence(program))
        return 0;
    window.show();
    AfterFirstExpose about(window.windowHandle(),
                           [&program] { quorbit::app::FinishStartUpSequence(program); });
    return application.exec();
}
