// The shared dialog behaviour, checked on the Qt host under the offscreen
// platform. User actions go through the window as mouse and key events.
#include "platform/dialog_contract.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "qt/qt_dialog.h"
#include "qt/qt_host.h"

namespace quorbit::contract {
namespace {

class QtDriver : public PlatformDriver {
public:
    platform::Host& Host() override { return host; }

    void Click(platform::Dialog& d, int id) override {
        QWidget* w = Control(d, id);
        if (!w)
            return;
        // A check box or radio button takes clicks on its mark and its text
        // only, which need not reach the middle of the control.
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
            ClickAt(d, w, QPoint(4, w->height() / 2));
        else
            ClickAt(d, w, w->rect().center());
    }

    void Type(platform::Dialog& d, int id, std::string_view text) override {
        QWidget* w = Control(d, id);
        QLineEdit* edit = qobject_cast<QLineEdit*>(w);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            edit = combo->lineEdit();
        if (!edit)
            return;
        ClickAt(d, edit, edit->rect().center());
        QWidget* focus = AsQt(d).Widget()->focusWidget();
        if (focus != edit && focus != w)
            return; // the field could not be reached
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.empty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, QString::fromUtf8(text.data(), qsizetype(text.size())));
    }

    void SelectItem(platform::Dialog& d, int id, int index) override {
        QWidget* w = Control(d, id);
        if (auto* list = qobject_cast<QListWidget*>(w)) {
            if (QListWidgetItem* item = list->item(index)) {
                list->scrollToItem(item);
                ClickAt(d, list->viewport(), list->visualItemRect(item).center());
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            combo->showPopup();
            QAbstractItemView* view = combo->view();
            const QModelIndex mi = view->model()->index(index, 0);
            const QPoint p = view->visualRect(mi).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
        }
    }

    void DoubleClickItem(platform::Dialog& d, int id, int index) override {
        auto* list = qobject_cast<QListWidget*>(Control(d, id));
        QListWidgetItem* item = list ? list->item(index) : nullptr;
        if (!item)
            return;
        list->scrollToItem(item);
        const QPoint p =
            list->viewport()->mapTo(AsQt(d).Widget(), list->visualItemRect(item).center());
        QTest::mouseDClick(AsQt(d).Widget()->windowHandle(), Qt::LeftButton, {}, p);
    }

    void Scroll(platform::Dialog& d, int id, int code) override {
        auto* bar = qobject_cast<QScrollBar*>(Control(d, id));
        if (!bar)
            return;
        namespace sc = platform::scroll;
        switch (code) {
        case sc::LineUp:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case sc::LineDown:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case sc::PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case sc::PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case sc::Top:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case sc::Bottom:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        }
    }

    void DragThumb(platform::Dialog& d, int id, int position) override {
        auto* bar = qobject_cast<QScrollBar*>(Control(d, id));
        if (!bar)
            return;
        // What the scroll bar does for a press on the thumb, a drag and the release.
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
    }

    void Close(platform::Dialog& d) override {
        // The window system's close request, as the title bar's button sends it.
        QCloseEvent e;
        QCoreApplication::sendEvent(AsQt(d).Widget()->windowHandle(), &e);
    }

    void LetTimersRun(platform::Dialog&) override { QTest::qWait(120); }

    void WhileModal(std::function<void()> action) override {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
            if (!QApplication::activeModalWidget())
                return;
            poll->stop();
            poll->deleteLater();
            action();
        });
        poll->start(5);
    }

    platform::WindowHandle NewWindow(platform::Rect r) override {
        // The rectangle is the outer one, frame included.
        auto w = std::make_unique<QWidget>();
        w->show();
        const QSize frame = w->frameGeometry().size() - w->size();
        w->resize(r.Width() - frame.width(), r.Height() - frame.height());
        const platform::WindowHandle h = host.HandleOf(w.get());
        host.MoveWindow(h, r.left, r.top);
        windows.push_back(std::move(w));
        return h;
    }

    platform::WindowHandle ActiveWindow() override {
        QWidget* w = QApplication::activeWindow();
        return w ? host.HandleOf(w) : platform::NoWindow;
    }

    qt::QtHost host;
    std::vector<std::unique_ptr<QWidget>> windows;

private:
    static qt::QtDialog& AsQt(platform::Dialog& d) { return static_cast<qt::QtDialog&>(d); }
    static QWidget* Control(platform::Dialog& d, int id) { return AsQt(d).ControlWidget(id); }

    // A mouse click at a point of the dialog's window: the window finds the
    // control there, so hidden and disabled controls are passed over as they
    // are for a person.
    static void ClickAt(platform::Dialog& d, QWidget* target, QPoint local) {
        QDialog* dialog = AsQt(d).Widget();
        QWindow* window = dialog->windowHandle();
        if (!window || !dialog->isVisible())
            return;
        QTest::mouseClick(window, ::Qt::LeftButton, {}, target->mapTo(dialog, local));
    }
};

INSTANTIATE_TEST_SUITE_P(Qt, DialogContract,
                         ::testing::Values(DriverParam{
                             "Qt", [] { return std::make_unique<QtDriver>(); }}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quorbit::contract
