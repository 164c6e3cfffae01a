// The program's four curve sets, alive for the whole run: the picture of
// the main window, the contents of the two derivative windows and the undo
// copy. Members are constructed in this order and destroyed in reverse.
#pragma once

#include "curves/allocator.h"
#include "curves/curve_store.h"

namespace quorbit {

struct Pictures {
    // The allocator must outlive the sets.
    explicit Pictures(Allocator& allocator = DefaultAllocator())
        : CurrentPicture(allocator), DerivativeXPicture(allocator), DerivativeYPicture(allocator),
          UndoPicture(allocator) {}
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    CurveSet CurrentPicture;
    CurveSet DerivativeXPicture; // dY/dX plotted against x
    CurveSet DerivativeYPicture; // dY/dX plotted against y
    CurveSet UndoPicture;
    // Menu item Undo (187) is grayed until the first snapshot succeeds and
    // is never grayed again.
    bool undoAvailable = false;
};

} // namespace quorbit
