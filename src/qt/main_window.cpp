#include "qt/main_window.h"

#include <QCloseEvent>

#include "shell/program_exit.h"

namespace quorbit::qt {

MainWindow::MainWindow(Ui& ui) : ui_(ui) {
    setWindowTitle("VaziZovezadivo");
    setObjectName("Kyn");
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (ConfirmExit(ui_))
        event->accept();
    else
        event->ignore();
}

} // namespace quorbit::qt
