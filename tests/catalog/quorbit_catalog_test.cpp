// The catalog as the tools write and read it: quorbit-measure records the
// run it measured and the file it saved, and the run it wrote out of a
// journal; quorbit-catalog lists, shows, indexes and checks, with its exit
// status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tools/tool_run.h"

namespace quorbit::testing {
namespace {

constexpr const char* kChannels = "[Virtual Currents]\n"
                                  "VirtCurr[000].kind=2\n"
                                  "VirtCurr[000].comment=Bias\n"
                                  "VirtCurr[000].DACSlot=0\n"
                                  "VirtCurr[000].DACChan=0\n"
                                  "VirtCurr[000].R=1000\n"
                                  "[Virtual Voltages]\n"
                                  "VirtVolt[000].kind=1\n"
                                  "VirtVolt[000].comment=Junction\n"
                                  "VirtVolt[000].ADCSlot=0\n"
                                  "VirtVolt[000].ADCChan=1\n";

// Each test has a catalog of its own in the folder's data folder.
class ToolsCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
        ::unsetenv("QUORBIT_CATALOG");
        WriteBytes(dir_.File("kyn.ini"), kChannels);
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    ToolRun Catalog(const std::vector<std::string>& args) {
        return RunTool(QUORBIT_CATALOG_PATH, args, dir_);
    }
    ToolRun Measure(const std::vector<std::string>& args) {
        std::vector<std::string> all = args;
        all.push_back("-d:" + std::string(BENCHSIM_PATH));
        all.push_back("-i:" + dir_.File("kyn.ini"));
        return RunTool(QUORBIT_MEASURE_PATH, all, dir_);
    }

    TempDir dir_;
};

TEST_F(ToolsCatalog, AMeasurementIsRecordedWithTheFileItSaved) {
    const ToolRun m = Measure({"iv", "--step", "512", "-o", dir_.File("run 'one'.dat"), "-u:alice"});
    ASSERT_EQ(m.status, 0) << m.err;
    const ToolRun list = Catalog({"list", "--format", "csv"});
    ASSERT_EQ(list.status, 0) << list.err;
    // One row: the run, which names the file it was saved to.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
    EXPECT_NE(list.out.find("run,r-"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("I-V Characteristics,ended,alice"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(dir_.File("run 'one'.dat")), std::string::npos) << list.out;

    const ToolRun show = Catalog({"show", "r-"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("saved      1"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("libbenchsim"), std::string::npos) << show.out;
    // The settings as the info file holds them.
    EXPECT_NE(show.out.find("AboutCurrent0=Bias"), std::string::npos) << show.out;

    // The same file indexed again is already there.
    const ToolRun index = Catalog({"index", dir_.Path()});
    ASSERT_EQ(index.status, 0) << index.err;
    EXPECT_NE(index.out.find("1 DAT files found, 0 added, 1 already"), std::string::npos)
        << index.out;
    std::filesystem::remove(dir_.File("run 'one'.dat"));
    const ToolRun check = Catalog({"check"});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("moved    " + dir_.File("run 'one'.dat")), std::string::npos)
        << check.out;
}

// The tool writes the channel tables from the settings file it is given;
// each of its runs keeps the settings it measured with.
// A list that cannot reach its output (a full disk) is no success.
TEST_F(ToolsCatalog, AnOutputThatCannotBeWrittenIsStatusTwo) {
    ASSERT_EQ(Measure({"iv", "--step", "512", "-o", dir_.File("run.dat")}).status, 0);
    ASSERT_EQ(Catalog({"list"}).status, 0);
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    const std::string command = Quoted(QUORBIT_CATALOG_PATH) + " list >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(ToolsCatalog, EachRunKeepsTheSettingsTheToolLoaded) {
    ASSERT_EQ(Measure({"iv", "--step", "512", "-o", dir_.File("one.dat")}).status, 0);
    std::string changed = kChannels;
    changed.replace(changed.find("=Bias"), 5, "=Coil");
    changed.replace(changed.find("R=1000"), 6, "R=2200");
    WriteBytes(dir_.File("kyn.ini"), changed);
    ASSERT_EQ(Measure({"iv", "--step", "512", "-o", dir_.File("two.dat")}).status, 0);
    const ToolRun list = Catalog({"list", "--format", "csv"});
    ASSERT_EQ(list.status, 0) << list.err;
    // The settings of each run, by the file it was saved to.
    std::map<std::string, std::string> settings;
    for (std::size_t at = list.out.find("\nrun,"); at != std::string::npos;
         at = list.out.find("\nrun,", at + 1)) {
        const std::size_t start = at + 5;
        const std::string id = list.out.substr(start, list.out.find(',', start) - start);
        const std::string row = list.out.substr(at + 1, list.out.find('\n', at + 1) - at - 1);
        const ToolRun show = Catalog({"show", id});
        ASSERT_EQ(show.status, 0) << show.err;
        settings[row.find("one.dat") != std::string::npos ? "one" : "two"] = show.out;
    }
    ASSERT_EQ(settings.size(), 2u) << list.out;
    EXPECT_NE(settings["one"].find("AboutCurrent0=Bias"), std::string::npos) << settings["one"];
    EXPECT_NE(settings["one"].find("GetCurrentR0=1000"), std::string::npos) << settings["one"];
    EXPECT_NE(settings["two"].find("AboutCurrent0=Coil"), std::string::npos) << settings["two"];
    EXPECT_NE(settings["two"].find("GetCurrentR0=2200"), std::string::npos) << settings["two"];
}

TEST_F(ToolsCatalog, ARecoveredJournalIsAnInterruptedRunThatWasRecovered) {
    // A journal as a killed measurement leaves it: two points of one curve.
    WriteBytes(dir_.File("kyn.journal"), "Quorbit measurement journal 1\n"
                                         "S 0\n\n"
                                         "I 0\t0\tIVC\tA\tV\t\tchip 7\tJJ 2\t\n"
                                         "N 0 Junction\n"
                                         "P 0 0 3f800000 40000000\n"
                                         "P 0 1 40000000 40400000\n");
    const ToolRun m = Measure({"--recover", "-o", dir_.File("rec.dat")});
    ASSERT_EQ(m.status, 0) << m.err;
    const ToolRun list = Catalog({"list", "chip 7", "--format", "json"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("\"status\": \"recovered\""), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\"path\": \"" + dir_.File("rec.dat") + "\""), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\"points\": 2"), std::string::npos) << list.out;
}

// A run that ended but whose file could not be written is recorded as
// ended; its journal, written out by --recover, is that same run, now saved
// with the file: one measurement, one row.
TEST_F(ToolsCatalog, ARunThatEndedUnsavedIsTheRunItsRecoveredJournalBecomes) {
    const ToolRun m = Measure({"iv", "--step", "512", "-o", dir_.File("no such/run.dat")});
    ASSERT_EQ(m.status, 3) << m.err;
    ToolRun list = Catalog({"list", "--format", "csv"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
    EXPECT_NE(list.out.find("I-V Characteristics,ended"), std::string::npos) << list.out;

    const ToolRun r = Measure({"--recover", "-o", dir_.File("rec.dat")});
    ASSERT_EQ(r.status, 0) << r.err;
    list = Catalog({"list", "--format", "csv"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
    EXPECT_NE(list.out.find("I-V Characteristics,ended"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(dir_.File("rec.dat")), std::string::npos) << list.out;
    const ToolRun show = Catalog({"show", "r-"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("saved      1"), std::string::npos) << show.out;
}

TEST_F(ToolsCatalog, ExitStatusSaysDoneRefusedOrUnusable) {
    WriteBytes(dir_.File("not a catalog"), std::string(2048, 'x'));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"list"}, 0, "ID"},
        {{"list", "--since", "yesterday"}, 1, "not a date"},
        {{"list", "--format", "xml"}, 1, "unknown format"},
        {{"show", "r-nothing"}, 1, "no single run"},
        {{"show"}, 1, "needs a run"},
        {{"index", dir_.File("absent")}, 1, "not a folder"},
        {{"frobnicate"}, 1, "unknown command"},
        {{"--catalog", "host=db user=lab password=Secret9", "list"}, 1, "password"},
        {{"--catalog", dir_.File("not a catalog"), "list"}, 2, "cannot be used"},
        {{"--catalog", "host='" + dir_.File("no server") + "' dbname=x", "check"}, 2, "cannot be used"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Catalog(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << "\n" << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos)
            << c.args[0] << ": " << run.out << run.err;
        EXPECT_EQ((run.out + run.err).find("Secret9"), std::string::npos);
    }
}

} // namespace
} // namespace quorbit::testing
