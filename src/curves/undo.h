// One level of undo: before a command changes the picture it copies the
// picture into the undo set, and Undo exchanges the two, so a second Undo
// brings the changed picture back.
#pragma once

#include "curves/pictures.h"
#include "shell/ui.h"

namespace quorbit {

// Copies CurrentPicture into UndoPicture before a change. 1 lets the caller
// go on, 0 means stop and change nothing. An empty picture is not copied
// (the older snapshot stays). A refused copy asks whether to continue
// without undo; only Yes continues.
int TakeUndoSnapshot(Ui& ui, Pictures& pictures);

// Exchanges CurrentPicture and UndoPicture whole (curves, picture info with
// its date) without copying a point.
void SwapWithUndo(Pictures& pictures);

// Command Undo (187): SwapWithUndo while the menu item is enabled; 1 when
// the picture changed, 0 while it is still grayed (a grayed item sends no
// command, not even by its accelerator). The caller turns AutoScale on and
// refreshes the views.
int UndoCommand(Pictures& pictures);

// Command Clear Screen (191): snapshot, then empty the picture (its info
// too). 1 when cleared, 0 when the snapshot question said stop. The caller
// turns AutoScale on and refreshes the views.
int ClearScreen(Ui& ui, Pictures& pictures);

} // namespace quorbit
