/*
 * Lets the program's own drawing fill a widget by wrapping a fresh Qt painter in a canvas at each
 * paint, and makes such a widget for the one class name it accepts.
 */
#include "qt/picture_widget.h"

#include <QPainter>

#include "qt/qt_canvas.h"
#include "resources/about_pictures.h"

namespace quorbit::qt {

PictureWidget::PictureWidget(std::string_view text, QWidget* parent)
    : QWidget(parent), text_(text) {}

void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    resources::DrawPictureControl(text_, canvas, platform::Rect{0, 0, width(), height()});
}

QWidget* CreatePictureControl(std::string_view className, std::string_view text, QWidget* parent) {
    if (className != resources::kPictureClassName)
        return nullptr;
    // A parent, when given, deletes the widget; without one that falls to the caller.
    return new PictureWidget(text, parent);
}

} // namespace quorbit::qt
