// The services the program takes from the window system: message boxes,
// beeps, the millisecond tick count, dialogs and window placement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/geometry.h"
#include "platform/window.h"

namespace quorbit::platform {

// Message-box style bits, with the original system's values so that a style
// reads the same everywhere: buttons in the low nibble, icon in the next.
namespace mb {
constexpr std::uint32_t Ok = 0x00;
constexpr std::uint32_t OkCancel = 0x01;
constexpr std::uint32_t AbortRetryIgnore = 0x02;
constexpr std::uint32_t YesNoCancel = 0x03;
constexpr std::uint32_t YesNo = 0x04;
constexpr std::uint32_t RetryCancel = 0x05;
constexpr std::uint32_t ButtonMask = 0x0F;
constexpr std::uint32_t IconHand = 0x10; // error (stop sign)
constexpr std::uint32_t IconQuestion = 0x20;
constexpr std::uint32_t IconExclamation = 0x30;
constexpr std::uint32_t IconAsterisk = 0x40; // information
constexpr std::uint32_t IconMask = 0xF0;
constexpr std::uint32_t DefButton2 = 0x100;
constexpr std::uint32_t DefButton3 = 0x200;
constexpr std::uint32_t DefButtonMask = 0xF00;
constexpr std::uint32_t SystemModal = 0x1000;
constexpr std::uint32_t TaskModal = 0x2000;
} // namespace mb

// Answers of a message box (the button pressed).
enum Answer : int {
    AnswerOk = 1,
    AnswerCancel = 2,
    AnswerAbort = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerYes = 6,
    AnswerNo = 7,
};

// The sounds that go with message-box icons.
enum class BeepKind { Default, Error, Question, Warning, Information };

class Host {
public:
    virtual ~Host() = default;

    virtual int MessageBox(WindowHandle owner, std::string_view text, std::string_view title,
                           std::uint32_t style) = 0;
    virtual void Beep(BeepKind kind) = 0;
    // Milliseconds since some fixed moment; wraps like the system's.
    virtual std::uint32_t TickCount() = 0;

    // Runs a modal dialog built from the template; returns its end code, or
    // -1 when it cannot be created.
    virtual int RunModalDialog(const DialogTemplate& tmpl, WindowHandle owner,
                               DialogProcedure& procedure, std::intptr_t param) = 0;
    // Creates a modeless dialog; it lives until EndDialog or until the
    // returned object is destroyed. Null when it cannot be created.
    virtual std::unique_ptr<Dialog> CreateModelessDialog(const DialogTemplate& tmpl,
                                                         WindowHandle owner,
                                                         DialogProcedure& procedure,
                                                         std::intptr_t param) = 0;

    // Window rectangle in screen coordinates; false for an unknown window.
    virtual bool GetWindowRect(WindowHandle window, Rect& rect) = 0;
    // Moves a window, keeping its size, without activating it and without
    // changing its stacking order.
    virtual void MoveWindow(WindowHandle window, int left, int top) = 0;
    // The asynchronous key state of Escape: whether it was pressed since the
    // last query. Running measurements poll it once per point.
    virtual bool EscapePressed() = 0;
    // Whether keyboard or mouse-button input (or a request to close a
    // window) waits to be handled; the windows are painted meanwhile. Loops
    // that run "until the user does something" ask it between passes; the
    // input itself is handled once they return. A host that cannot tell
    // says there is input, so such a loop never runs away.
    virtual bool InputPending() { return true; }
    // Whether a Control key is held down now.
    virtual bool ControlKeyDown() { return false; }

    // Called at every poll of EscapePressed (once per point of a running
    // measurement), after the window system has had its turn; empty removes
    // it. What it does must be cheap unless it is due.
    virtual void SetMeasurementTick(std::function<void()> tick) {
        measurementTick_ = std::move(tick);
    }

    // The system's colour chooser, starting at `rgb` (0x00BBGGRR); true with
    // the colour chosen, false when cancelled or when there is none.
    virtual bool ChooseColour(WindowHandle owner, std::uint32_t& rgb) {
        (void)owner;
        (void)rgb;
        return false;
    }

protected:
    void RunMeasurementTick() {
        if (measurementTick_)
            measurementTick_();
    }

private:
    std::function<void()> measurementTick_;
};

} // namespace quorbit::platform
