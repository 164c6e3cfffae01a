#include "catalog/catalog_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorbit::catalog {
namespace {

TEST(CatalogText, DatesReadAsTheListShowsThem) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Case {
        const char* text;
        bool endOfDay;
        std::optional<std::int64_t> seconds;
    };
    const Case cases[] = {
        {"2027-01-03", false, 1798934400},
        {"2027-01-03", true, 1798934400 + 86399},
        {"2027-01-03 17:45", false, 1798934400 + 17 * 3600 + 45 * 60},
        {"2027-01-03T17:45", true, 1798934400 + 17 * 3600 + 45 * 60 + 59},
        {"2027-02-30", false, std::nullopt},
        {"2027-13-01", false, std::nullopt},
        {"03.01.2027", false, std::nullopt},
        {"2027-1-3", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDate(c.text, c.endOfDay), c.seconds) << c.text;
    EXPECT_EQ(FormatTime(1798934400 + 17 * 3600 + 45 * 60), "2027-01-03 17:45");
    EXPECT_EQ(FormatTime(0), "");
}

TEST(CatalogText, SortsByAnyColumnNumbersAsNumbers) {
    std::vector<Entry> e(3);
    e[0].id = "a", e[0].points = 100, e[0].chip = "b", e[0].when = 1;
    e[1].id = "b", e[1].points = 9, e[1].chip = "a", e[1].when = 2;
    e[2].id = "c", e[2].points = 9, e[2].chip = "c", e[2].when = 3;
    auto ids = [&] {
        std::string s;
        for (const Entry& x : e)
            s += x.id;
        return s;
    };
    SortEntries(e, Column::Points, true);
    EXPECT_EQ(ids(), "cba"); // equal counts: the newest first
    SortEntries(e, Column::Points, false);
    EXPECT_EQ(ids(), "acb");
    SortEntries(e, Column::Chip, true);
    EXPECT_EQ(ids(), "bac");
    SortEntries(e, Column::Date, false);
    EXPECT_EQ(ids(), "cba");
}

TEST(CatalogText, ComparesSettingsKeyByKey) {
    const auto rows = CompareSettings("[Settings]\r\nCurrent0Gain=1\r\nCurrent0R=1000\r\n[Avg]\r\nN=4\r\n",
                                      "[settings]\r\nCURRENT0GAIN=1\r\nCurrent0R=2000\r\nExtra=x\r\n");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].key, "Current0Gain");
    EXPECT_FALSE(rows[0].differs); // names match without regard to case
    EXPECT_EQ(rows[1].left, "1000");
    EXPECT_EQ(rows[1].right, "2000");
    EXPECT_TRUE(rows[1].differs);
    EXPECT_EQ(rows[2].section, "Avg");
    EXPECT_TRUE(rows[2].differs); // only on the left
    EXPECT_EQ(rows[3].key, "Extra");
    EXPECT_EQ(rows[3].left, "");
    EXPECT_TRUE(rows[3].differs);
}

} // namespace
} // namespace quorbit::catalog
