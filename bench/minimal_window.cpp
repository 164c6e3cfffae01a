// The least a Qt Widgets program does to show its main window: the
// start-up benchmark's anchor for the program's first window. With
// "--menu" the window has a menu bar with the program's menu titles, so
// that it draws text as the program's window does (which brings in the
// font database).
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--menu") == 0)
        for (const char* title :
             {"&File", "&Edit", "&Measure", "M&ath", "&Tools", "&Options", "&Help"})
            window.menuBar()->addMenu(title);
    window.resize(800, 600);
    window.show();
    return application.exec();
}
