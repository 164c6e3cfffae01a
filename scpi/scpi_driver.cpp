/*
 * Offers the instruments through C functions shaped like those of a data-acquisition board's
 * driver. The reading and writing functions look up their channel in one shared Bench, hand it the
 * work and turn the outcome into 0 or -1. The scaling functions only compute, though they too
 * insist on a configured channel. Looking up a channel builds its device from the configuration on
 * first use, so the host need not call LIBMAIN first. The waveform and SCXI functions fail without
 * touching their arguments.
 */
#include "scpi_driver.h"

#include <cmath>
#include <cstring>

#include "scpi_instruments.h"

namespace {

constexpr int16_t Ok = 0;
constexpr int16_t Fail = -1;
constexpr uint32_t DeviceTypeInfo = 15300;
// One count of the 16-bit converters: 32768 counts make 10 V.
constexpr double kVoltsPerCount = 10.0 / 32768.0;
// The highest voltage with a count of its own. Full 10 V would be count 32768, one more than an
// int16_t holds.
constexpr double kDacMax = 10.0 * 32767.0 / 32768.0;

// The driver has no handle to carry its state: the instruments are one
// object for as long as the library is loaded, made on first use.
qscpi::Bench& Bench() {
    static qscpi::Bench bench;
    return bench;
}

} // namespace

extern "C" {

int16_t LIBMAIN(void) {
    // Discards the devices already built, so any Instrument pointer obtained earlier is invalid
    // afterwards.
    Bench().Reset();
    return 1;
}

int16_t GET_NI_DAQ_VERSION(uint32_t* version) {
    if (version == nullptr) {
        return Fail;
    }
    *version = 0x0100;
    return Ok;
}

int16_t GET_DAQ_DEVICE_INFO(int16_t device, uint32_t infoType, uint32_t* value) {
    // Open reads the configuration but contacts no instrument. It gives null for a number outside
    // the range and for a device without channels.
    const qscpi::Device* d = Bench().Open(device);
    if (value == nullptr || infoType != DeviceTypeInfo || d == nullptr) {
        return Fail;
    }
    *value = d->setup.type;
    return Ok;
}

int16_t AI_READ(int16_t device, int16_t chan, int16_t gain, int16_t* reading) {
    // The pointer belongs to the Bench and is used only within this call.
    qscpi::Instrument* in = Bench().Adc(device, chan);
    if (in == nullptr || reading == nullptr) {
        return Fail;
    }
    // Read stores an end value in reading for a value beyond the span and still reports failure.
    return Bench().Read(*in, gain, *reading) == 0 ? Ok : Fail;
}

int16_t AI_VSCALE(int16_t device, int16_t chan, int16_t gain, double gainAdjust, double offset,
                  int16_t reading, double* volts) {
    // The channel is looked up only to see that it exists; gain plays no part in the result.
    if (volts == nullptr || Bench().Adc(device, chan) == nullptr || !std::isfinite(gainAdjust) ||
        !std::isfinite(offset)) {
        return Fail;
    }
    *volts = (reading - offset) * kVoltsPerCount * gainAdjust;
    return Ok;
}

int16_t AO_VSCALE(int16_t device, int16_t chan, double volts, int16_t* value) {
    // Written as negated comparisons so that NaN, for which every comparison is false, is refused
    // too.
    if (value == nullptr || Bench().Dac(device, chan) == nullptr || !(volts >= -10.0) ||
        !(volts <= kDacMax)) {
        return Fail;
    }
    *value = static_cast<int16_t>(std::lround(volts * 3276.8));
    return Ok;
}

int16_t AO_WRITE(int16_t device, int16_t chan, int16_t value) {
    qscpi::Instrument* in = Bench().Dac(device, chan);
    if (in == nullptr) {
        return Fail;
    }
    return Bench().Write(*in, value) == 0 ? Ok : Fail;
}

int16_t DAQ_OP(int16_t device, int16_t chan, int16_t gain, int16_t* buffer, uint32_t count,
               double rate) {
    qscpi::Instrument* in = Bench().Adc(device, chan);
    if (in == nullptr || buffer == nullptr) {
        return Fail;
    }
    // The buffer is filled only when all count readings succeeded; a count of 0 fails.
    return Bench().Acquire(*in, gain, buffer, count) == 0 ? Ok : Fail;
}

// Instruments that play a waveform from a buffer exist, but the program's
// waveform output is a board's: it is not supported.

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

int16_t QUORBIT_DRIVER_REPORT(char* text, uint32_t size) {
    if (text == nullptr || size == 0) {
        return Fail;
    }
    bool allAnswer = true;
    const std::string report = Bench().Report(allAnswer);
    // One byte is kept for the terminating zero. Size 0 has been refused above, since size - 1
    // would wrap round to a huge number.
    const std::size_t n = std::min<std::size_t>(report.size(), size - 1);
    std::memcpy(text, report.data(), n);
    text[n] = '\0';
    return allAnswer ? 0 : 1;
}

} // extern "C"
