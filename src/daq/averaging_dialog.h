// The Averaging Setup dialog (template 160, Options > Averaging): the
// averaging table run by the table-driven dialog procedure, with a hook that
// keeps the sample rate editable only while the buffered acquisition is
// chosen, and that refuses counts which would leave no sample to average.
#pragma once

#include <string_view>

#include "daq/analog_io.h"
#include "platform/dialog.h"
#include "platform/host.h"

namespace quorbit::daq {

constexpr int kAveragingSetupTemplate = 160;

// The rate field and its label are enabled exactly when "Use Turbo (if
// possible)" is checked.
void ApplyTurboEnableRule(platform::Dialog& dialog);

// The rule of OK and Save on the four count fields as they stand: N of
// 1-32766 and S of at most (N - 1) / 2, currents first. A field that does not
// hold a number breaks the rule too. Returns 0, or the control of the first
// offending field, which is flagged (error beep, focus, text selected).
int CheckAveragingFields(platform::Host& host, platform::Dialog& dialog);

// Runs the dialog on the averaging settings, with Save and Load on the
// settings file at `settingsPath`, then sizes the sample buffer for the
// counts now in force (whatever way the dialog ended). Returns what the table
// dialog returned: 1 OK, 0 Cancel, -1 when it could not be created.
int RunAveragingSetup(DaqState& daq, platform::WindowHandle owner, std::string_view settingsPath);

} // namespace quorbit::daq
