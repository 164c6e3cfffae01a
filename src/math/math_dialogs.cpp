/*
 * Builds the listing window and answers its messages. Creation formats the text once from the math
 * context and gives it to a procedure object, which shows it on initialisation. Closing sets a
 * flag that the window's owner can poll.
 */
#include "math/math_dialogs.h"

#include <utility>

#include "resources/dialog_templates.h"
#include "shell/message.h"

namespace quorbit {

CalculatedCurveParamsProcedure::CalculatedCurveParamsProcedure(platform::Host& host,
                                                               platform::WindowHandle owner,
                                                               std::string listing)
    : host_(host), owner_(owner), listing_(std::move(listing)) {}

bool CalculatedCurveParamsProcedure::OnInit(platform::Dialog& dialog, std::intptr_t) {
    dialog.SetText(kCalculatedParamsList, listing_);
    CenterOverWindow(host_, dialog.Handle(), owner_);
    return true;
}

void CalculatedCurveParamsProcedure::OnClose(platform::Dialog& dialog) {
    closed_ = true;
    dialog.EndDialog(0);
}

void CalculatedCurveParamsProcedure::OnCommand(platform::Dialog& dialog, int control,
                                               int notification) {
    // Going through OnClose makes this way out set closed_ too.
    if (control == platform::IdCancel && notification == platform::notify::Clicked)
        OnClose(dialog);
}

CalculatedCurveParamsWindow CreateCalculatedCurveParamsWindow(MathContext& ctx) {
    CalculatedCurveParamsWindow w;
    const platform::DialogTemplate* tmpl = resources::FindDialogTemplate(kCalculatedParamsTemplate);
    // Without the template both pointers of the result stay null.
    if (tmpl == nullptr)
        return w;
    // The procedure must exist first, because the dialog is created with a reference to it. The
    // struct also declares it first, so the dialog is destroyed before it.
    w.procedure = std::make_unique<CalculatedCurveParamsProcedure>(ctx.ui.host, ctx.ui.mainWindow,
                                                                   ResistanceIcText(ctx));
    w.dialog = ctx.ui.host.CreateModelessDialog(*tmpl, ctx.ui.mainWindow, *w.procedure, 0);
    return w;
}

} // namespace quorbit
