// The window's own menu of a tool window (the Cursors window's curves),
// which under Windows extends the title bar's system menu. A window
// manager's system menu cannot be extended from here, so the menu opens from
// a right click on the window and from any button the template marks as the
// window's menu button.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "platform/dialog.h"

class QPoint;

namespace quorbit::qt {

// Shows the menu at the screen position and returns the id chosen, or 0.
// Items marked newColumn start a new column, as a menu bar break does.
int ExecWindowMenu(const std::vector<platform::WindowMenuItem>& items, const QPoint& at,
                   QWidget* parent);

} // namespace quorbit::qt
