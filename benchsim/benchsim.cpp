#include "benchsim.h"

#include "simulator.h"

namespace {

constexpr int16_t Ok = 0;
constexpr int16_t Fail = -1;
constexpr uint32_t DeviceTypeInfo = 15300;

// The driver has no handle to carry its state, so the bench is one object for
// as long as the library is loaded. It is constant-initialised: loading the
// library is what sets registers, junction and noise seed to their start.
constinit benchsim::SimState Bench{};

int16_t Status(bool ok) {
    return ok ? Ok : Fail;
}

} // namespace

extern "C" {

int16_t LIBMAIN(void) {
    benchsim::ClearOutputs(Bench);
    return 1;
}

int16_t GET_NI_DAQ_VERSION(uint32_t* version) {
    if (version == nullptr)
        return Fail;
    *version = 0x00000500u;
    return Ok;
}

int16_t GET_DAQ_DEVICE_INFO(int16_t device, uint32_t infoType, uint32_t* value) {
    uint32_t code = 0;
    if (value == nullptr || infoType != DeviceTypeInfo || !benchsim::DeviceTypeCode(device, code))
        return Fail;
    *value = code;
    return Ok;
}

int16_t AI_READ(int16_t device, int16_t chan, int16_t gain, int16_t* reading) {
    int16_t result = 0;
    if (reading == nullptr || !benchsim::ReadInput(Bench, device, chan, result))
        return Fail;
    *reading = result;
    return Ok;
}

int16_t AI_VSCALE(int16_t device, int16_t chan, int16_t gain, double gainAdjust, double offset,
                  int16_t reading, double* volts) {
    double result = 0.0;
    if (volts == nullptr || !benchsim::ScaleInput(device, chan, reading, result))
        return Fail;
    *volts = result;
    return Ok;
}

int16_t AO_VSCALE(int16_t device, int16_t chan, double volts, int16_t* value) {
    int16_t result = 0;
    if (value == nullptr || !benchsim::ScaleOutput(device, chan, volts, result))
        return Fail;
    *value = result;
    return Ok;
}

int16_t AO_WRITE(int16_t device, int16_t chan, int16_t value) {
    return Status(benchsim::WriteOutput(Bench, device, chan, value));
}

// The bench has no buffered acquisition, no waveform generator and no SCXI
// chassis: the program sees them as absent.

int16_t DAQ_OP(int16_t device, int16_t chan, int16_t gain, int16_t* buffer, uint32_t count,
               double rate) {
    return Fail;
}

int16_t WFM_SCALE(int16_t device, int16_t chan, uint32_t count, double gain, double* volts,
                  int16_t* values) {
    return Fail;
}

int16_t WFM_RATE(double rate, int16_t units, int16_t* timebase, uint32_t* interval) {
    return Fail;
}

int16_t WFM_LOAD(int16_t device, int16_t nChans, int16_t* chans, int16_t* values, uint32_t count,
                 uint32_t iterations, int16_t mode) {
    return Fail;
}

int16_t WFM_GROUP_CONTROL(int16_t device, int16_t group, int16_t op) {
    return Fail;
}

int16_t WFM_GROUP_SETUP(int16_t device, int16_t nChans, int16_t* chans, int16_t group) {
    return Fail;
}

int16_t WFM_CLOCKRATE(int16_t device, int16_t group, int16_t clock, int16_t timebase,
                      uint32_t interval, int16_t mode) {
    return Fail;
}

int16_t SCXI_GET_CHASSIS_INFO(int16_t chassis, int16_t* type, int16_t* address, int16_t* commMode,
                              int16_t* commPath, int16_t* nSlots) {
    return Fail;
}

int16_t SCXI_MODULEID_READ(int16_t chassis, int16_t slot, int32_t* id) {
    return Fail;
}

int16_t SCXI_AO_WRITE(int16_t chassis, int16_t slot, int16_t chan, int16_t opCode, int16_t range,
                      double voltCurrent, int16_t value, int16_t* written) {
    return Fail;
}

} // extern "C"
