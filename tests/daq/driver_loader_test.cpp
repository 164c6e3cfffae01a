#include "daq/driver_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/temp_dir.h"
#include "shell/cmdline.h"

namespace quorbit::daq {
namespace {

using quorbit::testing::TempDir;
using quorbit::testing::WriteBytes;

std::string DirectoryOf(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

bool IsResident(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

// Every entry of the table, in table order, so one check covers all sixteen.
std::vector<const void*> Entries(const DaqDriver& d) {
    return {reinterpret_cast<const void*>(d.Get_NI_DAQ_Version),
            reinterpret_cast<const void*>(d.AI_Read),
            reinterpret_cast<const void*>(d.AO_VScale),
            reinterpret_cast<const void*>(d.AO_Write),
            reinterpret_cast<const void*>(d.DAQ_Op),
            reinterpret_cast<const void*>(d.WFM_Scale),
            reinterpret_cast<const void*>(d.WFM_Rate),
            reinterpret_cast<const void*>(d.WFM_Load),
            reinterpret_cast<const void*>(d.WFM_Group_Control),
            reinterpret_cast<const void*>(d.WFM_Group_Setup),
            reinterpret_cast<const void*>(d.WFM_ClockRate),
            reinterpret_cast<const void*>(d.SCXI_Get_Chassis_Info),
            reinterpret_cast<const void*>(d.AI_VScale),
            reinterpret_cast<const void*>(d.SCXI_AO_Write),
            reinterpret_cast<const void*>(d.Get_DAQ_Device_Info),
            reinterpret_cast<const void*>(d.SCXI_ModuleID_Read)};
}

TEST(DriverLoader, LoadsTheSimulatorFromTheProgramDirectoryByDefault) {
    OptionParser options;
    const char* argv[] = {"quorbit"};
    ASSERT_EQ(options.SetArguments(1, argv), 1);
    const std::string path = DriverPathFromOptions(options, DirectoryOf(BENCHSIM_PATH));
    EXPECT_EQ(path, BENCHSIM_PATH);

    DaqDriver driver{};
    std::string error = "stale";
    DriverLibrary library = LoadDaqDriver(path, driver, error);
    ASSERT_TRUE(library.IsLoaded()) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(library.Path(), path);

    // Each entry must be the export of its own name, not merely some symbol.
    void* handle = ::dlopen(BENCHSIM_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    const std::vector<const void*> entries = Entries(driver);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i], ::dlsym(handle, kDriverFunctionNames[i].data()))
            << kDriverFunctionNames[i];
    }
    ::dlclose(handle);

    std::uint32_t version = 0;
    EXPECT_EQ(driver.Get_NI_DAQ_Version(&version), 0);
    EXPECT_EQ(version, 0x500u);
}

TEST(DriverLoader, ClosesTheLibraryWithItsLastOwner) {
    ASSERT_FALSE(IsResident(BENCHSIM_PATH));
    DaqDriver driver{};
    std::string error;
    DriverLibrary first = LoadDaqDriver(BENCHSIM_PATH, driver, error);
    ASSERT_TRUE(first) << error;

    DriverLibrary second = std::move(first);
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_TRUE(second.IsLoaded());
    EXPECT_EQ(second.Path(), BENCHSIM_PATH);
    first.Close(); // closing an emptied owner must not close the library
    EXPECT_TRUE(IsResident(BENCHSIM_PATH));

    DaqDriver other{};
    DriverLibrary third = LoadDaqDriver(DRIVER_NONE_PATH, other, error);
    ASSERT_TRUE(third) << error;
    third = std::move(second); // drops the test driver, keeps the simulator
    EXPECT_FALSE(IsResident(DRIVER_NONE_PATH));
    EXPECT_TRUE(IsResident(BENCHSIM_PATH));

    third.Close();
    EXPECT_FALSE(IsResident(BENCHSIM_PATH));
    EXPECT_EQ(third.Path(), "");
    {
        DriverLibrary scoped = LoadDaqDriver(BENCHSIM_PATH, driver, error);
        ASSERT_TRUE(scoped);
    }
    EXPECT_FALSE(IsResident(BENCHSIM_PATH));
}

TEST(DriverLoader, RefusalNamesTheLibraryAndTheReason) {
    TempDir dir;
    const std::string text = dir.File("libtext.so");
    WriteBytes(text, "[31234]\nname=this is an INI file, not a library\n");
    const std::string elfHeaderOnly = dir.File("libcut.so");
    WriteBytes(elfHeaderOnly, std::string("\x7f"
                                          "ELF\x02\x01\x01",
                                          7));
    const std::string missing = dir.File("libabsent.so");

    struct Case {
        std::string path;
        std::string reason; // exact, or empty for "the loader's own message"
    };
    const std::vector<Case> cases = {
        {DRIVER_WITHOUT_AI_READ_PATH, "missing function AI_READ"},
        {DRIVER_WITHOUT_TWO_PATH, "missing functions AI_READ, SCXI_MODULEID_READ"},
        {missing, ""},
        {text, ""},
        {elfHeaderOnly, ""},
        {dir.Path(), ""},
        {"libquorbit-no-such-driver.so", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DaqDriver driver{};
        driver.AI_Read = [](int16_t, int16_t, int16_t, int16_t*) -> int16_t { return 0; };
        std::string error;
        DriverLibrary library = LoadDaqDriver(c.path, driver, error);
        EXPECT_FALSE(library.IsLoaded());
        for (const void* entry : Entries(driver)) {
            EXPECT_EQ(entry, nullptr);
        }
        const std::string prefix = "Cannot load the driver library \"" + c.path + "\": ";
        ASSERT_EQ(error.substr(0, prefix.size()), prefix) << error;
        const std::string reason = error.substr(prefix.size());
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        } else {
            EXPECT_FALSE(reason.empty());
        }
        EXPECT_FALSE(IsResident(c.path));
    }

    DaqDriver driver{};
    std::string error;
    EXPECT_FALSE(LoadDaqDriver("", driver, error));
    EXPECT_EQ(error, "Cannot load the driver library \"\": no library named");
}

TEST(DriverLoader, BareNamesComeFromTheProgramDirectoryFirst) {
    TempDir dir;
    const std::string programDir = dir.Path() + "/";
    WriteBytes(dir.File("libhere.so"), "x");
    ASSERT_EQ(::mkdir(dir.File("libfolder.so").c_str(), 0700), 0);

    struct Case {
        std::string value, directory, expected;
    };
    const std::vector<Case> cases = {
        {"libhere.so", programDir, programDir + "libhere.so"},
        {"libhere.so", dir.Path(), programDir + "libhere.so"}, // separator put in
        {"libelsewhere.so", programDir, "libelsewhere.so"},    // left to the system search
        {"libfolder.so", programDir, "libfolder.so"},          // a folder is no library
        {"libhere.so", "", "libhere.so"},
        {"./libhere.so", programDir, "./libhere.so"},
        {"drivers/libhere.so", programDir, "drivers/libhere.so"},
        {"/opt/daq/libnidaq.so", programDir, "/opt/daq/libnidaq.so"},
        {"", programDir, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveDriverPath(c.value, c.directory), c.expected)
            << c.value << " in " << c.directory;
    }
}

TEST(DriverLoader, OptionDIsLookedUpLikeTheOtherStartUpOptions) {
    TempDir dir;
    const std::string programDir = dir.Path() + "/";
    WriteBytes(dir.File("libx.so"), "x");
    const std::string longValue(600, 'a');

    struct Case {
        std::vector<std::string> args;
        std::string optionsText;
        bool simulatorBesideProgram;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, "", true, programDir + "libbenchsim.so"},
        {{}, "", false, "libbenchsim.so"},
        {{"-d:/opt/daq/libnidaq.so"}, "", true, "/opt/daq/libnidaq.so"},
        {{"/d:libx.so"}, "", true, programDir + "libx.so"},
        {{"-d:first.so", "-d:second.so"}, "", true, "first.so"},
        {{"-D:/upper.so"}, "", true, programDir + "libbenchsim.so"},
        {{}, "-u:Ann\n  -d:/from/file.so\n", true, "/from/file.so"},
        {{"-d:/from/line.so"}, "-d:/from/file.so", true, "/from/line.so"},
        {{"-d:" + longValue}, "", true, longValue.substr(0, kDriverPathSize - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? c.optionsText : c.args.front());
        if (c.simulatorBesideProgram) {
            WriteBytes(dir.File("libbenchsim.so"), "x");
        } else {
            std::remove(dir.File("libbenchsim.so").c_str());
        }
        OptionParser options;
        std::vector<const char*> argv = {"quorbit"};
        for (const std::string& a : c.args) {
            argv.push_back(a.c_str());
        }
        ASSERT_EQ(options.SetArguments(static_cast<int>(argv.size()), argv.data()), 1);
        options.SetOptionsText(c.optionsText);
        EXPECT_EQ(DriverPathFromOptions(options, programDir), c.expected);
    }
}

TEST(DriverLoader, AnEmptyDOptionIsAnOptionError) {
    struct Case {
        std::vector<const char*> argv;
        std::string optionsText;
        std::string expected; // what is used when the error sink returns
    };
    const std::vector<Case> cases = {
        {{"quorbit", "-d:"}, "", "libbenchsim.so"},
        {{"quorbit"}, "-d:", "libbenchsim.so"},
        {{"quorbit", "-d:"}, "-d:/from/file.so", "/from/file.so"},
    };
    for (const Case& c : cases) {
        OptionParser options;
        std::vector<std::string> messages;
        options.fatal = [&](const std::string& m) { messages.push_back(m); };
        ASSERT_EQ(options.SetArguments(static_cast<int>(c.argv.size()), c.argv.data()), 1);
        options.SetOptionsText(c.optionsText);
        EXPECT_EQ(DriverPathFromOptions(options, ""), c.expected);
        EXPECT_EQ(messages, std::vector<std::string>{"Invalid -d: parameter -- string missing\n"});
    }
}

} // namespace
} // namespace quorbit::daq
