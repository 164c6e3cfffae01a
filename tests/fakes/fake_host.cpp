#include "fakes/fake_host.h"

namespace quorbit::fakes {

namespace mb = platform::mb;
using platform::WindowHandle;

int FirstButtonAnswer(std::uint32_t style) {
    switch (style & mb::ButtonMask) {
    case mb::AbortRetryIgnore:
        return platform::AnswerAbort;
    case mb::YesNoCancel:
    case mb::YesNo:
        return platform::AnswerYes;
    case mb::RetryCancel:
        return platform::AnswerRetry;
    default:
        return platform::AnswerOk;
    }
}

WindowHandle FakeHost::NewWindow(platform::Rect r) {
    const WindowHandle h = nextHandle_++;
    windows[h] = r;
    return h;
}

FakeDialog* FakeHost::FindDialog(WindowHandle handle) const {
    for (FakeDialog* d : openDialogs)
        if (d->Handle() == handle)
            return d;
    return nullptr;
}

platform::Rect FakeHost::DialogRect(const platform::DialogTemplate& tmpl,
                                    WindowHandle owner) const {
    platform::Rect origin;
    if (auto it = windows.find(owner); it != windows.end())
        origin = it->second;
    constexpr int k = FakePixelsPerUnit;
    const int left = origin.left + tmpl.x * k;
    const int top = origin.top + tmpl.y * k;
    return {left, top, left + tmpl.cx * k, top + tmpl.cy * k};
}

int FakeHost::MessageBox(WindowHandle owner, std::string_view text, std::string_view title,
                         std::uint32_t style) {
    messages.push_back({owner, std::string(text), std::string(title), style});
    if (answers.empty())
        return FirstButtonAnswer(style);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeHost::Beep(platform::BeepKind kind) {
    beeps.push_back(kind);
}

bool FakeHost::EscapePressed() {
    ++escapeQueries;
    RunMeasurementTick();
    if (escapeAfterQueries < 0)
        return false;
    if (escapeAfterQueries-- > 0)
        return false;
    return true;
}

bool FakeHost::InputPending() {
    ++inputQueries;
    if (onInputQuery)
        onInputQuery();
    if (inputAfterQueries < 0)
        return false;
    if (inputAfterQueries-- > 0)
        return false;
    return true;
}

std::uint32_t FakeHost::TickCount() {
    const std::uint32_t now = tick;
    tick += tickStep;
    return now;
}

int FakeHost::RunModalDialog(const platform::DialogTemplate& tmpl, WindowHandle owner,
                             platform::DialogProcedure& procedure, std::intptr_t param) {
    if (refuseDialogs)
        return -1;
    dialogsRun.push_back(tmpl);
    // Taken before the dialog opens, so that dialogs opened from inside the
    // script take the scripts after it.
    DialogScript script;
    if (!dialogScripts.empty()) {
        script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
    }
    const WindowHandle handle = NewWindow(DialogRect(tmpl, owner));
    FakeDialog dialog(tmpl, procedure, handle, this);
    dialog.Initialise(param);
    if (!dialog.Ended() && script)
        script(dialog);
    if (!dialog.Ended())
        dialog.EndDialog(platform::IdCancel);
    return dialog.EndCode();
}

std::unique_ptr<platform::Dialog>
FakeHost::CreateModelessDialog(const platform::DialogTemplate& tmpl, WindowHandle owner,
                               platform::DialogProcedure& procedure, std::intptr_t param) {
    if (refuseDialogs)
        return nullptr;
    modelessCreated.push_back(tmpl);
    const WindowHandle handle = NewWindow(DialogRect(tmpl, owner));
    auto dialog = std::make_unique<FakeDialog>(tmpl, procedure, handle, this);
    dialog->Initialise(param);
    return dialog;
}

bool FakeHost::GetWindowRect(WindowHandle window, platform::Rect& rect) {
    auto it = windows.find(window);
    if (it == windows.end())
        return false;
    rect = it->second;
    return true;
}

void FakeHost::MoveWindow(WindowHandle window, int left, int top) {
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    platform::Rect& r = it->second;
    r = {left, top, left + r.Width(), top + r.Height()};
}

} // namespace quorbit::fakes
