// The window system of the program: platform::Host over Qt Widgets.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/host.h"
#include "qt/system_sound.h"

namespace quorbit::qt {

// Window handles are small numbers handed out by the host, one per widget
// that takes part (the main window, each dialog). A handle outlives nothing:
// once its widget is gone, or its dialog has ended, the handle names no
// window and every call with it is refused or ignored. Handles of two hosts
// are unrelated.
class QtHost : public platform::Host {
public:
    // Needs a running QApplication.
    QtHost();
    ~QtHost() override;

    int MessageBox(platform::WindowHandle owner, std::string_view text, std::string_view title,
                   std::uint32_t style) override;
    void Beep(platform::BeepKind kind) override;
    std::uint32_t TickCount() override;
    int RunModalDialog(const platform::DialogTemplate& tmpl, platform::WindowHandle owner,
                       platform::DialogProcedure& procedure, std::intptr_t param) override;
    std::unique_ptr<platform::Dialog> CreateModelessDialog(const platform::DialogTemplate& tmpl,
                                                           platform::WindowHandle owner,
                                                           platform::DialogProcedure& procedure,
                                                           std::intptr_t param) override;
    bool GetWindowRect(platform::WindowHandle window, platform::Rect& rect) override;
    // Coordinates are screen coordinates for every widget, so that a rectangle
    // from GetWindowRect can be moved back where it was.
    void MoveWindow(platform::WindowHandle window, int left, int top) override;
    // Paints what is pending, with all user input swallowed so that nothing
    // re-enters the program from inside a running measurement, and reports
    // (and clears) an Escape press seen since the last query. The event loop
    // is serviced at most every kServiceIntervalMs: a press is seen, and the
    // windows repainted, within that time. The main window's close button
    // pressed meanwhile asks whether to stop the measurement and exit: Yes
    // counts as Escape, and the main window closes once the measurement's
    // dialog has gone.
    bool EscapePressed() override;
    static constexpr int kServiceIntervalMs = 20;
    // Paints what is pending and tells whether key, mouse-button or wheel
    // input or a close request came meanwhile. Input that came is held
    // back, so nothing re-enters the program from inside the loop that
    // asked; when there was some, it is handed on, in order, once that loop
    // has returned to the event loop.
    bool InputPending() override;
    bool ControlKeyDown() override;
    bool ChooseColour(platform::WindowHandle owner, std::uint32_t& rgb) override;

    // The handle of a widget, handed out on first use (the main window
    // registers itself this way). NoWindow for null.
    platform::WindowHandle HandleOf(QWidget* widget);
    // The widget behind a handle; null when unknown or gone.
    QWidget* WidgetOf(platform::WindowHandle handle) const;
    // The handle names no window from now on.
    void ForgetWindow(platform::WindowHandle handle);

private:
    class EscapeLatch;
    class CloseWatch; // the window manager's close of a blocked main window (X11)
    // The main window was asked to close while a measurement ran.
    void AskToStopAndExit();
    bool exitAfterMeasurement_ = false;
    QElapsedTimer clock_;
    // When EscapePressed last serviced the event loop, on the coarse
    // monotonic clock in milliseconds.
    bool servicedOnce_ = false;
    std::int64_t servicedMs_ = 0;
    std::unique_ptr<EscapeLatch> escape_;
    // Declared after the latch it writes to, so it goes first.
    std::unique_ptr<CloseWatch> closeWatch_;
    SystemSound sound_;
    std::map<platform::WindowHandle, QPointer<QWidget>> windows_;
    platform::WindowHandle nextHandle_ = 1;
};

} // namespace quorbit::qt
