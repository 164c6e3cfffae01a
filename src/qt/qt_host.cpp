#include "qt/qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "qt/qt_dialog.h"

#ifdef QUORBIT_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

namespace quorbit::qt {

namespace mb = platform::mb;
using platform::WindowHandle;

namespace {

const char* const HandleProperty = "quorbitHandle";

// The buttons of a style in the original order, which the default-button
// bits count in.
std::vector<QMessageBox::StandardButton> ButtonsOf(std::uint32_t style) {
    switch (style & mb::ButtonMask) {
    case mb::OkCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case mb::AbortRetryIgnore:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case mb::YesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case mb::YesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case mb::RetryCancel:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
        return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconOf(std::uint32_t style) {
    switch (style & mb::IconMask) {
    case mb::IconHand:
        return QMessageBox::Critical;
    case mb::IconQuestion:
        return QMessageBox::Question;
    case mb::IconExclamation:
        return QMessageBox::Warning;
    case mb::IconAsterisk:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int AnswerOf(QMessageBox::StandardButton b) {
    switch (b) {
    case QMessageBox::Ok:
        return platform::AnswerOk;
    case QMessageBox::Cancel:
        return platform::AnswerCancel;
    case QMessageBox::Abort:
        return platform::AnswerAbort;
    case QMessageBox::Retry:
        return platform::AnswerRetry;
    case QMessageBox::Ignore:
        return platform::AnswerIgnore;
    case QMessageBox::Yes:
        return platform::AnswerYes;
    case QMessageBox::No:
        return platform::AnswerNo;
    default:
        return 0;
    }
}

// A box without a Cancel button (Abort/Retry/Ignore, Yes/No) must be
// answered with one of its buttons: Escape and the close button do nothing.
class MustAnswer : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

namespace {

// The widget a mouse event is for: the receiver itself, or for an event that
// reaches a top-level window first, the control under the pointer.
QWidget* MouseTarget(QObject* watched, QEvent* e) {
    if (auto* w = qobject_cast<QWidget*>(watched))
        return w;
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window)
        return nullptr;
    const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window)
            continue;
        QWidget* child = top->childAt(at);
        return child ? child : top;
    }
    return nullptr;
}

// The program's main window, as the receiver of an event or as the window
// system's window under it.
QWidget* MainWindowOf(QObject* watched) {
    QWidget* w = qobject_cast<QWidget*>(watched);
    if (!w) {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window)
            return nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                w = top;
    }
    return w && w->isWindow() && qobject_cast<QMainWindow*>(w) ? w : nullptr;
}

bool IsModalWindow(QObject* watched) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && (watched == modal || watched == modal->windowHandle());
}

// The Cancel button of the dialog a running measurement belongs to: the
// modal dialog on top.
bool IsModalCancel(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractButton*>(w) && ControlNumberOf(w) == platform::IdCancel)
            return w->window() == QApplication::activeModalWidget();
    }
    return false;
}

} // namespace

// Watches the whole application for Escape presses; while `swallow` is set
// it also eats every user input event. A running measurement stops only by
// Escape, so the ways a user asks its dialog to go away (its Cancel button,
// the window's close button) count as Escape; nothing else reacts.
//
// While `capture` is set, user input is held back instead: kept in order,
// to be delivered later, and `inputSeen` tells that some came.
class QtHost::EscapeLatch : public QObject {
public:
    bool pressed = false;
    bool swallow = false;
    bool capture = false;
    bool inputSeen = false;
    // The main window's close button, pressed while a measurement runs:
    // the host asks whether to stop it and exit.
    QPointer<QWidget> closeAsked;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held;

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (capture && Capture(watched, e))
            return true;
        if (swallow)
            WatchForCancel(watched, e);
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                pressed = true;
            [[fallthrough]];
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Close:
            if (swallow)
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

    // Hands the held input back to the event loop, in the order it came.
    void Release() {
        for (auto& [receiver, event] : held)
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        held.clear();
    }

private:
    bool Capture(QObject* watched, QEvent* e) {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::Close:
            inputSeen = true;
            [[fallthrough]];
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
            held.emplace_back(watched, e->clone());
            return true;
        default:
            return false;
        }
    }

    void WatchForCancel(QObject* watched, QEvent* e) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (IsModalCancel(MouseTarget(watched, e)))
                pressed = true;
            break;
        case QEvent::Shortcut: // the button's mnemonic
            if (IsModalCancel(qobject_cast<QWidget*>(watched)))
                pressed = true;
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
                IsModalCancel(QApplication::focusWidget()))
                pressed = true;
            break;
        }
        case QEvent::Close:
            if (IsModalWindow(watched))
                pressed = true;
            else if (QWidget* main = MainWindowOf(watched))
                closeAsked = main;
            break;
        default:
            break;
        }
    }
};

#ifdef QUORBIT_HAVE_XCB
// A window that a modal dialog blocks gets no close event from Qt: its
// window manager's close button is dropped before any event filter. On X11
// the request is a WM_DELETE_WINDOW client message, seen here; while a
// measurement services the event loop it is noted for the main window.
class QtHost::CloseWatch : public QAbstractNativeEventFilter {
public:
    explicit CloseWatch(EscapeLatch& latch) : latch_(latch) {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return;
        protocols_ = Atom(x11->connection(), "WM_PROTOCOLS");
        deleteWindow_ = Atom(x11->connection(), "WM_DELETE_WINDOW");
    }
    bool Active() const { return protocols_ != XCB_NONE && deleteWindow_ != XCB_NONE; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!latch_.swallow || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != deleteWindow_)
            return false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() && top->windowHandle()->winId() == m->window &&
                qobject_cast<QMainWindow*>(top))
                latch_.closeAsked = top;
        return false;
    }

private:
    static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
        const auto cookie =
            xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_NONE};
        std::free(reply);
        return atom;
    }

    EscapeLatch& latch_;
    xcb_atom_t protocols_ = XCB_NONE;
    xcb_atom_t deleteWindow_ = XCB_NONE;
};
#else
class QtHost::CloseWatch {};
#endif

QtHost::QtHost() : escape_(std::make_unique<EscapeLatch>()) {
    clock_.start();
    QCoreApplication::instance()->installEventFilter(escape_.get());
#ifdef QUORBIT_HAVE_XCB
    auto watch = std::make_unique<CloseWatch>(*escape_);
    if (watch->Active()) {
        QCoreApplication::instance()->installNativeEventFilter(watch.get());
        closeWatch_ = std::move(watch);
    }
#endif
}

QtHost::~QtHost() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(escape_.get());
#ifdef QUORBIT_HAVE_XCB
        if (closeWatch_)
            QCoreApplication::instance()->removeNativeEventFilter(closeWatch_.get());
#endif
    }
}

bool QtHost::EscapePressed() {
    // A fast sweep asks for every point, far more often than anyone can see
    // or press a key; servicing the event loop costs more than the point.
    // The coarse clock is read without a system call or a time-stamp read,
    // and its few milliseconds of resolution are plenty here.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const std::int64_t ms = std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
    if (!servicedOnce_ || ms - servicedMs_ >= kServiceIntervalMs) {
        escape_->swallow = true;
        QCoreApplication::processEvents();
        escape_->swallow = false;
        servicedOnce_ = true;
        servicedMs_ = ms;
    }
    if (escape_->closeAsked)
        AskToStopAndExit();
    const bool pressed = escape_->pressed;
    escape_->pressed = false;
    RunMeasurementTick();
    return pressed;
}

void QtHost::AskToStopAndExit() {
    const QPointer<QWidget> main = escape_->closeAsked;
    escape_->closeAsked = nullptr;
    if (!main || exitAfterMeasurement_)
        return;
    // A close during a measurement used to vanish without a word. Stopping
    // it is what Escape does (the points so far are kept); the main window
    // then closes the usual way, with its questions about unsaved work,
    // once the measurement dialog has gone.
    if (MessageBox(platform::NoWindow,
                   "A measurement is running.\nStop it and exit Quorbit?\n\n"
                   "No: the measurement goes on.",
                   "Quorbit", mb::YesNo | mb::IconQuestion) != platform::AnswerYes)
        return;
    escape_->pressed = true;
    exitAfterMeasurement_ = true;
    auto* wait = new QTimer(main);
    QObject::connect(wait, &QTimer::timeout, main, [this, wait, main] {
        if (escape_->swallow || escape_->capture || QApplication::activeModalWidget())
            return;
        wait->stop();
        wait->deleteLater();
        exitAfterMeasurement_ = false;
        if (main)
            main->close();
    });
    wait->start(20);
}

bool QtHost::InputPending() {
    escape_->capture = true;
    QCoreApplication::processEvents();
    escape_->capture = false;
    const bool pending = escape_->inputSeen;
    escape_->inputSeen = false;
    if (pending)
        escape_->Release();
    return pending;
}

bool QtHost::ControlKeyDown() {
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

int QtHost::MessageBox(WindowHandle owner, std::string_view text, std::string_view title,
                       std::uint32_t style) {
    QMessageBox box(IconOf(style),
                    QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::NoButton, WidgetOf(owner));
    const auto buttons = ButtonsOf(style);
    for (auto b : buttons)
        box.addButton(b);
    std::size_t def = 0;
    if ((style & mb::DefButtonMask) == mb::DefButton2)
        def = 1;
    else if ((style & mb::DefButtonMask) == mb::DefButton3)
        def = 2;
    box.setDefaultButton(buttons[def < buttons.size() ? def : 0]);

    const bool hasCancel =
        std::find(buttons.begin(), buttons.end(), QMessageBox::Cancel) != buttons.end();
    MustAnswer mustAnswer;
    if (hasCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(buttons.front());
    else {
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
        box.installEventFilter(&mustAnswer);
    }

    box.exec();
    const int answer = AnswerOf(box.standardButton(box.clickedButton()));
    if (answer != 0)
        return answer;
    return hasCancel ? platform::AnswerCancel : AnswerOf(buttons.front());
}

void QtHost::Beep(platform::BeepKind kind) {
    sound_.Play(kind);
}

std::uint32_t QtHost::TickCount() {
    return static_cast<std::uint32_t>(clock_.elapsed());
}

int QtHost::RunModalDialog(const platform::DialogTemplate& tmpl, WindowHandle owner,
                           platform::DialogProcedure& procedure, std::intptr_t param) {
    QtDialog dialog(*this, tmpl, WidgetOf(owner), procedure, true);
    if (!dialog.Widget())
        return -1;
    dialog.Initialise(param);
    return dialog.Exec();
}

std::unique_ptr<platform::Dialog> QtHost::CreateModelessDialog(const platform::DialogTemplate& tmpl,
                                                               WindowHandle owner,
                                                               platform::DialogProcedure& procedure,
                                                               std::intptr_t param) {
    auto dialog = std::make_unique<QtDialog>(*this, tmpl, WidgetOf(owner), procedure, false);
    if (!dialog->Widget())
        return nullptr;
    dialog->Initialise(param);
    dialog->ShowModeless();
    return dialog;
}

bool QtHost::GetWindowRect(WindowHandle window, platform::Rect& rect) {
    QWidget* w = WidgetOf(window);
    if (!w)
        return false;
    QRect r;
    if (w->isWindow() && w->isVisible()) {
        r = w->frameGeometry();
    } else if (w->isWindow()) {
        // A window not shown yet (a dialog being initialised) knows its frame
        // only from the window system; the frame counts, as it will on screen.
        const QMargins m = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
        r = QRect(w->pos(), w->size().grownBy(m));
    } else
        r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    rect = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return true;
}

void QtHost::MoveWindow(WindowHandle window, int left, int top) {
    QWidget* w = WidgetOf(window);
    if (!w)
        return;
    // move() neither activates nor raises a window.
    if (w->isWindow())
        w->move(left, top);
    else
        w->move(w->parentWidget()->mapFromGlobal(QPoint(left, top)));
}

WindowHandle QtHost::HandleOf(QWidget* widget) {
    if (!widget)
        return platform::NoWindow;
    const QVariant v = widget->property(HandleProperty);
    if (v.isValid()) {
        const auto h = static_cast<WindowHandle>(v.toULongLong());
        if (auto it = windows_.find(h); it != windows_.end() && it->second == widget)
            return h;
    }
    const WindowHandle h = nextHandle_++;
    windows_[h] = widget;
    widget->setProperty(HandleProperty, QVariant::fromValue<qulonglong>(h));
    return h;
}

QWidget* QtHost::WidgetOf(WindowHandle handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.data();
}

void QtHost::ForgetWindow(WindowHandle handle) {
    auto it = windows_.find(handle);
    if (it == windows_.end())
        return;
    if (it->second)
        it->second->setProperty(HandleProperty, QVariant());
    windows_.erase(it);
}

} // namespace quorbit::qt
