// The catalog window of File > "Catalog...": the runs and files of the
// catalog in a table, newest first, with the filter above it and the
// actions below (open the file, show the settings, compare two runs'
// settings). What it does lives in catalog/catalog_browser.h; this is the
// window only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/catalog_link.h"
#include "catalog/catalog_browser.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quorbit::qt {

class QtHost;

class CatalogWindow : public QWidget {
public:
    CatalogWindow(app::Program& program, QWidget* owner);

    // Reads the filter fields and the catalog again.
    void Search();
    // The actions on the selected rows.
    void OpenSelected();
    void ShowSettings();
    void CompareSelected();

    QTableWidget* Table() const { return table_; }
    QLineEdit* TextField() const { return text_; }
    QLineEdit* KindField() const { return kind_; }
    QLineEdit* SinceField() const { return since_; }
    QLineEdit* UntilField() const { return until_; }
    QLabel* Status() const { return status_; }

protected:
    // Closing the window gives the keyboard back to the main window.
    void hideEvent(QHideEvent* event) override;

private:
    void Fill();
    void SortBy(int column);
    std::vector<std::size_t> SelectedRows() const;
    void Tell(const std::string& text);

    app::Program& program_;
    catalog::CatalogBrowser browser_;
    QLineEdit* text_ = nullptr;
    QLineEdit* kind_ = nullptr;
    QLineEdit* since_ = nullptr;
    QLineEdit* until_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    int sortColumn_ = 0;
    bool ascending_ = false;
};

// The program's catalog window: one, made at the first command and raised
// at the next.
class QtCatalogWindows : public app::CatalogWindowPort {
public:
    explicit QtCatalogWindows(QtHost& host) : host_(host) {}
    bool ShowCatalog(app::Program& program) override;
    CatalogWindow* Window() const { return window_; }

private:
    QtHost& host_;
    QPointer<CatalogWindow> window_;
};

} // namespace quorbit::qt
