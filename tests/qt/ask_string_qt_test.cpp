// The question dialog on real widgets: its focus, selection and centring
// must survive the dialog being shown after its initialisation.
#include "shell/ask_string.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "qt/qt_host.h"

namespace quorbit {
namespace {

struct Seen {
    bool seen = false;
    QString focusText;
    QString selected;
    QPoint centre;
};

// Waits for the modal dialog, notes what the user sees, then types `keys`
// (when not empty) and presses `finish`.
void ActOnNextDialog(Seen& seen, QString keys, Qt::Key finish) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, keys, finish] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen.seen = true;
        seen.centre = dialog->frameGeometry().center();
        auto* edit = qobject_cast<QLineEdit*>(dialog->focusWidget());
        if (edit) {
            seen.focusText = edit->text();
            seen.selected = edit->selectedText();
        }
        QWidget* target = edit ? static_cast<QWidget*>(edit) : dialog;
        if (!keys.isEmpty())
            QTest::keyClicks(target, keys);
        QTest::keyClick(target, finish);
    });
    poll->start(5);
}

class AskStringOnQt : public ::testing::Test {
protected:
    AskStringOnQt() : ui(host) {
        owner.setGeometry(100, 120, 640, 480);
        owner.show();
        ui.mainWindow = host.HandleOf(&owner);
    }
    qt::QtHost host;
    Ui ui;
    QWidget owner;
};

TEST_F(AskStringOnQt, OpensCentredWithTheWholeTextSelectedAndTakesTheAnswer) {
    std::string text = "old name";
    Seen seen;
    ActOnNextDialog(seen, "new dir", Qt::Key_Return);
    EXPECT_EQ(AskString(ui, ui.mainWindow, "Make Directory", "Name:", text, 64), 1);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.focusText, "old name");
    EXPECT_EQ(seen.selected, "old name");
    const QPoint ownerCentre = owner.frameGeometry().center();
    EXPECT_LE(std::abs(seen.centre.x() - ownerCentre.x()), 1);
    EXPECT_LE(std::abs(seen.centre.y() - ownerCentre.y()), 1);
    EXPECT_EQ(text, "new dir");
}

TEST_F(AskStringOnQt, EscapeCancelsAndLeavesTheTextAlone) {
    std::string text = "keep";
    Seen seen;
    ActOnNextDialog(seen, "zzz", Qt::Key_Escape);
    EXPECT_EQ(AskString(ui, ui.mainWindow, "t", "q", text, 64), 0);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(text, "keep");
}

TEST_F(AskStringOnQt, TheFieldTakesNoMoreThanTheAnswerHolds) {
    std::string text;
    Seen seen;
    ActOnNextDialog(seen, "abcdefghij", Qt::Key_Return);
    EXPECT_EQ(AskString(ui, ui.mainWindow, "t", "q", text, 5), 1);
    EXPECT_EQ(text, "abcd");
}

} // namespace
} // namespace quorbit
