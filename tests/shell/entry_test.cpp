/*
 * Checks how program start fills a ProgramEntry: the executable's folder, cut from its path, and
 * the options, read from argv and from a file named with -@. EnterProgram returns 1 on success and
 * 0 when an option error went to a fatal sink that returned. With the sink left at its default,
 * the same kind of error prints to stderr and ends the process with code 1, so those cases run as
 * death tests.
 */
#include "shell/entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quorbit {
namespace {

TEST(ProgramDirectoryTest, CutsAfterLastSlash) {
    struct Case {
        std::string path;
        std::string expected;
    };
    // 1 + 253 + 1 gives 255 characters, the longest folder that a FixedText<256> can hold beside
    // its terminator. One more character gives the 256 case, which must come out empty.
    const std::string folder255 = "/" + std::string(253, 'd') + "/";
    const std::string folder256 = "/" + std::string(254, 'd') + "/";
    ASSERT_EQ(folder255.size(), 255u);
    const Case cases[] = {
        {"/usr/local/bin/quorbit", "/usr/local/bin/"},
        {"/quorbit", "/"},
        {"/opt/my lab/v3.13/quorbit", "/opt/my lab/v3.13/"},
        {"/opt/back\\slash/quorbit", "/opt/back\\slash/"},
        {"quorbit", ""},
        {"", ""},
        // The folder fits even though the whole path does not.
        {folder255 + std::string(300, 'q'), folder255},
        // A cut folder would name a different one.
        {folder256 + "quorbit", ""},
    };
    for (const Case& c : cases) {
        // The old text makes the empty results meaningful: a call that gave up without clearing
        // the target would leave "previous/" there.
        FixedText<256> directory("previous/");
        SetProgramDirectory(directory, c.path);
        EXPECT_EQ(directory, c.expected) << c.path;
    }
}

// argv[0] has no slash here, so the folder cannot come from it and must come from ExecutablePath.
// The test binary has to be named entry_test for the last checks to hold.
TEST(ProgramEntryTest, ProgramDirectoryHoldsThisExecutable) {
    ProgramEntry entry;
    const char* argv[] = {"entry_test"};
    ASSERT_EQ(EnterProgram(entry, 1, argv), 1);
    const std::string dir = entry.ProgramDirectory.str();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "entry_test")) << dir;
    EXPECT_EQ(ExecutablePath(), dir + "entry_test");
}

TEST(ProgramEntryTest, ParsesArgumentsAndOptionsFile) {
    // The process id in the name keeps test runs at the same time from sharing one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("entry_opts_" + std::to_string(getpid())))
            .string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before EnterProgram opens it.
    std::ofstream(path, std::ios::binary) << "-u:Ann\n-i:/data/kyn.ini\n";
    const std::string at = "-@" + path;
    const char* argv[] = {"quorbit", "-u:Ann Lee", at.c_str()};

    ProgramEntry entry;
    std::vector<std::string> errors;
    entry.options.fatal = [&](const std::string& m) { errors.push_back(m); };
    EXPECT_EQ(EnterProgram(entry, 3, argv), 1);
    std::filesystem::remove(path);

    // -u: is given twice, and the command line's "Ann Lee" wins over the file's "Ann". -i: is only
    // in the file, yet it still beats the default built from the program folder.
    FixedText<64> user;
    FixedText<128> settings;
    entry.options.GetStringOptionWithDefault("u:", "anonymous", user);
    entry.options.GetStringOptionWithDefault("i:", entry.ProgramDirectory.str() + "kyn.ini",
                                             settings);
    EXPECT_EQ(user, "Ann Lee");
    EXPECT_EQ(settings, "/data/kyn.ini");
    EXPECT_TRUE(errors.empty());

    // The file is gone now: a returning sink sees the error, the entry fails.
    EXPECT_EQ(EnterProgram(entry, 3, argv), 0);
    EXPECT_THAT(errors, ::testing::ElementsAre("Can't open option's file '" + path + "'"));
}

TEST(ProgramEntryDeathTest, OptionErrorsEndProcessBeforeAnyWindow) {
    const char* emptyFile[] = {"quorbit", "-@"};
    // If EnterProgram returned, exit(0) would end the child with the wrong code and the check for
    // 1 would fail.
    EXPECT_EXIT(
        {
            ProgramEntry entry;
            EnterProgram(entry, 2, emptyFile);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq("Invalid -@ parameter -- string missing\n"));

    // The program's own options are checked by the entry itself, so an empty
    // value stops the program before the toolkit or any window starts.
    for (const char* option : {"u:", "i:", "d:"}) {
        // argv keeps only a pointer into arg, so arg must outlive the call.
        const std::string arg = std::string("-") + option;
        const char* argv[] = {"quorbit", "-x:1", arg.c_str()};
        EXPECT_EXIT(
            {
                ProgramEntry entry;
                EnterProgram(entry, 3, argv);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1),
            ::testing::Eq("Invalid -" + std::string(option) + " parameter -- string missing\n"));
    }
}

// An option may start with a slash as well, but the message still spells it with a dash. The sink
// returns here, so the failure shows as result 0 and exactly one recorded error.
TEST(ProgramEntryTest, AnEmptyProgramOptionFailsTheEntryWithARecordingSink) {
    const char* argv[] = {"quorbit", "/u:"};
    ProgramEntry entry;
    std::vector<std::string> errors;
    entry.options.fatal = [&](const std::string& m) { errors.push_back(m); };
    EXPECT_EQ(EnterProgram(entry, 2, argv), 0);
    EXPECT_THAT(errors, ::testing::ElementsAre("Invalid -u: parameter -- string missing\n"));
}

} // namespace
} // namespace quorbit
