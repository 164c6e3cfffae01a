/*
 * Chooses where tool windows open and returns the focus when they close. ToolWindowPlace finds a
 * starting point, has KeptOnScreen pull it onto the screen, then steps away from visible windows,
 * pulling each new point back in as well.
 */
#include "qt/window_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quorbit::qt {

QPoint ToolWindowPlace(const QWidget* owner, QPoint offset, QSize size) {
    QPoint origin(0, 0);
    const QWidget* main = owner ? owner->window() : nullptr;
    if (const auto* mw = qobject_cast<const QMainWindow*>(main); mw && mw->centralWidget())
        origin = mw->centralWidget()->mapToGlobal(QPoint(0, 0));
    else if (owner)
        origin = owner->mapToGlobal(QPoint(0, 0));
    // Several tool windows opened at one place would hide each other: each
    // further one steps down and right past those already there.
    QPoint at = KeptOnScreen(origin + offset, size, main);
    constexpr int kStep = 24;
    // The limit also ends the search when clamping in a screen corner yields the same occupied
    // point again; the last point is then used as it is.
    for (int tries = 0; tries < 16; ++tries) {
        bool taken = false;
        // Corners less than 12 pixels apart, across and down added, count as one place. With a
        // window at (100, 100), (105, 104) is 9 away, so the next try is (129, 128).
        for (const QWidget* top : QApplication::topLevelWidgets())
            if (top != main && top->isVisible() && !top->isModal() &&
                (top->frameGeometry().topLeft() - at).manhattanLength() < kStep / 2)
                taken = true;
        if (!taken)
            break;
        at = KeptOnScreen(at + QPoint(kStep, kStep), size, main);
    }
    return at;
}

QPoint KeptOnScreen(QPoint at, QSize size, const QWidget* near) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen && near)
        screen = near->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return at;
    const QRect room = screen->availableGeometry();
    // In a room from 0 to 1920, a window 600 wide asked for at 1500 goes to 1320. One 2000 wide
    // would get -80, so the outer max puts its left edge at 0.
    at.setX(std::max(room.left(), std::min(at.x(), room.left() + room.width() - size.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.top() + room.height() - size.height())));
    return at;
}

void ReturnFocusToOwner(QWidget* closing) {
    if (!closing)
        return;
    QWidget* owner = closing->parentWidget() ? closing->parentWidget()->window() : nullptr;
    if (!owner || owner == closing || !owner->isVisible())
        return;
    owner->activateWindow();
}

} // namespace quorbit::qt
