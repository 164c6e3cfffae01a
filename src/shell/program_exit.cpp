/*
 * Exit is confirmed only by an exact match with the Yes answer, so every other return value counts
 * as a refusal.
 */
#include "shell/program_exit.h"

#include "shell/message.h"

namespace quorbit {

bool ConfirmExit(Ui& ui) {
    namespace mb = platform::mb;
    return ShowMessage(ui.host, ui.mainWindow, "Are you sure you want to exit?", "Quorbit",
                       mb::YesNo | mb::IconQuestion) == platform::AnswerYes;
}

} // namespace quorbit
