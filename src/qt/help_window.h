// The program's manual: HTML pages compiled into the program, a window that
// shows them beside a list of pages and a search field, and the help viewer
// the Help menu talks to.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "platform/help.h"

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace quorbit::qt {

struct HelpPage {
    QString file;  // name within the manual's folder, "files.html"
    QString title; // the page's <title>
    QString text;  // the page as plain text, for the search
};

// The pages of a manual folder (the compiled-in one by default), in the
// order of the contents page's Contents list. Nothing is read until the
// manual is first used, and the pages' plain texts (the search index, which
// means laying out every page) only at the first search or the first look at
// Pages() or Page().
class HelpManual {
public:
    static constexpr const char* kCompiledIn = ":/help";
    static constexpr const char* kContentsPage = "index.html";

    explicit HelpManual(const QString& folder = kCompiledIn);

    // False when the folder holds no contents page.
    bool IsAvailable() const;
    const std::vector<HelpPage>& Pages() const;
    const HelpPage* Page(const QString& file) const;
    // The pages that contain every one of the blank-separated words, in
    // their title or text, regardless of case (the contents page too); all
    // pages for no words.
    std::vector<const HelpPage*> Find(const QString& words) const;
    QUrl UrlOf(const QString& file) const;
    const QString& Folder() const { return folder_; }
    // Whether the plain texts have been made.
    bool IsIndexed() const { return indexed_; }

private:
    // The pages in order with their titles; then their plain texts.
    void Load() const;
    void Index() const;

    QString folder_;
    mutable bool loaded_ = false;
    mutable bool indexed_ = false;
    mutable std::vector<HelpPage> pages_;
};

// The help window: the page list (every page, or those the search found) on
// the left, the page on the right, with Contents, Back and Forward.
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(const HelpManual& manual, QWidget* owner = nullptr);

    void ShowContents();
    // Clears the search field and gives it the keyboard focus.
    void ShowSearch();
    // Shows a page; with a word, the first place it occurs is selected.
    void ShowPage(const QString& file, const QString& word = QString());

    QString CurrentPage() const;
    // The pages in the list, by file name.
    QStringList ListedPages() const;
    QLineEdit* SearchField() const { return search_; }
    QListWidget* PageList() const { return list_; }
    QTextBrowser* Browser() const { return browser_; }

protected:
    // Closing (the Close button, Escape, Ctrl+W) hands the keyboard back to
    // the main window.
    void hideEvent(QHideEvent* e) override;

private:
    void Filter(const QString& words);
    void OpenListed(int row);
    // Shown, raised and given the keyboard; the first time over the main
    // window's plot, whole on the screen.
    void Present();

    bool placed_ = false;

    const HelpManual& manual_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

// platform::HelpViewer over the help window. The window is made at the first
// request, as a window of its own that stays over the owner.
class QtHelpViewer : public platform::HelpViewer {
public:
    explicit QtHelpViewer(QWidget* owner = nullptr,
                          const QString& folder = HelpManual::kCompiledIn);
    ~QtHelpViewer() override;
    QtHelpViewer(const QtHelpViewer&) = delete;
    QtHelpViewer& operator=(const QtHelpViewer&) = delete;

    bool ShowContents() override;
    bool ShowSearch() override;
    void Quit() override;

    // The window while it exists.
    HelpWindow* Window() const { return window_.data(); }

private:
    HelpWindow* EnsureWindow();

    QPointer<QWidget> owner_;
    HelpManual manual_;
    QPointer<HelpWindow> window_;
};

} // namespace quorbit::qt
