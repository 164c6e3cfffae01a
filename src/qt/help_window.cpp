#include "qt/help_window.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "qt/window_placement.h"

// The pages live in a resource file of this static library; a library's
// resources are registered only when something asks for them by name.
static void RegisterHelpResources() {
    Q_INIT_RESOURCE(quorbit_help);
}

namespace quorbit::qt {

namespace {

QString TitleOf(const QString& html) {
    static const QRegularExpression title("<title>(.*?)</title>",
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = title.match(html);
    return m.hasMatch() ? m.captured(1).simplified() : QString();
}

// The pages the contents page links to, in the order of their first link.
QStringList LinkedPages(const QString& html) {
    static const QRegularExpression href("href=\"([^\"#:]+)(#[^\"]*)?\"",
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    for (auto it = href.globalMatch(html); it.hasNext();) {
        const QString file = it.next().captured(1);
        if (!files.contains(file))
            files.append(file);
    }
    return files;
}

QStringList WordsOf(const QString& text) {
    static const QRegularExpression blanks("\\s+");
    return text.split(blanks, Qt::SkipEmptyParts);
}

QString ReadPage(const QDir& dir, const QString& file) {
    QFile f(dir.filePath(file));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

HelpManual::HelpManual(const QString& folder) : folder_(folder) {}

void HelpManual::Load() const {
    if (loaded_)
        return;
    loaded_ = true;
    RegisterHelpResources();
    const QDir dir(folder_);
    if (!dir.exists(kContentsPage))
        return;
    QStringList order{kContentsPage};
    // The list follows the Contents list of the contents page; links in the
    // text above it (the walk-through) come in their place there.
    QString index = ReadPage(dir, kContentsPage);
    const qsizetype contents = index.indexOf(QStringLiteral(">Contents</h2>"));
    if (contents >= 0)
        index = index.mid(contents);
    for (const QString& file : LinkedPages(index))
        if (!order.contains(file) && dir.exists(file))
            order.append(file);
    QStringList rest = dir.entryList({"*.html"}, QDir::Files, QDir::Name);
    for (const QString& file : rest)
        if (!order.contains(file))
            order.append(file);
    for (const QString& file : order)
        pages_.push_back({file, TitleOf(ReadPage(dir, file)), QString()});
}

void HelpManual::Index() const {
    Load();
    if (indexed_)
        return;
    indexed_ = true;
    const QDir dir(folder_);
    for (HelpPage& page : pages_) {
        QTextDocument doc;
        doc.setHtml(ReadPage(dir, page.file));
        page.text = doc.toPlainText();
    }
}

bool HelpManual::IsAvailable() const {
    Load();
    return !pages_.empty();
}

const std::vector<HelpPage>& HelpManual::Pages() const {
    Index();
    return pages_;
}

const HelpPage* HelpManual::Page(const QString& file) const {
    Index();
    for (const HelpPage& page : pages_)
        if (page.file == file)
            return &page;
    return nullptr;
}

std::vector<const HelpPage*> HelpManual::Find(const QString& words) const {
    const QStringList wanted = WordsOf(words);
    if (wanted.isEmpty())
        Load(); // the list of all pages needs only their titles
    else
        Index();
    std::vector<const HelpPage*> found;
    for (const HelpPage& page : pages_) {
        // The contents page is searched too: it holds the walk-through.
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const QString& w) {
            return page.text.contains(w, Qt::CaseInsensitive) ||
                   page.title.contains(w, Qt::CaseInsensitive);
        });
        if (all)
            found.push_back(&page);
    }
    return found;
}

QUrl HelpManual::UrlOf(const QString& file) const {
    const QString path = folder_ + "/" + file;
    if (path.startsWith(':'))
        return QUrl("qrc" + path);
    return QUrl::fromLocalFile(path);
}

HelpWindow::HelpWindow(const HelpManual& manual, QWidget* owner)
    : QWidget(owner, Qt::Window), manual_(manual) {
    setWindowTitle("Quorbit Help");
    setObjectName("QuorbitHelp");

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit;
    search_->setPlaceholderText("Search for words");
    search_->setClearButtonEnabled(true);
    list_ = new QListWidget;
    leftLayout->addWidget(search_);
    leftLayout->addWidget(list_);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    auto* contents = new QPushButton("&Contents");
    auto* back = new QPushButton("&Back");
    auto* forward = new QPushButton("&Forward");
    auto* close = new QPushButton("Close");
    close->setToolTip("Close the help (Escape, Ctrl+W)");
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    buttons->addWidget(close);
    browser_ = new QTextBrowser;
    browser_->setOpenExternalLinks(true);
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(browser_);

    auto* splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(960, 660);
    splitter->setSizes({280, 680});

    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] { ShowContents(); });
    // Without a window manager there is no title bar to close it with.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence("Ctrl+W")}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { Filter(t); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { OpenListed(0); });
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { OpenListed(list_->row(item)); });
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OpenListed(list_->row(item)); });
    Filter(QString());
}

void HelpWindow::Present() {
    if (!placed_) {
        placed_ = true;
        move(ToolWindowPlace(parentWidget(), QPoint(0, 0), frameGeometry().size()));
    }
    show();
    raise();
    activateWindow();
}

void HelpWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    ReturnFocusToOwner(this);
}

void HelpWindow::ShowContents() {
    search_->clear();
    ShowPage(HelpManual::kContentsPage);
    Present();
}

void HelpWindow::ShowSearch() {
    search_->clear();
    if (CurrentPage().isEmpty())
        ShowPage(HelpManual::kContentsPage);
    Present();
    search_->setFocus(Qt::OtherFocusReason);
}

void HelpWindow::ShowPage(const QString& file, const QString& word) {
    browser_->setSource(manual_.UrlOf(file));
    if (!word.isEmpty()) {
        browser_->moveCursor(QTextCursor::Start);
        browser_->find(word);
    }
}

QString HelpWindow::CurrentPage() const {
    return browser_->source().fileName();
}

QStringList HelpWindow::ListedPages() const {
    QStringList files;
    for (int i = 0; i < list_->count(); ++i)
        files.append(list_->item(i)->data(Qt::UserRole).toString());
    return files;
}

void HelpWindow::Filter(const QString& words) {
    list_->clear();
    for (const HelpPage* page : manual_.Find(words)) {
        auto* item = new QListWidgetItem(page->title.isEmpty() ? page->file : page->title);
        item->setData(Qt::UserRole, page->file);
        list_->addItem(item);
    }
}

void HelpWindow::OpenListed(int row) {
    QListWidgetItem* item = list_->item(row);
    if (!item)
        return;
    const QStringList words = WordsOf(search_->text());
    ShowPage(item->data(Qt::UserRole).toString(), words.isEmpty() ? QString() : words.front());
}

QtHelpViewer::QtHelpViewer(QWidget* owner, const QString& folder)
    : owner_(owner), manual_(folder) {}

QtHelpViewer::~QtHelpViewer() {
    Quit();
}

HelpWindow* QtHelpViewer::EnsureWindow() {
    if (!window_)
        window_ = new HelpWindow(manual_, owner_.data());
    return window_.data();
}

bool QtHelpViewer::ShowContents() {
    if (!manual_.IsAvailable())
        return false;
    EnsureWindow()->ShowContents();
    return true;
}

bool QtHelpViewer::ShowSearch() {
    if (!manual_.IsAvailable())
        return false;
    EnsureWindow()->ShowSearch();
    return true;
}

void QtHelpViewer::Quit() {
    delete window_.data();
}

} // namespace quorbit::qt
