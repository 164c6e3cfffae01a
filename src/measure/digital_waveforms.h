// The digital waveform measurement: every waveform current steps through
// its program sample by sample and every connected voltmeter is read after
// each sample, so that a circuit's response to the waveforms is recorded as
// one curve per voltmeter against time in logic units.
#pragma once

#include "measure/measurement.h"
#include "platform/dialog.h"

namespace quorbit::measure {

// Command 154 runs it from template 156 over the stored sweep of slot 0.
constexpr int kWaveformsCommand = 154;
constexpr const char* kWaveformsTitle = "WaveForms Genarators";

// What it says when no current plays a waveform, or no voltmeter is connected.
extern const char* const kNoWaveformMessage;
extern const char* const kNoWaveformVoltageMessage;

// 0 when it cannot start (no waveform, no voltmeter, too many samples),
// after saying why; else 1. Escape keeps the curves from five samples on.
int MeasureWaveforms(MeasureContext& context, platform::Dialog& dialog);

// The dialog's Generator box for this measurement: the continuous output of
// every program through the boards' waveform generator. Start gives the
// generator's code (negative: not running).
int StartWaveformGenerator(MeasureContext& context);
void StopWaveformGenerator(MeasureContext& context);

// The descriptor command 154 fills.
MeasurementDescriptor WaveformsDescriptor(MeasureState& state);

} // namespace quorbit::measure
