#include "thermo_bench.h"

#include <cmath>
#include <utility>

namespace quorbit::thermo::testing {

namespace {

struct Cryostat {
    CryostatScript script;
    std::uint16_t bias = kBiasZero;
    long sensorReadings = 0;

    double Temperature() const {
        return script.temperature ? script.temperature(sensorReadings) : 0.0;
    }
};

Cryostat& Bench() {
    static Cryostat bench;
    return bench;
}

constexpr std::int16_t kDacDevice = 5;
constexpr std::int16_t kAdcDevice = 1;

std::int16_t Counts(double volts) {
    const double counts = std::round(volts / kAdcVoltsPerCount);
    return static_cast<std::int16_t>(std::fmax(-32768.0, std::fmin(32767.0, counts)));
}

int16_t AiRead(int16_t device, int16_t chan, int16_t, int16_t* reading) {
    if (device != kAdcDevice || reading == nullptr)
        return -1;
    Cryostat& b = Bench();
    const double kelvin = b.Temperature();
    if (chan == kSensorChannel) {
        *reading = Counts(b.script.sensorVolts ? b.script.sensorVolts(kelvin) : 0.0);
        ++b.sensorReadings;
        return 0;
    }
    if (chan != kJunctionChannel)
        return -1;
    const double ic = b.script.criticalReadings ? b.script.criticalReadings(kelvin) : 1e9;
    const double above = static_cast<double>(b.bias) - kBiasZero;
    *reading = std::fabs(above) < ic
                   ? 0
                   : Counts(above > 0 ? kJunctionSwitchedVolts : -kJunctionSwitchedVolts);
    return 0;
}

int16_t AoWrite(int16_t device, int16_t chan, int16_t value) {
    if (device != kDacDevice || chan != 0 || value < -2048 || value > 2047)
        return -1;
    Bench().bias = static_cast<std::uint16_t>(value + kBiasZero);
    return 0;
}

} // namespace

void UseCryostat(CryostatScript script) {
    Cryostat& b = Bench();
    b.script = std::move(script);
    b.bias = kBiasZero;
    b.sensorReadings = 0;
}

std::uint16_t CryostatBias() {
    return Bench().bias;
}
long ThermometerReadings() {
    return Bench().sensorReadings;
}
double CryostatTemperature() {
    return Bench().Temperature();
}

daq::BoardTables CryostatBoards() {
    daq::BoardTables t;
    daq::BoardInfo& adc = t.AdcBoards[kBenchAdc];
    adc.device = kAdcDevice;
    adc.channels = 8;
    adc.readingMin = 0;
    adc.readingMax = 65535;
    adc.readingMid = 32768;
    adc.zeroOffset = 32768;
    adc.voltsMin = -3.2768;
    adc.voltsMax = 3.2767;
    adc.gains = {1.0f};
    t.adcCount = 1;
    daq::BoardInfo& dac = t.DacBoards[kBenchDac];
    dac.device = kDacDevice;
    dac.channels = 1;
    dac.readingMin = 0;
    dac.readingMax = 4095;
    dac.readingMid = kBiasZero;
    dac.zeroOffset = kBiasZero;
    dac.voltsMin = -10.0;
    dac.voltsMax = 10.0 * 2047.0 / 2048.0;
    t.dacCount = 1;
    return t;
}

const DaqDriver& CryostatDriver() {
    static const DaqDriver table = [] {
        DaqDriver d{};
        d.AI_Read = &AiRead;
        d.AO_Write = &AoWrite;
        return d;
    }();
    return table;
}

} // namespace quorbit::thermo::testing
