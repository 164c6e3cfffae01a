// The measurement dialog (templates 156, 1550, 1556): the sweep settings,
// live current and voltage rows, AutoZero, and "Do It", which runs the
// descriptor's procedure while the dialog stays on screen so that the
// procedure can show its progress in the dialog's controls.
#pragma once

#include <cstdint>

#include "measure/measurement.h"
#include "platform/dialog.h"

namespace quorbit::measure {

constexpr int kIvTemplate = 156;
constexpr int kFamilyTemplate = 1550;
constexpr int kPointsTemplate = 1556;

// Control numbers of the templates.
namespace ctl {
constexpr int AutoZero = 1034;
constexpr int ResetCurrents = 1035;
constexpr int Generator = 1234;
// Sweep 1.
constexpr int Symmetric1 = 1236;
constexpr int Reset1 = 1238;
constexpr int SetStart1 = 1036;
constexpr int SetStop1 = 1235;
constexpr int GoStart1 = 1242;
constexpr int GoStop1 = 1240;
constexpr int Exchange1 = 1241;
constexpr int TwoDirections1 = 1237;
constexpr int Step1 = 1039;
constexpr int StepSpin1 = 1038;
constexpr int Points = 1040;
// Sweep 2.
constexpr int Symmetric2 = 1226;
constexpr int Reset2 = 1041;
constexpr int SetStart2 = 1042;
constexpr int SetStop2 = 1043;
constexpr int GoStart2 = 1138;
constexpr int GoStop2 = 1076;
constexpr int Exchange2 = 1140;
constexpr int TwoDirections2 = 206;
constexpr int Step2 = 1044;
constexpr int StepSpin2 = 1045;      // template 1550
constexpr int NumberOfPoints = 1045; // template 1556
constexpr int Curves = 1046;
constexpr int Memory = 1195;
constexpr int Temperature = 1243;
// Rows.
constexpr int CurrentScroll = 3200;
constexpr int CurrentValue = 3400;
constexpr int CurrentLabel = 900;
constexpr int CurrentRowsScroll = 1178;
constexpr int VoltageIndicator = 3600;
constexpr int VoltageLabel = 950;
constexpr int VoltageRowsScroll = 1179;
// The sweeps in amperes of the swept current, beside the sweep groups: the
// start, stop and step texts of sweep 1 and of sweep 2, each with its label
// (960-962 and 963-965).
constexpr int SweepAmps1 = 1250; // 1250 start, 1251 stop, 1252 step
constexpr int SweepAmps2 = 1253; // 1253 start, 1254 stop, 1255 step
constexpr int SweepAmpsFirst = 1250;
constexpr int SweepAmpsLast = 1255;
constexpr int SweepAmpsLabel1 = 960;
constexpr int SweepAmpsLabel2 = 963;
} // namespace ctl

constexpr int kMeasureTimer = 1;
constexpr unsigned kMeasureTimerPeriod = 250; // ms

// Runs the dialog modally over the main window with the descriptor
// (context.state.descriptor is set to it). Returns the procedure's result,
// 0 when the user cancelled or refused to go on without undo, -1 when the
// template is missing or the dialog cannot be created.
int RunMeasurementDialog(MeasureContext& context, int templateNumber,
                         const MeasurementDescriptor& descriptor);

// Progress operations for the procedures.
// "%u/%u" of done and PointCount into the Points display, then the rows of
// the current's group.
void ShowPointProgress(MeasureContext& context, platform::Dialog& dialog, unsigned done,
                       int current);
// The same with CurveCount into the Curves display.
void ShowCurveProgress(MeasureContext& context, platform::Dialog& dialog, unsigned done,
                       int current);
// Percent as value and "%3d %%" as text of the progress Indicator.
void ShowPercent(MeasureContext& context, platform::Dialog& dialog, int percent);
// The rows of the given current and its group (-1: all), then the measured
// current of every shown row.
void RefreshCurrentRows(MeasureContext& context, platform::Dialog& dialog, int current);
// A fresh reading of every shown voltmeter, less its zero.
void RefreshVoltageRows(MeasureContext& context, platform::Dialog& dialog);

// The dialog's procedure; public for the tests, which drive it over the
// fake window system.
class MeasureDialog : public platform::DialogProcedure {
public:
    explicit MeasureDialog(MeasureContext& context) : c_(context) {}
    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;
    void OnScroll(platform::Dialog& dialog, int control, int code, int position) override;
    void OnTimer(platform::Dialog& dialog, int timer) override;
    void OnClose(platform::Dialog& dialog) override { Finish(dialog, false); }

private:
    SweepRange& Working1() { return c_.state.sweeps[kWorkingSweep1]; }
    SweepRange& Working2() { return c_.state.sweeps[kWorkingSweep2]; }
    void FillCurrentRows(platform::Dialog& dialog);
    void FillVoltageRows(platform::Dialog& dialog);
    void RecomputeSweep(platform::Dialog& dialog, int which, bool stepCorrected = false);
    // Writes a step raised or corrected while its field had the focus, once
    // it has lost it (or at once).
    void ShowPendingSteps(platform::Dialog& dialog, bool evenWithFocus);
    void ShowSweepAmps(platform::Dialog& dialog, int which);
    void GeneratorClicked(platform::Dialog& dialog);
    void PrimitiveGeneratorPass();
    void RecomputeMemory(platform::Dialog& dialog);
    void StepChanged(platform::Dialog& dialog, int which);
    void SetEnd(platform::Dialog& dialog, int which, bool isStart);
    void SymmetricChanged(platform::Dialog& dialog, int which);
    void GoTo(platform::Dialog& dialog, int which, bool toStart);
    void ResetCurrents(platform::Dialog& dialog);
    void AutoZero(platform::Dialog& dialog);
    // "Do It" runs only when every number field holds a number; else the
    // first that does not is named in a message and gets the focus.
    bool NumberFieldsHoldNumbers(platform::Dialog& dialog);
    void Finish(platform::Dialog& dialog, bool run);

    MeasureContext& c_;
    bool ready_ = false;                   // the counts are recomputed only after the fields exist
    bool generating_ = false;              // the primitive generator runs
    bool pendingStep_[2] = {false, false}; // a step to show once its field loses the focus
};

} // namespace quorbit::measure
