#include "qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <cmath>

#include "app/commands.h"
#include "app/main_window_logic.h"
#include "qt/map_window.h"
#include "qt/qt_canvas.h"
#include "resources/menu.h"

namespace quorbit::qt {
namespace {

QString FromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

platform::Point PointOf(const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    return platform::Point{p.x(), p.y()};
}

} // namespace

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

namespace {

constexpr QImage::Format kImageFormat = QImage::Format_RGB32;

} // namespace

void PictureArea::Paint(QPainter& painter) {
    // Erase with the system window colour, then the program's paint, which
    // sees the device as the image of the window's size (a window would
    // report the whole screen).
    const QSize imageSize = size().expandedTo(QSize(1, 1));
    painter.fillRect(QRect(QPoint(0, 0), imageSize), palette().color(QPalette::Base));
    if (program_) {
        QtCanvas canvas(painter);
        canvas.SetCaps(QtCanvas::CapsOfImage(imageSize, kImageFormat));
        app::PaintMainWindow(*program_, canvas);
    }
}

void PictureArea::Render() {
    if (image_.size() != size() || image_.isNull())
        image_ = QImage(size().expandedTo(QSize(1, 1)), kImageFormat);
    {
        QPainter painter(&image_);
        Paint(painter);
    }
    stale_ = false;
}

void PictureArea::DrawNow(const std::function<void(platform::Canvas&)>& draw) {
    if (stale_ || image_.size() != size())
        Render();
    {
        QPainter painter(&image_);
        QtCanvas canvas(painter);
        draw(canvas);
    }
    repaint();
}

const QImage& PictureArea::Image() {
    if (stale_ || image_.size() != size())
        Render();
    return image_;
}

void PictureArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (stale_ || image_.size() != size()) {
        // The first paint of a new picture goes straight onto the window:
        // making, filling and copying an image of the window's size would
        // add a millisecond to the first frame. The image is drawn at the
        // next paint, or when something is drawn over the picture. Only at
        // a device pixel ratio of 1, where both ways give the same pixels
        // (the image is of the window's size in logical pixels).
        if (!paintedStale_ && painter.device()->devicePixelRatio() == 1) {
            paintedStale_ = true;
            Paint(painter);
            return;
        }
        Render();
    }
    painter.drawImage(0, 0, image_);
}

void PictureArea::resizeEvent(QResizeEvent*) {
    MarkStale();
    if (program_)
        app::MainWindowSized(*program_);
}

void PictureArea::mousePressEvent(QMouseEvent* e) {
    if (program_ && e->button() == Qt::LeftButton)
        app::LeftButtonDown(*program_, PointOf(e));
}

void PictureArea::mouseMoveEvent(QMouseEvent* e) {
    if (program_)
        app::MouseMoved(*program_, PointOf(e));
}

void PictureArea::mouseReleaseEvent(QMouseEvent* e) {
    if (!program_)
        return;
    if (e->button() == Qt::LeftButton)
        app::LeftButtonUp(*program_, PointOf(e));
    else if (e->button() == Qt::RightButton)
        app::RightButtonUp(*program_);
}

void PictureArea::mouseDoubleClickEvent(QMouseEvent* e) {
    if (program_ && e->button() == Qt::LeftButton)
        app::LeftButtonDoubleClick(*program_, PointOf(e));
}

MainWindow::MainWindow(QtHost& host) : host_(host) {
    setWindowTitle("VaziZovezadivo");
    setObjectName("Kyn");
    setMinimumSize(app::kMinimumTrackWidth, app::kMinimumTrackHeight);
    handle_ = host_.HandleOf(this);
    picture_ = new PictureArea(this);
    setCentralWidget(picture_);
    BuildMenu();
    BuildShortcuts();
    SyncMenu();
}

MainWindow::~MainWindow() {
    while (busy_ > 0) {
        QApplication::restoreOverrideCursor();
        --busy_;
    }
    host_.ForgetWindow(handle_);
}

int MainWindow::NormalTextPixels() const {
    // The application font's size in pixels already follows the screen's
    // logical resolution.
    return QFontInfo(QApplication::font()).pixelSize();
}

void MainWindow::SetProgram(app::Program& program) {
    program_ = &program;
    picture_->SetProgram(&program);
    // The Map window lives with the main window and is shown by its command.
    map_ = std::make_unique<MapWindowSlot>(program, this);
    program.mapWindow = map_.get();
    SyncMenu();
}

MapWindow& MainWindow::Map() {
    return map_->Window();
}

MapWindow& MapWindowSlot::Window() {
    if (window_ == nullptr)
        window_ = new MapWindow(program_, mainWindow_);
    return *window_;
}

void MapWindowSlot::Toggle() {
    Window().Toggle();
}

bool MapWindowSlot::IsOpen() const {
    return window_ != nullptr && window_->IsOpen();
}

void MapWindowSlot::Refresh() {
    if (window_ != nullptr)
        window_->Refresh();
}

void MainWindow::AddItems(QMenu* menu, std::span<const resources::MenuItem> items) {
    for (const resources::MenuItem& item : items) {
        switch (item.kind) {
        case resources::MenuItemKind::Separator:
            menu->addSeparator();
            break;
        case resources::MenuItemKind::Popup: {
            QMenu* sub = menu->addMenu(FromUtf8(item.text));
            sub->setEnabled(!item.Grayed());
            AddItems(sub, item.items);
            break;
        }
        case resources::MenuItemKind::Command: {
            // The text after the tab is shown as the shortcut's label only;
            // the keys belong to the accelerator table.
            QAction* action = menu->addAction(FromUtf8(item.text));
            const int command = item.command;
            action->setData(command);
            actions_[command] = action;
            connect(action, &QAction::triggered, this, [this, command] {
                if (program_)
                    app::DispatchCommand(*program_, command);
                SyncMenu();
            });
            break;
        }
        }
    }
    // States follow the program whenever a menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] { SyncMenu(); });
}

void MainWindow::BuildMenu() {
    for (const resources::MenuItem& popup : resources::KynMenu()) {
        QMenu* menu = menuBar()->addMenu(FromUtf8(popup.text));
        menu->setEnabled(!popup.Grayed());
        AddItems(menu, popup.items);
    }
}

QKeySequence MainWindow::KeyOf(const resources::Accelerator& a) {
    int key = 0;
    if (a.key == resources::vk::Back)
        key = Qt::Key_Backspace;
    else if (a.key >= resources::vk::F1 && a.key <= resources::vk::F1 + 23)
        key = Qt::Key_F1 + (a.key - resources::vk::F1);
    else if ((a.key >= 'A' && a.key <= 'Z') || (a.key >= '0' && a.key <= '9'))
        key = a.key; // Qt's letter and digit keys are their ASCII codes too
    Qt::KeyboardModifiers mods;
    if (a.modifiers & resources::key_mod::Control)
        mods |= Qt::ControlModifier;
    if (a.modifiers & resources::key_mod::Alt)
        mods |= Qt::AltModifier;
    if (a.modifiers & resources::key_mod::Shift)
        mods |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

void MainWindow::BuildShortcuts() {
    for (const resources::Accelerator& a : resources::AcceleratorTable()) {
        auto* shortcut = new QShortcut(KeyOf(a), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int command = a.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            if (program_)
                app::DispatchAccelerator(*program_, command);
            SyncMenu();
        });
        shortcuts_.push_back(shortcut);
        shortcutCommands_[shortcut] = command;
    }
}

QAction* MainWindow::ActionFor(int command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

int MainWindow::ShortcutCommand(const QShortcut* shortcut) const {
    auto it = shortcutCommands_.find(shortcut);
    return it == shortcutCommands_.end() ? 0 : it->second;
}

void MainWindow::SyncMenu() {
    for (auto& [command, action] : actions_) {
        const resources::MenuItem* item = resources::FindMenuCommand(command);
        const bool grayed =
            program_ ? app::MenuItemGrayed(*program_, command) : (item && item->Grayed());
        const bool checked =
            program_ ? app::MenuItemChecked(*program_, command) : (item && item->Checked());
        action->setEnabled(!grayed);
        action->setCheckable(checked);
        action->setChecked(checked);
    }
}

void MainWindow::SetTitle(std::string_view title) {
    setWindowTitle(FromUtf8(title));
}

void MainWindow::Invalidate(bool paintNow) {
    picture_->MarkStale();
    if (paintNow && picture_->isVisible())
        picture_->repaint();
    else
        picture_->update();
}

platform::Rect MainWindow::WindowRect() const {
    platform::Rect r;
    host_.GetWindowRect(handle_, r);
    return r;
}

platform::Rect MainWindow::DesktopRect() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
    return platform::Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

int MainWindow::ScreenDotsPerInch() const {
    const platform::DeviceCaps caps = QtCanvas::CapsOf(*picture_);
    if (caps.horzSizeMm <= 0 || caps.horzRes <= 0)
        return 96;
    return static_cast<int>(std::lround(caps.horzRes * 25.4 / caps.horzSizeMm));
}

void MainWindow::Place(const WindowPlacement& p) {
    // The placement counts the frame; Qt sizes the client area.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    // The stored edges count the screen's last pixel in, so a window saved
    // maximised comes back one pixel larger than the screen; keep the whole
    // window on the screen it lands on, or the plot's right and bottom
    // labels are off it.
    int width = p.width;
    int height = p.height;
    const QScreen* s = QGuiApplication::screenAt(QPoint(p.left, p.top));
    if (s == nullptr)
        s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s != nullptr) {
        const QRect room = s->availableGeometry();
        width = std::min(width, room.x() + room.width() - p.left);
        height = std::min(height, room.y() + room.height() - p.top);
    }
    move(p.left, p.top);
    resize(std::max(width - frame.width(), 1), std::max(height - frame.height(), 1));
    show();
}

void MainWindow::SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busy_;
    } else if (busy_ > 0) {
        QApplication::restoreOverrideCursor();
        --busy_;
    }
}

// Qt keeps the mouse with the window from a button's press to its release,
// which is all the zoom asks for.
void MainWindow::SetMouseCapture(bool) {}

void MainWindow::DrawOnWindow(const std::function<void(platform::Canvas&)>& draw) {
    picture_->DrawNow(draw);
}

void MainWindow::MenuStateChanged() {
    SyncMenu();
}

void MainWindow::Destroy() {
    destroying_ = true;
    if (program_)
        program_->mapWindow = nullptr;
    // From inside the close button's event the window closes when the event
    // is accepted; a second close there would be ignored.
    if (!inCloseEvent_)
        close();
    if (onDestroyed_)
        onDestroyed_();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!destroying_ && program_) {
        inCloseEvent_ = true;
        app::DispatchCommand(*program_, app::CmdExit);
        inCloseEvent_ = false;
    }
    if (destroying_)
        event->accept();
    else
        event->ignore();
}

} // namespace quorbit::qt
