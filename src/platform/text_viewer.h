// A window that shows a text read-only, titled by the caller (a protocol
// with its file's path), from which the user can save the text elsewhere.
#pragma once

#include <string_view>

#include "platform/window.h"

namespace quorbit::platform {

class TextViewer {
public:
    virtual ~TextViewer() = default;
    // Shows the text in a window of its own over the owner and returns at
    // once; the window stays until the user closes it. False when no window
    // could be made.
    virtual bool ShowText(WindowHandle owner, std::string_view title, std::string_view text) = 0;
};

} // namespace quorbit::platform
