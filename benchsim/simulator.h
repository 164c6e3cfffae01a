// The simulated bench: three boards and a tunnel junction in a magnetic field.
// Device 3 carries the junction: DAC channel 0 drives the junction current,
// DAC channel 1 the field coil, and its ADC channels read them back.
#pragma once

#include <cstdint>

namespace benchsim {

enum class JunctionState : int { ZeroVoltage = 0, Ohmic = 1, ReturnBranch = 2 };

// Output registers hold 12-bit DAC units (-2048..2047) on every board.
struct SimState {
    int16_t device3Outputs[2] = {};
    int16_t device4Outputs[6] = {};
    int16_t device7Outputs[2] = {};
    JunctionState junction = JunctionState::ZeroVoltage;
    uint32_t seed = 1;
};

void ClearOutputs(SimState& state);

// One noise draw, -5..4, from the bench's random generator.
int NoiseDraw(SimState& state);

bool DeviceTypeCode(int16_t device, uint32_t& typeCode);

bool ScaleInput(int16_t device, int16_t chan, int16_t reading, double& volts);
bool ScaleOutput(int16_t device, int16_t chan, double volts, int16_t& value);

bool WriteOutput(SimState& state, int16_t device, int16_t chan, int16_t value);
bool ReadInput(SimState& state, int16_t device, int16_t chan, int16_t& reading);

// Value of a device-3 input channel in 12-bit units, noise included.
int ReadJunctionChannel(SimState& state, int channel);

} // namespace benchsim
