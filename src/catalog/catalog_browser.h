// What the catalog window does, without the window: the filter as typed,
// the rows newest first or sorted by a column, a row's file (there, or
// moved and then looked for by its checksum under a folder), its settings,
// and the settings of two rows side by side.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/catalog_text.h"

namespace quorbit::catalog {

class CatalogBrowser {
public:
    using Opener = std::function<std::unique_ptr<Catalog>(std::string& error)>;
    explicit CatalogBrowser(Opener open) : open_(std::move(open)) {}

    // The filter as the window's fields hold it; dates as YYYY-MM-DD, empty
    // for no bound. False, with error() naming the field, for a bad date.
    bool SetFilter(const std::string& text, const std::string& kind, const std::string& since,
                   const std::string& until);
    // Reads the rows again; false with error() when the catalog cannot be
    // read (the rows then stay as they were).
    bool Refresh();
    void SortBy(Column column, bool ascending);

    const std::vector<Entry>& rows() const { return rows_; }
    const std::string& error() const { return error_; }

    enum class FileState { Present, Moved, NoFile };
    // Whether the row's file is where the catalog says.
    FileState StateOfFile(std::size_t row) const;
    // The row's file by its contents under the folder; empty (with error())
    // when the catalog knows no checksum for it or nothing matches.
    std::string FindMovedFile(std::size_t row, const std::string& folder);
    // The row's settings as the info file holds them.
    bool Settings(std::size_t row, std::string& out);
    bool Compare(std::size_t left, std::size_t right, std::vector<SettingsDifference>& out);

private:
    Catalog* Connected();
    bool DetailOf(std::size_t row, Detail& out);

    Opener open_;
    std::unique_ptr<Catalog> catalog_;
    Filter filter_;
    std::vector<Entry> rows_;
    Column sortColumn_ = Column::Date;
    bool ascending_ = false;
    std::string error_;
};

} // namespace quorbit::catalog
