// What the program needs from its main window beyond the host's services:
// the title, repainting, its place on the screen, the cursor shapes, the
// mouse capture, drawing straight onto the shown picture, and the menu's
// states. The front end's window implements it; tests use a recording one.
#pragma once

#include <functional>
#include <string_view>

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "platform/window.h"
#include "settings/window_position.h"

namespace quorbit::app {

class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    virtual platform::WindowHandle Handle() const = 0;
    virtual void SetTitle(std::string_view title) = 0;
    // The whole client area is to be drawn again, its background erased
    // first. With paintNow the paint has run when the call returns;
    // otherwise it runs when the window next paints.
    virtual void Invalidate(bool paintNow) = 0;

    // The window's rectangle in screen coordinates (right and bottom the
    // first pixel outside), and the desktop's.
    virtual platform::Rect WindowRect() const = 0;
    virtual platform::Rect DesktopRect() const = 0;
    // Moves and sizes the window, and shows it.
    virtual void Place(const WindowPlacement& placement) = 0;

    // The hourglass while files are read or written and while painting.
    virtual void SetBusyCursor(bool busy) = 0;
    // While captured, the window receives the mouse also outside itself.
    virtual void SetMouseCapture(bool captured) = 0;
    // Draws on what the window shows now, outside a paint: the zoom
    // rectangle and the cursor marks, in XOR mode so that a second drawing
    // takes them out again. The next full paint draws over them.
    virtual void DrawOnWindow(const std::function<void(platform::Canvas&)>& draw) = 0;
    // The size of the client area in pixels. By default it is read from the
    // canvas DrawOnWindow hands out, which draws nothing; a front end that
    // knows it directly says so instead.
    virtual platform::Extent ClientSize() {
        platform::Extent size;
        DrawOnWindow([&size](platform::Canvas& canvas) {
            const platform::Rect area = canvas.Area();
            size = platform::Extent{area.Width(), area.Height()};
        });
        return size;
    }

    // The character height, in pixels, of the screen's normal text (which
    // follows the screen's logical resolution); 0 when it is not known.
    virtual int NormalTextPixels() const { return 0; }
    // The screen's logical resolution, dots per inch.
    virtual int ScreenDotsPerInch() const { return 96; }

    // A command's grayed or checked state changed; the front end reads the
    // states again (MenuItemGrayed, MenuItemChecked).
    virtual void MenuStateChanged() = 0;
    // Destroys the window; the program's message loop then ends with 0.
    virtual void Destroy() = 0;
};

} // namespace quorbit::app
