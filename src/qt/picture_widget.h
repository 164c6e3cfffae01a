// The picture control of the about box: one of the program's pictures,
// stretched to fill the control, drawn by the program's own drawing.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>

namespace quorbit::qt {

class PictureWidget : public QWidget {
public:
    // `text` is the control's window text: the picture's number.
    PictureWidget(std::string_view text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
};

// A picture control for the class the templates name it by; null for any
// other class.
QWidget* CreatePictureControl(std::string_view className, std::string_view text, QWidget* parent);

} // namespace quorbit::qt
