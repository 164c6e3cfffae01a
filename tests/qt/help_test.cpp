// The manual compiled into the program: every page there, every link
// landing, the search, and the help window as the Help menu opens it.
#include "qt/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>

namespace quorbit::qt {
namespace {

QString ReadPage(const QString& file) {
    QFile f(QString(HelpManual::kCompiledIn) + "/" + file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Files(const std::vector<const HelpPage*>& pages) {
    QStringList files;
    for (const HelpPage* p : pages)
        files.append(p->file);
    return files;
}

TEST(HelpManual, EveryPageHasATitleAndTextAndIsInTheContents) {
    const HelpManual manual;
    ASSERT_TRUE(manual.IsAvailable());
    const QStringList onDisk =
        QDir(HelpManual::kCompiledIn).entryList({"*.html"}, QDir::Files, QDir::Name);
    ASSERT_GE(onDisk.size(), 15);
    EXPECT_EQ(manual.Pages().size(), static_cast<std::size_t>(onDisk.size()));
    EXPECT_EQ(manual.Pages().front().file, "index.html");
    const QString contents = ReadPage("index.html");
    for (const HelpPage& page : manual.Pages()) {
        SCOPED_TRACE(page.file.toStdString());
        EXPECT_FALSE(page.title.isEmpty());
        EXPECT_GT(page.text.size(), 400);
        if (page.file != "index.html") {
            EXPECT_TRUE(contents.contains("href=\"" + page.file + "\""));
        }
    }
}

TEST(HelpManual, EveryInternalLinkLands) {
    static const QRegularExpression href("href=\"([^\"]*)\"");
    static const QRegularExpression anchor("(?:id|name)=\"([^\"]+)\"");
    const HelpManual manual;
    int links = 0;
    for (const HelpPage& page : manual.Pages()) {
        const QString html = ReadPage(page.file);
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (target.contains("://") || target.startsWith("mailto:"))
                continue;
            ++links;
            SCOPED_TRACE((page.file + " -> " + target).toStdString());
            const qsizetype hash = target.indexOf('#');
            const QString file = hash < 0 ? target : target.left(hash);
            const QString fragment = hash < 0 ? QString() : target.mid(hash + 1);
            const QString landing = file.isEmpty() ? page.file : file;
            ASSERT_NE(manual.Page(landing), nullptr);
            if (!fragment.isEmpty()) {
                QStringList anchors;
                for (auto a = anchor.globalMatch(ReadPage(landing)); a.hasNext();)
                    anchors.append(a.next().captured(1));
                EXPECT_TRUE(anchors.contains(fragment));
            }
        }
    }
    EXPECT_GT(links, 60);
}

TEST(HelpManual, SearchFindsThePagesHoldingAllTheWords) {
    const HelpManual manual;
    const QStringList fraunhofer = Files(manual.Find("Fraunhofer"));
    EXPECT_TRUE(fraunhofer.contains("benchsim.html"));
    EXPECT_TRUE(fraunhofer.contains("critical_current.html"));
    EXPECT_FALSE(fraunhofer.contains("printing.html"));
    // The contents page is found too (it holds the walk-through).
    EXPECT_TRUE(Files(manual.Find("walk-through Fraunhofer")).contains("index.html"));
    EXPECT_EQ(Files(manual.Find("fraunhofer")), fraunhofer); // case does not matter
    // Every word must be there.
    const QStringList both = Files(manual.Find("Fraunhofer  AutoZero"));
    EXPECT_TRUE(both.contains("benchsim.html"));
    for (const QString& f : both)
        EXPECT_TRUE(fraunhofer.contains(f));
    EXPECT_LT(both.size(), fraunhofer.size() + 1);
    EXPECT_TRUE(manual.Find("xyzzy-no-such-word").empty());
    EXPECT_EQ(manual.Find("   ").size(), manual.Pages().size());
    EXPECT_TRUE(Files(manual.Find("Shapiro")).contains("calibration.html"));
    EXPECT_TRUE(Files(manual.Find("DXB")).contains("files.html"));
}

TEST(HelpWindow, TheSearchIndexIsMadeAtTheFirstSearch) {
    const HelpManual manual;
    EXPECT_TRUE(manual.IsAvailable());
    HelpWindow w(manual);
    w.ShowContents();
    // The list of every page needs only the titles.
    EXPECT_FALSE(manual.IsIndexed());
    EXPECT_EQ(w.ListedPages().size(), static_cast<qsizetype>(HelpManual().Pages().size()));
    EXPECT_EQ(w.ListedPages().front(), "index.html");
    w.SearchField()->setText("Fraunhofer");
    EXPECT_TRUE(manual.IsIndexed());
    EXPECT_EQ(w.ListedPages(), Files(HelpManual().Find("Fraunhofer")));
    EXPECT_TRUE(w.ListedPages().contains("benchsim.html"));
}

// The page list follows the Contents list: the contents page, then its
// entries in order (the walk-through's links above it came first before).
TEST(HelpManual, PagesFollowTheContentsList) {
    const HelpManual manual;
    const QString index = ReadPage("index.html");
    const qsizetype contents = index.indexOf("Contents</h2>");
    ASSERT_GE(contents, 0);
    static const QRegularExpression href("href=\"([^\"#:]+)");
    QStringList order{"index.html"};
    for (auto it = href.globalMatch(index.mid(contents)); it.hasNext();) {
        const QString file = it.next().captured(1);
        if (!order.contains(file))
            order.append(file);
    }
    ASSERT_GT(order.size(), 10);
    const QStringList listed = Files([&] {
        std::vector<const HelpPage*> all;
        for (const HelpPage& p : manual.Pages())
            all.push_back(&p);
        return all;
    }());
    EXPECT_EQ(listed.mid(0, order.size()), order);
}

TEST(HelpManual, AFolderWithoutAContentsPageIsNoManual) {
    const HelpManual missing(":/no-such-help");
    EXPECT_FALSE(missing.IsAvailable());
    QtHelpViewer viewer(nullptr, ":/no-such-help");
    EXPECT_FALSE(viewer.ShowContents());
    EXPECT_FALSE(viewer.ShowSearch());
    EXPECT_EQ(viewer.Window(), nullptr);
    viewer.Quit();
}

TEST(HelpWindow, ContentsOpensTheIndexAndListsEveryPage) {
    QWidget owner;
    owner.show();
    QtHelpViewer viewer(&owner);
    ASSERT_TRUE(viewer.ShowContents());
    HelpWindow* w = viewer.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), &owner); // stays over the main window
    EXPECT_EQ(w->CurrentPage(), "index.html");
    EXPECT_TRUE(w->Browser()->toPlainText().contains("Contents"));
    EXPECT_EQ(w->ListedPages().size(), static_cast<qsizetype>(HelpManual().Pages().size()));

    // A page chosen from the list is shown, and Contents goes back.
    w->PageList()->setCurrentRow(3);
    emit w->PageList()->itemActivated(w->PageList()->item(3));
    EXPECT_EQ(w->CurrentPage(), w->ListedPages()[3]);
    EXPECT_TRUE(viewer.ShowContents());
    EXPECT_EQ(w->CurrentPage(), "index.html");
    EXPECT_EQ(viewer.Window(), w); // one window, reused
}

TEST(HelpWindow, SearchFiltersThePagesAndOpensAFoundOne) {
    QtHelpViewer viewer;
    ASSERT_TRUE(viewer.ShowSearch());
    HelpWindow* w = viewer.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->SearchField()->text().isEmpty());
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_TRUE(w->SearchField()->hasFocus());

    QTest::keyClicks(w->SearchField(), "Shapiro");
    const QStringList found = w->ListedPages();
    EXPECT_TRUE(found.contains("calibration.html"));
    EXPECT_FALSE(found.contains("files.html"));
    QTest::keyClick(w->SearchField(), Qt::Key_Return);
    EXPECT_EQ(w->CurrentPage(), found.front());
    EXPECT_EQ(w->Browser()->textCursor().selectedText().toLower(), "shapiro");

    QTest::keyClicks(w->SearchField(), " xyzzy-no-such-word");
    EXPECT_TRUE(w->ListedPages().isEmpty());

    viewer.Quit();
    EXPECT_EQ(viewer.Window(), nullptr);
    EXPECT_TRUE(viewer.ShowSearch()); // a new window after Quit
    EXPECT_NE(viewer.Window(), nullptr);
}

} // namespace
} // namespace quorbit::qt
