// The program-wide error reporters: a text that did not fit its buffer (and
// the other internal faults), and a failure of a common file or print dialog.
#pragma once

#include <cstdint>

#include "shell/ui.h"

namespace quorbit {

// Kinds of internal error. Every buffer check of the program raises
// StringInternal.
enum InternalErrorKind : int {
    InternalErrorGeneral = 0,
    InternalErrorLoadString = 1,
    InternalErrorStringInternal = 3,
    InternalErrorDxb = 4,
};

// Shows "<kind text>\n File: <module>     Line: <line>..." titled
// "Quorbit Error!" over the main window and returns the box's answer; the
// caller goes on with its text cut. Unknown kinds show nothing and return 0.
int ReportInternalError(Ui& ui, int kind, int line, const char* module);

// Maps a common-dialog extended error code to its text and shows it titled
// "CommDlg". Code 0 (cancelled), codes with high bits and unknown codes show
// nothing.
void ReportDialogError(Ui& ui, std::uint32_t code);

} // namespace quorbit
