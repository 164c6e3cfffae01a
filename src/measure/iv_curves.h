// The I-V characteristic of a sample (one curve per connected voltmeter over
// one sweep of the Sweep/Define Ic current) and the family of such curves,
// one per step of the Sweep 2 current.
#pragma once

#include "measure/measurement.h"
#include "platform/dialog.h"

namespace quorbit::measure {

// 0 when a required channel is missing (after saying so), else 1; Escape
// stops the sweep at the next point and keeps what was measured.
int MeasureIVC(MeasureContext& context, platform::Dialog& dialog);
int MeasureIVF(MeasureContext& context, platform::Dialog& dialog);

} // namespace quorbit::measure
