// The catalog window over a program of fakes and a SQLite catalog in the
// test's folder, on the offscreen platform.
#include "qt/catalog_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <cstdlib>

#include "app/app_fakes.h"
#include "qt/qt_host.h"

namespace quorbit::qt {
namespace {

catalog::Record RunRecord(const std::string& id, std::int64_t ended, const std::string& chip,
                    const std::string& points, const std::string& settings,
                    const std::string& path = "") {
    return catalog::Record{"run",
                           {{"id", id},
                            {"kind", "I-V Characteristics"},
                            {"status", "ended"},
                            {"ended", std::to_string(ended)},
                            {"chip", chip},
                            {"points", points},
                            {"settings", settings},
                            {"path", path}}};
}

class CatalogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string db = f.dir.File("c.sqlite");
        catalog::CatalogLocation where;
        where.sqlitePath = db;
        std::string error;
        auto c = catalog::Catalog::Open(where, error);
        ASSERT_TRUE(c) << error;
        ASSERT_TRUE(c->Write(std::vector{
            RunRecord("r-old", 1000, "chip 7", "512", "[Settings]\r\nCurrent0Gain=1\r\n"),
            RunRecord("r-new", 3000, "chip 8", "64", "[Settings]\r\nCurrent0Gain=2\r\n"),
            RunRecord("r-mid", 2000, "chip 7", "4096", "[Settings]\r\nCurrent0Gain=1\r\n")}));
        ASSERT_TRUE(c->Write(std::vector{catalog::Record{
            "run_saved", {{"id", "r-mid"}, {"path", f.dir.File("gone.dat")}}}}));
        ::setenv("QUORBIT_CATALOG", db.c_str(), 1);
        app::AttachCatalog(f.program, false);
        ::unsetenv("QUORBIT_CATALOG");
        ASSERT_TRUE(f.program.catalog);
        ASSERT_TRUE(windows.ShowCatalog(f.program));
        w = windows.Window();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override { delete w; }

    std::vector<std::string> Column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < w->Table()->rowCount(); ++r)
            out.push_back(w->Table()->item(r, c)->text().toStdString());
        return out;
    }
    void Select(std::initializer_list<int> rows) {
        w->Table()->clearSelection();
        for (int r : rows)
            w->Table()->selectionModel()->select(
                w->Table()->model()->index(r, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    testing::ProgramFixture f;
    QtHost host;
    QtCatalogWindows windows{host};
    CatalogWindow* w = nullptr;
};

constexpr int kChip = static_cast<int>(catalog::Column::Chip);
constexpr int kPoints = static_cast<int>(catalog::Column::Points);

TEST_F(CatalogWindowTest, ShowsTheRunsNewestFirstAndSortsByAColumn) {
    EXPECT_EQ(Column(kPoints), (std::vector<std::string>{"64", "4096", "512"}));
    w->Table()->horizontalHeader()->sectionClicked(kPoints);
    EXPECT_EQ(Column(kPoints), (std::vector<std::string>{"64", "512", "4096"})) << "as numbers";
    w->Table()->horizontalHeader()->sectionClicked(kPoints);
    EXPECT_EQ(Column(kPoints), (std::vector<std::string>{"4096", "512", "64"}));
    EXPECT_EQ(w->Status()->text(), "3 run(s) and file(s)");
}

TEST_F(CatalogWindowTest, FiltersByTextAndDateAndRefusesABadDate) {
    w->TextField()->setText("CHIP 7");
    w->Search();
    EXPECT_EQ(Column(kChip), (std::vector<std::string>{"chip 7", "chip 7"}));
    w->TextField()->clear();
    w->SinceField()->setText("31.12.1969");
    f.host.messages.clear();
    w->Search();
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find("\"From\" is not a date"), std::string::npos);
    EXPECT_EQ(Column(kChip).size(), 2u) << "the rows stay";
}

TEST_F(CatalogWindowTest, OpeningAMovedFileOffersTheSearchAndComparingShowsTheDifferences) {
    Select({1}); // r-mid, whose file is gone
    f.host.messages.clear();
    f.host.answers = {platform::AnswerNo};
    w->OpenSelected();
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find("has moved or was deleted"), std::string::npos);
    Select({0}); // r-new: never saved
    w->OpenSelected();
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_NE(f.host.messages[1].text.find("not saved"), std::string::npos);

    Select({0, 2});
    w->CompareSelected();
    const QList<QDialog*> dialogs = w->findChildren<QDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    auto* table = dialogs[0]->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "Current0Gain");
    EXPECT_EQ(table->item(0, 2)->text(), "2");
    EXPECT_EQ(table->item(0, 3)->text(), "1");
    EXPECT_TRUE(table->item(0, 2)->font().bold()) << "a key that differs stands out";
}

} // namespace
} // namespace quorbit::qt
