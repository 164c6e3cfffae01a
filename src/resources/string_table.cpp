/*
 * Keeps a fixed table of numbered texts and finds one by comparing the stored numbers in turn. The
 * position of an entry plays no part, so entries may be moved without changing a result. The texts
 * are string literals: the pointer stays valid for the whole run and must not be freed or written
 * through.
 */
#include "resources/string_table.h"

#include <array>
#include <utility>

namespace quorbit::resources {
namespace {

// 1-27 are the texts of the common file and print dialogs' failures; 28-33
// belong to the find dialog, which the program does not use, but they are
// part of the same table.
constexpr std::array<std::pair<int, const char*>, 33> kStrings{{
    {1, "Creation of CD failed on call to DialogBox()"},
    {2, "Invalid structure size passed to CD"},
    {3, "Failure initializing CD.  Possibly\n\r do to insufficient memory."},
    {4, "Failure finding custom template for CD"},
    {5, "Instance handle not passed to CD"},
    {6, "Failure loading specified string"},
    {7, "Failure finding specified resource"},
    {8, "Failure loading specified resource"},
    {9, "Failure locking specified resource"},
    {10, "Failure allocating memory for internal CD structure"},
    {11, "Failure locking memory for internal CD structure"},
    {12, "No hook function passed to CD but ENABLEHOOK\n\r was passed as a flag"},
    {13, "Failure setting up resources for CD"},
    {14, "Failure parsing strings in [devices]\n\rsection of WIN.INI"},
    {15, "PD_RETURNDEFAULT flag was set but either the \n\rhDevMode or hDevNames field was "
         "nonzero"},
    {16, "Failure loading the printers device driver"},
    {17, "The printer driver failed to initialize a DEVMODE data structure"},
    {18, "Print CD failed during initialization"},
    {19, "No printer device drivers were found"},
    {20, "No default printer was found"},
    {21, "Data in DEVMODE contradicts data in DEVNAMES"},
    {22, "Failure creating an IC"},
    {23, "Printer not found"},
    {24, "No fonts exist"},
    {25, "Failure subclassing during initialization of CD"},
    {26, "Invalide filename passed to FileOpen or FileSave"},
    {27, "Buffer passed to CD too small to accomodate string"},
    {28, "Search up"},
    {29, "Search down"},
    {30, "Case sensitive."},
    {31, "Ignore case."},
    {32, "Whole word only"},
    {33, "Whole word and substrings"},
}};

} // namespace

// The result must be checked before use, since an unknown number gives null and not an empty text.
const char* LoadStringResource(int id) {
    // The table's size is fixed at 33. Were an entry taken out without lowering it, the spare
    // place would hold number 0 with a null text.
    for (const auto& [number, text] : kStrings)
        if (number == id)
            return text;
    // Numbers outside the table, such as 0 or 34, end up here after the full scan.
    return nullptr;
}

} // namespace quorbit::resources
