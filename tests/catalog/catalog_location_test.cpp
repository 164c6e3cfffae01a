// Where the catalog is: the file or the connection string, and the checks a
// connection string goes through before libpq sees it.
#include "catalog/catalog_location.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorbit::catalog {
namespace {

std::string Option(const CatalogLocation& l, const std::string& key) {
    for (const auto& [k, v] : l.postgres)
        if (k == key)
            return v;
    return "<none>";
}

TEST(CatalogLocation, DefaultIsTheSqliteFileInTheUsersDataFolder) {
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    CatalogLocation l;
    std::string error;
    ASSERT_TRUE(ResolveCatalogLocation("", l, error));
    EXPECT_EQ(l.backend, CatalogLocation::Backend::Sqlite);
    EXPECT_EQ(l.sqlitePath, "/x/data/quorbit/catalog.sqlite");
    EXPECT_EQ(l.queuePath, "/x/data/quorbit/catalog.queue");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/lab", 1);
    ASSERT_TRUE(ResolveCatalogLocation("", l, error));
    EXPECT_EQ(l.sqlitePath, "/home/lab/.local/share/quorbit/catalog.sqlite");
    ASSERT_TRUE(ResolveCatalogLocation("/data/run's catalog.sqlite", l, error));
    EXPECT_EQ(l.sqlitePath, "/data/run's catalog.sqlite");
}

TEST(CatalogLocation, ConnectionStringsGetTlsUnlessLocalOrSaidOtherwise) {
    struct Case {
        const char* setting;
        const char* sslmode; // as passed to libpq
    };
    const Case cases[] = {
        {"host=db.lab.example dbname=runs", "verify-full"},
        {"postgresql://db.lab.example/runs", "verify-full"},
        {"service=lab", "verify-full"}, // the host is in the service file
        {"host=db.lab.example sslmode=require", "require"},
        {"host=/run/postgresql dbname=runs", "<none>"},
        {"host=localhost dbname=runs", "<none>"},
        {"host=127.0.0.1 dbname=runs", "<none>"},
        {"postgresql://localhost/runs", "<none>"},
        {"host=localhost,db.lab.example", "verify-full"},
        {"hostaddr=10.0.0.5 dbname=runs", "verify-full"},
    };
    for (const Case& c : cases) {
        CatalogLocation l;
        std::string error;
        ASSERT_TRUE(ResolveCatalogLocation(c.setting, l, error)) << c.setting << ": " << error;
        EXPECT_EQ(l.backend, CatalogLocation::Backend::Postgres) << c.setting;
        EXPECT_EQ(Option(l, "sslmode"), c.sslmode) << c.setting;
        EXPECT_EQ(Option(l, "connect_timeout"), "5") << c.setting;
    }
}

TEST(CatalogLocation, AConnectionStringWithAPasswordIsRefusedWithoutShowingIt) {
    for (const char* setting : {"host=db user=lab password=Secret1", "postgresql://lab:Secret1@db/runs",
                                "service=lab password='Secret1'"}) {
        CatalogLocation l;
        std::string error;
        EXPECT_FALSE(ResolveCatalogLocation(setting, l, error)) << setting;
        EXPECT_NE(error.find("password"), std::string::npos);
        EXPECT_EQ(error.find("Secret1"), std::string::npos) << error;
        EXPECT_TRUE(l.postgres.empty());
    }
}

TEST(CatalogLocation, AMalformedConnectionStringIsRefused) {
    CatalogLocation l;
    std::string error;
    EXPECT_FALSE(ResolveCatalogLocation("host=db nonsense=1", l, error));
    EXPECT_NE(error.find("not valid"), std::string::npos) << error;
}

TEST(CatalogLocation, TheEnvironmentWinsOverTheSettingsFile) {
    ::unsetenv(kCatalogVariable);
    EXPECT_EQ(CatalogSetting("/nonexistent/kyn.ini"), "");
    ::setenv(kCatalogVariable, "service=lab", 1);
    EXPECT_EQ(CatalogSetting("/nonexistent/kyn.ini"), "service=lab");
    ::unsetenv(kCatalogVariable);
}

} // namespace
} // namespace quorbit::catalog
