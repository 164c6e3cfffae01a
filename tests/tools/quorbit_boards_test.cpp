// quorbit-boards run as a subprocess: its output, its errors and its exit
// status. Without -d: it finds the simulator beside itself in the program
// folder, as the program does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/temp_dir.h"
#include "tools/tool_run.h"

namespace {

using quorbit::testing::ReadBytes;
using quorbit::testing::TempDir;
using quorbit::testing::ToolRun;
using quorbit::testing::WriteBytes;

ToolRun RunTool(const std::vector<std::string>& args, const TempDir& dir) {
    return quorbit::testing::RunTool(QUORBIT_BOARDS_PATH, args, dir);
}

const char* const kBenchsimOutput =
    "NI-DAQ version 0500 detected\n"
    "Slot #03: AT-MIO-16XE-50\n"
    "  ADC:   8 channels, Reading=[0,32768,65535], ADC Voltage=[-10.000000,9.999695]\n"
    "  DAC:   2 channels, Reading=[0,32768,65535], DAC Voltage=[-10.000000,9.999695]\n"
    "Slot #04: AT-AO-6\n"
    "  DAC:   6 channels, Reading=[0,2048,4095], DAC Voltage=[-5.000000,4.997559]\n"
    "Slot #07: ???\n"
    "  ADC:  16 channels, Reading=[0,2048,4095], ADC Voltage=[-10.000000,9.995117]\n"
    "  DAC:   2 channels, Reading=[0,2048,4095], DAC Voltage=[-2.000000,1.999023]\n"
    "ADC 0: chassis=0 device=3 channels=8 reading=[0,32768,65535] volts=[-10.000000,9.999695] "
    "zero=32768 gains=1,2,10,100 name=AT-MIO-16XE-50\n"
    "ADC 1: chassis=0 device=7 channels=16 reading=[0,2048,4095] volts=[-10.000000,9.995117] "
    "zero=2048 gains=1 name=???\n"
    "DAC 0: chassis=0 device=3 channels=2 reading=[0,32768,65535] volts=[-10.000000,9.999695] "
    "zero=32768 name=AT-MIO-16XE-50\n"
    "DAC 1: chassis=0 device=4 channels=6 reading=[0,2048,4095] volts=[-5.000000,4.997559] "
    "zero=2048 name=AT-AO-6\n"
    "DAC 2: chassis=0 device=7 channels=2 reading=[0,2048,4095] volts=[-2.000000,1.999023] "
    "zero=2048 name=???\n";

TEST(QuorbitBoards, ExitStatusAndOutput) {
    TempDir dir;
    const std::string options = dir.File("options.txt");
    WriteBytes(options, std::string("-u:Ann\n-d:") + DRIVER_NONE_PATH + "\n");
    const std::string none = std::string("-d:") + DRIVER_NONE_PATH;
    const std::string noneReport = "NI-DAQ version 0612 detected\n";

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        {{}, 0, kBenchsimOutput, ""},
        {{"-u:Ann Lee", "-i:/tmp/other.ini"}, 0, kBenchsimOutput, ""},
        {{none}, 1, noneReport, ""},
        {{"-@" + options}, 1, noneReport, ""},
        {{"-@" + options, "-d:libbenchsim.so"}, 0, kBenchsimOutput, ""}, // the command line wins
        {{std::string("/d:") + DRIVER_ADC_ONLY_PATH},
         1,
         "NI-DAQ version 0612 detected\n"
         "Slot #01: AT-MIO-16L-9\n"
         "  ADC:  16 channels, Reading=[0,2048,4095], ADC Voltage=[0.000000,9.997559]\n"
         "ADC 0: chassis=0 device=1 channels=16 reading=[0,2048,4095] volts=[0.000000,9.997559] "
         "zero=0 gains=1,10,100,500 name=AT-MIO-16L-9\n",
         ""},
        // Option errors: the parser's messages, status 1, nothing on stdout.
        {{"-d:"}, 1, "", "Invalid -d: parameter -- string missing\n"},
        {{"-u:"}, 1, "", "Invalid -u: parameter -- string missing\n"},
        {{"-i:", none}, 1, "", "Invalid -i: parameter -- string missing\n"},
        {{"-@"}, 1, "", "Invalid -@ parameter -- string missing\n"},
        {{"-@" + dir.File("absent.txt")},
         1,
         "",
         "Can't open option's file '" + dir.File("absent.txt") + "'"},
        // No driver: status 2 and the loader's reason.
        {{std::string("-d:") + DRIVER_WITHOUT_AI_READ_PATH},
         2,
         "",
         std::string("quorbit-boards: Cannot load the driver library \"") +
             DRIVER_WITHOUT_AI_READ_PATH + "\": missing function AI_READ\n"},
        {{"-d:" + options}, 2, "", ""}, // the reason is the system's; checked below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args.front());
        const ToolRun run = RunTool(c.args, dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
    }

    const ToolRun notALibrary = RunTool({"-d:" + options}, dir);
    const std::string prefix =
        "quorbit-boards: Cannot load the driver library \"" + options + "\": ";
    EXPECT_EQ(notALibrary.err.substr(0, prefix.size()), prefix);
    EXPECT_GT(notALibrary.err.size(), prefix.size() + 1);
}

TEST(QuorbitBoards, HelpPrintsUsageAndSucceeds) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-d:", "--help"}, {"-@/absent", "--help"}}) {
        const ToolRun run = RunTool(args, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind("Usage: quorbit-boards [-d:LIBRARY]", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
}

} // namespace
