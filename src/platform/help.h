// The program's manual, as the window system shows it: the Help menu asks
// for the contents page or for a search, and the program tells the viewer
// to close when it ends.
#pragma once

namespace quorbit::platform {

class HelpViewer {
public:
    virtual ~HelpViewer() = default;

    // Shows the manual's contents page. False when the manual cannot be
    // found; the caller reports that.
    virtual bool ShowContents() = 0;
    // Shows the manual's search with an empty search text. False when the
    // manual cannot be found.
    virtual bool ShowSearch() = 0;
    // Closes whatever the viewer has open; nothing when it has nothing.
    virtual void Quit() = 0;
};

} // namespace quorbit::platform
