// The window system for tests: scripted message-box answers and dialogs,
// recorded messages and beeps, a clock that advances on every query, and a
// table of window rectangles. The host must outlive the dialogs it made or
// was given.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_dialog.h"
#include "platform/host.h"

namespace quorbit::fakes {

struct RecordedMessage {
    platform::WindowHandle owner;
    std::string text;
    std::string title;
    std::uint32_t style;
};

class FakeHost : public platform::Host {
public:
    std::vector<RecordedMessage> messages; // every MessageBox call, in order
    std::vector<platform::BeepKind> beeps; // every Beep call, in order
    // Scripted MessageBox answers; when empty, the first button of the style.
    std::deque<int> answers;
    // TickCount() returns tick, then advances it by tickStep.
    std::uint32_t tick = 0;
    std::uint32_t tickStep = 1;

    // Each RunModalDialog takes the next script (when there is one) and runs
    // it after the initialisation, unless that already ended the dialog. A
    // dialog still open afterwards ends with 2 (Cancel).
    using DialogScript = std::function<void(FakeDialog&)>;
    std::deque<DialogScript> dialogScripts;
    std::vector<platform::DialogTemplate> dialogsRun;      // every modal dialog, in order
    std::vector<platform::DialogTemplate> modelessCreated; // every modeless dialog, in order
    // Dialogs open now (a modal one while it runs), in the order of creation.
    std::vector<FakeDialog*> openDialogs;
    // RunModalDialog returns -1 and CreateModelessDialog null.
    bool refuseDialogs = false;

    // What GetWindowRect reports and MoveWindow changes. Open dialogs are in
    // it too, placed like the real system places them (see DialogRect).
    std::map<platform::WindowHandle, platform::Rect> windows;
    // Activations by any call; moving a window must never add to it.
    std::vector<platform::WindowHandle> activated;

    // Escape: after this many further queries EscapePressed reports one
    // press (and the count goes back to -1); -1 means Escape is never pressed.
    int escapeAfterQueries = -1;
    int escapeQueries = 0; // every EscapePressed call

    // Input: after this many further queries InputPending reports input
    // (and the count goes back to -1); -1 means the user never acts.
    int inputAfterQueries = -1;
    int inputQueries = 0;               // every InputPending call
    std::function<void()> onInputQuery; // called at every InputPending
    bool controlKeyDown = false;        // what ControlKeyDown reports
    // SetTimer of the dialogs fails.
    bool refuseTimers = false;

    // Registers a window rectangle and returns a fresh handle.
    platform::WindowHandle NewWindow(platform::Rect r);
    // The open dialog with this handle, or null.
    FakeDialog* FindDialog(platform::WindowHandle handle) const;
    // Where a dialog of this template opens: its position counts from the
    // owner's upper-left corner, sizes at FakePixelsPerUnit.
    platform::Rect DialogRect(const platform::DialogTemplate& tmpl,
                              platform::WindowHandle owner) const;

    // platform::Host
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
    void MoveWindow(platform::WindowHandle window, int left, int top) override;
    bool EscapePressed() override;
    bool InputPending() override;
    bool ControlKeyDown() override { return controlKeyDown; }
    // The colour chooser answers with the next of these (0x00BBGGRR), or is
    // cancelled when there is none left; the colours it started from.
    std::deque<std::uint32_t> colourAnswers;
    std::vector<std::uint32_t> coloursAsked;
    bool ChooseColour(platform::WindowHandle, std::uint32_t& rgb) override {
        coloursAsked.push_back(rgb);
        if (colourAnswers.empty())
            return false;
        rgb = colourAnswers.front();
        colourAnswers.pop_front();
        return true;
    }

private:
    friend class FakeDialog;
    platform::WindowHandle nextHandle_ = 0x100;
};

// The answer of a message box nobody scripted: its first button.
int FirstButtonAnswer(std::uint32_t style);

} // namespace quorbit::fakes
