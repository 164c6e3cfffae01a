// The protocol window: the text shown read-only under its title, and saved
// where the user asks.
#include "qt/text_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "qt/qt_host.h"

namespace quorbit::qt {
namespace {

TEST(TextWindow, ShowsTheTextReadOnlyUnderItsTitle) {
    QtHost host;
    QtTextViewer viewer(host);
    const std::string text = "- Diagnostics --------------------\nalpha1    = 9.850E-01\n";
    ASSERT_TRUE(viewer.ShowText(platform::NoWindow, "/tmp/calibrat.txt", text));
    ASSERT_EQ(viewer.Windows().size(), 1u);
    TextWindow* w = viewer.Windows()[0];
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "/tmp/calibrat.txt");
    EXPECT_TRUE(w->Editor()->isReadOnly());
    EXPECT_EQ(w->Editor()->toPlainText().toStdString(), text);
    EXPECT_TRUE(w->SaveButton()->isEnabled());
    w->close();
    // A deferred delete waits for the event loop, which this test never runs, so it is delivered
    // by hand. The viewer's list is checked only after that, and w must not be used again from
    // here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.Windows().empty()) << "a closed window goes";
}

TEST(TextWindow, SavesTheTextAndReportsAFileItCannotWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextWindow w("calibrat.txt", "line 1\nline 2\n");
    const QString path = dir.filePath("copy.txt");
    ASSERT_TRUE(w.SaveTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened without QIODevice::Text, so these are the raw bytes and a translated line
    // end would fail the comparison.
    EXPECT_EQ(f.readAll(), QByteArray("line 1\nline 2\n"));
    QString error;
    // The folder "missing" is never created, so the file cannot be opened for writing. The error
    // argument is optional: the call above leaves it out.
    EXPECT_FALSE(w.SaveTo(dir.filePath("missing/copy.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace quorbit::qt
