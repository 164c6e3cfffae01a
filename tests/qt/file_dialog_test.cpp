// The file dialogs on real widgets: the request's filters, folder and extra
// button reach the dialog, and the answer comes back as a path or a code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "qt/qt_file_dialog.h"
#include "settings/temp_dir.h"

namespace quorbit::qt {
namespace {

// Runs `act` on the file dialog once it is up.
void OnNextFileDialog(std::function<void(QFileDialog&)> act) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start(5);
}

TEST(NameFilterOf, KeepsOrAddsThePattern) {
    EXPECT_EQ(NameFilterOf({"ASCII data file (*.dat)", "*.dat"}), "ASCII data file (*.dat)");
    EXPECT_EQ(NameFilterOf({"Quorbit configuration  (*.ini)", "*.ini"}),
              "Quorbit configuration  (*.ini)");
    EXPECT_EQ(NameFilterOf({"Drawings", "*.dxb;*.dxf"}), "Drawings (*.dxb *.dxf)");
}

class FileDialogsOnQt : public ::testing::Test {
protected:
    platform::FileDialogRequest Request() {
        platform::FileDialogRequest r;
        r.title = "Save As";
        r.filters = {{"ASCII data file (*.dat)", "*.dat"}, {"All files (*.*)", "*.*"}};
        r.defaultExtension = "dat";
        r.initialFolder = dir.Path();
        r.flags = platform::ofn::OverwritePrompt | platform::ofn::FileMustExist;
        return r;
    }

    testing::TempDir dir;
    QtHost host;
    QtFileDialogs dialogs{host};
};

TEST_F(FileDialogsOnQt, SaveTakesANewNameWithTheDefaultExtension) {
    platform::FileDialogRequest r = Request();
    std::string folderSeen;
    r.button.id = 3;
    r.button.text = "&MkDir";
    r.button.pressed = [&](platform::WindowHandle handle, const std::string& folder) {
        EXPECT_NE(handle, platform::NoWindow);
        folderSeen = folder;
        return false;
    };
    OnNextFileDialog([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Save As");
        EXPECT_EQ(d.nameFilters().size(), 2);
        EXPECT_EQ(d.selectedNameFilter(), "ASCII data file (*.dat)");
        auto* button = d.findChild<QPushButton*>("button3");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "&MkDir");
        button->click();
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("fresh");
        QMetaObject::invokeMethod(&d, "accept");
    });
    const platform::FileDialogResult result = dialogs.Save(r);
    EXPECT_EQ(folderSeen, dir.Path());
    ASSERT_TRUE(result.chosen);
    // A file that does not exist yet is accepted for saving.
    EXPECT_EQ(result.path, dir.File("fresh.dat"));
    EXPECT_EQ(result.path.substr(result.fileOffset), "fresh.dat");
}

// The detail columns show their texts whole: a file's size, type and date
// were cut to "53....KiB", "pla...ent" and "3 Jan 2...7:38:45".
TEST_F(FileDialogsOnQt, TheColumnsShowTheirTextsWhole) {
    testing::WriteBytes(dir.File("junction.dat"), std::string(54000, '1'));
    bool checked = false;
    OnNextFileDialog([&](QFileDialog& d) {
        d.setViewMode(QFileDialog::Detail);
        auto* details = d.findChild<QTreeView*>("treeView");
        ASSERT_NE(details, nullptr);
        // The folder is read by a thread of its own.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; }));
        QTest::qWait(50);
        for (int column = 1; column < details->header()->count(); ++column) {
            if (details->isColumnHidden(column))
                continue;
            EXPECT_GE(details->columnWidth(column),
                      static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column))
                << "column " << column;
            EXPECT_EQ(details->header()->sectionResizeMode(column), QHeaderView::ResizeToContents)
                << "also over the widths a former dialog left in Qt's settings";
        }
        EXPECT_GE(details->columnWidth(0), 150) << "room for the names";
        checked = true;
        d.reject();
    });
    dialogs.Open(Request());
    EXPECT_TRUE(checked);
}

TEST_F(FileDialogsOnQt, CancelGivesNoPathAndCodeZero) {
    OnNextFileDialog([](QFileDialog& d) { d.reject(); });
    const platform::FileDialogResult result = dialogs.Open(Request());
    EXPECT_FALSE(result.chosen);
    EXPECT_EQ(result.errorCode, 0u);
}

TEST_F(FileDialogsOnQt, PathLongerThanTheBufferIsRefused) {
    platform::FileDialogRequest r = Request();
    r.nameBufferSize = 8;
    testing::WriteBytes(dir.File("run.dat"), "1\t2\r\n");
    OnNextFileDialog([&](QFileDialog& d) {
        d.selectFile(QString::fromStdString(dir.File("run.dat")));
        QMetaObject::invokeMethod(&d, "accept");
    });
    const platform::FileDialogResult result = dialogs.Open(r);
    EXPECT_FALSE(result.chosen);
    EXPECT_EQ(result.errorCode, platform::cderr::BufferTooSmall);
}

} // namespace
} // namespace quorbit::qt
