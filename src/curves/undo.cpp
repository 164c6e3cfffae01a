#include "curves/undo.h"

#include "platform/host.h"
#include "shell/message.h"

namespace quorbit {

namespace mb = platform::mb;

int TakeUndoSnapshot(Ui& ui, Pictures& pictures) {
    if (pictures.CurrentPicture.count == 0)
        return 1;
    if (CopyCurveSet(pictures.CurrentPicture, pictures.UndoPicture)) {
        pictures.undoAvailable = true;
        return 1;
    }
    // The failed copy leaves the undo set as CopyCurveSet left it (emptied
    // when a curve could not be copied); the user decides whether the
    // command may run without a way back.
    const int answer =
        ShowMessage(ui.host, ui.mainWindow, "Not enough memory to provide 'Undo'\nContinue Anyway?",
                    "Undo", mb::YesNo | mb::IconQuestion);
    return answer == platform::AnswerYes ? 1 : 0;
}

void SwapWithUndo(Pictures& pictures) {
    SwapCurveSets(pictures.CurrentPicture, pictures.UndoPicture);
}

int UndoCommand(Pictures& pictures) {
    if (!pictures.undoAvailable)
        return 0;
    SwapWithUndo(pictures);
    return 1;
}

int ClearScreen(Ui& ui, Pictures& pictures) {
    if (!TakeUndoSnapshot(ui, pictures))
        return 0;
    ClearCurveSet(pictures.CurrentPicture);
    return 1;
}

} // namespace quorbit
