// The main window's Qt shell: title, close button and, later, the menu,
// the picture and the mouse. What it does lives outside this folder.
#pragma once

#include <QMainWindow>

#include "shell/ui.h"

namespace quorbit::qt {

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(Ui& ui);

protected:
    // The close button goes through the exit question, as the system menu's
    // Close item does.
    void closeEvent(QCloseEvent* event) override;

private:
    Ui& ui_;
};

} // namespace quorbit::qt
