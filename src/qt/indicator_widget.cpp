#include "qt/indicator_widget.h"

#include "qt/picture_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <utility>

#include "qt/canvas_control.h"
#include "qt/qt_canvas.h"

namespace quorbit::qt {

IndicatorWidget::IndicatorWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromUtf8(kIndicatorClassName.data(),
                                    static_cast<qsizetype>(kIndicatorClassName.size())));
    // The paint covers the whole control; there is no background to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

void IndicatorWidget::SetText(std::string_view text) {
    state_.text = std::string(text);
    update();
}

void IndicatorWidget::SetIndicatorFont(std::optional<platform::Font> font, bool redraw) {
    if (quorbit::SetIndicatorFont(state_, std::move(font), redraw))
        SetText(std::string(state_.text));
}

void IndicatorWidget::paintEvent(QPaintEvent* event) {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (pixels.isEmpty())
        return;
    if (picture_.size() != pixels) {
        picture_ = QImage(pixels, QImage::Format_RGB32);
        if (picture_.isNull())
            return;
    }
    picture_.setDevicePixelRatio(dpr);
    // The image measures text as the widget does.
    picture_.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
    picture_.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
    {
        QPainter painter(&picture_);
        // Without a font of its own the control writes in its dialog's font,
        // the one the dialog hands every control when it is made.
        painter.setFont(font());
        QtCanvas canvas(painter);
        const platform::Rect client{0, 0, width(), height()};
        PaintIndicator(canvas, client, state_);
    }
    QPainter screen(this);
    screen.drawImage(QPoint(0, 0), picture_);
}

QWidget* CreateCustomControl(std::string_view className, std::string_view text, QWidget* parent) {
    if (QWidget* picture = CreatePictureControl(className, text, parent))
        return picture;
    if (QWidget* canvas = CreateCanvasControl(className, parent))
        return canvas;
    if (className != kIndicatorClassName)
        return nullptr;
    auto* indicator = new IndicatorWidget(parent);
    indicator->SetText(text);
    return indicator;
}

bool SetCustomControlText(QWidget* control, std::string_view text) {
    auto* indicator = dynamic_cast<IndicatorWidget*>(control);
    if (!indicator)
        return false;
    indicator->SetText(text);
    return true;
}

} // namespace quorbit::qt
