// What only the Qt host does: message boxes, handles, the widgets built for
// each kind of control, and dialogs destroyed from their own handlers.
#include "qt/qt_host.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <thread>

#include "platform/canvas.h"
#include "qt/qt_dialog.h"

namespace quorbit::qt {
namespace {

namespace mb = platform::mb;
using platform::ControlKind;
using SB = QMessageBox::StandardButton;

// What a message box looked like while it was up.
struct SeenBox {
    // Stays false when no box came up, so a test can tell a missing box from one whose other
    // fields merely kept their defaults.
    bool seen = false;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    SB defaultButton = QMessageBox::NoButton;
    // Set only when Escape was tried and the box was gone right after the key press; the `press`
    // button is then left alone.
    bool closedByEscape = false;
    QWidget* parent = nullptr;
};

// Waits for the message box, notes what it shows, tries Escape and then
// presses `press` if the box is still up.
void AnswerNextBox(SeenBox& seen, SB press, bool tryEscape) {
    // The function only arms a timer and returns. It has to be called before the code that opens
    // the box, because that call blocks; the timer then fires inside the box's own event loop. The
    // parent is qApp, so the timer outlives this function.
    auto* poll = new QTimer(qApp);
    // `seen` is held by reference and written later, so it must live until the box has been
    // answered. The callers keep it on the stack across the blocking call.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, press, tryEscape] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before any key or click is sent, since those can run further events and let the
        // timer fire a second time. Deletion is deferred because this lambda, with its captures,
        // belongs to the timer's connection and is still running.
        poll->stop();
        poll->deleteLater();
        seen.seen = true;
        seen.buttons = box->standardButtons();
        seen.icon = box->icon();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.parent = box->parentWidget();
        if (tryEscape) {
            QTest::keyClick(box, Qt::Key_Escape);
            // A box that took Escape is already hidden and has its result. One that ignored it is
            // still visible and falls through to the button press below.
            if (!box->isVisible()) {
                seen.closedByEscape = true;
                return;
            }
        }
        // `press` has to be one of the buttons the box shows. With any other value nothing is
        // clicked here, and the timer has already been stopped, so the box would stay open.
        if (QAbstractButton* b = box->button(press))
            b->click();
    });
    poll->start(5);
}

// Runs one box per style word and compares what was on screen with the table. DefButton2 on Abort,
// Retry, Ignore picks the second button, Retry; DefButton3 on Yes, No has no third button to pick,
// so Yes is expected.
TEST(QtHostMessageBox, StyleGivesButtonsIconAndDefault) {
    const struct {
        std::uint32_t style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        SB defaultButton;
    } cases[] = {
        {mb::Ok, SB::Ok, QMessageBox::NoIcon, SB::Ok},
        {mb::OkCancel | mb::IconQuestion, SB::Ok | SB::Cancel, QMessageBox::Question, SB::Ok},
        {mb::AbortRetryIgnore | mb::IconHand | mb::DefButton2, SB::Abort | SB::Retry | SB::Ignore,
         QMessageBox::Critical, SB::Retry},
        {mb::YesNoCancel | mb::IconExclamation | mb::DefButton3, SB::Yes | SB::No | SB::Cancel,
         QMessageBox::Warning, SB::Cancel},
        {mb::YesNo | mb::IconAsterisk | mb::DefButton2, SB::Yes | SB::No, QMessageBox::Information,
         SB::No},
        {mb::RetryCancel | mb::IconHand, SB::Retry | SB::Cancel, QMessageBox::Critical, SB::Retry},
        // A default beyond the buttons falls back to the first.
        {mb::YesNo | mb::DefButton3, SB::Yes | SB::No, QMessageBox::NoIcon, SB::Yes},
    };
    QtHost host;
    for (const auto& c : cases) {
        SeenBox seen;
        // Pressing the expected default button also ends the box, so each case finishes without a
        // second helper. The answer is not looked at here; the next test does that.
        AnswerNextBox(seen, c.defaultButton, false);
        host.MessageBox(platform::NoWindow, "text", "title", c.style);
        ASSERT_TRUE(seen.seen) << c.style;
        EXPECT_EQ(seen.buttons, c.buttons) << c.style;
        EXPECT_EQ(seen.icon, c.icon) << c.style;
        EXPECT_EQ(seen.defaultButton, c.defaultButton) << c.style;
    }
}

// Presses a given button in each style and checks the number MessageBox returns. The box is closed
// by a real button click, so the path from Qt's button to the platform answer is covered as well.
TEST(QtHostMessageBox, PressedButtonGivesItsAnswer) {
    const struct {
        std::uint32_t style;
        SB press;
        int answer;
    } cases[] = {
        {mb::Ok, SB::Ok, platform::AnswerOk},
        {mb::OkCancel, SB::Cancel, platform::AnswerCancel},
        {mb::AbortRetryIgnore, SB::Abort, platform::AnswerAbort},
        {mb::AbortRetryIgnore, SB::Retry, platform::AnswerRetry},
        {mb::AbortRetryIgnore, SB::Ignore, platform::AnswerIgnore},
        {mb::YesNoCancel, SB::Yes, platform::AnswerYes},
        {mb::YesNoCancel, SB::No, platform::AnswerNo},
        {mb::RetryCancel, SB::Retry, platform::AnswerRetry},
    };
    QtHost host;
    for (const auto& c : cases) {
        SeenBox seen;
        AnswerNextBox(seen, c.press, false);
        EXPECT_EQ(host.MessageBox(platform::NoWindow, "t", "x", c.style), c.answer) << c.style;
    }
}

// Tries Escape first and a button second. With Ok alone, Escape closes the box and the answer is
// still AnswerOk, as that is its single button; with a Cancel button the answer is AnswerCancel.
TEST(QtHostMessageBox, EscapeAnswersCancelOnlyWhereThereIsOne) {
    const struct {
        std::uint32_t style;
        bool escapes;
        int answer;
    } cases[] = {
        {mb::Ok, true, platform::AnswerOk},
        {mb::OkCancel, true, platform::AnswerCancel},
        {mb::YesNoCancel, true, platform::AnswerCancel},
        {mb::RetryCancel, true, platform::AnswerCancel},
        // No Cancel button: Escape does nothing, a button must be pressed.
        {mb::YesNo, false, platform::AnswerYes},
        {mb::AbortRetryIgnore, false, platform::AnswerIgnore},
    };
    QtHost host;
    for (const auto& c : cases) {
        SeenBox seen;
        // The fallback for boxes that Escape leaves open: Yes for YesNo, Ignore for
        // AbortRetryIgnore. In the other cases Escape closes the box first, so it does not matter
        // that they have no Ignore button. The mask leaves only the button set of the style word
        // to compare.
        const SB press = (c.style & mb::ButtonMask) == mb::YesNo ? SB::Yes : SB::Ignore;
        AnswerNextBox(seen, press, true);
        EXPECT_EQ(host.MessageBox(platform::NoWindow, "t", "x", c.style), c.answer) << c.style;
        EXPECT_EQ(seen.closedByEscape, c.escapes) << c.style;
    }
}

// The owner travels as a handle, so this checks that the host turns it back into the same widget
// and makes it the parent of the box.
TEST(QtHostMessageBox, OwnerWindowParentsTheBox) {
    QtHost host;
    QWidget owner;
    owner.show();
    SeenBox seen;
    AnswerNextBox(seen, SB::Ok, false);
    host.MessageBox(host.HandleOf(&owner), "t", "x", mb::Ok);
    EXPECT_EQ(seen.parent, &owner);
}

TEST(QtHost, TickCountAdvancesInMilliseconds) {
    QtHost host;
    const std::uint32_t a = host.TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint32_t b = host.TickCount();
    // Unsigned subtraction gives the right distance even if the 32-bit counter wraps between the
    // calls: from 0xFFFFFFF0 to 0x0000000E is 30. The limit is 25 rather than 30 to allow for a
    // coarse clock.
    EXPECT_GE(b - a, 25u);
    // The wide upper limit tolerates a busy machine but still catches a wrong unit: 30 ms counted
    // in microseconds would be at least 30000.
    EXPECT_LT(b - a, 5000u);
}

// A running measurement polls Escape: a press since the last query counts
// once, and other input queued meanwhile does not reach the program. The
// host looks at its input at most every few milliseconds, so the press is
// reported by one of the queries that follow within that time.
TEST(QtHost, EscapePressedLatchesOnePressAndSwallowsOtherInput) {
    QtHost host;
    EXPECT_FALSE(host.EscapePressed());
    QPushButton button("x");
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // The events are posted, not sent, so they wait in the queue until a query of the host takes
    // them out. The queue owns them from here on.
    QCoreApplication::postEvent(&button,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // A press and release of the space bar is a full click for a push button. If the host let the
    // pair through while looking for Escape, `clicks` would become 1.
    QCoreApplication::postEvent(&button,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
    QCoreApplication::postEvent(&button,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier));
    QElapsedTimer waited;
    waited.start();
    bool pressed = false;
    // Queries without a pause, because a single one may come before the host is due to look at its
    // input. The five seconds only bound a failing run.
    while (!pressed && waited.elapsed() < 5000)
        pressed = host.EscapePressed();
    EXPECT_TRUE(pressed);
    waited.start();
    bool again = false;
    // Keeps asking for three service intervals, long enough for the host to look at its input
    // again. A latch that was not cleared by the first report would show up here.
    while (!again && waited.elapsed() < 3 * QtHost::kServiceIntervalMs)
        again = host.EscapePressed();
    EXPECT_FALSE(again) << "the press was reported once";
    EXPECT_EQ(clicks, 0) << "the space bar did not press the button";
}

// Follows handles through a widget's life: the same widget gives the same handle, different
// widgets give different ones, and a handle stops resolving when its widget is destroyed or
// forgotten.
TEST(QtHost, HandlesNameLiveWidgetsOnly) {
    QtHost host;
    EXPECT_EQ(host.HandleOf(nullptr), platform::NoWindow);
    auto w = std::make_unique<QWidget>();
    w->setGeometry(40, 60, 200, 100);
    const auto h = host.HandleOf(w.get());
    EXPECT_NE(h, platform::NoWindow);
    EXPECT_EQ(host.HandleOf(w.get()), h);
    EXPECT_EQ(host.WidgetOf(h), w.get());
    QWidget other;
    EXPECT_NE(host.HandleOf(&other), h);
    platform::Rect r;
    EXPECT_TRUE(host.GetWindowRect(h, r));
    // The widget was never shown and has no window frame, so the size set above comes back
    // unchanged.
    EXPECT_EQ(r.Width(), 200);
    EXPECT_EQ(r.Height(), 100);
    w.reset();
    EXPECT_EQ(host.WidgetOf(h), nullptr);
    // A handle kept after its widget has gone must fail quietly: lookup gives null, the rectangle
    // query gives false, and the move below does nothing.
    EXPECT_FALSE(host.GetWindowRect(h, r));
    host.MoveWindow(h, 0, 0); // ignored
    const auto h2 = host.HandleOf(&other);
    host.ForgetWindow(h2);
    EXPECT_EQ(host.WidgetOf(h2), nullptr);
    // Forgetting drops the handle, not the widget. `other` is still alive and gets a fresh handle
    // when asked for again, so whoever kept the old one cannot reach it by accident.
    EXPECT_NE(host.HandleOf(&other), h2);
}

// Builds one dialog with every kind of control the table names and checks the Qt class behind each
// id, along with the styles that change a widget: alignment, read-only, default button and scroll
// bar direction.
TEST(QtDialogWidgets, EachKindGetsItsWidget) {
    namespace s = platform::style;
    platform::DialogTemplate t;
    t.cx = 200;
    t.cy = 200;
    t.controls = {
        {1, ControlKind::Label, "l", 0, 0, 20, 8, s::Right, {}},
        {2, ControlKind::Edit, "", 0, 10, 20, 8, 0, {}},
        {3, ControlKind::Edit, "", 0, 20, 20, 30, s::Multiline | s::ReadOnly, {}},
        {4, ControlKind::Button, "b", 0, 60, 20, 8, 0, {}},
        {5, ControlKind::DefaultButton, "d", 30, 60, 20, 8, 0, {}},
        {6, ControlKind::CheckBox, "c", 0, 70, 20, 8, 0, {}},
        {7, ControlKind::RadioButton, "r", 0, 80, 20, 8, 0, {}},
        {8, ControlKind::GroupBox, "g", 0, 90, 80, 30, 0, {}},
        {9, ControlKind::ListBox, "", 100, 0, 50, 50, 0, {}},
        {10, ControlKind::ComboBox, "", 100, 60, 50, 60, 0, {}},
        {11, ControlKind::ScrollBar, "", 160, 0, 8, 50, s::Vertical, {}},
        {12, ControlKind::ScrollBar, "", 100, 130, 50, 8, 0, {}},
        {13, ControlKind::Frame, "", 100, 140, 50, 30, 0, {}},
        {14, ControlKind::Custom, "", 100, 175, 50, 20, 0, "Indicator"},
    };
    QtHost host;
    // The base procedure is enough here, as the test looks at the widgets and reacts to nothing.
    platform::DialogProcedure proc;
    QtDialog d(host, t, nullptr, proc, false);
    EXPECT_TRUE(qobject_cast<QLabel*>(d.ControlWidget(1)));
    EXPECT_TRUE(qobject_cast<QLabel*>(d.ControlWidget(1))->alignment() & Qt::AlignRight);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(d.ControlWidget(2)));
    auto* multi = qobject_cast<QPlainTextEdit*>(d.ControlWidget(3));
    // Must hold before the pointer is used below, so the test stops here rather than crashing. The
    // same goes for the push buttons and the combo box.
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->isReadOnly());
    auto* plain = qobject_cast<QPushButton*>(d.ControlWidget(4));
    auto* def = qobject_cast<QPushButton*>(d.ControlWidget(5));
    ASSERT_TRUE(plain && def);
    EXPECT_FALSE(plain->isDefault());
    EXPECT_TRUE(def->isDefault());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(d.ControlWidget(6)));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(d.ControlWidget(7)));
    EXPECT_TRUE(qobject_cast<QGroupBox*>(d.ControlWidget(8)));
    EXPECT_TRUE(qobject_cast<QListWidget*>(d.ControlWidget(9)));
    auto* combo = qobject_cast<QComboBox*>(d.ControlWidget(10));
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(qobject_cast<QScrollBar*>(d.ControlWidget(11))->orientation(), Qt::Vertical);
    EXPECT_EQ(qobject_cast<QScrollBar*>(d.ControlWidget(12))->orientation(), Qt::Horizontal);
    EXPECT_TRUE(qobject_cast<QFrame*>(d.ControlWidget(13)));
    // The class name in the template becomes the object name of the widget, which makes a custom
    // control recognisable from outside.
    EXPECT_EQ(d.ControlWidget(14)->objectName(), "Indicator");
    // Multi-line fields hand out CR LF line ends.
    d.SetText(3, "line 1\r\nline 2");
    // The conversion works in both directions: SetText turns CR LF into the single LF the Qt
    // widget keeps, and Text puts the CR back when the procedure reads the field.
    EXPECT_EQ(multi->toPlainText(), "line 1\nline 2");
    EXPECT_EQ(d.Text(3), "line 1\r\nline 2");
    // Dialog units scale with the font: twice the units, twice the pixels.
    const auto r1 = d.ControlRect(2);
    const auto r2 = d.ControlRect(11);
    // Control 2 is 8 units high and control 11 is 50, and 50 / 8 = 6.25. If 8 units came to 16
    // pixels, 50 should come to 100; the tolerance of 2 pixels takes up rounding.
    EXPECT_NEAR(r2.Height(), 6.25 * r1.Height(), 2.0);
}

// A single & marks a mnemonic and is dropped from the display, a double one shows as one &, and
// one at the very end disappears. So "C&urrent" shows as "Current", while "click && Ctrl" shows as
// "click & Ctrl".
TEST(QtDialogWidgets, LabelsShowTheirTextAsTheOriginalStaticTextDid) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"WWW page (double-click && Ctrl+Ins to copy):",
         "WWW page (double-click & Ctrl+Ins to copy):"},
        {"C&urrent Curve: %u", "Current Curve: %u"},
        {"&Ic<H> Criteria (V)", "Ic<H> Criteria (V)"},
        {"<b>not markup</b>", "<b>not markup</b>"},
        {"ends with &", "ends with "},
    };
    for (const auto& c : cases) {
        platform::DialogTemplate t;
        t.cx = 200;
        t.cy = 40;
        t.controls = {{1, ControlKind::Label, c.text, 0, 0, 190, 10, 0, {}}};
        QtHost host;
        platform::DialogProcedure proc;
        QtDialog d(host, t, nullptr, proc, false);
        auto* label = qobject_cast<QLabel*>(d.ControlWidget(1));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text().toStdString(), c.shown);
        // Plain text has to be set explicitly. A label left to detect the format could take
        // "<b>not markup</b>" for HTML and hide the tags.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // The procedure reads back the text it was given, marks and all.
        EXPECT_EQ(d.Text(1), c.text);
        // Setting the text later has to treat the marks just as building from the template does,
        // so the same two checks are made again.
        d.SetText(1, c.text);
        EXPECT_EQ(label->text().toStdString(), c.shown);
        EXPECT_EQ(d.Text(1), c.text);
    }
}

struct KeyProcedure : platform::DialogProcedure {
    std::vector<std::pair<int, int>> commands;
    int closes = 0;
    // Records id and code in order of arrival and ends nothing, so a test sees exactly which
    // notifications a key caused.
    void OnCommand(platform::Dialog&, int id, int code) override { commands.push_back({id, code}); }
    void OnClose(platform::Dialog&) override { ++closes; }
};

// Both keys go to the edit field, not to a button. Escape must still arrive as a click on IdCancel
// and Return as a click on the default button, IdOk.
TEST(QtDialogKeys, EscapeAndEnterBecomeCommandsNotCloses) {
    platform::DialogTemplate t;
    t.cx = 100;
    t.cy = 50;
    t.controls = {
        {20, ControlKind::Edit, "", 4, 4, 60, 12, platform::style::TabStop, {}},
        {platform::IdOk, ControlKind::DefaultButton, "OK", 4, 30, 40, 14, 0, {}},
        {platform::IdCancel, ControlKind::Button, "Cancel", 50, 30, 40, 14, 0, {}},
    };
    QtHost host;
    KeyProcedure proc;
    auto dialog = host.CreateModelessDialog(t, platform::NoWindow, proc, 0);
    // The cast holds because a QtHost creates its dialogs as QtDialog; the interface itself offers
    // no access to widgets.
    auto& d = static_cast<QtDialog&>(*dialog);
    QWidget* edit = d.ControlWidget(20);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Return);
    const std::vector<std::pair<int, int>> expected = {
        {platform::IdCancel, platform::notify::Clicked},
        {platform::IdOk, platform::notify::Clicked}};
    EXPECT_EQ(proc.commands, expected);
    // Escape on a plain QDialog would reject and hide it. Here the window must stay open and
    // OnClose must stay silent, because the procedure decides what a Cancel command does.
    EXPECT_EQ(proc.closes, 0);
    EXPECT_TRUE(d.Widget()->isVisible());
}

struct SelfDestroying : platform::DialogProcedure {
    // Points at the test's own owning pointer and must be set before the button is clicked. It is
    // filled in after creation, since the dialog does not exist earlier.
    std::unique_ptr<platform::Dialog>* owner = nullptr;
    void OnCommand(platform::Dialog&, int id, int) override {
        if (id == platform::IdOk)
            owner->reset(); // a tool window toggled off from its own button
    }
};

// The click handler destroys the dialog while Qt is still delivering the mouse event to its
// button. The dialog object may go at once, but its widgets have to survive until that delivery
// has unwound.
TEST(QtDialogLifetime, ProcedureMayDestroyItsModelessDialogFromAHandler) {
    platform::DialogTemplate t;
    t.cx = 60;
    t.cy = 30;
    t.controls = {{platform::IdOk, ControlKind::Button, "Off", 4, 4, 40, 14, 0, {}}};
    QtHost host;
    SelfDestroying proc;
    std::unique_ptr<platform::Dialog> dialog =
        host.CreateModelessDialog(t, platform::NoWindow, proc, 0);
    proc.owner = &dialog;
    auto* d = static_cast<QtDialog*>(dialog.get());
    // A QPointer turns null when the widget is deleted, so it can be read after the click. The raw
    // pointers `d` and `button` must not be used past that point.
    QPointer<QDialog> widget = d->Widget();
    // Taken now because the dialog is gone after the click, and the handle is needed to show that
    // it no longer resolves.
    const auto handle = dialog->Handle();
    QWidget* button = d->ControlWidget(platform::IdOk);
    QTest::mouseClick(widget->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(widget, button->rect().center()));
    EXPECT_EQ(dialog, nullptr);
    platform::Rect r;
    EXPECT_FALSE(host.GetWindowRect(handle, r));
    // The widget's deletion is deferred, and no event loop runs at this level to carry it out.
    // Sending the pending DeferredDelete events does so before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

TEST(QtDialogPlacement, ModalDialogOpensAtItsPlaceOverTheOwner) {
    QtHost host;
    QWidget owner;
    // The owner sits well away from the screen origin, so a dialog placed relative to the screen
    // instead of the owner would fail the position checks.
    owner.setGeometry(200, 150, 600, 400);
    owner.show();
    platform::DialogTemplate t;
    t.x = 20;
    t.y = 16;
    t.cx = 80;
    t.cy = 40;
    struct Probe : platform::DialogProcedure {
        QtHost* host = nullptr;
        platform::Rect rect;
        bool known = false;
        bool OnInit(platform::Dialog& d, std::intptr_t) override {
            // The rectangle is read inside OnInit, so the dialog must already have its handle and
            // its place by then, not only once the modal loop runs.
            known = host->GetWindowRect(d.Handle(), rect);
            // Ending the dialog from OnInit lets RunModalDialog return without any user action,
            // and the 1 given here is the result checked below.
            d.EndDialog(1);
            return true;
        }
    } probe;
    probe.host = &host;
    EXPECT_EQ(host.RunModalDialog(t, host.HandleOf(&owner), probe, 0), 1);
    ASSERT_TRUE(probe.known);
    const QPoint client = owner.mapToGlobal(QPoint(0, 0));
    EXPECT_GT(probe.rect.left, client.x());
    EXPECT_GT(probe.rect.top, client.y());
    // The template is 80 dialog units wide, and units are scaled by the font, so the window must
    // come out wider than 80 pixels.
    EXPECT_GT(probe.rect.Width(), 80);
}

} // namespace
} // namespace quorbit::qt

namespace quorbit::qt {
namespace {

// Input that comes while a loop runs "until the user does something" is
// held back and handed on, in order, once the loop has returned.
TEST(QtHost, InputPendingHoldsInputBackUntilTheLoopReturns) {
    // The query must find waiting input without delivering it: the field stays empty while
    // InputPending says true, and an ordinary processEvents afterwards types both letters.
    QtHost host;
    QLineEdit edit;
    edit.show();
    edit.setFocus();
    EXPECT_FALSE(host.InputPending());
    QCoreApplication::postEvent(&edit,
                                new QMouseEvent(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3),
                                                Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    EXPECT_FALSE(host.InputPending()) << "moving the mouse is no input";
    // The text argument matters: a line edit inserts the text carried by the event, not the key
    // code.
    QCoreApplication::postEvent(
        &edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    QCoreApplication::postEvent(
        &edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
    EXPECT_TRUE(host.InputPending());
    EXPECT_EQ(edit.text(), QString()) << "nothing reached the program meanwhile";
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QStringLiteral("ab")) << "then everything, in order";
    EXPECT_FALSE(host.InputPending());
}

// Declared early because the next test needs it; the definition stands further down beside the
// other helpers for the modal dialog.
void PostClick(QWidget* target);

// A click is two events, press and release, sent to the window rather than to the button. Both
// have to be held back and then routed normally, or the button would not count exactly one click.
TEST(QtHost, InputPendingHandsAHeldClickToItsButton) {
    QtHost host;
    QWidget window;
    auto* button = new QPushButton("Reset Currents", &window);
    window.resize(200, 80);
    window.show();
    // PostClick needs the native window behind the widget, so the window has to be up before
    // anything is posted to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    PostClick(button);
    EXPECT_TRUE(host.InputPending());
    EXPECT_EQ(clicks, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

// A procedure that runs from "Do It" and polls Escape, as measurements do.
struct PollingProcedure : platform::DialogProcedure {
    // Must be set before the dialog runs, since the "Do It" handler calls it without a check.
    QtHost* host = nullptr;
    std::function<void(QtDialog&)> during; // posts the user's actions
    std::vector<int> commands;
    bool escaped = false;
    int closes = 0;
    void OnCommand(platform::Dialog& d, int id, int) override {
        // Noted before the id is tested, so a command that slips through during the measurement is
        // recorded too, whichever button it came from.
        commands.push_back(id);
        if (id != platform::IdOk)
            return;
        // Queues the user's action from inside the handler, which means the events can only be
        // taken up by the queries in the loop below.
        during(static_cast<QtDialog&>(d));
        // Stands for a measurement of at most 20 points that stops at the first query reporting
        // Escape.
        for (int point = 0; point < 20 && !escaped; ++point)
            escaped = host->EscapePressed();
        // The result tells the two endings apart: 2 when stopped by Escape, 1 when the loop ran to
        // its end.
        d.EndDialog(escaped ? 2 : 1);
    }
    void OnClose(platform::Dialog&) override { ++closes; }
};

// Posts a click to the native window of the target, so Qt finds the receiver and applies modal
// blocking as for real input. Sending it straight to the button would bypass that. Nothing is
// delivered until events are processed.
void PostClick(QWidget* target) {
    const QPointF at = QRectF(target->rect()).center();
    QWidget* top = target->window();
    const QPointF inWindow = target->mapTo(top, at.toPoint());
    // The button state describes the moment after the event: the left button is down after the
    // press and no button is down after the release.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            top->windowHandle(),
            new QMouseEvent(type, inWindow, target->mapToGlobal(at), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
}

// Presses the first button ("Do It") of the modal dialog once it is up.
void ClickDoItOnceOpen() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // The click below can run the whole measurement before it returns, and that may open a
        // message box, which is a QDialog too. A timer still running would then press the first
        // button of that box.
        poll->stop();
        poll->deleteLater();
        // The first push button found is the first one in the template, so "Do It" has to stay at
        // the front. Its geometry is relative to its parent, which makes the centre a window
        // position only while the button is a direct child of the dialog.
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                          dialog->findChildren<QPushButton*>().front()->geometry().center());
    });
    poll->start(5);
}

struct StopCase {
    const char* name;
    bool escapes;
    // GoogleTest finds this function through the argument type and prints the case by its name
    // instead of dumping its bytes.
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class WhileMeasuring : public ::testing::TestWithParam<StopCase> {};

// Each case queues one user action while "Do It" is measuring. Cancel, the close button, the
// Escape key and Alt+C must stop the loop; clicks on another button or in the blocked main window
// must have no effect.
TEST_P(WhileMeasuring, OnlyTheWaysOutOfTheDialogActAsEscape) {
    const StopCase c = GetParam();
    platform::DialogTemplate t;
    t.cx = 160;
    t.cy = 60;
    t.controls = {
        {platform::IdOk, ControlKind::DefaultButton, "&Do It", 4, 4, 40, 14, 0, {}},
        {platform::IdCancel, ControlKind::Button, "&Cancel", 50, 4, 40, 14, 0, {}},
        {1035, ControlKind::Button, "&Reset Currents", 96, 4, 60, 14, 0, {}},
    };
    QtHost host;
    QWidget mainWindow;
    auto* other = new QPushButton("Main window button", &mainWindow);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    mainWindow.resize(300, 200);
    mainWindow.show();
    PollingProcedure proc;
    proc.host = &host;
    // A std::string, so that the comparisons below look at the characters and not at pointers.
    const std::string what = c.name;
    // Captures locals by reference, which works because RunModalDialog blocks in this same scope
    // until the handler has finished.
    proc.during = [&](QtDialog& d) {
        if (what == "cancel button")
            PostClick(d.ControlWidget(platform::IdCancel));
        else if (what == "close button")
            QCoreApplication::postEvent(d.Widget()->windowHandle(), new QCloseEvent);
        else if (what == "escape key")
            QCoreApplication::postEvent(
                d.ControlWidget(1035),
                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        else if (what == "cancel mnemonic")
            QCoreApplication::postEvent(
                d.ControlWidget(1035),
                new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::AltModifier, QStringLiteral("c")));
        else if (what == "other button")
            PostClick(d.ControlWidget(1035));
        else if (what == "main window")
            PostClick(other);
    };
    // Armed first, since the next line does not return until the dialog has been ended.
    ClickDoItOnceOpen();
    const int code = host.RunModalDialog(t, host.HandleOf(&mainWindow), proc, 0);
    EXPECT_EQ(proc.escaped, c.escapes);
    EXPECT_EQ(code, c.escapes ? 2 : 1);
    // A click on Cancel during the loop counts as Escape and is used up by that. It must not
    // arrive a second time as an IdCancel command, so IdOk from "Do It" stays alone in the list.
    EXPECT_EQ(proc.commands, std::vector<int>{platform::IdOk}) << "nothing else was pressed";
    EXPECT_EQ(proc.closes, 0);
    EXPECT_EQ(otherClicks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, WhileMeasuring,
    ::testing::Values(StopCase{"cancel button", true}, StopCase{"close button", true},
                      StopCase{"escape key", true}, StopCase{"cancel mnemonic", true},
                      StopCase{"other button", false}, StopCase{"main window", false}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores, so "cancel button" becomes
        // "cancel_button".
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

// A main window that counts the closes that reach it.
class CountingMainWindow : public QMainWindow {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* e) override {
        ++closes;
        // Accepting lets the close go through, which hides the window; the test relies on that
        // when it checks isVisible.
        e->accept();
    }
};

// The main window's close button during a measurement asks: Yes stops the
// measurement as Escape does and closes the main window once the dialog
// has gone; No lets the measurement go on. It used to be dropped unseen.
TEST(QtHost, ClosingTheMainWindowDuringAMeasurementAsks) {
    // Both answers run with a host, windows and procedure of their own, so a close left over from
    // one round cannot count in the other.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop and exit" : "go on");
        platform::DialogTemplate t;
        t.cx = 160;
        t.cy = 60;
        t.controls = {{platform::IdOk, ControlKind::DefaultButton, "&Do It", 4, 4, 40, 14, 0, {}},
                      {platform::IdCancel, ControlKind::Button, "&Cancel", 50, 4, 40, 14, 0, {}}};
        QtHost host;
        CountingMainWindow mainWindow;
        mainWindow.resize(300, 200);
        mainWindow.show();
        SeenBox seen;
        PollingProcedure proc;
        proc.host = &host;
        proc.during = [&](QtDialog&) {
            // Armed just before the close is queued, from within the running handler, so it is
            // waiting when the question comes up during one of the following queries.
            AnswerNextBox(seen, stop ? SB::Yes : SB::No, false);
            QCoreApplication::postEvent(mainWindow.windowHandle(), new QCloseEvent);
        };
        ClickDoItOnceOpen();
        const int code = host.RunModalDialog(t, host.HandleOf(&mainWindow), proc, 0);
        EXPECT_TRUE(seen.seen) << "the question was asked";
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(proc.escaped, stop);
        EXPECT_EQ(code, stop ? 2 : 1);
        // Even after Yes the main window must not have closed yet: it owns the dialog, whose
        // handler was still running when the question was answered.
        EXPECT_EQ(mainWindow.closes, 0) << "not while the measurement ran";
        // After Yes the close arrives through the event loop, so the test has to run events and
        // wait for it, for five seconds at most.
        if (stop)
            EXPECT_TRUE(QTest::qWaitFor([&] { return mainWindow.closes > 0; }, 5000));
        else
            QTest::qWait(100); // the time a close would take to come
        // Exactly one close after Yes, so the held request is neither lost nor delivered twice;
        // none at all after No.
        EXPECT_EQ(mainWindow.closes, stop ? 1 : 0);
        EXPECT_EQ(mainWindow.isVisible(), !stop);
    }
}

// A procedure that takes a scroll bar's thumb where it was let go and, as
// the Cursors window does, sets the position it keeps on every other code,
// the drag's included.
struct ThumbProcedure : platform::DialogProcedure {
    std::vector<std::pair<int, int>> scrolls; // code, position
    // Changes only when the thumb is let go, so during a drag it still holds the position from
    // before.
    int kept = 0;
    bool OnInit(platform::Dialog& d, std::intptr_t) override {
        d.SetScrollRange(5, 0, 99);
        d.SetScrollPos(5, 0);
        return true;
    }
    void OnScroll(platform::Dialog& d, int id, int code, int position) override {
        scrolls.emplace_back(code, position);
        // On the release `kept` is updated first, and the call below then sets the new position.
        // On a drag code the same call asks for the old one: with the thumb at 40 and `kept` at 0
        // it sets 0, and the host must not let that pull the thumb back.
        if (code == platform::scroll::ThumbPosition)
            kept = position;
        d.SetScrollPos(id, kept);
    }
};

// A thumb dragged with the mouse and let go stays where it was let go, and
// the procedure is told that position, even when the procedure sets the
// bar's position while the thumb is dragged (as on the original system, the
// dragged thumb follows the mouse until it is let go).
TEST(QtDialogScrollBars, ADraggedThumbStaysWhereItIsLetGo) {
    // Drags the thumb with real mouse events from its centre to the middle of the bar, while the
    // procedure keeps setting the old position.
    platform::DialogTemplate t;
    t.cx = 200;
    t.cy = 40;
    t.controls = {{5, ControlKind::ScrollBar, "", 4, 10, 190, 10, 0, {}}};
    QtHost host;
    ThumbProcedure proc;
    auto dialog = host.CreateModelessDialog(t, platform::NoWindow, proc, 0);
    ASSERT_NE(dialog, nullptr);
    auto* qd = static_cast<QtDialog*>(dialog.get());
    // The bar needs its final size before the thumb's rectangle is worked out, so the window has
    // to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(qd->Widget()));
    auto* bar = qobject_cast<QScrollBar*>(qd->ControlWidget(5));
    ASSERT_NE(bar, nullptr);
    // Filled in by hand because a scroll bar's own function for this is protected. The range, page
    // step and position decide how long the thumb is and where it lies, so they must match the
    // bar.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, bar);
    const QPoint from = thumb.center();
    // Keeps the height of the starting point, so the pointer moves along the bar and does not
    // stray off it.
    const QPoint to(bar->width() / 2, from.y());
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // Several small moves give the procedure repeated chances to interfere during the drag. The
    // extra move after the loop reaches the exact target, which steps of 10 can miss.
    for (int x = from.x(); x <= to.x(); x += 10)
        QTest::mouseMove(bar, QPoint(x, from.y()));
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    ASSERT_FALSE(proc.scrolls.empty());
    EXPECT_EQ(proc.scrolls.back().first, platform::scroll::ThumbPosition);
    const int letGo = proc.scrolls.back().second;
    // The middle of a bar running from 0 to 99 is about 50. The wide band allows for styles that
    // differ in arrow and thumb size.
    EXPECT_GT(letGo, 20);
    EXPECT_LT(letGo, 80);
    // The bar's value, the drawn thumb and the position the dialog reports must all agree with
    // what the procedure was last told.
    EXPECT_EQ(bar->value(), letGo);
    EXPECT_EQ(bar->sliderPosition(), letGo) << "the thumb is drawn where it was let go";
    EXPECT_EQ(qd->ScrollPos(5), letGo);
}

// A control whose face the procedure paints, filling a sizeable window.
struct PaintingProcedure : platform::DialogProcedure {
    int paints = 0;
    platform::Rect area;
    std::vector<int> chosen;
    bool OnInit(platform::Dialog& dialog, std::intptr_t) override {
        // The painter keeps a pointer to this procedure, so the procedure must outlive the dialog.
        // The tests declare it before the dialog, and locals are destroyed in reverse order.
        dialog.SetControlPainter(7, [this](platform::Canvas& canvas, const platform::Rect& client) {
            ++paints;
            area = client;
            canvas.FillRect(client, platform::Rgb(255, 0, 0));
        });
        return true;
    }
    void OnWindowMenu(platform::Dialog&, int item) override { chosen.push_back(item); }
};

// Resizes the window from outside and checks that the control follows, that the painter is given
// the new client area, and that what it draws really ends up on the widget.
TEST(QtDialogExtras, CanvasControlFillsASizeableWindowAndIsPaintedByTheProcedure) {
    platform::DialogTemplate t;
    t.cx = 100;
    t.cy = 60;
    t.sizeable = true;
    t.controls = {{7, ControlKind::Custom, "", 0, 0, 100, 60, platform::style::FillClient,
                   std::string(platform::kCanvasControlClass)}};
    QtHost host;
    PaintingProcedure proc;
    auto dialog = host.CreateModelessDialog(t, platform::NoWindow, proc, 0);
    auto& d = static_cast<QtDialog&>(*dialog);
    d.Widget()->resize(300, 200);
    QApplication::processEvents();
    QWidget* canvas = d.ControlWidget(7);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->size(), d.Widget()->size());
    // Grabbing renders the control into an image, which forces a paint even if none has happened
    // so far.
    const QImage face = canvas->grab().toImage();
    EXPECT_GT(proc.paints, 0);
    EXPECT_EQ(proc.area.Width(), 300);
    // The point lies in the middle of the 300 by 200 area, so red there shows that the fill
    // reached well inside the resized control.
    EXPECT_EQ(face.pixelColor(150, 100), QColor(255, 0, 0));
    // A repaint asks for another paint.
    const int before = proc.paints;
    d.RepaintControl(7);
    // No events are processed between the request and this check, so RepaintControl has to paint
    // before it returns.
    EXPECT_GT(proc.paints, before);
}

TEST(QtDialogExtras, TheWindowMenuKeepsItsItemsAndReportsAChoice) {
    platform::DialogTemplate t;
    t.cx = 100;
    t.cy = 40;
    t.controls = {
        {9, ControlKind::Button, "Menu", 4, 4, 40, 14, platform::style::WindowMenuButton, {}}};
    QtHost host;
    PaintingProcedure proc;
    auto dialog = host.CreateModelessDialog(t, platform::NoWindow, proc, 0);
    auto& d = static_cast<QtDialog&>(*dialog);
    std::vector<platform::WindowMenuItem> items;
    // Ids run from 1000 to 1024. The third field is true for items 0, 10 and 20, the fourth for
    // item 3 alone; comparing the list read back shows that both survive.
    for (int i = 0; i < 25; ++i)
        items.push_back({1000 + i, "item " + std::to_string(i), i % 10 == 0, i == 3});
    d.SetWindowMenu(items);
    EXPECT_EQ(d.WindowMenu(), items);
    // The button opens the menu; a click on an item of the third column
    // reports it and closes the menu.
    QTimer::singleShot(50, [] {
        // Runs while the menu is open, which is why it was scheduled before the button is clicked.
        // The menu's items are tool buttons inside the popup and are found by their text.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QToolButton* b : menu->findChildren<QToolButton*>())
            if (b->text() == "item 21")
                b->click();
    });
    // The choice is checked straight afterwards without running events, so this click must not
    // return until the menu has closed and the item has been reported.
    static_cast<QPushButton*>(d.ControlWidget(9))->click();
    // Item 21 has the id 1000 + 21 = 1021, and it must be reported exactly once.
    EXPECT_EQ(proc.chosen, std::vector<int>{1021});
}

} // namespace
} // namespace quorbit::qt
