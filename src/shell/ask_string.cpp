/*
 * Shows a modal question with an edit field, preset from the caller's string, and writes the field
 * back to that string on OK, cut to the given size.
 */
#include "shell/ask_string.h"

#include "resources/dialog_templates.h"
#include "shell/message.h"

namespace quorbit {

// The title and question are copied, but the answer string is held by reference and must outlive
// the procedure.
AskStringProcedure::AskStringProcedure(platform::Host& host, platform::WindowHandle owner,
                                       std::string_view title, std::string_view question,
                                       std::string& text, std::size_t size)
    : host_(host), owner_(owner), title_(title), question_(question), text_(text), size_(size) {}

bool AskStringProcedure::OnInit(platform::Dialog& dialog, std::intptr_t) {
    dialog.SetCaption(title_);
    dialog.SetText(resources::AskStringQuestion, question_);
    dialog.SetText(resources::AskStringEdit, text_);
    // The field takes no more than the answer can hold, so what the user
    // sees is what the caller gets.
    dialog.SetTextLimit(resources::AskStringEdit, size_ > 0 ? int(size_ - 1) : 0);
    dialog.SetFocus(resources::AskStringEdit);
    // With the whole preset text selected, typing replaces it at once.
    dialog.SelectText(resources::AskStringEdit, 0, -1);
    CenterOverWindow(host_, dialog.Handle(), owner_);
    return false; // the focus is set
}

void AskStringProcedure::OnCommand(platform::Dialog& dialog, int control, int) {
    if (control == platform::IdOk) {
        std::string answer = dialog.Text(resources::AskStringEdit);
        // Size 0 needs its own branch because size_ - 1 would wrap to the largest std::size_t and
        // cut nothing. With size 5, "abcdef" becomes "abcd".
        if (size_ == 0)
            answer.clear();
        else if (answer.size() > size_ - 1)
            answer.resize(size_ - 1);
        text_ = answer;
        dialog.EndDialog(1);
    } else if (control == platform::IdCancel) {
        dialog.EndDialog(0);
    }
}

int AskString(Ui& ui, platform::WindowHandle owner, std::string_view title,
              std::string_view question, std::string& text, std::size_t size) {
    AskStringProcedure procedure(ui.host, owner, title, question, text, size);
    return RunModalDialog(ui, "ASKSTRING", owner, procedure);
}

} // namespace quorbit
