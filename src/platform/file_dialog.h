// The system's Open and Save file dialogs. The program asks with a list of
// file types, a default extension, a starting folder and the dialog
// library's option bits; it gets back the chosen path, or the library's
// extended error code (0 when the user cancelled), which the program shows
// with its common-dialog error report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace quorbit::platform {

// Option bits, with the dialog library's values.
namespace ofn {
constexpr std::uint32_t ReadOnly = 0x00000001; // the read-only box starts checked
constexpr std::uint32_t OverwritePrompt = 0x00000002;
constexpr std::uint32_t HideReadOnly = 0x00000004;
constexpr std::uint32_t EnableHook = 0x00000020;
constexpr std::uint32_t EnableTemplate = 0x00000040;
constexpr std::uint32_t PathMustExist = 0x00000800;
constexpr std::uint32_t FileMustExist = 0x00001000;
} // namespace ofn

// Extended error codes a front end may report besides 0 (cancelled).
namespace cderr {
constexpr std::uint32_t DialogFailure = 0xFFFF;   // the dialog could not be shown
constexpr std::uint32_t InitializationFailed = 2; // out of memory or similar
constexpr std::uint32_t InvalidFileName = 0x3002;
constexpr std::uint32_t BufferTooSmall = 0x3003; // the chosen path does not fit the name buffer
} // namespace cderr

struct FileFilter {
    std::string description; // "ASCII data file (*.dat)"
    std::string pattern;     // "*.dat"; several are separated by ';'
};

// The dialog's extra push button. The front end calls `pressed` with the
// dialog's window and the folder the dialog shows; a true answer asks the
// dialog to act on its file-name field as its OK button would.
struct FileDialogButton {
    int id = 0;
    std::string text;
    std::function<bool(WindowHandle dialog, const std::string& folder)> pressed;
};

struct FileDialogRequest {
    WindowHandle owner = NoWindow;
    // The customised template the dialog is built on (0: the system's
    // own), and the dialog's title (empty: the system's "Open" or "Save As").
    int templateNumber = 0;
    std::string title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;          // from 1
    std::string defaultExtension; // without the dot; added to a name that has none
    std::string initialFolder;    // empty: the dialog's own choice
    std::string initialName;      // the file-name field's starting text
    // The chosen path must be shorter than this; a longer one fails with
    // cderr::BufferTooSmall.
    std::size_t nameBufferSize = 256;
    std::uint32_t flags = 0;
    // Shown only when the button's text is not empty.
    FileDialogButton button;
};

struct FileDialogResult {
    bool chosen = false;
    std::string path;            // full path when chosen
    std::size_t fileOffset = 0;  // where the file's name begins within path
    std::uint32_t errorCode = 0; // when not chosen: 0 cancelled, else a cderr code
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual FileDialogResult Open(const FileDialogRequest& request) = 0;
    virtual FileDialogResult Save(const FileDialogRequest& request) = 0;
};

} // namespace quorbit::platform
