// The Map window over Qt: the picture as a colour map (one row per curve at
// its Sweep 2 current), the choice of value, colour scale and limits above
// it, a crosshair that reads x, y and the value under the mouse into the
// status line, and a click that makes the row's curve the cursor curve.
// What is drawn and what a pixel means is decided outside this folder; this
// is the widgets, the mouse and the file and printer dialogs.
#pragma once

#include <QWidget>

#include "app/program.h"
#include "plot/map_model.h"
#include "plot/map_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quorbit::qt {

class MapWindow;

// The map itself, with the crosshair.
class MapArea : public QWidget {
public:
    explicit MapArea(MapWindow& owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MapWindow& owner_;
    QPoint mouse_{-1, -1};
};

class MapWindow : public QWidget, public MapWindowPort {
public:
    MapWindow(app::Program& program, QWidget* mainWindow);
    ~MapWindow() override;

    // MapWindowPort
    void Toggle() override;
    bool IsOpen() const override { return isVisible(); }
    void Refresh() override;

    const MapModel& Model() const { return model_; }
    const MapUnits& Units() const { return source_.units; }
    const MapGeometry& Geometry() const { return geometry_; }
    MapArea* Area() const { return area_; }
    // The status line: what the map holds, or the reading under the mouse.
    QString StatusLine() const;

    // Draws the map on a canvas, remembering where for the mouse.
    void Paint(platform::Canvas& canvas, const platform::Rect& area, bool onScreen);
    void ShowReading(const MapHit* hit);
    void PickCurve(std::uint16_t curve);

    // Export As and Print of the map; the file dialog and the size are asked
    // here. True when the file was written or the page printed.
    bool ExportTo(const std::string& path);
    bool Print();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SettingsChanged();
    void ShowSettings();
    void SaveGeometry();
    void ShowStatus();
    void KeepOnScreen();
    void ExportAs();

    app::Program& program_;
    MapModel model_;
    MapSource source_;
    CurveSet derivative_;
    MapSettings settings_;
    MapGeometry geometry_;
    MapArea* area_ = nullptr;
    QComboBox* value_ = nullptr;
    QComboBox* palette_ = nullptr;
    QComboBox* scale_ = nullptr;
    QCheckBox* autoLimits_ = nullptr;
    QLineEdit* low_ = nullptr;
    QLineEdit* high_ = nullptr;
    QLabel* status_ = nullptr;
    std::string reading_;
    bool loading_ = false;
    bool placed_ = false;
};

} // namespace quorbit::qt
