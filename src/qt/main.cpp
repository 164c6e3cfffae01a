// The program's entry: the directory and the options come first, before any
// window or toolkit object exists, so that an option error ends the program
// with its message on the standard error stream and nothing else.
#include <clocale>

#include <QApplication>

#include "qt/main_window.h"
#include "qt/qt_host.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    quorbit::ProgramEntry entry;
    if (!quorbit::EnterProgram(entry, argc, argv))
        return 1;

    QApplication app(argc, argv);
    // Files and settings are written with a decimal point whatever the
    // user's locale says; the toolkit has just taken the locale from the
    // environment.
    std::setlocale(LC_NUMERIC, "C");

    quorbit::qt::QtHost host;
    quorbit::Ui ui(host);
    quorbit::qt::MainWindow window(ui);
    ui.mainWindow = host.HandleOf(&window);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
