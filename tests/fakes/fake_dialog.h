// A dialog without a window system: control records built from the template,
// driven by the test as a user would drive the real dialog. It follows the
// same rules as the Qt dialogs; the shared contract suite checks both.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"

namespace quorbit::fakes {

class FakeHost;

// Pixels per dialog unit in the fake: every dialog unit is two pixels, so
// rectangles in tests are easy to work out.
constexpr int FakePixelsPerUnit = 2;

class FakeDialog : public platform::Dialog {
public:
    // The default text limit of an edit field, as in the original system.
    static constexpr int DefaultTextLimit = 32767;

    // `host` may be null; with a host the dialog's window is registered in its
    // window table while the dialog is open.
    FakeDialog(const platform::DialogTemplate& tmpl, platform::DialogProcedure& procedure,
               platform::WindowHandle handle, FakeHost* host);
    ~FakeDialog() override;
    FakeDialog(const FakeDialog&) = delete;
    FakeDialog& operator=(const FakeDialog&) = delete;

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
    // The system paints a canvas control on the canvas given.
    void Paint(int id, platform::Canvas& canvas);

    // The window's own menu as the procedure set it last.
    const std::vector<platform::WindowMenuItem>& WindowMenu() const { return windowMenu_; }
    // How often a control was invalidated.
    int Invalidations(int id) const {
        auto it = invalidations_.find(id);
        return it == invalidations_.end() ? 0 : it->second;
    }

    bool Ended() const { return ended_; }
    int EndCode() const { return endCode_; }
    int TextLimit(int id) const;
    // Running timers: number -> period in milliseconds.
    const std::map<int, unsigned>& Timers() const { return timers_; }
    const platform::DialogTemplate& Template() const { return tmpl_; }

    // platform::Dialog
    platform::WindowHandle Handle() const override { return handle_; }
    bool HasControl(int id) const override;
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
    void SetTimer(int timer, unsigned milliseconds) override;
    void KillTimer(int timer) override;
    platform::Rect ControlRect(int id) const override;
    void EndDialog(int code) override;
    void SetWindowMenu(std::vector<platform::WindowMenuItem> items) override {
        windowMenu_ = std::move(items);
    }
    void InvalidateControl(int id) override { ++invalidations_[id]; }

private:
    struct Control {
        const platform::ControlTemplate* tmpl = nullptr;
        std::string text;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        int selStart = 0, selEnd = 0;
        int limit = DefaultTextLimit;
        std::vector<std::string> items;
        int listSel = -1;
        int scrollMin = 0, scrollMax = 0, scrollPos = 0;
    };

    Control* Find(int id);
    const Control* Find(int id) const;
    // A control the user can act on now.
    Control* Reachable(int id);
    void Notify(int id, int code);

    platform::DialogTemplate tmpl_;
    platform::DialogProcedure& procedure_;
    platform::WindowHandle handle_;
    FakeHost* host_;
    std::string caption_;
    std::vector<Control> controls_; // template order
    int focus_ = 0;
    std::map<int, unsigned> timers_;
    bool ended_ = false;
    int endCode_ = 0;
    std::vector<platform::WindowMenuItem> windowMenu_;
    std::map<int, int> invalidations_;
};

} // namespace quorbit::fakes
