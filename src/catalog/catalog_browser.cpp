/*
 * Backs a list of catalog rows with a filter, a sort order and file lookups, keeping its last
 * message in error_. The catalog is opened on first use by Connected and kept until Refresh fails
 * to read it, after which the next call that needs it opens it anew. Row numbers index rows_ as
 * last sorted, so Refresh and SortBy can change what a number refers to.
 */
#include "catalog/catalog_browser.h"

#include <sys/stat.h>

#include "catalog/file_index.h"

namespace quorbit::catalog {

bool CatalogBrowser::SetFilter(const std::string& text, const std::string& kind,
                               const std::string& since, const std::string& until) {
    Filter f{text, kind, {}, {}};
    // The filter is built in f and stored only when both dates parse, so a bad date leaves the one
    // in use unchanged.
    if (!since.empty() && !(f.since = ParseDate(since, false))) {
        error_ = "\"From\" is not a date (YYYY-MM-DD): " + since;
        return false;
    }
    if (!until.empty() && !(f.until = ParseDate(until, true))) {
        error_ = "\"To\" is not a date (YYYY-MM-DD): " + until;
        return false;
    }
    filter_ = std::move(f);
    return true;
}

Catalog* CatalogBrowser::Connected() {
    if (!catalog_) {
        std::string error;
        catalog_ = open_(error);
        if (!catalog_)
            error_ = error;
    }
    return catalog_.get();
}

bool CatalogBrowser::Refresh() {
    Catalog* c = Connected();
    std::vector<Entry> rows;
    if (!c)
        return false;
    // Read into a local list, so a failure keeps the rows already held.
    if (!c->List(filter_, rows)) {
        error_ = c->error();
        catalog_.reset(); // a server that went away is asked again next time
        return false;
    }
    rows_ = std::move(rows);
    SortEntries(rows_, sortColumn_, ascending_);
    return true;
}

void CatalogBrowser::SortBy(Column column, bool ascending) {
    sortColumn_ = column;
    ascending_ = ascending;
    SortEntries(rows_, column, ascending);
}

CatalogBrowser::FileState CatalogBrowser::StateOfFile(std::size_t row) const {
    if (row >= rows_.size() || rows_[row].path.empty())
        return FileState::NoFile;
    struct stat st {};
    // Moved means only that stat failed, so a folder that may not be searched gives it too.
    return ::stat(rows_[row].path.c_str(), &st) == 0 ? FileState::Present : FileState::Moved;
}

bool CatalogBrowser::DetailOf(std::size_t row, Detail& out) {
    if (row >= rows_.size())
        return false;
    Catalog* c = Connected();
    if (!c)
        return false;
    if (!c->Show(rows_[row].id, out)) {
        // Show returns false with an empty error when no single row matches, so the message is
        // made here.
        error_ = c->error().empty() ? "the catalog no longer holds " + rows_[row].id : c->error();
        return false;
    }
    return true;
}

std::string CatalogBrowser::FindMovedFile(std::size_t row, const std::string& folder) {
    Detail d;
    if (!DetailOf(row, d))
        return {};
    if (d.checksum.empty()) {
        error_ = "The catalog holds no checksum of this file.";
        return {};
    }
    std::string found = FindByChecksum(folder, d.size, d.checksum);
    if (found.empty())
        error_ = "No file under\n" + folder + "\nholds the same data.";
    return found;
}

bool CatalogBrowser::Settings(std::size_t row, std::string& out) {
    Detail d;
    if (!DetailOf(row, d))
        return false;
    out = d.settings;
    return true;
}

bool CatalogBrowser::Compare(std::size_t left, std::size_t right,
                             std::vector<SettingsDifference>& out) {
    std::string a, b;
    if (!Settings(left, a) || !Settings(right, b))
        return false;
    out = CompareSettings(a, b);
    return true;
}

} // namespace quorbit::catalog
