#include "catalog/catalog_text.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <map>

#include "settings/ini_file.h"

namespace quorbit::catalog {
namespace {

bool Digits(std::string_view s, int& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

struct Key {
    std::string section, key, value;
};

// The keys of a profile text in order: "[section]" lines and "key=value".
std::vector<Key> KeysOf(std::string_view text) {
    std::vector<Key> keys;
    std::string section;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = TrimProfileText(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            section = std::string(line.substr(1, close == std::string_view::npos ? close : close - 1));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        keys.push_back({section, std::string(TrimProfileText(line.substr(0, eq))),
                        std::string(CleanProfileValue(line.substr(eq + 1)))});
    }
    return keys;
}

} // namespace

std::string FormatTime(std::int64_t seconds) {
    if (seconds == 0)
        return {};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!::localtime_r(&t, &tm))
        return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

std::optional<std::int64_t> ParseDate(std::string_view text, bool endOfDay) {
    std::tm tm{};
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    if (text.size() != 10 && text.size() != 16)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || !Digits(text.substr(0, 4), y) ||
        !Digits(text.substr(5, 2), m) || !Digits(text.substr(8, 2), d))
        return std::nullopt;
    const bool withTime = text.size() == 16;
    if (withTime && ((text[10] != ' ' && text[10] != 'T') || text[13] != ':' ||
                     !Digits(text.substr(11, 2), hh) || !Digits(text.substr(14, 2), mm)))
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31 || hh > 23 || mm > 59)
        return std::nullopt;
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != d)
        return std::nullopt; // 31 April and the like
    if (endOfDay)
        return static_cast<std::int64_t>(t) + (withTime ? 59 : 86399);
    return static_cast<std::int64_t>(t);
}

const char* ColumnTitle(Column column) {
    static constexpr const char* titles[kColumnCount] = {
        "Date", "Kind", "Status", "Operator", "Chip", "Circuit", "Points", "Curves", "File",
        "Comment"};
    return titles[static_cast<int>(column)];
}

std::string ColumnText(const Entry& e, Column column) {
    switch (column) {
    case Column::Date: return FormatTime(e.when);
    case Column::Kind: return e.kind;
    case Column::Status: return e.status;
    case Column::Operator: return e.operatorName;
    case Column::Chip: return e.chip;
    case Column::Circuit: return e.circuit;
    case Column::Points: return std::to_string(e.points);
    case Column::Curves: return std::to_string(e.curves);
    case Column::Path: return e.path;
    case Column::Comment: {
        std::string c = e.comment;
        std::replace(c.begin(), c.end(), '\r', ' ');
        std::replace(c.begin(), c.end(), '\n', ' ');
        return c;
    }
    }
    return {};
}

void SortEntries(std::vector<Entry>& entries, Column column, bool ascending) {
    auto less = [column](const Entry& a, const Entry& b) {
        switch (column) {
        case Column::Date: return a.when < b.when;
        case Column::Points: return a.points < b.points;
        case Column::Curves: return a.curves < b.curves;
        default: return ColumnText(a, column) < ColumnText(b, column);
        }
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (less(a, b) || less(b, a))
            return ascending ? less(a, b) : less(b, a);
        return a.when > b.when;
    });
}

std::vector<SettingsDifference> CompareSettings(std::string_view left, std::string_view right) {
    const std::vector<Key> a = KeysOf(left), b = KeysOf(right);
    auto name = [](const Key& k) {
        std::string s = k.section + '\n' + k.key;
        std::transform(s.begin(), s.end(), s.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        return s;
    };
    std::map<std::string, const Key*> inRight;
    for (const Key& k : b)
        inRight.emplace(name(k), &k); // the first of a name counts, as the reader takes it
    std::map<std::string, bool> seen;
    std::vector<SettingsDifference> out;
    for (const Key& k : a) {
        const std::string n = name(k);
        if (!seen.emplace(n, true).second)
            continue;
        const auto it = inRight.find(n);
        SettingsDifference d{k.section, k.key, k.value, it == inRight.end() ? "" : it->second->value};
        d.differs = it == inRight.end() || d.left != d.right;
        out.push_back(std::move(d));
    }
    for (const Key& k : b) {
        const std::string n = name(k);
        if (!seen.emplace(n, true).second)
            continue;
        out.push_back({k.section, k.key, "", k.value, true});
    }
    return out;
}

} // namespace quorbit::catalog
