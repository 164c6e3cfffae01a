#include "simulator.h"

#include <cmath>
#include <cstdlib>

namespace benchsim {
namespace {

constexpr int ReadingLow = -2048;
constexpr int ReadingHigh = 2047;

constexpr int ChanCurrentMonitor = 0;
constexpr int ChanJunctionVoltage = 1;
constexpr int ChanCurrent = 4;
constexpr int ChanField = 6;

int Clamp12(int value) {
    if (value < ReadingLow)
        return ReadingLow;
    if (value > ReadingHigh)
        return ReadingHigh;
    return value;
}

// Fraunhofer pattern of the junction: the critical current falls to its
// residual 60 units at every flux quantum (x = k pi).
double CriticalCurrent(int field) {
    if (field == 0)
        return 1560.0;
    const double x = 0.01 * field;
    return 1500.0 * std::fabs(std::sin(x) / x) + 60.0;
}

// Current at which the return branch jumps back to the ohmic branch.
double ReturnSwitchingCurrent(int field) {
    if (field == 0)
        return 800.0;
    const double x = field / 150.0;
    return 600.0 * std::fabs(std::sin(x) / x) + 200.0;
}

int ReadCurrent(SimState& state) {
    return ReadJunctionChannel(state, ChanCurrent);
}
int ReadField(SimState& state) {
    return ReadJunctionChannel(state, ChanField);
}

// Each read of I or H below is a new noisy measurement, as a real bench would
// see it; the hysteresis therefore flickers near its thresholds.
void JunctionTransition(SimState& state) {
    switch (state.junction) {
    case JunctionState::ZeroVoltage: {
        const double critical = CriticalCurrent(ReadField(state));
        if (std::abs(ReadCurrent(state)) > critical)
            state.junction = JunctionState::Ohmic;
        break;
    }
    case JunctionState::Ohmic:
        if (std::abs(ReadCurrent(state)) < 200)
            state.junction = JunctionState::ReturnBranch;
        break;
    case JunctionState::ReturnBranch: {
        const int field = ReadField(state);
        if (std::abs(ReadCurrent(state)) < 50) {
            state.junction = JunctionState::ZeroVoltage;
            break;
        }
        const double switching = ReturnSwitchingCurrent(field);
        if (std::abs(ReadCurrent(state)) > switching)
            state.junction = JunctionState::Ohmic;
        break;
    }
    }
}

int JunctionVoltage(SimState& state) {
    JunctionTransition(state);
    switch (state.junction) {
    case JunctionState::ZeroVoltage:
        return 1;
    case JunctionState::Ohmic:
        return ReadCurrent(state);
    case JunctionState::ReturnBranch: {
        // Quasiparticle branch: a gap voltage of 100 units plus a tenth of the
        // current; integer division truncates toward zero like the model asks.
        const int current = ReadCurrent(state);
        if (current == 0)
            return 0;
        return (current > 0 ? 100 : -100) + current / 10;
    }
    }
    return 0;
}

int16_t* OutputRegisters(SimState& state, int16_t device, int& count) {
    switch (device) {
    case 3:
        count = 2;
        return state.device3Outputs;
    case 4:
        count = 6;
        return state.device4Outputs;
    case 7:
        count = 2;
        return state.device7Outputs;
    default:
        count = 0;
        return nullptr;
    }
}

} // namespace

void ClearOutputs(SimState& state) {
    for (auto& r : state.device3Outputs)
        r = 0;
    for (auto& r : state.device4Outputs)
        r = 0;
    for (auto& r : state.device7Outputs)
        r = 0;
}

int NoiseDraw(SimState& state) {
    state.seed = state.seed * 214013u + 2531011u;
    const int output = static_cast<int>((state.seed >> 16) & 0x7FFFu);
    return output % 10 - 5;
}

bool DeviceTypeCode(int16_t device, uint32_t& typeCode) {
    switch (device) {
    case 3:
        typeCode = 39; // AT-MIO-16XE-50
        return true;
    case 4:
        typeCode = 15; // AT-AO-6
        return true;
    case 7:
        typeCode = 31234; // not a catalogue board: named by nidaq.ini, if at all
        return true;
    default:
        return false;
    }
}

bool ScaleInput(int16_t device, int16_t chan, int16_t reading, double& volts) {
    if (device == 3 && chan >= 0 && chan <= 7) {
        volts = reading * (10.0 / 32768.0);
        return true;
    }
    if (device == 7 && chan >= 0 && chan <= 15 && reading >= ReadingLow && reading <= ReadingHigh) {
        volts = reading * (10.0 / 2048.0);
        return true;
    }
    return false;
}

bool ScaleOutput(int16_t device, int16_t chan, double volts, int16_t& value) {
    double countsPerVolt = 0.0;
    bool inRange = false;
    // Device 3 refuses its nominal top value: the 16-bit DAC stops one count
    // short of +10 V and the bound is kept exclusive.
    switch (device) {
    case 3:
        inRange = chan >= 0 && chan <= 1 && volts >= -10.0 && volts < 9.99969482421875;
        countsPerVolt = 3276.8;
        break;
    case 4:
        inRange = chan >= 0 && chan <= 5 && volts >= -5.0 && volts <= 4.99755859375;
        countsPerVolt = 409.6;
        break;
    case 7:
        inRange = chan >= 0 && chan <= 1 && volts >= -2.0 && volts <= 1.9990234375;
        countsPerVolt = 1024.0;
        break;
    default:
        break;
    }
    if (!inRange)
        return false;
    value = static_cast<int16_t>(std::trunc(volts * countsPerVolt + 0.5));
    return true;
}

bool WriteOutput(SimState& state, int16_t device, int16_t chan, int16_t value) {
    int count = 0;
    int16_t* registers = OutputRegisters(state, device, count);
    if (registers == nullptr || chan < 0 || chan >= count)
        return false;
    if (device == 3) {
        // The 16-bit DAC keeps 12-bit resolution in its register.
        registers[chan] = static_cast<int16_t>(value / 16);
        return true;
    }
    if (value < ReadingLow || value > ReadingHigh)
        return false;
    registers[chan] = value;
    return true;
}

bool ReadInput(SimState& state, int16_t device, int16_t chan, int16_t& reading) {
    if (device == 3 && chan >= 0 && chan <= 7) {
        reading = static_cast<int16_t>(ReadJunctionChannel(state, chan) * 16);
        return true;
    }
    if (device == 7 && chan >= 0 && chan <= 15) {
        reading = static_cast<int16_t>(NoiseDraw(state));
        return true;
    }
    return false;
}

int ReadJunctionChannel(SimState& state, int channel) {
    int value = 0;
    switch (channel) {
    case ChanCurrentMonitor:
        value = 9 * state.device3Outputs[0] / 10;
        break;
    case ChanJunctionVoltage:
        value = JunctionVoltage(state);
        break;
    case ChanCurrent:
        value = state.device3Outputs[0];
        break;
    case ChanField:
        value = state.device3Outputs[1];
        break;
    default:
        break;
    }
    return Clamp12(value + NoiseDraw(state));
}

} // namespace benchsim
