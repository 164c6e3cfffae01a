#include "qt/canvas_control.h"

#include <QPainter>
#include <utility>

#include "qt/qt_canvas.h"

namespace quorbit::qt {

CanvasControlWidget::CanvasControlWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(platform::kCanvasControlClass));
}

void CanvasControlWidget::SetPainter(platform::ControlPainter painter) {
    painter_ = std::move(painter);
    update();
}

void CanvasControlWidget::paintEvent(QPaintEvent*) {
    if (!painter_)
        return;
    QPainter painter(this);
    QtCanvas canvas(painter);
    painter_(canvas, platform::Rect{0, 0, width(), height()});
}

QWidget* CreateCanvasControl(std::string_view className, QWidget* parent) {
    if (className != platform::kCanvasControlClass)
        return nullptr;
    return new CanvasControlWidget(parent);
}

} // namespace quorbit::qt
