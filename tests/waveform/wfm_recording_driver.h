// A driver table in the test process: it records the waveform generator's
// calls with their arguments, answers them with scripted statuses, records
// every DAC write and answers every ADC read from a function the test sets.
// Boards to go with it: DAC board 0 is a 12-bit offset-binary board on
// device 5 (-10 V at reading 0, 0 V at 2048), ADC board 0 a 16-bit bipolar
// board on device 1 reading 1 V per code (a voltmeter with an external gain
// of 1024 reads 1/1024 V per code, exactly).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "daq/analog_io.h"
#include "daq/boards.h"
#include "daq/daq_driver.h"
#include "fakes/fake_host.h"
#include "shell/ui.h"

namespace quorbit::testing {

struct WfmCall {
    std::string function;      // "WFM_Scale", "WFM_Group_Setup", ...
    std::vector<double> args;  // the scalar arguments in order
    std::vector<int> channels; // the channel list, where one is passed
    bool operator==(const WfmCall&) const = default;
};

struct DacWrite {
    std::int16_t device, chan, value;
};

struct RecordingDriver {
    // The one driver of the test process, reset.
    static RecordingDriver& Fresh();

    DaqDriver table{};
    std::vector<WfmCall> calls;
    std::vector<double> scaledVolts; // what WFM_Scale was given
    std::vector<DacWrite> dacWrites;
    // The status of each waveform call (0 when unset).
    std::function<std::int16_t(const WfmCall&)> status;
    // The signed value of each AI_Read (0 when unset).
    std::function<std::int16_t(std::int16_t device, std::int16_t chan)> adc;
};

daq::BoardTables RecordingBoards();
constexpr int kTestDac = 0;
constexpr int kTestAdc = 0;

// A program's hardware state over a fake host and the recording driver.
struct RecordingFixture {
    RecordingFixture();
    RecordingDriver& driver = RecordingDriver::Fresh();
    fakes::FakeHost host;
    Ui ui{host};
    daq::BoardTables boards = RecordingBoards();
    std::uint16_t maxDacStep = 4096; // one write per change
    daq::DaqState daq{ui, driver.table, boards, maxDacStep};

    void BindCurrent(int i, std::int16_t kind, int channel = 0);
    void BindVoltmeter(int v, const char* comment, float extGain = 1024.0f);
};

} // namespace quorbit::testing
