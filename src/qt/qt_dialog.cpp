#include "qt/qt_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cctype>

#include "qt/canvas_control.h"
#include "qt/dialog_extras.h"
#include "qt/indicator_widget.h"
#include "qt/qt_host.h"
#include "qt/window_placement.h"

namespace quorbit::qt {

using platform::ControlKind;
namespace style = platform::style;
namespace notify = platform::notify;

namespace {

const char* const ControlIdProperty = "quorbitControl";

QString FromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToUtf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// Sorted lists compare without regard to case, like the original list boxes.
bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Multi-line fields hand out their lines separated by CR LF, as the
// original edit fields did.
QString ToDisplayLines(QString s) {
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString FromDisplayLines(QString s) {
    return s.replace(QChar('\n'), QStringLiteral("\r\n"));
}

// The dialog window: the close button and Escape go to the procedure, which
// decides whether the dialog ends.
class DialogWidget : public QDialog {
public:
    explicit DialogWidget(QWidget* parent) : QDialog(parent) {}
    std::function<void()> onUserClose;
    std::function<void()> onCancel;
    std::function<void(bool)> onActivate;
    std::function<void()> onRestore;
    std::function<void()> onResize;
    std::function<bool(const QPoint&)> onContextMenu; // false: the window has no menu
    bool ending = false;

private:
    bool active_ = false;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        if (onResize)
            onResize();
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (!onContextMenu || !onContextMenu(e->globalPos()))
            e->ignore();
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && onRestore &&
            (static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized) &&
            !isMinimized())
            onRestore();
        if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
            active_ = e->type() == QEvent::WindowActivate;
            if (onActivate)
                onActivate(active_);
        }
        return QDialog::event(e);
    }
    // A tool window that goes away with the keyboard hands it back to the
    // main window, so its keys work at once.
    void hideEvent(QHideEvent* e) override {
        QDialog::hideEvent(e);
        const QWidget* now = QApplication::activeWindow();
        if (!isModal() && (active_ || now == nullptr || now == this))
            ReturnFocusToOwner(this);
        active_ = false;
    }
    void closeEvent(QCloseEvent* e) override {
        if (ending) {
            e->accept();
            return;
        }
        e->ignore();
        if (onUserClose)
            onUserClose();
    }
    void reject() override {
        if (ending)
            QDialog::reject();
        else if (onCancel)
            onCancel();
    }
};

class ProgrammaticChange {
public:
    explicit ProgrammaticChange(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~ProgrammaticChange() { flag_ = saved_; }

private:
    bool& flag_;
    bool saved_;
};

QLineEdit* LineEditOf(QWidget* w) {
    if (auto* le = qobject_cast<QLineEdit*>(w))
        return le;
    if (auto* cb = qobject_cast<QComboBox*>(w))
        return cb->lineEdit();
    return nullptr;
}

} // namespace

int ControlNumberOf(const QWidget* widget) {
    if (!widget)
        return 0;
    const QVariant v = widget->property(ControlIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

QtDialog::QtDialog(QtHost& host, const platform::DialogTemplate& tmpl, QWidget* owner,
                   platform::DialogProcedure& procedure, bool modal)
    : host_(host), tmpl_(tmpl), procedure_(procedure), modal_(modal) {
    Build(owner);
    handle_ = host_.HandleOf(widget_);
}

QtDialog::~QtDialog() {
    life_->alive = false;
    host_.ForgetWindow(handle_);
    for (auto& [id, t] : timers_)
        t->stop();
    if (!widget_)
        return;
    if (life_->depth > 0) {
        // Destroyed from inside one of its own handlers: Qt is still using
        // the widgets further up the stack.
        widget_->hide();
        widget_->deleteLater();
    } else {
        delete widget_.data();
    }
}

void QtDialog::Build(QWidget* owner) {
    auto* w = new DialogWidget(owner);
    widget_ = w;
    if (tmpl_.minimiseBox)
        w->setWindowFlags(w->windowFlags() | Qt::WindowMinimizeButtonHint);
    w->setWindowTitle(FromUtf8(tmpl_.caption));
    if (!tmpl_.fontFace.empty()) {
        QFont font(FromUtf8(tmpl_.fontFace));
        font.setPointSize(tmpl_.fontPoints > 0 ? tmpl_.fontPoints : 8);
        if (tmpl_.fontWeight > 0)
            font.setWeight(static_cast<QFont::Weight>(std::clamp(tmpl_.fontWeight, 1, 1000)));
        w->setFont(font);
    }

    // Dialog units: a quarter of the font's average character width across,
    // an eighth of its height down.
    const QFontMetrics fm(w->font());
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = std::max(1, (letters / 26 + 1) / 2);
    const int baseY = std::max(1, fm.height());
    auto px = [&](int units) { return (units * baseX + 2) / 4; };
    auto py = [&](int units) { return (units * baseY + 4) / 8; };

    if (tmpl_.sizeable) {
        w->resize(px(tmpl_.cx), py(tmpl_.cy));
        w->setMinimumSize(px(40), py(30));
        w->setSizeGripEnabled(true);
    } else {
        w->setFixedSize(px(tmpl_.cx), py(tmpl_.cy));
    }
    // Positions count from the owner's client area, as the original dialogs.
    // The main window's client area is its plot, under its menu bar: a tool
    // window or dialog of the main window opens there, whole on the screen.
    const QPoint offset(px(tmpl_.x), py(tmpl_.y));
    if (!modal_ || (owner && qobject_cast<QMainWindow*>(owner->window()))) {
        w->move(ToolWindowPlace(owner, offset, w->size()));
    } else {
        const QPoint origin = owner ? owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
        w->move(origin + offset);
    }
    // The window system's window exists from the start, so that the frame is
    // known to a procedure that places the dialog while initialising it.
    w->winId();

    controls_.reserve(tmpl_.controls.size());
    for (const auto& ct : tmpl_.controls) {
        Control c;
        c.tmpl = &ct;
        controls_.push_back(std::move(c));
    }
    // Radio groups run from a control marked Group up to the next one.
    std::size_t first = 0;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (i > 0 && (controls_[i].tmpl->style & style::Group))
            first = i;
        controls_[i].groupFirst = first;
    }
    std::size_t end = controls_.size();
    for (std::size_t i = controls_.size(); i-- > 0;) {
        controls_[i].groupEnd = end;
        if (controls_[i].groupFirst == i)
            end = i;
    }

    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Control& c = controls_[i];
        const auto& t = *c.tmpl;
        c.widget = MakeWidget(c);
        c.widget->setProperty(ControlIdProperty, t.id);
        QRect r(px(t.x), py(t.y), px(t.cx), py(t.cy));
        if (t.kind == ControlKind::ComboBox) // cy includes the dropped-down list
            r.setHeight(c.widget->sizeHint().height());
        c.widget->setGeometry(r);
        if (!(t.style & style::TabStop) && (c.widget->focusPolicy() & Qt::TabFocus))
            c.widget->setFocusPolicy(Qt::ClickFocus);
        if (t.style & style::Disabled)
            c.widget->setEnabled(false);
        if (t.style & style::Hidden)
            c.widget->setVisible(false);
        Wire(c);
    }
    // Group boxes and frames are drawn behind the controls they surround.
    for (auto& c : controls_)
        if (c.tmpl->kind == ControlKind::GroupBox || c.tmpl->kind == ControlKind::Frame)
            c.widget->lower();

    auto life = life_;
    w->onResize = [this, life] {
        if (!life->alive || !widget_)
            return;
        for (auto& c : controls_)
            if (c.tmpl->style & style::FillClient)
                c.widget->setGeometry(widget_->rect());
    };
    w->onResize();
    w->onContextMenu = [this, life](const QPoint& at) {
        if (!life->alive || ended_ || windowMenu_.empty())
            return false;
        PopUpWindowMenu(at);
        return true;
    };
    w->onUserClose = [this, life] {
        if (life->alive && !ended_)
            Dispatch([this] { procedure_.OnClose(*this); });
    };
    w->onCancel = [this, life] {
        if (life->alive && !ended_)
            Command(platform::IdCancel, notify::Clicked);
    };
    w->onActivate = [this, life](bool active) {
        if (life->alive && !ended_)
            Dispatch([this, active] { procedure_.OnActivate(*this, active); });
    };
    w->onRestore = [this, life] {
        if (life->alive && !ended_)
            Dispatch([this] { procedure_.OnRestore(*this); });
    };
}

namespace {

// A static text of the original system shows "&&" as one ampersand and takes
// a single "&" as the mark of a keyboard mnemonic; a label here shows the
// text without the marks. The text itself (a format some procedures read
// back) is kept on the label unchanged.
QString LabelDisplayText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QChar('&') && i + 1 < text.size()) {
            ++i; // "&&" gives "&", "&x" gives "x"
        } else if (text[i] == QChar('&')) {
            continue;
        }
        out += text[i];
    }
    return out;
}

void SetLabelText(QLabel* label, const QString& text) {
    label->setProperty("quorbitText", text);
    label->setText(LabelDisplayText(text));
}

QString LabelText(const QLabel* label) {
    return label->property("quorbitText").toString();
}

} // namespace

QWidget* QtDialog::MakeWidget(Control& c) {
    const auto& t = *c.tmpl;
    QWidget* parent = widget_;
    const QString text = FromUtf8(t.text);
    switch (t.kind) {
    case ControlKind::Label: {
        auto* l = new QLabel(parent);
        // Texts such as "&Ic<H> Criteria (V)" are plain text, never markup.
        l->setTextFormat(Qt::PlainText);
        SetLabelText(l, text);
        l->setWordWrap(true);
        Qt::Alignment a = Qt::AlignLeft;
        if (t.style & style::Center)
            a = Qt::AlignHCenter;
        else if (t.style & style::Right)
            a = Qt::AlignRight;
        l->setAlignment(a | Qt::AlignTop);
        return l;
    }
    case ControlKind::Edit:
        if (t.style & style::Multiline) {
            auto* e = new QPlainTextEdit(ToDisplayLines(text), parent);
            e->setReadOnly(t.style & style::ReadOnly);
            return e;
        } else {
            auto* e = new QLineEdit(text, parent);
            e->setReadOnly(t.style & style::ReadOnly);
            e->setMaxLength(std::max(c.limit, static_cast<int>(text.size())));
            e->setCursorPosition(0);
            return e;
        }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* b = new QPushButton(text, parent);
        b->setAutoDefault(true);
        b->setDefault(t.kind == ControlKind::DefaultButton);
        return b;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::RadioButton: {
        auto* b = new QRadioButton(text, parent);
        b->setAutoExclusive(false);
        return b;
    }
    case ControlKind::GroupBox: {
        auto* g = new QGroupBox(text, parent);
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        return g;
    }
    case ControlKind::ListBox: {
        auto* l = new QListWidget(parent);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        c.text = t.text;
        return l;
    }
    case ControlKind::ComboBox: {
        auto* cb = new QComboBox(parent);
        if (t.style & style::DropDownList) {
            cb->setEditable(false); // only the items can be chosen
            return cb;
        }
        cb->setEditable(true);
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->setEditText(text);
        cb->lineEdit()->setMaxLength(std::max(c.limit, static_cast<int>(text.size())));
        return cb;
    }
    case ControlKind::ScrollBar: {
        auto* s = new QScrollBar(t.style & style::Vertical ? Qt::Vertical : Qt::Horizontal, parent);
        s->setRange(0, 0);
        // The thumb follows the mouse, but the value is the procedure's.
        s->setTracking(false);
        return s;
    }
    case ControlKind::Frame: {
        auto* f = new QFrame(parent);
        f->setFrameStyle(QFrame::Box | QFrame::Plain);
        c.text = t.text;
        return f;
    }
    case ControlKind::Custom:
    default: {
        c.text = t.text;
        if (QWidget* custom = CreateCustomControl(t.className, t.text, parent))
            return custom;
        auto* f = new QFrame(parent);
        f->setObjectName(FromUtf8(t.className));
        return f;
    }
    }
}

void QtDialog::Wire(Control& c) {
    const int id = c.tmpl->id;
    auto life = life_;
    QWidget* w = c.widget;
    const std::size_t index = static_cast<std::size_t>(&c - controls_.data());
    switch (c.tmpl->kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox:
        if (c.tmpl->style & style::WindowMenuButton) {
            QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                             [this, life, w] {
                                 if (life->alive && !ended_)
                                     PopUpWindowMenu(w->mapToGlobal(QPoint(0, w->height())));
                             });
            break;
        }
        QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                         [this, life, id] {
                             if (life->alive && !ended_)
                                 Command(id, notify::Clicked);
                         });
        break;
    case ControlKind::RadioButton:
        QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                         [this, life, index] {
                             if (life->alive && !ended_)
                                 UserClickedRadio(index);
                         });
        break;
    case ControlKind::Edit:
        if (auto* le = qobject_cast<QLineEdit*>(w)) {
            QObject::connect(le, &QLineEdit::textEdited, w, [this, life, id] {
                if (life->alive && !ended_)
                    Command(id, notify::Change);
            });
        } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
            QObject::connect(pe, &QPlainTextEdit::textChanged, w, [this, life, id, pe] {
                if (!life->alive || ended_ || programmatic_)
                    return;
                Control* self = Find(id);
                if (self && pe->document()->characterCount() - 1 > self->limit) {
                    ProgrammaticChange guard(programmatic_);
                    QTextCursor cur = pe->textCursor();
                    cur.deletePreviousChar(); // refuse the character beyond the limit
                    pe->setTextCursor(cur);
                    return;
                }
                Command(id, notify::Change);
            });
        }
        break;
    case ControlKind::ComboBox: {
        auto* cb = static_cast<QComboBox*>(w);
        if (QLineEdit* le = cb->lineEdit())
            QObject::connect(le, &QLineEdit::textEdited, w, [this, life, id] {
                if (life->alive && !ended_)
                    Command(id, notify::EditChange);
            });
        QObject::connect(cb, &QComboBox::activated, w, [this, life, id] {
            if (life->alive && !ended_)
                Command(id, notify::ListSelChange);
        });
        break;
    }
    case ControlKind::ListBox: {
        auto* l = static_cast<QListWidget*>(w);
        QObject::connect(l, &QListWidget::itemSelectionChanged, w, [this, life, id, l] {
            if (life->alive && !ended_ && !programmatic_ && !l->selectedItems().isEmpty())
                Command(id, notify::ListSelChange);
        });
        if (c.tmpl->style & style::NotifyDoubleClick)
            QObject::connect(l, &QListWidget::itemDoubleClicked, w, [this, life, id] {
                if (life->alive && !ended_)
                    Command(id, notify::ListDblClk);
            });
        break;
    }
    case ControlKind::ScrollBar: {
        auto* s = static_cast<QScrollBar*>(w);
        QObject::connect(s, &QAbstractSlider::actionTriggered, w, [this, life, index](int action) {
            if (life->alive && !ended_)
                UserScrolled(controls_[index], action);
        });
        QObject::connect(s, &QAbstractSlider::sliderMoved, w, [this, life, id](int pos) {
            if (life->alive && !ended_)
                Dispatch(
                    [&] { procedure_.OnScroll(*this, id, platform::scroll::ThumbTrack, pos); });
        });
        break;
    }
    default:
        break;
    }
}

void QtDialog::SetWindowMenu(std::vector<platform::WindowMenuItem> items) {
    windowMenu_ = std::move(items);
}

void QtDialog::PopUpWindowMenu(const QPoint& at) {
    if (windowMenu_.empty() || !widget_)
        return;
    auto life = life_;
    const int chosen = ExecWindowMenu(windowMenu_, at, widget_);
    if (chosen != 0 && life->alive && !ended_)
        Dispatch([&] { procedure_.OnWindowMenu(*this, chosen); });
}

void QtDialog::Dispatch(const std::function<void()>& call) {
    auto life = life_;
    ++life->depth;
    call();
    --life->depth;
}

void QtDialog::Command(int id, int code) {
    Dispatch([&] { procedure_.OnCommand(*this, id, code); });
}

void QtDialog::UserClickedRadio(std::size_t index) {
    // A click checks the button and unchecks the others of its group; Qt's own
    // exclusive groups would also act on programmatic checks, which here
    // touch one button only.
    Control& self = controls_[index];
    {
        ProgrammaticChange guard(programmatic_);
        for (std::size_t i = self.groupFirst; i < self.groupEnd; ++i)
            if (controls_[i].tmpl->kind == ControlKind::RadioButton)
                static_cast<QAbstractButton*>(controls_[i].widget)->setChecked(i == index);
    }
    Command(self.tmpl->id, notify::Clicked);
}

void QtDialog::UserScrolled(Control& c, int action) {
    namespace scroll = platform::scroll;
    auto* s = static_cast<QScrollBar*>(c.widget);
    const int old = s->value();
    int code = 0;
    int pos = old;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = scroll::LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = scroll::LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = scroll::PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = scroll::PageDown;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = scroll::Top;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = scroll::Bottom;
        break;
    case QAbstractSlider::SliderMove: // the thumb let go (or the wheel)
        code = scroll::ThumbPosition;
        pos = s->sliderPosition();
        break;
    default:
        return;
    }
    // Qt has already moved the slider; the procedure decides where it goes.
    s->setSliderPosition(old);
    const int id = c.tmpl->id;
    Dispatch([&] { procedure_.OnScroll(*this, id, code, pos); });
}

void QtDialog::Initialise(std::intptr_t param) {
    auto life = life_;
    bool focusFirst = false;
    Dispatch([&] { focusFirst = procedure_.OnInit(*this, param); });
    if (!life->alive || !focusFirst || ended_)
        return;
    for (auto& c : controls_) {
        if ((c.tmpl->style & style::TabStop) && !c.widget->isHidden() &&
            c.widget->isEnabledTo(widget_)) {
            c.widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

int QtDialog::Exec() {
    if (ended_ || !widget_)
        return ended_ ? endCode_ : platform::IdCancel;
    inExec_ = true;
    widget_->exec();
    inExec_ = false;
    return ended_ ? endCode_ : platform::IdCancel;
}

void QtDialog::ShowModeless() {
    if (ended_ || !widget_)
        return;
    // The procedure may have moved or sized it while initialising: whole on
    // the screen still.
    widget_->move(
        KeptOnScreen(widget_->pos(), widget_->frameGeometry().size(), widget_->parentWidget()));
    widget_->show();
}

QDialog* QtDialog::Widget() const {
    return widget_;
}

QWidget* QtDialog::ControlWidget(int id) const {
    const Control* c = Find(id);
    return c ? c->widget : nullptr;
}

void QtDialog::Refresh() {
    if (!ended_)
        Dispatch([this] { procedure_.OnRefresh(*this); });
}

QtDialog::Control* QtDialog::Find(int id) {
    for (auto& c : controls_)
        if (c.tmpl->id == id)
            return &c;
    return nullptr;
}

const QtDialog::Control* QtDialog::Find(int id) const {
    return const_cast<QtDialog*>(this)->Find(id);
}

bool QtDialog::HasControl(int id) const {
    return Find(id) != nullptr;
}

std::vector<int> QtDialog::ControlNumbers() const {
    std::vector<int> ids;
    ids.reserve(controls_.size());
    for (const auto& c : controls_)
        ids.push_back(c.tmpl->id);
    return ids;
}

void QtDialog::SetCaption(std::string_view text) {
    if (widget_)
        widget_->setWindowTitle(FromUtf8(text));
}

std::string QtDialog::Caption() const {
    return widget_ ? ToUtf8(widget_->windowTitle()) : "";
}

std::string QtDialog::Text(int id) const {
    const Control* c = Find(id);
    if (!c)
        return {};
    QWidget* w = c->widget;
    if (auto* l = qobject_cast<QLabel*>(w))
        return ToUtf8(LabelText(l));
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return ToUtf8(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return ToUtf8(FromDisplayLines(e->toPlainText()));
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return ToUtf8(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return ToUtf8(g->title());
    if (auto* cb = qobject_cast<QComboBox*>(w))
        return ToUtf8(cb->currentText());
    return c->text;
}

void QtDialog::ApplyEditLimit(Control& c, int programmaticLength) {
    // The limit stops the user only; a longer text set here stays whole.
    if (QLineEdit* le = LineEditOf(c.widget))
        le->setMaxLength(std::max(c.limit, programmaticLength));
}

void QtDialog::SetText(int id, std::string_view text) {
    Control* c = Find(id);
    if (!c)
        return;
    const QString s = FromUtf8(text);
    QWidget* w = c->widget;
    {
        ProgrammaticChange guard(programmatic_);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            SetLabelText(l, s);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            ApplyEditLimit(*c, static_cast<int>(s.size()));
            e->setText(s);
            e->setCursorPosition(0);
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            e->setPlainText(ToDisplayLines(s));
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(s);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            g->setTitle(s);
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            // A list without an edit part shows only its items.
            if (QLineEdit* le = cb->lineEdit()) {
                ApplyEditLimit(*c, static_cast<int>(s.size()));
                cb->setEditText(s);
                le->setCursorPosition(0);
            }
        } else {
            c->text = std::string(text);
            SetCustomControlText(w, text);
        }
    }
    if (c->tmpl->kind == ControlKind::Edit)
        Command(id, notify::Change);
}

void QtDialog::SetTextLimit(int id, int chars) {
    Control* c = Find(id);
    if (!c || (c->tmpl->kind != ControlKind::Edit && c->tmpl->kind != ControlKind::ComboBox))
        return;
    c->limit = chars > 0 ? chars : 65535;
    if (QLineEdit* le = LineEditOf(c->widget))
        ApplyEditLimit(*c, static_cast<int>(le->text().size()));
}

int QtDialog::CheckState(int id) const {
    const Control* c = Find(id);
    if (!c || (c->tmpl->kind != ControlKind::CheckBox && c->tmpl->kind != ControlKind::RadioButton))
        return 0;
    return static_cast<QAbstractButton*>(c->widget)->isChecked() ? 1 : 0;
}

void QtDialog::SetCheck(int id, int state) {
    Control* c = Find(id);
    if (!c || (c->tmpl->kind != ControlKind::CheckBox && c->tmpl->kind != ControlKind::RadioButton))
        return;
    ProgrammaticChange guard(programmatic_);
    static_cast<QAbstractButton*>(c->widget)->setChecked(state != 0);
}

void QtDialog::Enable(int id, bool enabled) {
    if (Control* c = Find(id))
        c->widget->setEnabled(enabled);
}

bool QtDialog::IsEnabled(int id) const {
    const Control* c = Find(id);
    return c && c->widget->isEnabledTo(widget_);
}

void QtDialog::Show(int id, bool visible) {
    if (Control* c = Find(id))
        c->widget->setVisible(visible);
}

bool QtDialog::IsVisible(int id) const {
    const Control* c = Find(id);
    return c && !c->widget->isHidden();
}

void QtDialog::SetFocus(int id) {
    Control* c = Find(id);
    if (c && c->widget->isEnabledTo(widget_))
        c->widget->setFocus(Qt::OtherFocusReason);
}

int QtDialog::FocusedControl() const {
    if (!widget_)
        return 0;
    for (QWidget* f = widget_->focusWidget(); f && f != widget_; f = f->parentWidget()) {
        const QVariant v = f->property(ControlIdProperty);
        if (v.isValid())
            return v.toInt();
    }
    return 0;
}

void QtDialog::SelectText(int id, int start, int end) {
    Control* c = Find(id);
    if (!c)
        return;
    if (QLineEdit* le = LineEditOf(c->widget)) {
        const int len = static_cast<int>(le->text().size());
        if (start < 0) {
            le->deselect();
            return;
        }
        if (end < 0 || end > len)
            end = len;
        start = std::min(start, len);
        le->setSelection(start, end - start);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(c->widget)) {
        QTextCursor cur = pe->textCursor();
        const int len = pe->document()->characterCount() - 1;
        if (start < 0) {
            cur.clearSelection();
        } else {
            if (end < 0 || end > len)
                end = len;
            cur.setPosition(std::min(start, len));
            cur.setPosition(end, QTextCursor::KeepAnchor);
        }
        pe->setTextCursor(cur);
    }
}

void QtDialog::GetSelection(int id, int& start, int& end) const {
    start = end = 0;
    const Control* c = Find(id);
    if (!c)
        return;
    if (QLineEdit* le = LineEditOf(c->widget)) {
        if (le->hasSelectedText()) {
            start = le->selectionStart();
            end = le->selectionEnd();
        } else {
            start = end = le->cursorPosition();
        }
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(c->widget)) {
        const QTextCursor cur = pe->textCursor();
        start = cur.selectionStart();
        end = cur.selectionEnd();
    }
}

void QtDialog::ClearList(int id) {
    Control* c = Find(id);
    if (!c)
        return;
    ProgrammaticChange guard(programmatic_);
    if (auto* l = qobject_cast<QListWidget*>(c->widget))
        l->clear();
    else if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
        cb->clear();
        cb->setEditText(QString());
    }
}

int QtDialog::AddListItem(int id, std::string_view text) {
    Control* c = Find(id);
    if (!c)
        return -1;
    const bool sorted = (c->tmpl->style & style::Sort) != 0;
    auto place = [&](int count, auto itemAt) {
        if (!sorted)
            return count;
        int i = 0;
        while (i < count && !LessIgnoringCase(text, itemAt(i)))
            ++i;
        return i;
    };
    ProgrammaticChange guard(programmatic_);
    if (auto* l = qobject_cast<QListWidget*>(c->widget)) {
        const int at = place(l->count(), [&](int i) { return ToUtf8(l->item(i)->text()); });
        l->insertItem(at, FromUtf8(text));
        return at;
    }
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
        const int at = place(cb->count(), [&](int i) { return ToUtf8(cb->itemText(i)); });
        const int before = cb->currentIndex();
        const QString editText = cb->currentText();
        cb->insertItem(at, FromUtf8(text));
        // Qt makes the first item of an empty combo box current; adding an
        // item selects nothing here.
        if (before < 0 && cb->currentIndex() >= 0) {
            cb->setCurrentIndex(-1);
            cb->setEditText(editText);
        }
        return at;
    }
    return -1;
}

int QtDialog::ListCount(int id) const {
    const Control* c = Find(id);
    if (!c)
        return 0;
    if (auto* l = qobject_cast<QListWidget*>(c->widget))
        return l->count();
    if (auto* cb = qobject_cast<QComboBox*>(c->widget))
        return cb->count();
    return 0;
}

std::string QtDialog::ListItem(int id, int index) const {
    const Control* c = Find(id);
    if (!c || index < 0 || index >= ListCount(id))
        return {};
    if (auto* l = qobject_cast<QListWidget*>(c->widget))
        return ToUtf8(l->item(index)->text());
    if (auto* cb = qobject_cast<QComboBox*>(c->widget))
        return ToUtf8(cb->itemText(index));
    return {};
}

void QtDialog::SetListSelection(int id, int index) {
    Control* c = Find(id);
    if (!c)
        return;
    if (index < 0 || index >= ListCount(id))
        index = -1;
    ProgrammaticChange guard(programmatic_);
    if (auto* l = qobject_cast<QListWidget*>(c->widget)) {
        if (index < 0) {
            l->setCurrentRow(-1);
            l->clearSelection();
        } else {
            l->setCurrentRow(index);
        }
    } else if (auto* cb = qobject_cast<QComboBox*>(c->widget)) {
        cb->setCurrentIndex(index);
        if (index < 0)
            cb->setEditText(QString());
    }
}

int QtDialog::ListSelection(int id) const {
    const Control* c = Find(id);
    if (!c)
        return -1;
    if (auto* l = qobject_cast<QListWidget*>(c->widget)) {
        const auto selected = l->selectedItems();
        return selected.isEmpty() ? -1 : l->row(selected.front());
    }
    if (auto* cb = qobject_cast<QComboBox*>(c->widget))
        return cb->currentIndex();
    return -1;
}

void QtDialog::SetScrollRange(int id, int min, int max) {
    Control* c = Find(id);
    if (!c || c->tmpl->kind != ControlKind::ScrollBar)
        return;
    ProgrammaticChange guard(programmatic_);
    static_cast<QScrollBar*>(c->widget)->setRange(min, std::max(min, max));
}

void QtDialog::GetScrollRange(int id, int& min, int& max) const {
    min = max = 0;
    const Control* c = Find(id);
    if (!c || c->tmpl->kind != ControlKind::ScrollBar)
        return;
    const auto* s = static_cast<const QScrollBar*>(c->widget);
    min = s->minimum();
    max = s->maximum();
}

void QtDialog::SetScrollPos(int id, int pos) {
    Control* c = Find(id);
    if (!c || c->tmpl->kind != ControlKind::ScrollBar)
        return;
    ProgrammaticChange guard(programmatic_);
    auto* bar = static_cast<QScrollBar*>(c->widget);
    if (!bar->isSliderDown()) {
        bar->setValue(pos);
        return;
    }
    // While the user drags the thumb it follows the mouse, as on the
    // original system: the position is set, the thumb stays under the
    // pointer, and letting it go reports where it was let go. Setting the
    // value alone would pull the thumb back at every move.
    const int dragged = bar->sliderPosition();
    const QSignalBlocker quiet(bar); // no drag notice for the program's own moves
    bar->setValue(pos);
    bar->setSliderPosition(dragged);
}

int QtDialog::ScrollPos(int id) const {
    const Control* c = Find(id);
    if (!c || c->tmpl->kind != ControlKind::ScrollBar)
        return 0;
    return static_cast<const QScrollBar*>(c->widget)->value();
}

bool QtDialog::SetTimer(int timer, unsigned milliseconds) {
    if (ended_ || !widget_)
        return false;
    QTimer*& t = timers_[timer];
    if (!t) {
        t = new QTimer(widget_);
        auto life = life_;
        QObject::connect(t, &QTimer::timeout, t, [this, life, timer] {
            if (life->alive && !ended_)
                Dispatch([&] { procedure_.OnTimer(*this, timer); });
        });
    }
    t->start(static_cast<int>(std::min<unsigned>(milliseconds, 0x7FFFFFFF)));
    // Qt refuses a timer without an event dispatcher (it says so on stderr).
    return t->isActive();
}

bool QtDialog::GetIndicator(int id, platform::IndicatorFields& fields) const {
    const Control* c = Find(id);
    const auto* indicator = c ? dynamic_cast<const IndicatorWidget*>(c->widget) : nullptr;
    if (!indicator)
        return false;
    const IndicatorState& s = indicator->State();
    fields = {s.barColour, s.restColour, s.textColour, s.backgroundColour,
              s.value,     s.minimum,    s.maximum};
    return true;
}

void QtDialog::SetIndicator(int id, const platform::IndicatorFields& fields) {
    Control* c = Find(id);
    auto* indicator = c ? dynamic_cast<IndicatorWidget*>(c->widget) : nullptr;
    if (!indicator)
        return;
    IndicatorState& s = indicator->State();
    s.barColour = fields.barColour;
    s.restColour = fields.restColour;
    s.textColour = fields.textColour;
    s.backgroundColour = fields.backgroundColour;
    s.value = fields.value;
    s.minimum = fields.minimum;
    s.maximum = fields.maximum;
    indicator->repaint(); // at once: a running measurement shows every point
}

namespace {

platform::DialogFont DialogFontOf(const QFont& f) {
    return {ToUtf8(f.family()), f.pointSize(), static_cast<int>(f.weight())};
}

} // namespace

std::optional<platform::DialogFont> QtDialog::Font() const {
    if (!widget_ || tmpl_.fontFace.empty())
        return std::nullopt;
    platform::DialogFont f = DialogFontOf(widget_->font());
    f.face = tmpl_.fontFace; // the face asked for, not the one standing in for it
    return f;
}

std::optional<platform::DialogFont> QtDialog::ControlFont(int id) const {
    const Control* c = Find(id);
    if (!c)
        return std::nullopt;
    return c->font ? c->font : Font();
}

void QtDialog::SetControlFont(int id, const platform::DialogFont& font) {
    Control* c = Find(id);
    if (!c)
        return;
    QFont f(FromUtf8(font.face));
    f.setPointSize(font.points > 0 ? font.points : 8);
    if (font.weight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    c->font = font;
    c->widget->setFont(f);
    c->widget->update();
}

void QtDialog::KillTimer(int timer) {
    if (auto it = timers_.find(timer); it != timers_.end())
        it->second->stop();
}

bool QtDialog::SetControlPainter(int id, platform::ControlPainter painter) {
    Control* c = Find(id);
    auto* canvas = c ? dynamic_cast<CanvasControlWidget*>(c->widget) : nullptr;
    if (!canvas)
        return false;
    canvas->SetPainter(std::move(painter));
    return true;
}

void QtDialog::RepaintControl(int id) {
    if (Control* c = Find(id))
        c->widget->repaint();
}

bool QtDialog::IsMinimised() const {
    return widget_ && widget_->isMinimized();
}

platform::Rect QtDialog::ControlRect(int id) const {
    const Control* c = Find(id);
    if (!c)
        return {};
    const QRect g = c->widget->geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void QtDialog::EndDialog(int code) {
    endCode_ = code;
    if (ended_)
        return;
    ended_ = true;
    for (auto& [id, t] : timers_)
        t->stop();
    host_.ForgetWindow(handle_);
    auto* w = static_cast<DialogWidget*>(widget_.data());
    if (!w)
        return;
    w->ending = true;
    if (modal_ && inExec_)
        w->done(code);
    else
        w->close();
}

} // namespace quorbit::qt
