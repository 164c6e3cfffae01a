// The main window over Qt: the menu bar built from the menu data, one
// shortcut per entry of the accelerator table, the picture drawn by the
// program's paint (straight onto the window at its first paint, then into
// a backing image), and the mouse and close events handed to the program.
// What any of them does lives outside this folder.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/main_window_port.h"
#include "app/program.h"
#include "qt/qt_host.h"
#include "resources/accelerators.h"
#include "resources/menu.h"

class QAction;
class QPainter;
class QMenu;
class QShortcut;

namespace quorbit::qt {

class MapWindow;

// The client area: the picture, and the mouse.
class PictureArea : public QWidget {
public:
    explicit PictureArea(QWidget* parent);

    void SetProgram(app::Program* program) { program_ = program; }
    // The picture is drawn again at the next paint.
    void MarkStale() {
        stale_ = true;
        paintedStale_ = false;
    }
    // Draws on the image as it stands now (drawn again first if stale).
    // The image holds the picture once it was drawn over or painted twice;
    // a picture's first paint goes straight to the window.
    void DrawNow(const std::function<void(platform::Canvas&)>& draw);
    // The picture as an image, drawn now if it is stale.
    const QImage& Image();
    // Whether the image holds the picture as it stands.
    bool ImageIsCurrent() const { return !stale_ && image_.size() == size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Paint(QPainter& painter);
    void Render();

    app::Program* program_ = nullptr;
    QImage image_;
    bool stale_ = true;
    bool paintedStale_ = false; // the stale picture was painted once already
};

// The Map window is made the first time it is opened, not with the main
// window: its line edits lay out text as they are made, which would read the
// font configuration in front of the first frame. Until then it is closed
// and has nothing to refresh.
class MapWindowSlot : public MapWindowPort {
public:
    MapWindowSlot(app::Program& program, QWidget* mainWindow)
        : program_(program), mainWindow_(mainWindow) {}

    void Toggle() override;
    bool IsOpen() const override;
    void Refresh() override;
    MapWindow& Window();

private:
    app::Program& program_;
    QWidget* mainWindow_;
    MapWindow* window_ = nullptr; // a child of the main window once made
};

class MainWindow : public QMainWindow, public app::MainWindowPort {
public:
    explicit MainWindow(QtHost& host);
    ~MainWindow() override;

    // The program the window serves; commands, paints and mouse events go to
    // it from now on.
    void SetProgram(app::Program& program);

    // Runs once the program has destroyed the window (the exit question was
    // answered Yes): the entry ends the message loop with it.
    void SetDestroyHandler(std::function<void()> handler) { onDestroyed_ = std::move(handler); }

    // The menu actions by command number, and the shortcuts of the
    // accelerator table in its order.
    QAction* ActionFor(int command) const;
    const std::vector<QShortcut*>& Shortcuts() const { return shortcuts_; }
    // The command a shortcut sends.
    int ShortcutCommand(const QShortcut* shortcut) const;
    PictureArea* Picture() const { return picture_; }
    // The Map window, made now if it was not yet (see MapWindowSlot).
    MapWindow& Map();

    // The key sequence of an accelerator entry.
    static QKeySequence KeyOf(const resources::Accelerator& accelerator);

    // app::MainWindowPort
    platform::WindowHandle Handle() const override { return handle_; }
    void SetTitle(std::string_view title) override;
    void Invalidate(bool paintNow) override;
    platform::Rect WindowRect() const override;
    platform::Rect DesktopRect() const override;
    void Place(const WindowPlacement& placement) override;
    void SetBusyCursor(bool busy) override;
    void SetMouseCapture(bool captured) override;
    void DrawOnWindow(const std::function<void(platform::Canvas&)>& draw) override;
    void MenuStateChanged() override;
    int NormalTextPixels() const override;
    // The screen's own resolution, from its size in millimetres as the plot
    // is drawn with (Qt's logical dots per inch are 96 on most desktops,
    // whatever the screen).
    int ScreenDotsPerInch() const override;
    void Destroy() override;

protected:
    // The window manager's close goes through the exit question, as the
    // system menu's Close does.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void AddItems(QMenu* menu, std::span<const resources::MenuItem> items);
    void BuildShortcuts();
    void SyncMenu();

    QtHost& host_;
    app::Program* program_ = nullptr;
    platform::WindowHandle handle_ = platform::NoWindow;
    PictureArea* picture_ = nullptr;
    std::unique_ptr<MapWindowSlot> map_;
    std::map<int, QAction*> actions_;
    std::vector<QShortcut*> shortcuts_;
    std::map<const QShortcut*, int> shortcutCommands_;
    int busy_ = 0;
    bool destroying_ = false;
    bool inCloseEvent_ = false;
    std::function<void()> onDestroyed_;
};

} // namespace quorbit::qt
