/*
 * Shows the catalog as a searchable, sortable table from which a file can be opened, the settings
 * of one entry read, or those of two compared. Search hands the four filter fields to browser_ and
 * refreshes it, and Fill copies the resulting rows into the table. Table row r always stands for
 * browser_.rows()[r], so the actions pass selected row numbers straight back to the browser.
 * ShowCatalog builds the window or reuses the one it has, and either way the search runs again.
 */
#include "qt/catalog_window.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/program.h"
#include "shell/message.h"

#include "qt/qt_host.h"
#include "qt/window_placement.h"

namespace quorbit::qt {
namespace {

// The bytes are read as UTF-8, as QString::fromStdString does.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Two runs' settings side by side; the keys that differ stand out, and the
// others can be hidden.
void ShowComparison(QWidget* owner, const QString& left, const QString& right,
                    const std::vector<catalog::SettingsDifference>& rows) {
    // The dialog is shown without waiting, so it outlives this call. It has to be on the heap and
    // frees itself when closed, and several comparisons can be open at once.
    auto* dialog = new QDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QObject::tr("Settings compared"));
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 4, dialog);
    table->setHorizontalHeaderLabels({QObject::tr("Section"), QObject::tr("Key"), left, right});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    int differing = 0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& d = rows[static_cast<std::size_t>(r)];
        const QString texts[] = {Q(d.section), Q(d.key), Q(d.left), Q(d.right)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // All four cells of a differing row are marked, so the row still stands out when the
            // table is scrolled sideways.
            if (d.differs) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(QColor(255, 236, 179));
            }
            table->setItem(r, c, item);
        }
        differing += d.differs ? 1 : 0;
    }
    table->resizeColumnsToContents();
    auto* only = new QCheckBox(QObject::tr("Only the %1 keys that differ").arg(differing), dialog);
    // The lambda holds its own copy of the rows, because the caller's vector is gone by the time
    // the box is ticked. Ticked, it hides each row whose two values agree; unticked, the condition
    // is false for every row and all of them come back.
    QObject::connect(only, &QCheckBox::toggled, table, [table, rows](bool on) {
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            table->setRowHidden(r, on && !rows[static_cast<std::size_t>(r)].differs);
    });
    auto* close = new QPushButton(QObject::tr("&Close"), dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(only);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);
    dialog->resize(900, 600);
    dialog->show();
}

} // namespace

// Needs program.catalog to be set, since it is dereferenced here. The opener given to browser_
// captures the catalog's location by value, so it does not read program.catalog again when it is
// called.
CatalogWindow::CatalogWindow(app::Program& program, QWidget* owner)
    : QWidget(owner, Qt::Window), program_(program),
      browser_([where = program.catalog->where](std::string& error) {
          return catalog::Catalog::Open(where, error);
      }) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Catalog -- %1").arg(Q(program.catalog->where.shown)));

    text_ = new QLineEdit(this);
    text_->setPlaceholderText(tr("chip, circuit, comment, operator or file name"));
    kind_ = new QLineEdit(this);
    kind_->setPlaceholderText(tr("e.g. Ic(H)"));
    since_ = new QLineEdit(this);
    since_->setPlaceholderText(tr("YYYY-MM-DD"));
    until_ = new QLineEdit(this);
    until_->setPlaceholderText(tr("YYYY-MM-DD"));
    auto* search = new QPushButton(tr("&Search"), this);
    search->setDefault(true);
    // Return is connected field by field because this is a plain QWidget: a default button answers
    // Return only inside a QDialog.
    for (QLineEdit* field : {text_, kind_, since_, until_})
        connect(field, &QLineEdit::returnPressed, this, &CatalogWindow::Search);
    connect(search, &QPushButton::clicked, this, &CatalogWindow::Search);

    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(tr("&Text:"), this));
    filter->addWidget(text_, 3);
    filter->addWidget(new QLabel(tr("&Kind:"), this));
    filter->addWidget(kind_, 1);
    filter->addWidget(new QLabel(tr("&From:"), this));
    filter->addWidget(since_, 1);
    filter->addWidget(new QLabel(tr("&To:"), this));
    filter->addWidget(until_, 1);
    filter->addWidget(search);
    // Labels and fields are paired by order of creation, which makes Alt+T, Alt+K and so on jump
    // to the right field. A QLabel created before these four would shift each mnemonic to the
    // wrong field; status_ is created further down and stays out of the list.
    const QList<QLabel*> labels = findChildren<QLabel*>();
    const QList<QLineEdit*> buddies{text_, kind_, since_, until_};
    for (int i = 0; i < labels.size() && i < buddies.size(); ++i)
        labels[i]->setBuddy(buddies[i]);

    table_ = new QTableWidget(0, catalog::kColumnCount, this);
    QStringList titles;
    // A table column's number is its catalog::Column value. Fill and SortBy cast in the same way,
    // so the columns must not be rearranged in one place alone.
    for (int c = 0; c < catalog::kColumnCount; ++c)
        titles << tr(catalog::ColumnTitle(static_cast<catalog::Column>(c)));
    table_->setHorizontalHeaderLabels(titles);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // The sort arrow is set by hand because the browser does the sorting. With the table's own
    // sorting switched on, its row numbers would no longer match browser_.rows().
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CatalogWindow::SortBy);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { OpenSelected(); });

    auto* open = new QPushButton(tr("&Open File"), this);
    auto* settings = new QPushButton(tr("S&ettings"), this);
    auto* compare = new QPushButton(tr("&Compare Settings"), this);
    auto* close = new QPushButton(tr("C&lose"), this);
    connect(open, &QPushButton::clicked, this, &CatalogWindow::OpenSelected);
    connect(settings, &QPushButton::clicked, this, &CatalogWindow::ShowSettings);
    connect(compare, &QPushButton::clicked, this, &CatalogWindow::CompareSelected);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    status_ = new QLabel(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(open);
    buttons->addWidget(settings);
    buttons->addWidget(compare);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(1100, 600);
    // Comes last because Search reads the fields and writes to table_ and status_, which must all
    // exist by then. The fields are still empty at this point.
    Search();
}

void CatalogWindow::Tell(const std::string& text) {
    ShowMessage(program_.host, program_.ui.mainWindow, text, "Catalog",
                platform::mb::Ok | platform::mb::IconExclamation);
}

// A filter the browser rejects is reported in a message box, a catalog that cannot be read in the
// status line. In both cases Fill is skipped and the table keeps its former contents.
void CatalogWindow::Search() {
    if (!browser_.SetFilter(text_->text().toStdString(), kind_->text().toStdString(),
                            since_->text().toStdString(), until_->text().toStdString())) {
        Tell(browser_.error());
        return;
    }
    if (!browser_.Refresh()) {
        status_->setText(tr("The catalog cannot be read: %1").arg(Q(browser_.error())));
        return;
    }
    Fill();
}

void CatalogWindow::Fill() {
    const auto& rows = browser_.rows();
    // clearContents removes the cells but leaves the column titles, which clear would drop too.
    // The row count has to be set before the cells, as setItem ignores positions outside the
    // table.
    table_->clearContents();
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < catalog::kColumnCount; ++c)
            table_->setItem(r, c,
                            new QTableWidgetItem(Q(catalog::ColumnText(
                                rows[static_cast<std::size_t>(r)], static_cast<catalog::Column>(c)))));
    table_->resizeColumnsToContents();
    // The count replaces %n, so three rows read "3 run(s) and file(s)" unless a translation
    // supplies plural forms.
    status_->setText(tr("%n run(s) and file(s)", nullptr, static_cast<int>(rows.size())));
}

void CatalogWindow::SortBy(int column) {
    // A second click on the same column turns the order round.
    ascending_ = column == sortColumn_ ? !ascending_ : column != 0;
    // Must follow the comparison above, which needs the previous column. A first click on column 3
    // gives 3 != 0, ascending, and a second one descending; coming from another column, column 0
    // starts descending.
    sortColumn_ = column;
    browser_.SortBy(static_cast<catalog::Column>(column), ascending_);
    table_->horizontalHeader()->setSortIndicator(column, ascending_ ? Qt::AscendingOrder
                                                                    : Qt::DescendingOrder);
    Fill();
}

std::vector<std::size_t> CatalogWindow::SelectedRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    // The selection model promises no order. Sorting puts the upper row on the left of a
    // comparison: clicking row 7 and then row 2 gives {2, 7}.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Only a moved file gets past the switch. The user is then asked for a folder, and the file found
// there by its contents is opened in place of the recorded path.
void CatalogWindow::OpenSelected() {
    const auto rows = SelectedRows();
    if (rows.size() != 1) {
        Tell("Select one run or file to open.");
        return;
    }
    const std::size_t row = rows[0];
    const catalog::Entry& entry = browser_.rows()[row];
    switch (browser_.StateOfFile(row)) {
    case catalog::CatalogBrowser::FileState::NoFile:
        Tell("This run was not saved to a file.");
        return;
    case catalog::CatalogBrowser::FileState::Present:
        app::OpenCatalogFile(program_, entry.path);
        return;
    case catalog::CatalogBrowser::FileState::Moved: break;
    }
    const int answer = ShowMessage(
        program_.host, program_.ui.mainWindow,
        "The file\n" + entry.path +
            "\nhas moved or was deleted.\nLook for it by its contents under a folder?",
        "Catalog", platform::mb::YesNo | platform::mb::IconQuestion);
    if (answer != platform::AnswerYes)
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Look under"));
    // Cancelling the folder dialog yields an empty name, which ends the command without a message.
    if (folder.isEmpty())
        return;
    const std::string found = browser_.FindMovedFile(row, folder.toStdString());
    if (found.empty()) {
        Tell(browser_.error());
        return;
    }
    app::OpenCatalogFile(program_, found);
}

void CatalogWindow::ShowSettings() {
    const auto rows = SelectedRows();
    if (rows.size() != 1) {
        Tell("Select one run or file to show its settings.");
        return;
    }
    std::string text;
    if (!browser_.Settings(rows[0], text)) {
        Tell(browser_.error());
        return;
    }
    // Without a text viewer nothing is shown, though a failure to read the settings has already
    // been reported above.
    if (program_.textViewer) {
        const catalog::Entry& e = browser_.rows()[rows[0]];
        program_.textViewer->ShowText(program_.ui.mainWindow,
                                      "Settings of " + e.kind + " " + catalog::FormatTime(e.when),
                                      text);
    }
}

void CatalogWindow::CompareSelected() {
    const auto rows = SelectedRows();
    if (rows.size() != 2) {
        Tell("Select two runs (Ctrl+click) to compare their settings.");
        return;
    }
    std::vector<catalog::SettingsDifference> differences;
    if (!browser_.Compare(rows[0], rows[1], differences)) {
        Tell(browser_.error());
        return;
    }
    auto title = [this](std::size_t row) {
        const catalog::Entry& e = browser_.rows()[row];
        return Q(e.kind + " " + catalog::FormatTime(e.when));
    };
    ShowComparison(this, title(rows[0]), title(rows[1]), differences);
}

// Closing a window hides it first, so the focus is handed back on closing as well as on a plain
// hide.
void CatalogWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ReturnFocusToOwner(this);
}

// An existing window keeps its filter texts, and searching again brings its rows up to date.
// Showing alone would not bring a window that is already visible to the front, hence the raise and
// activation.
bool QtCatalogWindows::ShowCatalog(app::Program& program) {
    if (!window_) {
        window_ = new CatalogWindow(program, host_.WidgetOf(program.ui.mainWindow));
        // Over the main window's plot, not at (0, 0) over its menu bar.
        window_->move(ToolWindowPlace(window_->parentWidget(), QPoint(0, 0),
                                      window_->frameGeometry().size()));
    } else
        window_->Search();
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

} // namespace quorbit::qt
