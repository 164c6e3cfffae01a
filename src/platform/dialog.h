// The dialog interface the program's dialog procedures act through: every
// control is addressed by its number, as in the dialog templates.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "platform/window.h"

namespace quorbit::platform {

// Notification codes that reach DialogProcedure::OnCommand. The numbers are
// the ones of the original window system, so tables of them stay readable.
namespace notify {
constexpr int Clicked = 0;       // button pressed (also menu-like commands)
constexpr int ListSelChange = 1; // list or combo selection changed
constexpr int ListDblClk = 2;    // list item double-clicked
constexpr int SetFocus = 0x0100; // edit got the focus
constexpr int KillFocus = 0x0200;
constexpr int Change = 0x0300; // edit text changed, by the user or by SetText
constexpr int EditChange = 5;  // the user typed into a combo box's edit part
} // namespace notify

// Scroll codes that reach DialogProcedure::OnScroll, with the original
// numbers. A scroll bar does not move by itself: the procedure sets the new
// position, as the program's scrolling rules need.
namespace scroll {
constexpr int LineUp = 0; // also line left
constexpr int LineDown = 1;
constexpr int PageUp = 2;
constexpr int PageDown = 3;
constexpr int ThumbPosition = 4; // thumb released at the position
constexpr int ThumbTrack = 5;    // thumb being dragged
constexpr int Top = 6;
constexpr int Bottom = 7;
constexpr int EndScroll = 8;
} // namespace scroll

// The class name of controls the program paints itself (ControlKind::Custom).
constexpr const char* kCanvasControlClass = "Canvas";
// Paints a canvas control; the canvas covers the control's client area,
// whose rectangle (origin 0, 0) comes along.
using ControlPainter = std::function<void(Canvas& canvas, const Rect& client)>;
// The fields of an "Indicator" control, with the values a new one starts
// with: a bar from the minimum to the maximum filled up to the value, and
// the control's text centred over it. Colours are 0x00BBGGRR.
struct IndicatorFields {
    std::uint32_t barColour = 0x800080;  // left edge to the value
    std::uint32_t restColour = 0xFFFFFF; // the value to the right edge
    std::uint32_t textColour = 0x00FF00;
    std::uint32_t backgroundColour = 0x000000;
    std::uint16_t value = 2048;
    std::uint16_t minimum = 0;
    std::uint16_t maximum = 4095;
    friend bool operator==(const IndicatorFields&, const IndicatorFields&) = default;
};

// A dialog's text font. The original system draws dialog text bold; the
// dialogs that want plain labels give them a copy of normal weight.
struct DialogFont {
    std::string face;
    int points = 8;
    int weight = 700; // 400 normal, 700 bold
    friend bool operator==(const DialogFont&, const DialogFont&) = default;
};

// Standard button numbers.
constexpr int IdOk = 1;
constexpr int IdCancel = 2;

// One item of a window's own menu: the menu the window adds to its title
// bar's system menu, reached here from a menu button of the window or from
// a right click on it. A newColumn item starts a new column of the menu.
struct WindowMenuItem {
    int id = 0;
    std::string text;
    bool newColumn = false;
    bool checked = false;
    friend bool operator==(const WindowMenuItem&, const WindowMenuItem&) = default;
};

class Dialog {
public:
    virtual ~Dialog() = default;

    virtual WindowHandle Handle() const = 0;
    virtual bool HasControl(int id) const = 0;
    // Every control's number, in template order.
    virtual std::vector<int> ControlNumbers() const = 0;

    virtual void SetCaption(std::string_view text) = 0;
    virtual std::string Caption() const = 0;

    // Setting a text notifies the procedure with notify::Change, exactly as
    // if the user had typed it: handlers that react to edits see both.
    virtual std::string Text(int id) const = 0;
    virtual void SetText(int id, std::string_view text) = 0;
    // Limits what the user can type into an edit field.
    virtual void SetTextLimit(int id, int chars) = 0;

    // 0 unchecked, 1 checked.
    virtual int CheckState(int id) const = 0;
    virtual void SetCheck(int id, int state) = 0;

    virtual void Enable(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void Show(int id, bool visible) = 0;
    // The control's own visible state, also while the dialog is not shown.
    virtual bool IsVisible(int id) const = 0;

    virtual void SetFocus(int id) = 0;
    virtual int FocusedControl() const = 0; // 0 when none of the controls
    // Selects characters [start, end) of an edit field; end -1 means to the end.
    virtual void SelectText(int id, int start, int end) = 0;
    virtual void GetSelection(int id, int& start, int& end) const = 0;

    // List boxes and combo boxes.
    virtual void ClearList(int id) = 0;
    virtual int AddListItem(int id, std::string_view text) = 0; // index
    virtual int ListCount(int id) const = 0;
    virtual std::string ListItem(int id, int index) const = 0;
    virtual void SetListSelection(int id, int index) = 0; // -1 clears
    virtual int ListSelection(int id) const = 0;          // -1 when none

    // Scroll bars: a new control's range is 0..0; the position is held
    // inside the range.
    virtual void SetScrollRange(int id, int min, int max) = 0;
    virtual void GetScrollRange(int id, int& min, int& max) const = 0;
    virtual void SetScrollPos(int id, int pos) = 0;
    virtual int ScrollPos(int id) const = 0;

    // Window timers: OnTimer(timer) every `milliseconds` until killed or the
    // dialog ends. Setting a running timer again restarts it. False when the
    // system could not start it; the dialog then gets no ticks.
    virtual bool SetTimer(int timer, unsigned milliseconds) = 0;
    virtual void KillTimer(int timer) = 0;

    // "Indicator" controls: false (and `fields` untouched) for a control of
    // another kind or a missing one. Setting them repaints the control at
    // once; its text is the control's text (SetText).
    virtual bool GetIndicator(int id, IndicatorFields& fields) const = 0;
    virtual void SetIndicator(int id, const IndicatorFields& fields) = 0;

    // The dialog's font (none when the dialog has none), and the font of a
    // control: the one given to it, else the dialog's. Giving a control a
    // font redraws it in that font.
    virtual std::optional<DialogFont> Font() const = 0;
    virtual std::optional<DialogFont> ControlFont(int id) const = 0;
    virtual void SetControlFont(int id, const DialogFont& font) = 0;

    // Control rectangle in the dialog's client coordinates (pixels).
    virtual Rect ControlRect(int id) const = 0;

    // Ends a modal dialog with the code; closes a modeless one.
    virtual void EndDialog(int code) = 0;

    // Canvas controls: the painter draws the control whenever it needs
    // drawing; false for a control of another kind. RepaintControl has it
    // drawn now.
    virtual bool SetControlPainter(int id, ControlPainter painter) { return false; }
    virtual void RepaintControl(int id) {}
    // The dialog's window is minimised (shown as its icon).
    virtual bool IsMinimised() const { return false; }

    // The window's own menu, replacing the items it had (none at first).
    // A choice reaches the procedure as OnWindowMenu with the item's id.
    virtual void SetWindowMenu(std::vector<WindowMenuItem> items) { (void)items; }
};

// What a dialog receives. Every handler has a default that does nothing, so a
// procedure overrides only what it uses.
class DialogProcedure {
public:
    virtual ~DialogProcedure() = default;
    // Returns true to let the system set the focus to the first control.
    virtual bool OnInit(Dialog& dialog, std::intptr_t param) { return true; }
    virtual void OnCommand(Dialog& dialog, int control, int notification) {}
    // A user action on scroll bar `control` (a scroll:: code); `position` is
    // the thumb's position for ThumbPosition and ThumbTrack.
    virtual void OnScroll(Dialog& dialog, int control, int code, int position) {}
    virtual void OnTimer(Dialog& dialog, int timer) {}
    // The system close (title-bar close button or system menu Close).
    virtual void OnClose(Dialog& dialog) { dialog.EndDialog(0); }
    // The refresh message the main window sends its owned windows.
    virtual void OnRefresh(Dialog& dialog) {}
    // The window became the active window (true) or stopped being it.
    virtual void OnActivate(Dialog& dialog, bool active) {}
    // The window was restored from being minimised.
    virtual void OnRestore(Dialog& dialog) {}
    // An item of the window's own menu was chosen.
    virtual void OnWindowMenu(Dialog& dialog, int item) {}
};

} // namespace quorbit::platform
