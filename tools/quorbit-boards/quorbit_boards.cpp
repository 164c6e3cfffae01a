// quorbit-boards: loads the data-acquisition driver and runs board discovery
// exactly as the program does at start-up, then prints the report the main
// window would show and the board tables the program would work with.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "daq/discovery.h"
#include "daq/driver_loader.h"
#include "shell/entry.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorbit-boards [-d:LIBRARY] [-u:NAME] [-i:SETTINGS] [-@OPTIONSFILE]\n"
    "\n"
    "Loads the data-acquisition driver the way Quorbit does, finds the boards\n"
    "behind it and prints the discovery report, then one line per ADC and DAC\n"
    "table entry. Options are read from the command line and the options file\n"
    "exactly as Quorbit reads them; -u: and -i: are checked but not used.\n"
    "\n"
    "  -d:LIBRARY      driver library; a bare file name is looked for beside\n"
    "                  this program first, then by the system's library search\n"
    "                  (default: libbenchsim.so)\n"
    "  -@OPTIONSFILE   file holding further options\n"
    "  --help          show this text\n"
    "\n"
    "nidaq.ini and SCXI.ini are read from this program's folder.\n"
    "\n"
    "A driver over instruments (libquorbit-scpi.so) then prints one line per\n"
    "instrument: its channel, role, resource and *IDN? answer.\n"
    "\n"
    "Exit status: 0 when at least one ADC and one DAC board were found (and\n"
    "every instrument answered), 1 when not (or after an option error), 2 when\n"
    "the driver cannot be loaded.\n";

void PrintEntry(const char* kind, std::size_t index, const quorbit::daq::BoardInfo& e) {
    std::printf("%s %zu: chassis=%d device=%d channels=%d reading=[%u,%u,%u] volts=[%f,%f] "
                "zero=%u",
                kind, index, static_cast<int>(e.chassis), static_cast<int>(e.device),
                static_cast<int>(e.channels), static_cast<unsigned>(e.readingMin),
                static_cast<unsigned>(e.readingMid), static_cast<unsigned>(e.readingMax),
                e.voltsMin, e.voltsMax, static_cast<unsigned>(e.zeroOffset));
    if (!e.gains.empty()) {
        std::printf(" gains=");
        for (std::size_t i = 0; i < e.gains.size(); ++i) {
            std::printf(i == 0 ? "%g" : ",%g", static_cast<double>(e.gains[i]));
        }
    }
    std::printf(" name=%s\n", e.name.c_str());
}

// A driver may export QUORBIT_DRIVER_REPORT beside the sixteen functions:
// lines about what stands behind its boards. Its status: 0 all is well, 1
// something behind a board does not answer.
int PrintDriverReport(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return 0;
    }
    using ReportFn = std::int16_t (*)(char*, std::uint32_t);
    const auto report = reinterpret_cast<ReportFn>(::dlsym(handle, "QUORBIT_DRIVER_REPORT"));
    int status = 0;
    if (report != nullptr) {
        std::vector<char> text(64 * 1024);
        status = report(text.data(), static_cast<std::uint32_t>(text.size())) == 0 ? 0 : 1;
        std::fputs(text.data(), stdout);
    }
    ::dlclose(handle);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }

    // An option error ends the process with status 1, as in the program.
    quorbit::ProgramEntry entry;
    if (quorbit::EnterProgram(entry, argc, argv) != 1) {
        return 1;
    }
    char userName[64];
    entry.options.GetStringOptionWithDefault("u:", "anonymous", userName, sizeof userName);
    const std::string defaultSettings = entry.ProgramDirectory.str() + "kyn.ini";
    char settingsPath[128];
    entry.options.GetStringOptionWithDefault("i:", defaultSettings, settingsPath,
                                             sizeof settingsPath);

    const std::string_view programDirectory = entry.ProgramDirectory.view();
    const std::string path = quorbit::daq::DriverPathFromOptions(entry.options, programDirectory);
    DaqDriver driver{};
    std::string error;
    quorbit::daq::DriverLibrary library = quorbit::daq::LoadDaqDriver(path, driver, error);
    if (!library) {
        std::fprintf(stderr, "quorbit-boards: %s\n", error.c_str());
        return 2;
    }

    quorbit::daq::BoardTables tables;
    quorbit::daq::BoardReport report;
    const int result = quorbit::daq::DiscoverBoards(driver, tables, report, programDirectory);
    std::fputs(report.c_str(), stdout);
    for (std::size_t i = 0; i < tables.adcCount; ++i) {
        PrintEntry("ADC", i, tables.AdcBoards[i]);
    }
    for (std::size_t i = 0; i < tables.dacCount; ++i) {
        PrintEntry("DAC", i, tables.DacBoards[i]);
    }
    const int instruments = PrintDriverReport(library.Path());
    std::fflush(stdout);
    return result == 0 && instruments == 0 ? 0 : 1;
}
