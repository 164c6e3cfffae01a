// Opens the built simulator with dlopen and resolves its exports by name, as
// the program's driver loader does, and gives each test a freshly loaded bench.
#pragma once

#include "benchsim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct BenchsimDriver {
    decltype(&LIBMAIN) libMain = nullptr;
    decltype(&GET_NI_DAQ_VERSION) getNiDaqVersion = nullptr;
    decltype(&GET_DAQ_DEVICE_INFO) getDaqDeviceInfo = nullptr;
    decltype(&AI_READ) aiRead = nullptr;
    decltype(&AI_VSCALE) aiVScale = nullptr;
    decltype(&AO_VSCALE) aoVScale = nullptr;
    decltype(&AO_WRITE) aoWrite = nullptr;
    decltype(&DAQ_OP) daqOp = nullptr;
    decltype(&WFM_SCALE) wfmScale = nullptr;
    decltype(&WFM_RATE) wfmRate = nullptr;
    decltype(&WFM_LOAD) wfmLoad = nullptr;
    decltype(&WFM_GROUP_CONTROL) wfmGroupControl = nullptr;
    decltype(&WFM_GROUP_SETUP) wfmGroupSetup = nullptr;
    decltype(&WFM_CLOCKRATE) wfmClockRate = nullptr;
    decltype(&SCXI_GET_CHASSIS_INFO) scxiGetChassisInfo = nullptr;
    decltype(&SCXI_MODULEID_READ) scxiModuleIdRead = nullptr;
    decltype(&SCXI_AO_WRITE) scxiAoWrite = nullptr;
};

class BenchsimLibrary {
public:
    BenchsimLibrary() = default;
    BenchsimLibrary(const BenchsimLibrary&) = delete;
    BenchsimLibrary& operator=(const BenchsimLibrary&) = delete;
    ~BenchsimLibrary() { Close(); }

    // Loads the library and resolves every export; on failure says why.
    bool Open(std::string& error);
    void Close();
    const BenchsimDriver& Driver() const { return driver_; }

private:
    void* handle_ = nullptr;
    BenchsimDriver driver_;
};

// True while the library is mapped into the process by anyone.
bool BenchsimIsResident();

// The bench's random generator, computed independently, so tests know which
// noise draw the library takes next.
class NoiseOracle {
public:
    int Next();
    void Skip(int draws);

private:
    uint32_t seed_ = 1;
};

class BenchsimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { library_.Close(); }

    // Unloads and loads again, which must start the bench from scratch.
    void Reload();

    const BenchsimDriver& Daq() const { return library_.Driver(); }

    // Device-3 input channel in 12-bit units (the driver reports 16 counts each).
    int ReadChannel(int chan);
    int JunctionVoltage() { return ReadChannel(1); }
    // Junction current and field in 12-bit units, written through device 3's DAC.
    void SetCurrent(int units);
    void SetField(int units);
    // The next draw of the noise generator, taken through device 7.
    int TakeNoise();

private:
    BenchsimLibrary library_;
};
