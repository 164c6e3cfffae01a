// What the hardware-layer tests share: drivers opened the way the program
// opens them (Benchsim and the scripted test driver), the board tables that
// discovery finds behind Benchsim, a program state over a fake host, and a
// scratch folder for settings files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analog_test_driver.h"
#include "daq/analog_io.h"
#include "daq/boards.h"
#include "daq/driver_loader.h"
#include "fakes/fake_host.h"
#include "shell/ui.h"

namespace quorbit::daq::testing {

// A loaded driver library and its function table; closed when destroyed.
class LoadedDriver {
public:
    // Fails the current test when the library does not load.
    explicit LoadedDriver(const std::string& path);
    const DaqDriver& Table() const { return table_; }
    bool IsLoaded() const { return library_.IsLoaded(); }
    void* Symbol(const char* name) const;

private:
    DaqDriver table_{};
    DriverLibrary library_;
};

// The boards discovery finds behind Benchsim (without configuration files):
// ADC 0 = device 3 (16-bit bipolar, 8 channels), ADC 1 = device 7 (12-bit
// bipolar, 16 channels); DAC 0 = device 3 (16-bit, 2 channels), DAC 1 =
// device 4 (12-bit, 6 channels), DAC 2 = device 7 (12-bit, 2 channels).
BoardTables BenchsimBoards(const DaqDriver& driver);
constexpr int kBenchAdc16 = 0;
constexpr int kBenchAdc12 = 1;
constexpr int kBenchDac16 = 0;
constexpr int kBenchDacAo6 = 1;
constexpr int kBenchDac7 = 2;

// A 16-bit bipolar ADC board on device 1 and a 12-bit one on device 2, a
// 12-bit offset-binary DAC board on device 5 and an SCXI DAC module in
// chassis 1, slot 2: the boards the scripted driver's tests use.
BoardTables ScriptedBoards();
constexpr int kScriptAdc16 = 0;
constexpr int kScriptAdc12 = 1;
constexpr int kScriptDac = 0;
constexpr int kScriptScxi = 1;

// A program's hardware state over a fake host and the given driver table.
struct DaqFixture {
    DaqFixture(const DaqDriver& driver, BoardTables tables);

    fakes::FakeHost host;
    Ui ui{host};
    BoardTables boards;
    std::uint16_t maxDacStep = 4; // the Delays Options setting
    DaqState daq;
};

// The scripted driver's control functions, resolved from the loaded library.
class ScriptedDriver {
public:
    ScriptedDriver();
    const DaqDriver& Table() const { return driver_.Table(); }

    void Readings(const std::vector<std::int16_t>& readings);
    void Failures(std::uint32_t failures);
    void DaqOpStatus(std::int16_t status);
    std::vector<AnalogTestCall> Calls() const;
    // The calls of one function only.
    std::vector<AnalogTestCall> Calls(int function) const;

private:
    LoadedDriver driver_;
    decltype(&ANALOG_SCRIPT_RESET) reset_ = nullptr;
    decltype(&ANALOG_SCRIPT_READINGS) readings_ = nullptr;
    decltype(&ANALOG_SCRIPT_FAILURES) failures_ = nullptr;
    decltype(&ANALOG_SCRIPT_DAQ_OP_STATUS) daqOpStatus_ = nullptr;
    decltype(&ANALOG_CALL_COUNT) callCount_ = nullptr;
    decltype(&ANALOG_CALL) call_ = nullptr;
};

// A fresh folder for settings files, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);

} // namespace quorbit::daq::testing
