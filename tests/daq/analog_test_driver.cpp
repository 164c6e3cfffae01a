// The scripted driver. Like any driver library it keeps its state for as
// long as it stays loaded.
#include "analog_test_driver.h"

#include <vector>

namespace {

// The script and the call log that the exported functions share. DAQ_OP fails until a test scripts
// a status, because daqOpStatus starts at -1, whereas AI_READ and the two write functions succeed
// by default.
struct Script {
    std::vector<int16_t> readings;
    std::size_t next = 0;
    uint32_t failures = 0;
    int16_t daqOpStatus = -1;
    std::vector<AnalogTestCall> calls;

    // AI_READ and DAQ_OP share the position in next, so readings used by one are not seen again by
    // the other until the list starts over. With {5, 7} scripted, three calls give 5, 7, 5.
    int16_t NextReading() {
        if (readings.empty())
            return 0;
        const int16_t r = readings[next];
        next = (next + 1) % readings.size();
        return r;
    }
};

Script& State() {
    static Script script;
    return script;
}

// Value-initialization zeroes the fields set neither here nor by the caller, so those a function
// has no use for read as 0 in the log.
AnalogTestCall Call(int16_t function, int16_t device, int16_t chan) {
    AnalogTestCall c{};
    c.function = function;
    c.device = device;
    c.chan = chan;
    return c;
}

} // namespace

#define EXPORT extern "C" ANALOG_TEST_API

EXPORT void ANALOG_SCRIPT_RESET(void) {
    State() = Script{};
}

EXPORT void ANALOG_SCRIPT_READINGS(const int16_t* readings, uint32_t count) {
    State().readings.assign(readings, readings + count);
    // A position left over from a longer list could lie past the end of the new one.
    State().next = 0;
}

EXPORT void ANALOG_SCRIPT_FAILURES(uint32_t failures) {
    State().failures = failures;
}

EXPORT void ANALOG_SCRIPT_DAQ_OP_STATUS(int16_t status) {
    State().daqOpStatus = status;
}

EXPORT uint32_t ANALOG_CALL_COUNT(void) {
    return static_cast<uint32_t>(State().calls.size());
}

EXPORT int16_t ANALOG_CALL(uint32_t index, AnalogTestCall* call) {
    // Index 0 is the oldest call since the last reset. A bad index or a null pointer returns 0 and
    // leaves *call alone.
    if (index >= State().calls.size() || call == nullptr)
        return 0;
    *call = State().calls[index];
    return 1;
}

EXPORT int16_t AI_READ(int16_t device, int16_t chan, int16_t gain, int16_t* reading) {
    AnalogTestCall c = Call(ANALOG_AI_READ, device, chan);
    c.gain = gain;
    // Logged before the failure check, so a call that is made to fail still appears in the log. A
    // failed read uses up no reading and leaves *reading as it was.
    State().calls.push_back(c);
    if ((State().failures & ANALOG_FAIL_AI_READ) != 0)
        return -1;
    *reading = State().NextReading();
    return 0;
}

EXPORT int16_t AO_WRITE(int16_t device, int16_t chan, int16_t value) {
    AnalogTestCall c = Call(ANALOG_AO_WRITE, device, chan);
    c.value = value;
    State().calls.push_back(c);
    return (State().failures & ANALOG_FAIL_AO_WRITE) != 0 ? -1 : 0;
}

EXPORT int16_t DAQ_OP(int16_t device, int16_t chan, int16_t gain, int16_t* buffer, uint32_t count,
                      double rate) {
    AnalogTestCall c = Call(ANALOG_DAQ_OP, device, chan);
    c.gain = gain;
    c.count = count;
    c.rate = rate;
    State().calls.push_back(c);
    // A positive status still fills the buffer and is then returned. With fresh readings {1, 2, 3}
    // and a count of 4 the buffer gets 1, 2, 3, 1, and the next reading handed out is 2.
    if (State().daqOpStatus < 0)
        return State().daqOpStatus;
    for (uint32_t k = 0; k < count; ++k)
        buffer[k] = State().NextReading();
    return State().daqOpStatus;
}

EXPORT int16_t SCXI_AO_WRITE(int16_t chassis, int16_t slot, int16_t chan, int16_t opCode,
                             int16_t range, double voltCurrent, int16_t value, int16_t* written) {
    AnalogTestCall c = Call(ANALOG_SCXI_AO_WRITE, chassis, chan);
    c.slot = slot;
    c.opCode = opCode;
    c.range = range;
    c.voltCurrent = voltCurrent;
    c.value = value;
    State().calls.push_back(c);
    if ((State().failures & ANALOG_FAIL_SCXI_AO_WRITE) != 0)
        return -1;
    *written = value;
    return 0;
}

// From here down the functions fail without being logged and without touching their output
// pointers, so calls to them do not show in ANALOG_CALL_COUNT.
EXPORT int16_t GET_NI_DAQ_VERSION(uint32_t*) {
    return -1;
}
EXPORT int16_t AO_VSCALE(int16_t, int16_t, double, int16_t*) {
    return -1;
}
EXPORT int16_t WFM_SCALE(int16_t, int16_t, uint32_t, double, double*, int16_t*) {
    return -1;
}
EXPORT int16_t WFM_RATE(double, int16_t, int16_t*, uint32_t*) {
    return -1;
}
EXPORT int16_t WFM_LOAD(int16_t, int16_t, int16_t*, int16_t*, uint32_t, uint32_t, int16_t) {
    return -1;
}
EXPORT int16_t WFM_GROUP_CONTROL(int16_t, int16_t, int16_t) {
    return -1;
}
EXPORT int16_t WFM_GROUP_SETUP(int16_t, int16_t, int16_t*, int16_t) {
    return -1;
}
EXPORT int16_t WFM_CLOCKRATE(int16_t, int16_t, int16_t, int16_t, uint32_t, int16_t) {
    return -1;
}
EXPORT int16_t SCXI_GET_CHASSIS_INFO(int16_t, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*) {
    return -1;
}
EXPORT int16_t AI_VSCALE(int16_t, int16_t, int16_t, double, double, int16_t, double*) {
    return -1;
}
EXPORT int16_t GET_DAQ_DEVICE_INFO(int16_t, uint32_t, uint32_t*) {
    return -1;
}
EXPORT int16_t SCXI_MODULEID_READ(int16_t, int16_t, int32_t*) {
    return -1;
}
