/*
 * Beeps, message boxes and modal dialogs all go through the host, and four dialog runners end in
 * one helper. A runner without a parameter passes 0 to its twin, which looks the template up by
 * number or by name. RunTemplate then checks the lookup before the host sees it. Centring is
 * separate: it works from two window rectangles and moves nothing unless the host delivers both.
 */
#include "shell/message.h"

#include "resources/dialog_templates.h"

namespace quorbit {

using platform::BeepKind;
namespace mb = platform::mb;

// The icon bits are masked out and compared as one value, so button bits in the same style do not
// disturb the match. A style without a known icon gets the default beep.
BeepKind BeepForStyle(std::uint32_t style) {
    switch (style & mb::IconMask) {
    case mb::IconHand:
        return BeepKind::Error;
    case mb::IconQuestion:
        return BeepKind::Question;
    case mb::IconExclamation:
        return BeepKind::Warning;
    case mb::IconAsterisk:
        return BeepKind::Information;
    default:
        return BeepKind::Default;
    }
}

int ShowMessage(platform::Host& host, platform::WindowHandle owner, std::string_view text,
                std::string_view title, std::uint32_t style) {
    // Sounded first, because MessageBox returns only once the user has answered.
    host.Beep(BeepForStyle(style));
    return host.MessageBox(owner, text, title, style);
}

namespace {

int RunTemplate(Ui& ui, const platform::DialogTemplate* tmpl, platform::WindowHandle owner,
                platform::DialogProcedure& procedure, std::intptr_t param) {
    // A failed lookup arrives here as null and must stop before the dereference below.
    if (tmpl == nullptr)
        return -1;
    return ui.host.RunModalDialog(*tmpl, owner, procedure, param);
}

} // namespace

int RunModalDialog(Ui& ui, int templateNumber, platform::WindowHandle owner,
                   platform::DialogProcedure& procedure) {
    return RunModalDialogParam(ui, templateNumber, owner, procedure, 0);
}

int RunModalDialogParam(Ui& ui, int templateNumber, platform::WindowHandle owner,
                        platform::DialogProcedure& procedure, std::intptr_t param) {
    return RunTemplate(ui, resources::FindDialogTemplate(templateNumber), owner, procedure, param);
}

int RunModalDialog(Ui& ui, std::string_view templateName, platform::WindowHandle owner,
                   platform::DialogProcedure& procedure) {
    return RunModalDialogParam(ui, templateName, owner, procedure, 0);
}

int RunModalDialogParam(Ui& ui, std::string_view templateName, platform::WindowHandle owner,
                        platform::DialogProcedure& procedure, std::intptr_t param) {
    return RunTemplate(ui, resources::FindDialogTemplate(templateName), owner, procedure, param);
}

void CenterOverWindow(platform::Host& host, platform::WindowHandle window,
                      platform::WindowHandle reference) {
    platform::Rect own;
    platform::Rect ref;
    if (!host.GetWindowRect(window, own) || !host.GetWindowRect(reference, ref))
        return;
    // Integer halves round toward zero, as C division does.
    const int centreX = ref.left + ref.Width() / 2;
    const int centreY = ref.top + ref.Height() / 2;
    // Half the window's own size is taken off the centre to get its corner. With a reference at
    // left 100 and 401 wide, the centre is 300, and a window 200 wide goes to 200.
    host.MoveWindow(window, centreX - own.Width() / 2, centreY - own.Height() / 2);
}

platform::Rect ControlRectInClient(const platform::Dialog& dialog, int control) {
    return dialog.ControlRect(control);
}

} // namespace quorbit
