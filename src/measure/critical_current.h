// The critical current of a junction against the magnetic field: for each
// step of the Sweep 2 current (the field coil) the largest bias of the
// Sweep/Define Ic current that the sample carries before its voltage
// changes state, one curve per connected voltmeter (x: the field current,
// y: the bias current, both in amperes). Ic(H) looks for the bias at which
// the voltage leaves zero; Imax(H) for the bias at which it leaves the
// resonant step at StepVoltage, recorded only where the sample really sat
// on the step. Each search starts from the bias found at the previous
// field point, so the critical current is tracked along the sweep.
#pragma once

#include "measure/measurement.h"
#include "platform/dialog.h"

namespace quorbit::measure {

// 0 when a required channel is missing (after saying so), else 1. A failed
// search says why; it and Escape keep the field points measured so far when
// there are at least five. The currents always go back where they were.
int MeasureIcH(MeasureContext& context, platform::Dialog& dialog);
int MeasureIcHForStep(MeasureContext& context, platform::Dialog& dialog);
// The grayed "Ic(H) with Reset": it measures nothing and returns 1.
int MeasureIcHWithReset(MeasureContext& context, platform::Dialog& dialog);

} // namespace quorbit::measure
