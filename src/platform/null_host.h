// A host without a screen, for command-line tools, benchmarks and fuzz
// targets: every message box gives `answer`, beeps are only counted, the
// clock advances a millisecond on every query and no dialog can be created.
#pragma once

#include "platform/host.h"

namespace quorbit::platform {

class NullHost : public Host {
public:
    int answer = AnswerOk;
    std::uint32_t tick = 0;
    long beeps = 0;

    int MessageBox(WindowHandle, std::string_view, std::string_view, std::uint32_t) override {
        return answer;
    }
    void Beep(BeepKind) override { ++beeps; }
    std::uint32_t TickCount() override { return tick++; }
    int RunModalDialog(const DialogTemplate&, WindowHandle, DialogProcedure&,
                       std::intptr_t) override {
        return -1;
    }
    std::unique_ptr<Dialog> CreateModelessDialog(const DialogTemplate&, WindowHandle,
                                                 DialogProcedure&, std::intptr_t) override {
        return nullptr;
    }
    bool GetWindowRect(WindowHandle, Rect&) override { return false; }
    void MoveWindow(WindowHandle, int, int) override {}
    bool EscapePressed() override { return false; }
};

} // namespace quorbit::platform
