/*
 * Keeps one scripted sample in a function-local static and answers the driver's calls from it.
 * AoWrite stores a bias or field reading there, and the next AiRead hands both to the script and
 * turns its volts into a 16-bit code. The state outlives a test, so UseSample has to run before a
 * test that needs its own script and both outputs at 0 A.
 */
#include "sample_driver.h"

#include <cmath>
#include <utility>

namespace quorbit::measure::testing {

namespace {

struct SampleBench {
    SampleVolts volts;
    std::uint16_t bias = kSampleZero;
    std::uint16_t field = kSampleZero;
};

SampleBench& Bench() {
    static SampleBench bench;
    return bench;
}

constexpr std::int16_t kDacDevice = 5;
constexpr std::int16_t kAdcDevice = 1;

int16_t AiRead(int16_t device, int16_t chan, int16_t, int16_t* reading) {
    if (device != kAdcDevice || reading == nullptr)
        return -1;
    SampleBench& b = Bench();
    const double v = b.volts ? b.volts(b.bias, b.field) : 0.0;
    // Rounded, then clipped: 10 V would be 32768 counts, one more than an int16_t holds, and reads
    // as 32767.
    const double counts = std::round(v / kSampleVoltsPerCount);
    *reading = static_cast<std::int16_t>(std::fmax(-32768.0, std::fmin(32767.0, counts)));
    return 0;
}

int16_t AoWrite(int16_t device, int16_t chan, int16_t value) {
    if (device != kDacDevice || chan < 0 || chan > 1 || value < -2048 || value > 2047)
        return -1;
    // The driver takes signed codes while the sample sees readings from 0: -2048 becomes 0, 0
    // becomes 2048 and 2047 becomes 4095.
    const auto reading = static_cast<std::uint16_t>(value + kSampleZero);
    (chan == 0 ? Bench().bias : Bench().field) = reading;
    return 0;
}

daq::BoardInfo Board(std::int16_t device, std::int16_t channels, std::uint16_t readingMax,
                     std::uint16_t zero) {
    daq::BoardInfo b;
    b.device = device;
    b.channels = channels;
    b.readingMin = 0;
    b.readingMax = readingMax;
    b.readingMid = zero;
    b.zeroOffset = zero;
    b.voltsMin = -10.0;
    // The top reading lies one step short of 10 V: 10 * (4095 - 2048) / 2048 = 9.995 V for the
    // DAC.
    b.voltsMax = 10.0 * (readingMax - zero) / zero;
    return b;
}

} // namespace

void UseSample(SampleVolts sample) {
    SampleBench& b = Bench();
    b.volts = std::move(sample);
    b.bias = kSampleZero;
    b.field = kSampleZero;
}

std::uint16_t SampleBias() {
    return Bench().bias;
}
std::uint16_t SampleField() {
    return Bench().field;
}

daq::BoardTables SampleBoards() {
    daq::BoardTables t;
    t.AdcBoards[kSampleAdc] = Board(kAdcDevice, 8, 65535, 32768);
    t.AdcBoards[kSampleAdc].gains = {1.0f};
    t.adcCount = 1;
    t.DacBoards[kSampleDac] = Board(kDacDevice, 2, 4095, kSampleZero);
    t.dacCount = 1;
    return t;
}

const DaqDriver& SampleDriver() {
    static const DaqDriver table = [] {
        DaqDriver d{};
        d.AI_Read = &AiRead;
        d.AO_Write = &AoWrite;
        return d;
    }();
    return table;
}

} // namespace quorbit::measure::testing
