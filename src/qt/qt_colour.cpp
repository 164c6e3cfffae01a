// The colour chooser of the Qt host: the toolkit's colour dialog.
#include <QColorDialog>

#include "qt/qt_host.h"

namespace quorbit::qt {

bool QtHost::ChooseColour(platform::WindowHandle owner, std::uint32_t& rgb) {
    // The low byte of rgb is red, the next green, the third blue, so 0x000080FF opens the dialog
    // at red 255, green 128, blue 0.
    const QColor start(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>((rgb >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(start, WidgetOf(owner), QStringLiteral("Colour"));
    // Cancelling gives an invalid colour; rgb then keeps its old value.
    if (!chosen.isValid())
        return false;
    rgb = static_cast<std::uint32_t>(chosen.red()) |
          (static_cast<std::uint32_t>(chosen.green()) << 8) |
          (static_cast<std::uint32_t>(chosen.blue()) << 16);
    return true;
}

} // namespace quorbit::qt
