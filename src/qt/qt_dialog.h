// A dialog built from its template as Qt widgets. Controls keep the
// behaviour the program's dialog procedures were written for: a scroll bar
// waits for the procedure to move it, radio buttons of a group uncheck each
// other only when the user clicks, setting an edit text notifies like typing,
// and the close button asks the procedure instead of closing.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"

class QTimer;

namespace quorbit::qt {

class QtHost;

// The control number of a widget that is a control of a dialog built from a
// template; 0 for any other widget.
int ControlNumberOf(const QWidget* widget);

class QtDialog : public platform::Dialog {
public:
    QtDialog(QtHost& host, const platform::DialogTemplate& tmpl, QWidget* owner,
             platform::DialogProcedure& procedure, bool modal);
    ~QtDialog() override;
    QtDialog(const QtDialog&) = delete;
    QtDialog& operator=(const QtDialog&) = delete;

    // Delivers the initialisation; a true answer gives the focus to the first
    // enabled, visible control with style::TabStop.
    void Initialise(std::intptr_t param);
    // Modal: runs until EndDialog and returns its code (at once when the
    // dialog already ended).
    int Exec();
    // Modeless: shows the dialog unless it already ended.
    void ShowModeless();
    bool Ended() const { return ended_; }
    int EndCode() const { return endCode_; }

    QDialog* Widget() const;
    // The widget of a control; null for a number the template lacks.
    QWidget* ControlWidget(int id) const;
    // Delivers the refresh message.
    void Refresh();

    // platform::Dialog
    platform::WindowHandle Handle() const override { return handle_; }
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
    bool GetIndicator(int id, platform::IndicatorFields& fields) const override;
    void SetIndicator(int id, const platform::IndicatorFields& fields) override;
    std::optional<platform::DialogFont> Font() const override;
    std::optional<platform::DialogFont> ControlFont(int id) const override;
    void SetControlFont(int id, const platform::DialogFont& font) override;
    platform::Rect ControlRect(int id) const override;
    void EndDialog(int code) override;
    bool SetControlPainter(int id, platform::ControlPainter painter) override;
    void RepaintControl(int id) override;
    bool IsMinimised() const override;
    void SetWindowMenu(std::vector<platform::WindowMenuItem> items) override;

    // The window's own menu as the procedure set it last.
    const std::vector<platform::WindowMenuItem>& WindowMenu() const { return windowMenu_; }
    // Opens the window's menu at the screen position; a choice goes to the
    // procedure.
    void PopUpWindowMenu(const QPoint& at);

private:
    struct Control {
        const platform::ControlTemplate* tmpl = nullptr;
        QWidget* widget = nullptr;
        std::string text; // for controls that show no text of their own
        int limit = 32767;
        std::optional<platform::DialogFont> font; // given by the procedure
        std::size_t groupFirst = 0, groupEnd = 0; // radio group run, template order
    };
    // Shared with the signal handlers, which may outlive this object when the
    // procedure destroys its dialog from inside one of them.
    struct Life {
        bool alive = true;
        int depth = 0;
    };

    void Build(QWidget* owner);
    QWidget* MakeWidget(Control& c);
    void Wire(Control& c);
    Control* Find(int id);
    const Control* Find(int id) const;
    // Calls into the procedure, guarding against its destroying this dialog.
    void Dispatch(const std::function<void()>& call);
    void Command(int id, int code);
    void UserClickedRadio(std::size_t index);
    void UserScrolled(Control& c, int action);
    void ApplyEditLimit(Control& c, int programmaticLength);

    QtHost& host_;
    platform::DialogTemplate tmpl_;
    platform::DialogProcedure& procedure_;
    bool modal_;
    QPointer<QDialog> widget_;
    platform::WindowHandle handle_ = platform::NoWindow;
    std::vector<Control> controls_;
    std::map<int, QTimer*> timers_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    bool programmatic_ = false; // a change made through this interface, not by the user
    bool inExec_ = false;
    bool ended_ = false;
    int endCode_ = 0;
    std::vector<platform::WindowMenuItem> windowMenu_;
};

} // namespace quorbit::qt
