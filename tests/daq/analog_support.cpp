/*
 * Opens driver libraries, builds the board tables that tests run against and wraps the scripted
 * driver's control functions. A ScriptedDriver loads its library through LoadedDriver, looks the
 * control functions up by name and resets the script; a test then sets readings and failures, runs
 * the code under test on Table() and reads back the recorded calls. Setup problems are reported
 * with EXPECT, so the constructors run to their end and a test can go on with a half-built helper.
 */
#include "analog_support.h"

#include "daq/discovery.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorbit::daq::testing {

LoadedDriver::LoadedDriver(const std::string& path) {
    std::string error;
    library_ = LoadDaqDriver(path, table_, error);
    EXPECT_TRUE(library_.IsLoaded()) << error;
}

void* LoadedDriver::Symbol(const char* name) const {
    // The library is already mapped; this only takes another reference,
    // dropped at once, to look the name up.
    void* handle = dlopen(library_.Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    // The address stays usable after the dlclose below because library_ keeps its own reference;
    // it must not be used once this LoadedDriver is destroyed.
    void* symbol = dlsym(handle, name);
    dlclose(handle);
    return symbol;
}

namespace {

BoardInfo Board(std::int32_t typeCode, std::int16_t chassis, std::int16_t device,
                std::int16_t channels, std::uint16_t readingMax, std::uint16_t readingMid,
                std::uint16_t zeroOffset, double voltsMin, double voltsMax,
                std::vector<float> gains = {}) {
    BoardInfo b;
    b.typeCode = typeCode;
    b.chassis = chassis;
    b.device = device;
    b.channels = channels;
    b.readingMin = 0;
    b.readingMax = readingMax;
    b.readingMid = readingMid;
    b.voltsMin = voltsMin;
    b.voltsMax = voltsMax;
    b.gains = std::move(gains);
    b.zeroOffset = zeroOffset;
    return b;
}

} // namespace

BoardTables BenchsimBoards(const DaqDriver& driver) {
    BoardTables tables;
    BoardReport report;
    // An empty folder keeps configuration files out of discovery, so the counts expected below
    // depend on the driver alone.
    const ScratchDir noConfigFiles;
    EXPECT_EQ(DiscoverBoards(driver, tables, report, noConfigFiles.Path() + "/"), 0);
    EXPECT_EQ(tables.adcCount, 2);
    EXPECT_EQ(tables.dacCount, 3);
    return tables;
}

BoardTables ScriptedBoards() {
    BoardTables t;
    // The upper voltage lies one step below +10: a span of 20 V over 65536 steps gives
    // 9.99969482421875 here, and over 4096 steps 9.9951171875 for the 12-bit boards.
    t.AdcBoards[0] = Board(39, 0, 1, 8, 65535, 32768, 32768, -10.0, 9.99969482421875,
                           {1.0f, 2.0f, 10.0f, 100.0f});
    t.AdcBoards[1] =
        Board(25, 0, 2, 16, 4095, 2048, 2048, -10.0, 9.9951171875, {0.5f, 1.0f, 2.0f, 5.0f});
    t.adcCount = 2;
    t.DacBoards[0] = Board(15, 0, 5, 2, 4095, 2048, 2048, -10.0, 9.9951171875);
    t.DacBoards[1] = Board(1, 1, 2, 4, 4095, 2048, 0, -10.0, 9.9951171875);
    t.dacCount = 2;
    return t;
}

// Members are built in declaration order, so boards is filled and maxDacStep is 4 before daq is
// built from them; daq has to stay declared after both.
DaqFixture::DaqFixture(const DaqDriver& driver, BoardTables tables)
    : boards(std::move(tables)), daq(ui, driver, boards, maxDacStep) {}

ScriptedDriver::ScriptedDriver() : driver_(ANALOG_TEST_DRIVER_PATH) {
    reset_ = reinterpret_cast<decltype(reset_)>(driver_.Symbol("ANALOG_SCRIPT_RESET"));
    readings_ = reinterpret_cast<decltype(readings_)>(driver_.Symbol("ANALOG_SCRIPT_READINGS"));
    failures_ = reinterpret_cast<decltype(failures_)>(driver_.Symbol("ANALOG_SCRIPT_FAILURES"));
    daqOpStatus_ =
        reinterpret_cast<decltype(daqOpStatus_)>(driver_.Symbol("ANALOG_SCRIPT_DAQ_OP_STATUS"));
    callCount_ = reinterpret_cast<decltype(callCount_)>(driver_.Symbol("ANALOG_CALL_COUNT"));
    call_ = reinterpret_cast<decltype(call_)>(driver_.Symbol("ANALOG_CALL"));
    EXPECT_TRUE(reset_ && readings_ && failures_ && daqOpStatus_ && callCount_ && call_)
        << "the scripted driver lacks its control functions";
    // The library keeps its state while it stays loaded, so each ScriptedDriver starts by clearing
    // it. The null check is needed because the EXPECT above does not leave the constructor.
    if (reset_ != nullptr)
        reset_();
}

void ScriptedDriver::Readings(const std::vector<std::int16_t>& readings) {
    readings_(readings.data(), static_cast<std::uint32_t>(readings.size()));
}

void ScriptedDriver::Failures(std::uint32_t failures) {
    failures_(failures);
}

void ScriptedDriver::DaqOpStatus(std::int16_t status) {
    daqOpStatus_(status);
}

std::vector<AnalogTestCall> ScriptedDriver::Calls() const {
    std::vector<AnalogTestCall> calls(callCount_());
    for (std::uint32_t k = 0; k < calls.size(); ++k)
        call_(k, &calls[k]);
    return calls;
}

std::vector<AnalogTestCall> ScriptedDriver::Calls(int function) const {
    std::vector<AnalogTestCall> calls;
    for (const AnalogTestCall& c : Calls())
        if (c.function == function)
            calls.push_back(c);
    return calls;
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string. On failure
    // path_ stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbit-daq-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
    EXPECT_FALSE(path_.empty()) << "no scratch folder";
}

ScratchDir::~ScratchDir() {
    if (!path_.empty()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace quorbit::daq::testing
