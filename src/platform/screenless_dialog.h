// A dialog without a window system: control records built from the template,
// driven by its caller as a user would drive the real dialog. It follows the
// same rules as the Qt dialogs (the shared contract suite checks both); the
// tests' fake window system and the command-line tools both run the
// program's dialog procedures over it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"

namespace quorbit::platform {

// Pixels per dialog unit: every dialog unit is two pixels, so rectangles are
// easy to work out.
constexpr int ScreenlessPixelsPerUnit = 2;

class ScreenlessDialog : public Dialog {
public:
    // The default text limit of an edit field, as in the original system.
    static constexpr int DefaultTextLimit = 32767;

    ScreenlessDialog(const DialogTemplate& tmpl, DialogProcedure& procedure, WindowHandle handle);
    ~ScreenlessDialog() override = default;
    ScreenlessDialog(const ScreenlessDialog&) = delete;
    ScreenlessDialog& operator=(const ScreenlessDialog&) = delete;

    // Delivers the initialisation; when the procedure returns true the focus
    // goes to the first enabled, visible control with style::TabStop.
    void Initialise(std::intptr_t param);

    // User actions. Each is ignored once the dialog has ended, and on a
    // control that is missing, disabled or hidden.
    void Click(int id);
    void Type(int id, std::string_view text);
    void SelectItem(int id, int index);
    void DoubleClickItem(int id, int index);
    void Scroll(int id, int code, int thumbPosition = 0);
    void Close();
    // Deliveries from the system.
    void Timer(int id);
    void Refresh();
    void Activate(bool active); // the window gains or loses activation
    // Escape: the Cancel command (2), whether or not a button has that number.
    void PressEscape();
    // An item of the window's own menu chosen by the user.
    void ChooseWindowMenu(int item);
    // The window's own menu as the procedure set it last.
    const std::vector<WindowMenuItem>& WindowMenu() const { return windowMenu_; }
    // The user minimises the window (true) or restores it (false); restoring
    // a minimised window tells the procedure.
    void SetMinimised(bool minimised);
    // Runs the painter of a canvas control on the canvas, as a paint of the
    // window system would; false when the control has none.
    bool PaintControl(int id, Canvas& canvas);
    // How often RepaintControl asked for the control to be drawn.
    int RepaintCount(int id) const;

    bool Ended() const { return ended_; }
    int EndCode() const { return endCode_; }
    int TextLimit(int id) const;
    // Running timers: number -> period in milliseconds.
    const std::map<int, unsigned>& Timers() const { return timers_; }
    const DialogTemplate& Template() const { return tmpl_; }

    // Dialog
    WindowHandle Handle() const override { return handle_; }
    bool HasControl(int id) const override;
    std::vector<int> ControlNumbers() const override;
    void SetCaption(std::string_view text) override;
    std::string Caption() const override;
    std::string Text(int id) const override;
    void SetText(int id, std::string_view text) override;
    void SetTextLimit(int id, int chars) override;
    int CheckState(int id) const override;
    void SetCheck(int id, int state) override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) const override;
    void Show(int id, bool visible) override;
    bool IsVisible(int id) const override;
    void SetFocus(int id) override;
    int FocusedControl() const override;
    void SelectText(int id, int start, int end) override;
    void GetSelection(int id, int& start, int& end) const override;
    void ClearList(int id) override;
    int AddListItem(int id, std::string_view text) override;
    int ListCount(int id) const override;
    std::string ListItem(int id, int index) const override;
    void SetListSelection(int id, int index) override;
    int ListSelection(int id) const override;
    void SetScrollRange(int id, int min, int max) override;
    void GetScrollRange(int id, int& min, int& max) const override;
    void SetScrollPos(int id, int pos) override;
    int ScrollPos(int id) const override;
    bool SetTimer(int timer, unsigned milliseconds) override;
    void KillTimer(int timer) override;
    bool GetIndicator(int id, IndicatorFields& fields) const override;
    void SetIndicator(int id, const IndicatorFields& fields) override;
    std::optional<DialogFont> Font() const override;
    std::optional<DialogFont> ControlFont(int id) const override;
    void SetControlFont(int id, const DialogFont& font) override;
    Rect ControlRect(int id) const override;
    void EndDialog(int code) override;
    bool SetControlPainter(int id, ControlPainter painter) override;
    void RepaintControl(int id) override;
    bool IsMinimised() const override { return minimised_; }
    void SetWindowMenu(std::vector<WindowMenuItem> items) override {
        windowMenu_ = std::move(items);
    }

    // How often each Indicator was painted through SetIndicator.
    int IndicatorPaints(int id) const;

protected:
    // Runs once when the dialog ends (EndDialog), before its timers stop.
    virtual void OnEnded() {}
    // Whether the window system has no timer left to give.
    virtual bool TimersRefused() const { return false; }
    WindowHandle handle_;

private:
    struct Control {
        const ControlTemplate* tmpl = nullptr;
        std::string text;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        int selStart = 0, selEnd = 0;
        int limit = DefaultTextLimit;
        std::vector<std::string> items;
        int listSel = -1;
        int scrollMin = 0, scrollMax = 0, scrollPos = 0;
        ControlPainter painter; // canvas controls
        int repaints = 0;
        bool indicator = false; // a control of the class "Indicator"
        IndicatorFields indicatorFields;
        int indicatorPaints = 0;
        std::optional<DialogFont> font;
    };

    Control* Find(int id);
    const Control* Find(int id) const;
    // A control the user can act on now.
    Control* Reachable(int id);
    void Notify(int id, int code);

    DialogTemplate tmpl_;
    DialogProcedure& procedure_;
    std::string caption_;
    std::vector<Control> controls_; // template order
    int focus_ = 0;
    std::map<int, unsigned> timers_;
    std::vector<WindowMenuItem> windowMenu_;
    bool ended_ = false;
    int endCode_ = 0;
    bool minimised_ = false;
};

} // namespace quorbit::platform
