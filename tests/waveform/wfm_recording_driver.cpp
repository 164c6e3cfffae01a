#include "wfm_recording_driver.h"

#include <utility>

namespace quorbit::testing {

namespace {

RecordingDriver& Driver() {
    static RecordingDriver driver;
    return driver;
}

std::int16_t Record(WfmCall call) {
    RecordingDriver& d = Driver();
    d.calls.push_back(call);
    return d.status ? d.status(d.calls.back()) : 0;
}

std::vector<int> Channels(std::int16_t n, const std::int16_t* chans) {
    return std::vector<int>(chans, chans + n);
}

std::int16_t Fail() {
    return -1;
}

} // namespace

RecordingDriver& RecordingDriver::Fresh() {
    RecordingDriver& d = Driver();
    d.calls.clear();
    d.scaledVolts.clear();
    d.dacWrites.clear();
    d.status = nullptr;
    d.adc = nullptr;
    DaqDriver& t = d.table;
    t.Get_NI_DAQ_Version = [](uint32_t*) { return Fail(); };
    t.AI_Read = [](int16_t device, int16_t chan, int16_t, int16_t* reading) -> int16_t {
        *reading = Driver().adc ? Driver().adc(device, chan) : 0;
        return 0;
    };
    t.AO_VScale = [](int16_t, int16_t, double, int16_t*) { return Fail(); };
    t.AO_Write = [](int16_t device, int16_t chan, int16_t value) -> int16_t {
        Driver().dacWrites.push_back({device, chan, value});
        return 0;
    };
    t.DAQ_Op = [](int16_t, int16_t, int16_t, int16_t*, uint32_t, double) { return Fail(); };
    t.WFM_Scale = [](int16_t device, int16_t chan, uint32_t count, double gain, double* volts,
                     int16_t* values) -> int16_t {
        Driver().scaledVolts.assign(volts, volts + count);
        for (uint32_t k = 0; k < count; ++k)
            values[k] = static_cast<int16_t>(volts[k] * 100.0);
        return Record({"WFM_Scale", {double(device), double(chan), double(count), gain}, {}});
    };
    t.WFM_Rate = [](double rate, int16_t units, int16_t* timebase, uint32_t* interval) -> int16_t {
        *timebase = 2;
        *interval = rate > 0 ? static_cast<uint32_t>(100000.0 / rate) : 0;
        return Record({"WFM_Rate", {rate, double(units)}, {}});
    };
    t.WFM_Load = [](int16_t device, int16_t nChans, int16_t* chans, int16_t*, uint32_t count,
                    uint32_t iterations, int16_t mode) -> int16_t {
        return Record(
            {"WFM_Load",
             {double(device), double(nChans), double(count), double(iterations), double(mode)},
             Channels(nChans, chans)});
    };
    t.WFM_Group_Control = [](int16_t device, int16_t group, int16_t op) -> int16_t {
        return Record({"WFM_Group_Control", {double(device), double(group), double(op)}, {}});
    };
    t.WFM_Group_Setup = [](int16_t device, int16_t nChans, int16_t* chans,
                           int16_t group) -> int16_t {
        return Record({"WFM_Group_Setup",
                       {double(device), double(nChans), double(group)},
                       Channels(nChans, chans)});
    };
    t.WFM_ClockRate = [](int16_t device, int16_t group, int16_t clock, int16_t timebase,
                         uint32_t interval, int16_t mode) -> int16_t {
        return Record({"WFM_ClockRate",
                       {double(device), double(group), double(clock), double(timebase),
                        double(interval), double(mode)},
                       {}});
    };
    t.SCXI_Get_Chassis_Info = [](int16_t, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*) {
        return Fail();
    };
    t.AI_VScale = [](int16_t, int16_t, int16_t, double, double, int16_t, double*) {
        return Fail();
    };
    t.SCXI_AO_Write = [](int16_t, int16_t, int16_t, int16_t, int16_t, double, int16_t, int16_t*) {
        return Fail();
    };
    t.Get_DAQ_Device_Info = [](int16_t, uint32_t, uint32_t*) { return Fail(); };
    t.SCXI_ModuleID_Read = [](int16_t, int16_t, int32_t*) { return Fail(); };
    return d;
}

daq::BoardTables RecordingBoards() {
    daq::BoardTables t;
    daq::BoardInfo& dac = t.DacBoards[0];
    dac.device = 5;
    dac.channels = 8;
    dac.readingMin = 0;
    dac.readingMax = 4095;
    dac.readingMid = 2048;
    dac.zeroOffset = 2048;
    dac.voltsMin = -10.0;
    dac.voltsMax = 9.9951171875;
    t.dacCount = 1;
    daq::BoardInfo& adc = t.AdcBoards[0];
    adc.device = 1;
    adc.channels = 8;
    adc.readingMin = 0;
    adc.readingMax = 65535;
    adc.readingMid = 32768;
    adc.zeroOffset = 32768;
    adc.voltsMin = -32768.0;
    adc.voltsMax = 32767.0;
    adc.gains = {1.0f};
    t.adcCount = 1;
    return t;
}

RecordingFixture::RecordingFixture() {
    daq.averaging.GetVoltageAveragingTimes = 1;
    daq.averaging.GetVoltageAveragingStart = 0;
    daq.averaging.GetCurrentAveragingTimes = 1;
    daq::ResizeAveragingArray(daq);
    daq::InitCurrentReadings(daq);
}

void RecordingFixture::BindCurrent(int i, std::int16_t kind, int channel) {
    daq::VirtualCurrent& c = daq.EditChannels().VirtualCurrents[static_cast<std::size_t>(i)];
    c.kind = kind;
    c.DACSlot = kTestDac;
    c.DACChan = static_cast<std::int16_t>(channel);
    c.R = 1.0f;
    c.ADCGain = 1.0f;
    c.extGain = 1.0f;
}

void RecordingFixture::BindVoltmeter(int v, const char* comment, float extGain) {
    daq::VirtualVoltage& vm = daq.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
    vm.kind = daq::VoltagePositive;
    vm.comment.Assign(comment);
    vm.ADCSlot = kTestAdc;
    vm.ADCChan = static_cast<std::int16_t>(v);
    vm.ADCGain = 1.0f;
    vm.extGain = extGain;
}

} // namespace quorbit::testing
