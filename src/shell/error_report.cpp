/*
 * Turns an internal error kind or a common-dialog error code into a text and shows it in a message
 * box with an OK button over the main window. Both functions drop codes they do not know without
 * showing a box.
 */
#include "shell/error_report.h"

#include <cstdio>

#include "resources/string_table.h"
#include "shell/message.h"

namespace quorbit {

namespace mb = platform::mb;

int ReportInternalError(Ui& ui, int kind, int line, const char* module) {
    const char* what = nullptr;
    switch (kind) {
    case InternalErrorGeneral:
        what = "Internal Error";
        break;
    case InternalErrorLoadString:
        what = "Load String Fail";
        break;
    case InternalErrorStringInternal:
        what = "String internal error";
        break;
    case InternalErrorDxb:
        what = "Dxb error";
        break;
    // Kind 2 has no name in the enumeration and ends here like other unknown values.
    default:
        return 0;
    }
    char text[512];
    // A long module name is cut so that the whole text fits in 511 characters. A null module
    // becomes an empty string, because passing null for %s is undefined.
    std::snprintf(text, sizeof text,
                  "%s\n File: %s     Line: %d\nContact Tolvan\nYou would better close Quorbit "
                  "and start it again",
                  what, module != nullptr ? module : "", line);
    return ShowMessage(ui.host, ui.mainWindow, text, "Quorbit Error!", mb::Ok | mb::IconHand);
}

namespace {

// Extended error codes of the common dialogs and the string resources that
// explain them.
struct DialogErrorString {
    std::uint32_t code;
    int string;
};

// Each pair is a code and its string number, so 0x1002 shows string 14. The codes have gaps, which
// is why the table is searched and not indexed.
constexpr DialogErrorString kDialogErrors[] = {
    {0xFFFF, 1},  {1, 2},       {2, 3},       {3, 4},       {4, 5},       {5, 6},
    {6, 7},       {7, 8},       {8, 9},       {9, 10},      {10, 11},     {11, 12},
    {0x1001, 13}, {0x1002, 14}, {0x1003, 15}, {0x1004, 16}, {0x1005, 17}, {0x1006, 18},
    {0x1007, 19}, {0x1008, 20}, {0x1009, 21}, {0x100A, 22}, {0x100B, 23}, {0x2001, 24},
    {0x3001, 25}, {0x3002, 26}, {0x3003, 27},
};

} // namespace

void ReportDialogError(Ui& ui, std::uint32_t code) {
    if ((code >> 16) != 0 || code == 0)
        return;
    for (const auto& entry : kDialogErrors) {
        if (entry.code != code)
            continue;
        // If the string cannot be loaded, a fixed text under another title still tells the user
        // that the dialog failed.
        if (const char* text = resources::LoadStringResource(entry.string))
            ShowMessage(ui.host, ui.mainWindow, text, "CommDlg", mb::Ok | mb::IconHand);
        else
            ShowMessage(ui.host, ui.mainWindow, "Can't load error string from resource",
                        "Process CD Erorr", mb::Ok | mb::IconHand);
        return;
    }
}

} // namespace quorbit
