// The "Indicator" control class as a Qt widget: it holds the control's
// fields and paints them through the program's indicator painting, into an
// off-screen image first and then onto the screen in one piece, so the bar
// never flickers while a measurement updates it four times a second.
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>
#include <string_view>

#include "plot/indicator.h"

namespace quorbit::qt {

class IndicatorWidget : public QWidget {
public:
    explicit IndicatorWidget(QWidget* parent = nullptr);

    // The fields. Whoever changes them calls update() afterwards, as the
    // control's users invalidate it after setting its window words.
    IndicatorState& State() { return state_; }
    const IndicatorState& State() const { return state_; }

    // The window text; the control is repainted.
    void SetText(std::string_view text);
    // The font of the text, used from the next paint; with `redraw` the text
    // is set again, which repaints now.
    void SetIndicatorFont(std::optional<platform::Font> font, bool redraw);

    // The last off-screen picture, as painted.
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IndicatorState state_;
    QImage picture_;
};

// The widget of a registered control class by its name, with the template's
// window text; null for a class the program does not register.
QWidget* CreateCustomControl(std::string_view className, std::string_view text, QWidget* parent);
// Hands a text set on a custom control to it; false when the widget is not
// one that shows a text of its own.
bool SetCustomControlText(QWidget* control, std::string_view text);

} // namespace quorbit::qt
