/*
 * Holds a dialog as one record per template control and plays both sides of it: the user's actions
 * and the calls a dialog procedure makes back. User actions look a control up through Reachable,
 * change its record first and then tell the procedure, so a handler that queries the dialog sees
 * the new state. The procedure's own calls use Find instead and so also work on disabled or hidden
 * controls. The constructor builds the records and Initialise must follow before the actions.
 * EndDialog sets the flag that silences later user actions and system deliveries.
 */
#include "platform/screenless_dialog.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace quorbit::platform {

namespace {

// Sorted lists compare without regard to case, like the original list boxes.
bool LessIgnoringCase(std::string_view a, std::string_view b) {
    // The casts matter because tolower is undefined for negative char values. A text that is a
    // prefix of another sorts first.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool IsList(ControlKind k) {
    return k == ControlKind::ListBox || k == ControlKind::ComboBox;
}

} // namespace

// Each record points at its entry in tmpl_, the dialog's own copy, not at the argument, so the
// caller's template need not outlive the dialog. No control is added after this, which keeps both
// these pointers and the Control pointers held across notifications valid.
ScreenlessDialog::ScreenlessDialog(const DialogTemplate& tmpl, DialogProcedure& procedure,
                                   WindowHandle handle)
    : handle_(handle), tmpl_(tmpl), procedure_(procedure), caption_(tmpl.caption) {
    controls_.reserve(tmpl_.controls.size());
    for (const auto& ct : tmpl_.controls) {
        Control c;
        c.tmpl = &ct;
        c.text = ct.text;
        c.enabled = (ct.style & style::Disabled) == 0;
        c.visible = (ct.style & style::Hidden) == 0;
        // Settled once here; GetIndicator and SetIndicator test this flag rather than the class
        // name.
        c.indicator = ct.kind == ControlKind::Custom && ct.className == "Indicator";
        controls_.push_back(std::move(c));
    }
}

// Must run after construction, as it hands the procedure a dialog whose controls already exist. If
// OnInit ends the dialog, the focus stays as it is.
void ScreenlessDialog::Initialise(std::intptr_t param) {
    // A true answer hands the focus to the first tab stop, even over a focus
    // the procedure set itself; procedures that set the focus return false.
    if (!procedure_.OnInit(*this, param) || ended_)
        return;
    // Template order is the tab order. Without a suitable control, focus_ keeps its value.
    for (const auto& c : controls_) {
        if ((c.tmpl->style & style::TabStop) && c.enabled && c.visible) {
            focus_ = c.tmpl->id;
            break;
        }
    }
}

// With duplicate numbers the first in template order wins; later ones cannot be reached by number.
ScreenlessDialog::Control* ScreenlessDialog::Find(int id) {
    for (auto& c : controls_)
        if (c.tmpl->id == id)
            return &c;
    return nullptr;
}

const ScreenlessDialog::Control* ScreenlessDialog::Find(int id) const {
    // Shares the search of the other overload, which changes nothing; the result becomes const
    // again on return.
    return const_cast<ScreenlessDialog*>(this)->Find(id);
}

// The gate for user actions on a control: null means the action is dropped without a message.
ScreenlessDialog::Control* ScreenlessDialog::Reachable(int id) {
    if (ended_)
        return nullptr;
    Control* c = Find(id);
    return c && c->enabled && c->visible ? c : nullptr;
}

// Calls the procedure directly, so the handler may change controls or end the dialog before this
// returns. Code that goes on afterwards has to look at ended_ again.
void ScreenlessDialog::Notify(int id, int code) {
    procedure_.OnCommand(*this, id, code);
}

void ScreenlessDialog::Click(int id) {
    Control* c = Reachable(id);
    if (!c)
        return;
    switch (c->tmpl->kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
        break;
    case ControlKind::CheckBox:
        c->checked = !c->checked;
        break;
    // With Group set on controls 3 and 6, a click on 5 walks back to 3, then covers 3 to 5 and
    // stops at 6. Other kinds of control inside the group keep their state.
    case ControlKind::RadioButton: {
        // The group runs from the last control marked Group up to the next one.
        const std::size_t self = static_cast<std::size_t>(c - controls_.data());
        std::size_t first = self;
        while (first > 0 && !(controls_[first].tmpl->style & style::Group))
            --first;
        for (std::size_t i = first; i < controls_.size(); ++i) {
            // The test i > first keeps the group's own first control from ending the loop at once.
            if (i > first && (controls_[i].tmpl->style & style::Group))
                break;
            if (controls_[i].tmpl->kind == ControlKind::RadioButton)
                controls_[i].checked = (i == self);
        }
        break;
    }
    // Other kinds take neither the focus nor a message.
    default:
        return;
    }
    focus_ = id;
    Notify(id, notify::Clicked);
}

// Replaces the whole text rather than inserting at the selection, and leaves the caret at the end.
void ScreenlessDialog::Type(int id, std::string_view text) {
    Control* c = Reachable(id);
    if (!c)
        return;
    const ControlKind kind = c->tmpl->kind;
    if (kind != ControlKind::Edit && kind != ControlKind::ComboBox)
        return;
    if (kind == ControlKind::Edit && (c->tmpl->style & style::ReadOnly))
        return;
    if (kind == ControlKind::ComboBox && (c->tmpl->style & style::DropDownList))
        return; // no edit part to type into
    focus_ = id;
    // The limit counts bytes and is always positive. It cuts only typed text; SetText may store
    // more.
    std::string typed(text.substr(0, static_cast<std::size_t>(c->limit)));
    // Unchanged text sends no message, though the focus has already moved.
    if (typed == c->text)
        return;
    c->text = std::move(typed);
    c->selStart = c->selEnd = static_cast<int>(c->text.size());
    Notify(id, kind == ControlKind::Edit ? notify::Change : notify::EditChange);
}

// Reports the choice even when the item was already selected, and leaves the focus where it was.
void ScreenlessDialog::SelectItem(int id, int index) {
    Control* c = Reachable(id);
    if (!c || !IsList(c->tmpl->kind) || index < 0 || index >= static_cast<int>(c->items.size()))
        return;
    c->listSel = index;
    if (c->tmpl->kind == ControlKind::ComboBox)
        c->text = c->items[static_cast<std::size_t>(index)];
    Notify(id, notify::ListSelChange);
}

void ScreenlessDialog::DoubleClickItem(int id, int index) {
    Control* c = Reachable(id);
    if (!c || c->tmpl->kind != ControlKind::ListBox || index < 0 ||
        index >= static_cast<int>(c->items.size()))
        return;
    // The selection is reported first, then the double click. The handler of the first message may
    // end the dialog, hence the second look at ended_.
    const bool reports = (c->tmpl->style & style::NotifyDoubleClick) != 0;
    SelectItem(id, index);
    if (reports && !ended_)
        Notify(id, notify::ListDblClk);
}

// Leaves scrollPos alone: the procedure has to call SetScrollPos to move the thumb. Codes other
// than the two thumb ones carry the current position, and thumbPosition is ignored.
void ScreenlessDialog::Scroll(int id, int code, int thumbPosition) {
    Control* c = Reachable(id);
    if (!c || c->tmpl->kind != ControlKind::ScrollBar)
        return;
    const bool thumb = code == scroll::ThumbPosition || code == scroll::ThumbTrack;
    procedure_.OnScroll(*this, id, code, thumb ? thumbPosition : c->scrollPos);
}

// Only passes the request on; the dialog stays open unless the procedure calls EndDialog.
void ScreenlessDialog::Close() {
    if (!ended_)
        procedure_.OnClose(*this);
}

// Delivers the number as given without looking it up in timers_; no clock runs here, so the caller
// decides when a timer fires.
void ScreenlessDialog::Timer(int id) {
    if (!ended_)
        procedure_.OnTimer(*this, id);
}

void ScreenlessDialog::Activate(bool active) {
    if (!ended_)
        procedure_.OnActivate(*this, active);
}

void ScreenlessDialog::SetMinimised(bool minimised) {
    if (ended_)
        return;
    // Only the change from minimised to restored is reported. The flag is updated first, so
    // IsMinimised is already false inside OnRestore.
    const bool restored = minimised_ && !minimised;
    minimised_ = minimised;
    if (restored)
        procedure_.OnRestore(*this);
}

// Paints whether or not the control is visible or the dialog has ended.
bool ScreenlessDialog::PaintControl(int id, Canvas& canvas) {
    const Control* c = Find(id);
    if (!c || !c->painter)
        return false;
    // The painter gets coordinates relative to the control, so the rectangle's origin is moved to
    // 0, 0 and only its size is kept.
    const Rect r = ControlRect(id);
    c->painter(canvas, Rect{0, 0, r.Width(), r.Height()});
    return true;
}

int ScreenlessDialog::RepaintCount(int id) const {
    const Control* c = Find(id);
    return c ? c->repaints : 0;
}

bool ScreenlessDialog::SetControlPainter(int id, ControlPainter painter) {
    Control* c = Find(id);
    if (!c || c->tmpl->kind != ControlKind::Custom || c->tmpl->className != kCanvasControlClass)
        return false;
    c->painter = std::move(painter);
    return true;
}

// Only counts the request; the painter runs when PaintControl is called.
void ScreenlessDialog::RepaintControl(int id) {
    if (Control* c = Find(id))
        ++c->repaints;
}

// Goes straight to the procedure, so a disabled or hidden Cancel button does not stop it.
void ScreenlessDialog::PressEscape() {
    if (!ended_)
        procedure_.OnCommand(*this, IdCancel, notify::Clicked);
}

void ScreenlessDialog::ChooseWindowMenu(int item) {
    if (!ended_)
        procedure_.OnWindowMenu(*this, item);
}

void ScreenlessDialog::Refresh() {
    if (!ended_)
        procedure_.OnRefresh(*this);
}

int ScreenlessDialog::TextLimit(int id) const {
    const Control* c = Find(id);
    return c ? c->limit : 0;
}

bool ScreenlessDialog::HasControl(int id) const {
    return Find(id) != nullptr;
}

std::vector<int> ScreenlessDialog::ControlNumbers() const {
    std::vector<int> ids;
    ids.reserve(controls_.size());
    for (const auto& c : controls_)
        ids.push_back(c.tmpl->id);
    return ids;
}

void ScreenlessDialog::SetCaption(std::string_view text) {
    caption_ = std::string(text);
}

std::string ScreenlessDialog::Caption() const {
    return caption_;
}

std::string ScreenlessDialog::Text(int id) const {
    const Control* c = Find(id);
    return c ? c->text : std::string();
}

// An edit field reports the change even when the text is the same, so a handler that sets its own
// field is called again. Combo boxes stay silent.
void ScreenlessDialog::SetText(int id, std::string_view text) {
    Control* c = Find(id);
    if (!c)
        return;
    c->text = std::string(text);
    c->selStart = c->selEnd = 0;
    if (c->tmpl->kind == ControlKind::Edit)
        Notify(id, notify::Change);
}

void ScreenlessDialog::SetTextLimit(int id, int chars) {
    Control* c = Find(id);
    // Zero or less selects the largest limit, 65535. Text already stored is not shortened.
    if (c && (c->tmpl->kind == ControlKind::Edit || c->tmpl->kind == ControlKind::ComboBox))
        c->limit = chars > 0 ? chars : 65535;
}

int ScreenlessDialog::CheckState(int id) const {
    const Control* c = Find(id);
    return c && c->checked ? 1 : 0;
}

void ScreenlessDialog::SetCheck(int id, int state) {
    Control* c = Find(id);
    if (c && (c->tmpl->kind == ControlKind::CheckBox || c->tmpl->kind == ControlKind::RadioButton))
        c->checked = state != 0;
}

void ScreenlessDialog::Enable(int id, bool enabled) {
    if (Control* c = Find(id))
        c->enabled = enabled;
}

bool ScreenlessDialog::IsEnabled(int id) const {
    const Control* c = Find(id);
    return c && c->enabled;
}

void ScreenlessDialog::Show(int id, bool visible) {
    if (Control* c = Find(id))
        c->visible = visible;
}

bool ScreenlessDialog::IsVisible(int id) const {
    const Control* c = Find(id);
    return c && c->visible;
}

// A disabled control is refused and the old focus stays; unlike a user action, a hidden one is
// accepted.
void ScreenlessDialog::SetFocus(int id) {
    const Control* c = Find(id);
    if (c && c->enabled)
        focus_ = id;
}

int ScreenlessDialog::FocusedControl() const {
    return Find(focus_) ? focus_ : 0;
}

// With five characters of text, 0 and -1 select everything, while 4 and 2 are swapped to 2 and 4.
void ScreenlessDialog::SelectText(int id, int start, int end) {
    Control* c = Find(id);
    if (!c)
        return;
    const int len = static_cast<int>(c->text.size());
    // A negative start removes the selection, leaving the caret at its end: 1 to 3 becomes 3 to 3.
    if (start < 0) {
        c->selStart = c->selEnd;
        return;
    }
    if (end < 0 || end > len)
        end = len;
    start = std::min(start, len);
    c->selStart = std::min(start, end);
    c->selEnd = std::max(start, end);
}

void ScreenlessDialog::GetSelection(int id, int& start, int& end) const {
    const Control* c = Find(id);
    start = c ? c->selStart : 0;
    end = c ? c->selEnd : 0;
}

void ScreenlessDialog::ClearList(int id) {
    Control* c = Find(id);
    if (!c || !IsList(c->tmpl->kind))
        return;
    c->items.clear();
    c->listSel = -1;
    // A combo box shows its selected item as text, so the text goes with the list.
    if (c->tmpl->kind == ControlKind::ComboBox)
        c->text.clear();
}

// Returns the index the item landed on, or -1 for a missing control or one without a list.
int ScreenlessDialog::AddListItem(int id, std::string_view text) {
    Control* c = Find(id);
    if (!c || !IsList(c->tmpl->kind))
        return -1;
    auto at = c->items.end();
    // Items equal but for case go after those present: "beta" added to "alpha", "Beta", "gamma"
    // lands at index 2. The search relies on the list being sorted already, which holds because
    // items enter only here.
    if (c->tmpl->style & style::Sort)
        at = std::upper_bound(
            c->items.begin(), c->items.end(), text,
            [](std::string_view t, const std::string& item) { return LessIgnoringCase(t, item); });
    // Taken before the insertion, which invalidates the iterator.
    const int index = static_cast<int>(at - c->items.begin());
    c->items.insert(at, std::string(text));
    // Keeps the same item selected when the new one pushes it down; with no selection, -1 is below
    // any index.
    if (c->listSel >= index)
        ++c->listSel;
    return index;
}

int ScreenlessDialog::ListCount(int id) const {
    const Control* c = Find(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::string ScreenlessDialog::ListItem(int id, int index) const {
    const Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()))
        return {};
    return c->items[static_cast<std::size_t>(index)];
}

// An index outside the list clears the selection. Nothing is notified, unlike SelectItem.
void ScreenlessDialog::SetListSelection(int id, int index) {
    Control* c = Find(id);
    if (!c || !IsList(c->tmpl->kind))
        return;
    if (index < 0 || index >= static_cast<int>(c->items.size()))
        index = -1;
    c->listSel = index;
    if (c->tmpl->kind == ControlKind::ComboBox)
        c->text = index < 0 ? std::string() : c->items[static_cast<std::size_t>(index)];
}

int ScreenlessDialog::ListSelection(int id) const {
    const Control* c = Find(id);
    return c ? c->listSel : -1;
}

void ScreenlessDialog::SetScrollRange(int id, int min, int max) {
    Control* c = Find(id);
    if (!c || c->tmpl->kind != ControlKind::ScrollBar)
        return;
    c->scrollMin = min;
    // A reversed range collapses to its minimum, 5 and 2 giving 5 to 5; clamp needs its lower
    // bound not above the upper one.
    c->scrollMax = std::max(min, max);
    c->scrollPos = std::clamp(c->scrollPos, c->scrollMin, c->scrollMax);
}

void ScreenlessDialog::GetScrollRange(int id, int& min, int& max) const {
    const Control* c = Find(id);
    min = c ? c->scrollMin : 0;
    max = c ? c->scrollMax : 0;
}

void ScreenlessDialog::SetScrollPos(int id, int pos) {
    Control* c = Find(id);
    if (c && c->tmpl->kind == ControlKind::ScrollBar)
        c->scrollPos = std::clamp(pos, c->scrollMin, c->scrollMax);
}

int ScreenlessDialog::ScrollPos(int id) const {
    const Control* c = Find(id);
    return c ? c->scrollPos : 0;
}

bool ScreenlessDialog::SetTimer(int timer, unsigned milliseconds) {
    if (ended_ || TimersRefused())
        return false;
    // Setting a timer number again replaces its period.
    timers_[timer] = milliseconds;
    return true;
}

void ScreenlessDialog::KillTimer(int timer) {
    timers_.erase(timer);
}

bool ScreenlessDialog::GetIndicator(int id, IndicatorFields& fields) const {
    const Control* c = Find(id);
    if (!c || !c->indicator)
        return false;
    fields = c->indicatorFields;
    return true;
}

void ScreenlessDialog::SetIndicator(int id, const IndicatorFields& fields) {
    Control* c = Find(id);
    if (!c || !c->indicator)
        return;
    c->indicatorFields = fields;
    // Counts each call, even when the fields are unchanged.
    ++c->indicatorPaints;
}

int ScreenlessDialog::IndicatorPaints(int id) const {
    const Control* c = Find(id);
    return c ? c->indicatorPaints : 0;
}

std::optional<DialogFont> ScreenlessDialog::Font() const {
    if (tmpl_.fontFace.empty())
        return std::nullopt;
    return DialogFont{tmpl_.fontFace, tmpl_.fontPoints, tmpl_.fontWeight};
}

std::optional<DialogFont> ScreenlessDialog::ControlFont(int id) const {
    const Control* c = Find(id);
    if (!c)
        return std::nullopt;
    // The control's own font comes first, then the dialog's, which may itself be absent.
    return c->font ? c->font : Font();
}

void ScreenlessDialog::SetControlFont(int id, const DialogFont& font) {
    if (Control* c = Find(id))
        c->font = font;
}

Rect ScreenlessDialog::ControlRect(int id) const {
    const Control* c = Find(id);
    if (!c)
        return {};
    const auto& t = *c->tmpl;
    constexpr int k = ScreenlessPixelsPerUnit;
    // Position and extent are added before scaling: x 10 and cx 40 give left 20 and right 100.
    return {t.x * k, t.y * k, (t.x + t.cx) * k, (t.y + t.cy) * k};
}

// OnEnded runs while the timers are still listed and ended_ is still false. A later call skips it
// but does replace the end code.
void ScreenlessDialog::EndDialog(int code) {
    if (!ended_)
        OnEnded();
    ended_ = true;
    endCode_ = code;
    timers_.clear();
}

} // namespace quorbit::platform
