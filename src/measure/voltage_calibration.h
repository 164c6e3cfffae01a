// The calibration of a voltage standard against a Josephson junction biased
// on a Shapiro step. The operator sets the switches of the current source,
// the standard-cell switch and the measurement unit (positions MSQ 1-10,
// dividers, a microvoltmeter) as the program asks; at each position the one
// connected voltmeter is averaged and its scatter checked against a limit.
// Every level is measured with both polarities of the bias current; half
// their difference removes the thermal voltages. The results go into the
// protocol file calibrat.txt beside the settings file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "measure/measurement.h"
#include "platform/dialog.h"

namespace quorbit::measure {

constexpr int kCalibrationCommand = 209;
constexpr const char* kCalibrationTitle = "Voltage Calibration";
constexpr const char* kProtocolFileName = "calibrat.txt";
// The conventional Josephson constant K_J-90 = 483597.9 GHz/V.
constexpr double kJosephsonConstant = 4.835979e14; // Hz/V

// Results of MeasureLevel.
constexpr int kLevelAborted = 2;
constexpr int kLevelAccepted = 7;

struct LevelResult {
    double mean = 0.0;  // V
    double sigma = 0.0; // V
};

// One averaged level: the prompt (OK/Cancel), the settle delay with the
// voltage rows kept live, Averaging_N readings DelayBetween apart, and the
// Yes/No/Cancel question when the scatter is above the limit (Yes measures
// again from the prompt, No accepts). kLevelAborted or kLevelAccepted.
int MeasureLevel(MeasureContext& context, platform::Dialog& dialog, int voltmeter,
                 std::string_view prompt, std::string_view title, std::uint16_t settleDelay,
                 double sigmaLimit, LevelResult& result);

// Ten divider positions, titled "<base>/<position>": prompts[0..9] are the
// positions 1..10; upward runs them 1..10, downward 10..1. The result is the
// sum of the ten means and the root of the sum of the squared sigmas. 0 when
// aborted, else 1.
int MeasureDividerSeries(MeasureContext& context, platform::Dialog& dialog, int voltmeter,
                         const std::array<std::string, 10>& prompts, std::string_view baseTitle,
                         std::uint16_t settleDelay, double sigmaLimit, bool upward,
                         LevelResult& result);

// The prompts of the measurement unit's positions: level 1-10 (for the
// divider levels 3-8, position 1-10), and the two microvoltmeter levels.
std::string CalibrationPrompt(int level, int position = 0);
std::string MicrovoltmeterPrompt(int which); // 1 or 2

// What one run measured, indexed 1-10 by MSQ level (0 unused).
struct CalibrationLevels {
    std::array<double, 11> P{}, M{};   // means with direct and opposite polarity, V
    std::array<double, 11> SP{}, SM{}; // their scatter times the level factor
};

// The protocol computed from one run's levels, alpha1 and the settings.
std::string CalibrationProtocol(const CalibrationLevels& levels, double alpha1,
                                const VoltageCalibrationOptions& options);

// Command 209: 0 when not started or aborted (nothing written, picture
// unchanged), 1 when the run ended: the protocol was written (or, when it
// could not be, that was reported) and shown, the picture cleared and named
// "Protocol".
int CalibrateVoltage(MeasureContext& context, platform::Dialog& dialog);

MeasurementDescriptor CalibrationDescriptor();

} // namespace quorbit::measure
