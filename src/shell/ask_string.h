// The one-line question dialog (template "ASKSTRING").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "shell/ui.h"

namespace quorbit {

class AskStringProcedure : public platform::DialogProcedure {
public:
    AskStringProcedure(platform::Host& host, platform::WindowHandle owner, std::string_view title,
                       std::string_view question, std::string& text, std::size_t size);
    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;

private:
    platform::Host& host_;
    platform::WindowHandle owner_;
    std::string title_;
    std::string question_;
    std::string& text_;
    std::size_t size_;
};

// Asks for a line of text; 1 for OK (text holds the answer, at most size - 1
// characters), 0 for Cancel (text unchanged), -1 when the dialog cannot be
// created.
int AskString(Ui& ui, platform::WindowHandle owner, std::string_view title,
              std::string_view question, std::string& text, std::size_t size);

} // namespace quorbit
