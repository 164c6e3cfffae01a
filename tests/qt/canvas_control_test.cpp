// The "Canvas" control on real widgets: the program's painter draws it, a
// repaint runs the painter at once, and a minimised dialog tells its
// procedure when it is restored.
#include "qt/canvas_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "qt/qt_dialog.h"
#include "qt/qt_host.h"

namespace quorbit::qt {
namespace {

class Restores : public platform::DialogProcedure {
public:
    int restores = 0;
    void OnRestore(platform::Dialog&) override { ++restores; }
};

platform::DialogTemplate CanvasTemplate() {
    platform::DialogTemplate t;
    t.cx = 100;
    t.cy = 80;
    t.minimiseBox = true;
    t.controls = {
        {1069, platform::ControlKind::Custom, "", 10, 10, 20, 50, 0, platform::kCanvasControlClass},
        {1070, platform::ControlKind::Label, "T =", 40, 10, 20, 10, 0, {}},
    };
    return t;
}

TEST(CanvasControlTest, ThePainterDrawsTheControl) {
    QtHost host;
    Restores proc;
    QtDialog d(host, CanvasTemplate(), nullptr, proc, false);
    auto* canvas = dynamic_cast<CanvasControlWidget*>(d.ControlWidget(1069));
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(d.SetControlPainter(1070, {})) << "a label is no canvas";

    int paints = 0;
    int level = 0;
    ASSERT_TRUE(d.SetControlPainter(1069, [&](platform::Canvas& c, const platform::Rect& r) {
        ++paints;
        level = r.Height() / 2;
        c.FillRect({0, 0, r.right, level}, platform::Rgb(192, 192, 192));
        c.FillRect({0, level, r.right, r.bottom}, platform::Rgb(0, 128, 255));
    }));
    const QImage image = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(paints, 0);
    EXPECT_EQ(image.pixel(2, 1) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(image.pixel(2, image.height() - 1) & 0xFFFFFF, 0x0080FFu);

    d.ShowModeless();
    QApplication::processEvents();
    const int before = paints;
    d.RepaintControl(1069);
    EXPECT_GT(paints, before) << "a repaint draws at once";
}

TEST(CanvasControlTest, RestoringAMinimisedWindowTellsTheProcedure) {
    QtHost host;
    Restores proc;
    QtDialog d(host, CanvasTemplate(), nullptr, proc, false);
    EXPECT_TRUE(d.Widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    d.ShowModeless();
    EXPECT_FALSE(d.IsMinimised());
    d.Widget()->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(d.IsMinimised());
    EXPECT_EQ(proc.restores, 0);
    d.Widget()->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_FALSE(d.IsMinimised());
    EXPECT_EQ(proc.restores, 1);
}

} // namespace
} // namespace quorbit::qt
