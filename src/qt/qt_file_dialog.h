// The Open and Save file dialogs over Qt's own (not the desktop's) file
// dialog, so that the program's extra button can sit in it and the dialog
// behaves the same on every desktop and in tests.
#pragma once

#include "platform/file_dialog.h"
#include "qt/qt_host.h"

namespace quorbit::qt {

class QtFileDialogs : public platform::FileDialogs {
public:
    explicit QtFileDialogs(QtHost& host) : host_(host) {}

    platform::FileDialogResult Open(const platform::FileDialogRequest& request) override;
    // The file-must-exist option is not enforced here: a Save dialog that
    // only accepts existing files could never make a new one.
    platform::FileDialogResult Save(const platform::FileDialogRequest& request) override;

private:
    platform::FileDialogResult Run(const platform::FileDialogRequest& request, bool save);

    QtHost& host_;
};

// The name filter Qt expects: the description when it already ends in the
// pattern in parentheses, else the description with the pattern added;
// several patterns are separated by blanks.
QString NameFilterOf(const platform::FileFilter& filter);

} // namespace quorbit::qt
