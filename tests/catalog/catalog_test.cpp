// The catalog on both back ends: one table of cases runs on a SQLite file in
// a temporary folder and on a PostgreSQL server the test starts itself.
#include "catalog/catalog.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <pwd.h>

#include "catalog/pg_server.h"
#include "catalog/record_queue.h"
#include "catalog/recorder.h"
#include "settings/temp_dir.h"

namespace quorbit::catalog {
namespace {

using testing::PgServer;
using testing::TempDir;

PgServer& Server() {
    static PgServer server; // started by the first PostgreSQL case, stopped at exit
    return server;
}

enum class Backend { Sqlite, Postgres };

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

Record MakeRun(const std::string& id, std::int64_t ended,
               const std::string& kind = "I-V Characteristics",
               const std::string& chip = "chip 7") {
    return Record{"run",
                  {{"id", id},
                   {"kind", kind},
                   {"status", "ended"},
                   {"started", std::to_string(ended - 60)},
                   {"ended", std::to_string(ended)},
                   {"operator", "alice"},
                   {"chip", chip},
                   {"circuit", "JJ1"},
                   {"comment", "4.2 K"},
                   {"settings", "[Settings]\r\nCurrent0Gain=1\r\n"},
                   {"points", "512"},
                   {"curves", "1"},
                   {"failure_count", "0"}}};
}

Record MakeFile(const std::string& id, const std::string& path, std::int64_t date,
                const std::string& runId = "") {
    return Record{"file",
                  {{"id", id},
                   {"run_id", runId},
                   {"path", path},
                   {"size", "100"},
                   {"checksum", "sum-" + id},
                   {"mtime", "5"},
                   {"date", std::to_string(date)},
                   {"chip", "chip 9"},
                   {"circuit", "SQUID"},
                   {"comment", "old run"},
                   {"designer", "bob"},
                   {"graph", "Ic(H) graph"},
                   {"curves", "2"},
                   {"points", "20"},
                   {"info", "[Picture Info]\r\nChipName=chip 9\r\n"},
                   {"event_id", "e-" + id},
                   {"event", "index"},
                   {"at", "1000"}}};
}

class CatalogTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            if (!Server().missing().empty())
                GTEST_SKIP() << "PostgreSQL cases skipped: " << Server().missing();
            setting_ = Server().Connection();
            // Each case starts from an empty catalog.
            std::string error;
            CatalogLocation where;
            ASSERT_TRUE(ResolveCatalogLocation(setting_, where, error)) << error;
            auto db = OpenPostgres(where.postgres, error);
            ASSERT_TRUE(db) << error;
            ASSERT_TRUE(db->Exec("DROP TABLE IF EXISTS runs, files, file_events, analysis,"
                                 " schema_version",
                                 {}))
                << db->error();
        } else {
            setting_ = dir_.File("catalog.sqlite");
        }
    }

    CatalogLocation Where() {
        CatalogLocation where;
        std::string error;
        EXPECT_TRUE(ResolveCatalogLocation(setting_, where, error)) << error;
        where.queuePath = dir_.File("catalog.queue");
        return where;
    }

    std::unique_ptr<Catalog> Open() {
        std::string error;
        auto catalog = Catalog::Open(Where(), error);
        EXPECT_TRUE(catalog) << error;
        return catalog;
    }

    std::vector<Entry> List(Catalog& catalog, const Filter& filter = {}) {
        std::vector<Entry> entries;
        EXPECT_TRUE(catalog.List(filter, entries)) << catalog.error();
        return entries;
    }

    static std::vector<std::string> Ids(const std::vector<Entry>& entries) {
        std::vector<std::string> ids;
        for (const Entry& e : entries)
            ids.push_back(e.id);
        return ids;
    }

    TempDir dir_;
    std::string setting_;
};

TEST_P(CatalogTest, ListsRunsAndFilesNewestFirstAndFilters) {
    auto catalog = Open();
    ASSERT_TRUE(catalog);
    const std::vector<Record> records{MakeRun("r-a", 1000), MakeRun("r-b", 3000, "Ic(H)", "chip 8"),
                                      MakeFile("f-c", "/data/march/old.dat", 2000),
                                      // saved by run b: shown as the run, not twice
                                      MakeFile("f-d", "/data/b.dat", 3000, "r-b")};
    ASSERT_TRUE(catalog->Write(records)) << catalog->error();
    EXPECT_EQ(Ids(List(*catalog)), (std::vector<std::string>{"r-b", "f-c", "r-a"}));

    struct Case {
        const char* what;
        Filter filter;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"chip", {"CHIP 8", "", {}, {}}, {"r-b"}},
        {"circuit of a file", {"squid", "", {}, {}}, {"f-c"}},
        {"comment", {"4.2", "", {}, {}}, {"r-b", "r-a"}},
        {"operator and designer", {"bob", "", {}, {}}, {"f-c"}},
        {"file name", {"march", "", {}, {}}, {"f-c"}},
        {"kind", {"", "ic(h)", {}, {}}, {"r-b", "f-c"}},
        {"since", {"", "", 2000, {}}, {"r-b", "f-c"}},
        {"until", {"", "", {}, 2000}, {"f-c", "r-a"}},
        {"range and text", {"chip 7", "", 500, 1500}, {"r-a"}},
        {"a % is a percent sign", {"%", "", {}, {}}, {}},
        {"a _ is an underscore", {"chip_7", "", {}, {}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(List(*catalog, c.filter)), c.ids) << c.what;
}

TEST_P(CatalogTest, SendingARecordAgainStoresItOnce) {
    auto catalog = Open();
    ASSERT_TRUE(catalog);
    const std::vector<Record> records{
        MakeRun("r-a", 1000), MakeFile("f-c", "/d/x.dat", 2000),
        Record{"run_saved", {{"id", "r-a"}, {"path", "/d/a.dat"}}},
        Record{"analysis", {{"run_id", "r-a"}, {"key", "Ic"}, {"value", "1.5e-4"}}}};
    ASSERT_TRUE(catalog->Write(records)) << catalog->error();
    ASSERT_TRUE(catalog->Write(records)) << catalog->error();
    EXPECT_EQ(Ids(List(*catalog)), (std::vector<std::string>{"f-c", "r-a"}));
    std::vector<SqlRow> rows;
    ASSERT_TRUE(catalog->connection().Exec("SELECT count(*) FROM file_events", {}, &rows));
    EXPECT_EQ(rows[0][0], "1");
    Detail d;
    ASSERT_TRUE(catalog->Show("r-a", d));
    EXPECT_EQ(d.entry.path, "/d/a.dat");
    ASSERT_EQ(d.analysis.size(), 1u);
    EXPECT_EQ(d.analysis[0].second, "1.5e-4");
}

TEST_P(CatalogTest, ShowFindsAnUnambiguousBeginningOnly) {
    auto catalog = Open();
    ASSERT_TRUE(catalog);
    ASSERT_TRUE(catalog->Write(
        std::vector{MakeRun("r-abc1", 1), MakeRun("r-abd2", 2), MakeFile("f-zz", "/x.dat", 3)}));
    Detail d;
    EXPECT_TRUE(catalog->Show("r-abc", d));
    EXPECT_EQ(d.entry.id, "r-abc1");
    EXPECT_EQ(d.settings, "[Settings]\r\nCurrent0Gain=1\r\n");
    EXPECT_FALSE(catalog->Show("r-ab", d)); // two runs
    EXPECT_TRUE(catalog->error().empty());
    EXPECT_FALSE(catalog->Show("r-%", d)); // a pattern is not an id
    EXPECT_TRUE(catalog->Show("f-z", d));
    EXPECT_EQ(d.entry.type, "file");
    EXPECT_EQ(d.checksum, "sum-f-zz");
}

TEST_P(CatalogTest, TextsWithQuotesAndSqlAreStoredAsTyped) {
    auto catalog = Open();
    ASSERT_TRUE(catalog);
    const std::string hostile[] = {"x'); DROP TABLE runs; --", "\"; DELETE FROM files; --",
                                   "O'Brien's \"chip\" \\ 100%_", "a?b$1:c"};
    std::vector<Record> records;
    int n = 0;
    for (const std::string& text : hostile) {
        Record r = MakeRun("r-" + std::to_string(n), 100 + n);
        for (const char* field : {"kind", "operator", "chip", "circuit", "comment", "settings"})
            r.fields[field] = text;
        records.push_back(r);
        Record f = MakeFile("f-" + std::to_string(n), "/data/" + text + ".dat", 50 + n);
        for (const char* field : {"chip", "circuit", "comment", "designer", "graph", "info"})
            f.fields[field] = text;
        records.push_back(f);
        records.push_back(Record{
            "analysis", {{"run_id", "r-" + std::to_string(n)}, {"key", text}, {"value", text}}});
        ++n;
    }
    ASSERT_TRUE(catalog->Write(records)) << catalog->error();
    EXPECT_EQ(List(*catalog).size(), 8u); // no table lost, no row gone
    for (int i = 0; i < n; ++i) {
        Detail run, file;
        ASSERT_TRUE(catalog->Show("r-" + std::to_string(i), run));
        EXPECT_EQ(run.entry.chip, hostile[i]);
        EXPECT_EQ(run.entry.comment, hostile[i]);
        EXPECT_EQ(run.settings, hostile[i]);
        ASSERT_EQ(run.analysis.size(), 1u);
        EXPECT_EQ(run.analysis[0].first, hostile[i]);
        ASSERT_TRUE(catalog->Show("f-" + std::to_string(i), file));
        EXPECT_EQ(file.entry.path, "/data/" + hostile[i] + ".dat");
        // The text filter takes them literally too.
        const auto found = List(*catalog, Filter{hostile[i], "", {}, {}});
        EXPECT_EQ(found.size(), 2u) << hostile[i];
    }
}

TEST_P(CatalogTest, SchemaIsMadeOnceAndKeptAtItsVersion) {
    {
        auto first = Open();
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->Write(std::vector{MakeRun("r-a", 1)}));
    }
    auto again = Open(); // a second opening keeps what is there
    ASSERT_TRUE(again);
    std::vector<SqlRow> rows;
    ASSERT_TRUE(again->connection().Exec("SELECT version FROM schema_version", {}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], std::to_string(kSchemaVersion));
    EXPECT_EQ(List(*again).size(), 1u);
}

// Several programs record at once into one catalog: every record arrives.
TEST_P(CatalogTest, ProgramsRecordingAtOnceLoseNothing) {
    {
        auto made = Open(); // the schema exists before they start, as after a first run
        ASSERT_TRUE(made);
    }
    const int programs = GetParam() == Backend::Sqlite ? 4 : 20;
    const int each = 15;
    const CatalogLocation where = Where();
    std::vector<pid_t> children;
    for (int p = 0; p < programs; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Recorder recorder([where](std::string& e) { return Catalog::Open(where, e); },
                              where.queuePath + std::to_string(p), where.shown, false);
            for (int i = 0; i < each; ++i)
                recorder.Submit(MakeRun("r-" + std::to_string(p) + "-" + std::to_string(i), i));
            ::_exit(recorder.Flush() ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto catalog = Open();
    ASSERT_TRUE(catalog);
    EXPECT_EQ(List(*catalog).size(), static_cast<std::size_t>(programs * each));
}

// The catalog goes away in the middle of a run of records and comes back
// (the server stops and starts again; another program holds the SQLite
// file's write lock): the queue delivers what waited, each record once.
TEST_P(CatalogTest, QueueDeliversOnceWhenTheCatalogIsBack) {
    const CatalogLocation where = Where();
    auto open = [where](std::string& error) {
        return Catalog::Open(where, error, SqliteOptions{.busyTimeoutMs = 50});
    };
    std::unique_ptr<SqlConnection> holder;
    auto goDown = [&] {
        if (GetParam() == Backend::Postgres)
            return Server().Stop();
        std::string error;
        holder = OpenSqlite(where.sqlitePath, {}, error);
        return holder && holder->Exec("BEGIN EXCLUSIVE", {});
    };
    auto comeBack = [&] {
        if (GetParam() == Backend::Postgres)
            return Server().Start();
        holder.reset(); // its transaction ends with it
        return true;
    };
    Recorder recorder(open, where.queuePath, where.shown, true);
    recorder.SetRetryInterval(std::chrono::milliseconds(0));
    recorder.Submit(MakeRun("r-1", 1));
    ASSERT_TRUE(recorder.Flush());
    EXPECT_FALSE(recorder.TakeNotice());

    ASSERT_TRUE(goDown());
    recorder.Submit(MakeRun("r-2", 2));
    recorder.Submit(MakeFile("f-3", "/d/3.dat", 3));
    EXPECT_FALSE(recorder.Flush());
    const auto notice = recorder.TakeNotice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("is not being written"), std::string::npos);
    EXPECT_FALSE(recorder.TakeNotice()) << "told once";
    recorder.Submit(MakeRun("r-4", 4));
    EXPECT_FALSE(recorder.Flush());
    EXPECT_FALSE(recorder.TakeNotice());

    ASSERT_TRUE(comeBack());
    EXPECT_TRUE(recorder.Flush());
    recorder.Submit(MakeRun("r-5", 5));
    EXPECT_TRUE(recorder.Flush());
    auto catalog = Open();
    ASSERT_TRUE(catalog);
    EXPECT_EQ(Ids(List(*catalog)), (std::vector<std::string>{"r-5", "r-4", "f-3", "r-2", "r-1"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// The recorder's thread hands the block of each record it finished back for
// the next one: a block larger than the one handed back, or smaller, must
// reach the finisher whole.
TEST(RecorderBlocks, EachFinisherGetsItsOwnBytesWhateverTheirSize) {
    TempDir dir;
    CatalogLocation where;
    where.sqlitePath = dir.File("c.sqlite");
    where.queuePath = dir.File("c.queue");
    // The block: its length, then that many bytes; the finisher puts them
    // into the run's settings.
    auto block = [](std::uint32_t size, char fill) {
        std::vector<unsigned char> bytes(sizeof size + size, static_cast<unsigned char>(fill));
        std::memcpy(bytes.data(), &size, sizeof size);
        return bytes;
    };
    auto finish = [](Record& r, const void* data) {
        std::uint32_t size = 0;
        std::memcpy(&size, data, sizeof size);
        r.fields["settings"].assign(static_cast<const char*>(data) + sizeof size, size);
    };
    const std::vector<std::uint32_t> sizes = {16, 3000, 40, 9000, 2044, 2045, 0, 100000, 8};
    {
        Recorder recorder([where](std::string& e) { return Catalog::Open(where, e); },
                          where.queuePath, where.shown, true);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const auto bytes = block(sizes[i], static_cast<char>('a' + i));
            recorder.Submit(MakeRun("r-" + std::to_string(i), static_cast<std::int64_t>(i)), finish,
                            bytes.data(), bytes.size());
            // Written before the next: its block comes back as the spare.
            ASSERT_TRUE(recorder.Flush()) << sizes[i];
        }
        // Handed over together: one block comes back, the others are freed.
        for (std::size_t i = 0; i < 3; ++i) {
            const auto bytes = block(5000, 'z');
            recorder.Submit(MakeRun("s-" + std::to_string(i), 100), finish, bytes.data(),
                            bytes.size());
        }
        ASSERT_TRUE(recorder.Flush());
    }
    std::string error;
    auto catalog = Catalog::Open(where, error);
    ASSERT_TRUE(catalog) << error;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Detail d;
        ASSERT_TRUE(catalog->Show("r-" + std::to_string(i), d));
        EXPECT_TRUE(d.settings == std::string(sizes[i], static_cast<char>('a' + i))) << sizes[i];
    }
    for (std::size_t i = 0; i < 3; ++i) {
        Detail d;
        ASSERT_TRUE(catalog->Show("s-" + std::to_string(i), d));
        EXPECT_TRUE(d.settings == std::string(5000, 'z'));
    }
}

// --- faults of the SQLite file ---

Recorder SqliteRecorder(const std::string& path, const std::string& queue, SqliteOptions options) {
    CatalogLocation where;
    where.sqlitePath = path;
    where.shown = path;
    return Recorder([where, options](std::string& e) { return Catalog::Open(where, e, options); },
                    queue, path, false);
}

std::unique_ptr<Catalog> OpenSqliteFile(const std::string& path) {
    CatalogLocation where;
    where.sqlitePath = path;
    std::string error;
    auto catalog = Catalog::Open(where, error);
    EXPECT_TRUE(catalog) << error;
    return catalog;
}

TEST(CatalogFaults, AFullDatabaseQueuesAndTheQueueDeliversLater) {
    TempDir dir;
    const std::string db = dir.File("c.sqlite"), queue = dir.File("c.queue");
    {
        Recorder small = SqliteRecorder(db, queue, {.maxPageCount = 12});
        // Settings texts of 20 kB fill twelve pages at once.
        for (int i = 0; i < 4; ++i) {
            Record r = MakeRun("r-" + std::to_string(i), i);
            r.fields["settings"] = std::string(20000, 'a' + i);
            small.Submit(r);
        }
        EXPECT_FALSE(small.Flush());
        const auto notice = small.TakeNotice();
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("full"), std::string::npos) << *notice;
    }
    Recorder roomy = SqliteRecorder(db, queue, {});
    EXPECT_TRUE(roomy.Flush());
    auto catalog = OpenSqliteFile(db);
    ASSERT_TRUE(catalog);
    std::vector<Entry> entries;
    ASSERT_TRUE(catalog->List({}, entries));
    EXPECT_EQ(entries.size(), 4u);
    Detail d;
    ASSERT_TRUE(catalog->Show("r-3", d));
    EXPECT_EQ(d.settings, std::string(20000, 'd'));
}

// A read-only catalog file: the records wait. Root writes any file, so the
// refusal is shown by a child that runs as nobody.
TEST(CatalogFaults, AReadOnlyDatabaseQueuesAndTheQueueDeliversLater) {
    TempDir dir;
    const std::string db = dir.File("c.sqlite"), queueDir = dir.File("q");
    const std::string queue = queueDir + "/c.queue";
    ASSERT_TRUE(OpenSqliteFile(db)); // the schema is made
    ASSERT_EQ(::mkdir(queueDir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(queueDir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(db.c_str(), 0444), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                ::_exit(3);
        }
        Recorder r = SqliteRecorder(db, queue, {});
        r.Submit(MakeRun("r-1", 1));
        r.Submit(MakeRun("r-2", 2));
        const bool delivered = r.Flush();
        ::_exit(!delivered && r.TakeNotice() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: no user to drop to; 1: the write did not fail";
    ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
    Recorder back = SqliteRecorder(db, queue, {});
    EXPECT_TRUE(back.Flush());
    auto catalog = OpenSqliteFile(db);
    ASSERT_TRUE(catalog);
    std::vector<Entry> entries;
    ASSERT_TRUE(catalog->List({}, entries));
    EXPECT_EQ(entries.size(), 2u);
}

TEST(CatalogFaults, AFileThatIsNotADatabaseIsUnusable) {
    TempDir dir;
    testing::WriteBytes(dir.File("c.sqlite"), std::string(4096, 'x'));
    CatalogLocation where;
    where.sqlitePath = dir.File("c.sqlite");
    std::string error;
    EXPECT_FALSE(Catalog::Open(where, error));
    EXPECT_NE(error.find("c.sqlite"), std::string::npos) << error;
}

// --- the queue file ---

TEST(RecordQueue, KeepsEveryCharacterOfEveryField) {
    const Record r{"file", {{"path", "/a\tb\nc\\d=e\r.dat"}, {"empty", ""}, {"k=ey", "v"}}};
    Record back;
    ASSERT_TRUE(DecodeRecord(
        std::string_view(EncodeRecord(r)).substr(0, EncodeRecord(r).size() - 1), back));
    EXPECT_EQ(back.kind, r.kind);
    EXPECT_EQ(back.fields, r.fields);
}

TEST(RecordQueue, DrainSkipsALineCutShortAndKeepsTheFileWhenTheSendFails) {
    TempDir dir;
    RecordQueue queue(dir.File("q"));
    ASSERT_TRUE(queue.Append(std::vector{MakeRun("r-1", 1), MakeRun("r-2", 2)}));
    // A crash in the middle of an append leaves half a line.
    const std::string whole = testing::ReadBytes(dir.File("q"));
    testing::WriteBytes(dir.File("q"), whole + "run\tid=r-3\tki");
    EXPECT_FALSE(queue.Drain([](std::span<const Record>) { return false; }));
    EXPECT_TRUE(queue.Pending());
    std::vector<std::string> sent;
    EXPECT_TRUE(queue.Drain([&](std::span<const Record> records) {
        for (const Record& r : records)
            sent.push_back(r.Get("id"));
        return true;
    }));
    EXPECT_EQ(sent, (std::vector<std::string>{"r-1", "r-2"}));
    EXPECT_FALSE(queue.Pending());
}

// The next append after such a crash ends the half line first: its own
// record is delivered whole, the broken one alone is skipped.
TEST(RecordQueue, AnAppendAfterACutLineKeepsItsRecordWhole) {
    TempDir dir;
    RecordQueue queue(dir.File("q"));
    ASSERT_TRUE(queue.Append(std::vector{MakeRun("r-1", 1)}));
    testing::WriteBytes(dir.File("q"), testing::ReadBytes(dir.File("q")) + "run\tid=r-2\tki");
    ASSERT_TRUE(queue.Append(std::vector{MakeRun("r-3", 3)}));
    std::vector<std::string> sent;
    EXPECT_TRUE(queue.Drain([&](std::span<const Record> records) {
        for (const Record& r : records)
            sent.push_back(r.Get("id"));
        return true;
    }));
    EXPECT_EQ(sent, (std::vector<std::string>{"r-1", "r-3"}));
}

} // namespace
} // namespace quorbit::catalog
