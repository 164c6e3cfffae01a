// A program's hardware state over the cryostat driver and the fake window
// system, with voltmeter 2 bound to the thermometer's channel as the
// T-sensor. Every voltage is one sample, so each temperature reading reads
// the thermometer exactly once.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "daq/analog_io.h"
#include "fakes/fake_host.h"
#include "shell/ui.h"
#include "thermo_bench.h"

namespace quorbit::thermo::testing {

constexpr int kSensorVoltmeter = 2;

class CryostatTest : public ::testing::Test {
protected:
    CryostatTest() {
        BindVoltmeter(kSensorVoltmeter, daq::VoltageTSensor, kSensorChannel, "Thermometer");
        daq.averaging.GetVoltageAveragingTimes = 1;
        daq.averaging.GetVoltageAveragingStart = 0;
        daq.averaging.GetCurrentAveragingTimes = 1;
        EXPECT_EQ(daq::ResizeAveragingArray(daq), 1);
        daq::InitCurrentReadings(daq);
        UseCryostat({});
    }

    void BindVoltmeter(int v, std::int16_t kind, int channel, const char* comment) {
        daq::VirtualVoltage& vm = daq.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
        vm.kind = kind;
        vm.comment.Assign(comment);
        vm.ADCSlot = kBenchAdc;
        vm.ADCChan = static_cast<std::int16_t>(channel);
        vm.ADCGain = 1.0f;
        vm.extGain = 1.0f;
    }

    // The thermometer shows a fixed voltage.
    static void SensorShows(double volts) {
        UseCryostat({[](long) { return 0.0; }, [volts](double) { return volts; }, {}});
    }

    fakes::FakeHost host;
    Ui ui{host};
    daq::BoardTables boards = CryostatBoards();
    std::uint16_t maxDacStep = 4;
    daq::DaqState daq{ui, CryostatDriver(), boards, maxDacStep};
};

} // namespace quorbit::thermo::testing
