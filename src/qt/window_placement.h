// Where a tool window opens and where the keyboard goes when it closes.
// Without a window manager a new window would stand at (0, 0), over the main
// window's menu bar; tool windows open over the main window's plot instead,
// whole on the screen, and closing one hands the focus back to the main
// window.
#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace quorbit::qt {

// The top-left corner for a window of `size` placed `offset` from the top
// left of the owner's plot (the central widget of the main window that owns
// it, else the owner's client area), moved as little as needed to lie wholly
// on the owner's screen, and stepped down and right past any tool window
// already standing there.
QPoint ToolWindowPlace(const QWidget* owner, QPoint offset, QSize size);

// `at` moved as little as needed for a window of `size` to lie wholly on the
// screen it is on (or the one `near` is on).
QPoint KeptOnScreen(QPoint at, QSize size, const QWidget* near);

// Gives the keyboard back to the window that owns `closing`; for a tool
// window that held it when it closed.
void ReturnFocusToOwner(QWidget* closing);

} // namespace quorbit::qt
