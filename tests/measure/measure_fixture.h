// A program's measurement state over Benchsim and the fake window system:
// the junction's current source bound as the Sweep/Define Ic current and
// its voltage input read by two voltmeters, the second one negated.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "analog_support.h"
#include "curves/pictures.h"
#include "measure/measurement.h"
#include "settings/program_options.h"

namespace quorbit::measure::testing {

// The bench works in 12-bit units; the 16-bit board counts 16 per unit.
constexpr std::uint16_t JunctionReading(int units) {
    return static_cast<std::uint16_t>(32768 + 16 * units);
}
constexpr double kVoltsPerUnit = 16.0 * 10.0 / 32768.0;

class BenchsimMeasure : public ::testing::Test {
protected:
    explicit BenchsimMeasure(Allocator& allocator = DefaultAllocator()) : pictures(allocator) {
        daq::VirtualCurrent& c = daq.EditChannels().VirtualCurrents[0];
        c.kind = daq::CurrentDefineIcPlus;
        c.DACSlot = daq::testing::kBenchDac16;
        c.DACChan = 0;
        c.R = 1000.0f;
        BindVoltmeter(0, daq::VoltagePositive, "Junction");
        BindVoltmeter(1, daq::VoltageNegative, "Mirror");
        daq.averaging.GetVoltageAveragingTimes = 5;
        daq.averaging.GetVoltageAveragingStart = 1;
        EXPECT_EQ(daq::ResizeAveragingArray(daq), 1);
        daq::InitCurrentReadings(daq);
        f.maxDacStep = 64;
        options.UserName.Assign("tester");
    }

    // The field coil on the junction board's DAC channel 1 as the +Sweep 2
    // current, through 1 kOhm like the bias; the mirror voltmeter off.
    void BindCoil() {
        daq::VirtualCurrent& coil = daq.EditChannels().VirtualCurrents[1];
        coil.kind = daq::CurrentSweep2Plus;
        coil.DACSlot = daq::testing::kBenchDac16;
        coil.DACChan = 1;
        coil.R = 1000.0f;
        daq.EditChannels().VirtualVoltages[1].kind = daq::VoltageNotConnected;
    }

    void BindVoltmeter(int v, std::int16_t kind, const char* comment) {
        daq::VirtualVoltage& vm = daq.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
        vm.kind = kind;
        vm.comment.Assign(comment);
        vm.ADCSlot = daq::testing::kBenchAdc16;
        vm.ADCChan = 1;
        vm.ADCGain = 1.0f;
        vm.extGain = 1.0f;
    }

    daq::testing::LoadedDriver bench{BENCHSIM_PATH};
    // The driver's functions as the program calls them; a test may replace
    // one to make it fail.
    DaqDriver driverTable = bench.Table();
    daq::testing::DaqFixture f{driverTable, daq::testing::BenchsimBoards(bench.Table())};
    fakes::FakeHost& host = f.host;
    daq::DaqState& daq = f.daq;
    Pictures pictures;
    ProgramOptions options;
    MeasureState state;
    MeasureContext context{f.ui, daq, pictures, options, state};
};

// What the picture said at the n-th voltage read of a run (the live plot
// draws it, the journal keeps it): its graph name, units and first curve
// name.
struct PictureSeen {
    static inline AiReadFn realRead = nullptr;
    static inline const CurveSet* picture = nullptr;
    static inline int reads = 0, at = 0;
    static inline std::string graph, xUnit, yUnit, firstName;
    // Puts the watch between the driver table's reads and the driver.
    static void Watch(DaqDriver& table, const CurveSet& watched, int n) {
        realRead = table.AI_Read;
        picture = &watched;
        reads = 0;
        at = n;
        graph = xUnit = yUnit = firstName = "";
        table.AI_Read = &Read;
    }
    static std::int16_t Read(std::int16_t device, std::int16_t chan, std::int16_t gain,
                             std::int16_t* reading) {
        if (++reads == at) {
            graph = picture->info.graphName.view();
            xUnit = picture->info.xUnit.view();
            yUnit = picture->info.yUnit.view();
            firstName = picture->count > 0 ? std::string(picture->curves[0].name.view()) : "";
        }
        return realRead(device, chan, gain, reading);
    }
};

} // namespace quorbit::measure::testing
