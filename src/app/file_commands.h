// The File menu's Open (197), Add (198) and Save (33): the file is chosen
// with the system's file dialogs, becomes the current file (shown in the
// main window's title) and goes to the DAT writer, or to the DAT or DXB
// reader by its extension.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/program.h"

namespace quorbit::app {

constexpr int kOpenFileTemplate = 1536;
constexpr int kSaveFileTemplate = 1537;
constexpr int kMkDirButton = 3;

// Check numbers of module "fileio".
enum FileioCheck : int {
    FileioPathTooLong = 1,  // the chosen path did not fit the current file's path
    FileioNameTooLong = 2,  // nor its copy for the title
    FileioTitleProgram = 3, // the title's pieces that did not fit
    FileioTitleSeparator = 4,
    FileioTitleName = 5,
};

// Command 33.
int SaveCommand(Program& program);
// Commands 197 (add false) and 198 (add true).
int OpenCommand(Program& program, bool add);
// What Open and Add do once the file is chosen (also for a file named by the
// catalog window).
int OpenChosenFile(Program& program, const platform::FileDialogResult& chosen, bool add);

// The chosen file becomes the current file: its path, the copy for the
// title, the title "Quorbit -- <path>" and, when the name's offset lies
// inside the path buffer, the folder the next dialog starts in.
void TakeChosenFile(Program& program, std::string_view path, std::size_t fileOffset);
// The same in two steps: the path and the folder, then the title. Open and
// Save show the file in the title only once it was read or written.
void TakeChosenPath(Program& program, std::string_view path, std::size_t fileOffset);
void ShowCurrentFileInTitle(Program& program);
// The picture no longer is a file's (a new measurement, Clear Screen, curves
// added to a picture): no current file, so the title, the print job and the
// printed info box name none, and Save offers no name to overwrite. The
// folder of the next dialog stays.
void ForgetCurrentFile(Program& program);

// True when the file's extension (after the last '.' of its name) is "dat"
// in any case.
bool HasDatExtension(std::string_view path);

// Creates a directory; false when it cannot (it exists already, no right,
// no such parent).
using DirectoryMaker = std::function<bool(const std::string& path)>;
bool MakeDirectory(const std::string& path);

// The MkDir button of the file dialogs: asks for a name ("new.dir" at
// first), creates the directory in the folder the dialog shows, and asks
// again with the name as typed until that works or the user cancels. True
// when the directory was made and the dialog is to act on its file-name
// field as its OK button would.
bool MkDirHook(Ui& ui, platform::WindowHandle dialog, const std::string& folder,
               const DirectoryMaker& makeDirectory = MakeDirectory);

} // namespace quorbit::app
