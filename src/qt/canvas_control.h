// The "Canvas" control class: a control the program paints itself through
// the painter it hands the dialog (the thermometer column of the
// Temperature window).
#pragma once

#include <QWidget>
#include <string_view>

#include "platform/dialog.h"

namespace quorbit::qt {

class CanvasControlWidget : public QWidget {
public:
    explicit CanvasControlWidget(QWidget* parent = nullptr);
    void SetPainter(platform::ControlPainter painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::ControlPainter painter_;
};

// A canvas control for the class the templates name it by; null for any
// other class.
QWidget* CreateCanvasControl(std::string_view className, QWidget* parent);

} // namespace quorbit::qt
