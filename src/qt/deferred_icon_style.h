// The application's style, deferring the one icon every menu bar asks for
// when it is made: the arrow of its extension button, shown only when the
// menus do not fit in the window. Reading that icon's image file is what
// makes Qt open every image-format plugin it has (SVG with the Qt SVG
// library, GIF, ICO, JPEG), a few milliseconds of each start; deferred, they
// are opened the first time an image really is needed (the first message
// box with an icon, a file dialog, the menu bar's arrow). Everything else is
// the default style's.
#pragma once

#include <QProxyStyle>

namespace quorbit::qt {

class DeferredIconStyle : public QProxyStyle {
public:
    // Over a new instance of the style named `baseStyle` (the one the
    // application chose: its default, or the one -style asked for).
    explicit DeferredIconStyle(const QString& baseStyle) : QProxyStyle(baseStyle) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace quorbit::qt
