/*
 * Runs an operator-guided voltage calibration and turns its readings into a text protocol.
 * CalibrateVoltage checks that exactly one voltage is connected and hands over to Calibration,
 * whose Run goes through both current polarities, then the microvoltmeter gain, then the report.
 * Each level passes through MeasureLevel, and the divider levels reach it ten times through
 * MeasureDividerSeries. The means and scaled scatters gather in one CalibrationLevels, which
 * CalibrationProtocol reads only after all levels are accepted. An abort at any level returns
 * false up the chain, so Finish is not reached and nothing is written.
 */
#include "measure/voltage_calibration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "daq/analog_io.h"
#include "measure/measure_dialog.h"
#include "platform/text_viewer.h"
#include "shell/atomic_file.h"
#include "shell/message.h"

namespace quorbit::measure {

namespace {

namespace mb = platform::mb;

// Ends with a newline so that a Row can follow directly. Row itself adds none, so callers put "\n"
// between two rows.
std::string Header() {
    return "Unit \t\t Switch \t\t Position\n" + std::string(75, '-') + "\n";
}

std::string Row(std::string_view sw, std::string_view position) {
    return "Measurement unit \t " + std::string(sw) + "\t\t " + std::string(position);
}

// Starts with its own blank line, so it is appended straight to a Row that has no newline.
constexpr const char* kTuning = "\n\nTune the bias point to the middle of the step";

// The divider levels: which MSQ blank-padding and divider each one uses.
struct DividerLevel {
    const char* msq;     // the MSQ switch text with its own trailing blanks
    const char* divider; // the divider switch text
    bool tuning;         // positions 1, 5 and 10 end with the tuning sentence
};

// Levels 3 and 4 share Divider3, 5 and 7 share Divider1, 6 and 8 share Divider2. The directions
// chosen in Polarities depend on this pairing. The default branch also takes any other number, so
// callers must keep to 3-8.
DividerLevel DividerOf(int level) {
    switch (level) {
    case 3:
        return {"MSQ      ", "Divider3 ", true};
    case 4:
        return {"MSQ ", "Divider3 ", true};
    case 5:
    case 7:
        return {"MSQ      ", "Divider1 ", false};
    default: // 6, 8
        return {"MSQ      ", "Divider2 ", false};
    }
}

// The scatter of a level counts with the divider ratio in front of it.
double LevelFactor(int k) {
    switch (k) {
    case 2:
    case 3:
    case 4:
        return 100.0;
    case 5:
    case 6:
    case 9:
        return 10.0;
    default:
        return 1.0;
    }
}

// Waits `ms` with the voltage rows kept live (at least one refresh).
void SettleWithLiveRows(MeasureContext& c, platform::Dialog& dialog, std::uint16_t ms) {
    std::uint32_t mark = 0;
    daq::MarkTime(c.daq, &mark);
    // The test comes after the refresh, so the rows are updated once even when `ms` is 0.
    do {
        RefreshVoltageRows(c, dialog);
    } while (daq::Elapsed(c.daq, &mark, ms) == 0);
}

// The attribute lets GCC and Clang check the arguments against the format string, which a plain
// variadic function would not get. The buffer holds 511 characters and anything longer is cut
// silently, so long output must be split over several calls.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// When the folder can't be read, the bare name is returned, which the system resolves against the
// current folder anyway. The check for a trailing slash matters for the root: "/" gives
// "/calibrat.txt", not "//calibrat.txt".
std::string CurrentFolderPath(const char* name) {
    char folder[4096];
    if (getcwd(folder, sizeof folder) == nullptr)
        return name;
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + name;
}

// Writes the protocol through the program's one atomic writer: beside the
// target under a temporary name, flushed and renamed over it, so that a
// failed write leaves any old protocol intact. Empty on success, else the
// system's reason.
std::string WriteProtocolFile(const std::string& path, const std::string& text) {
    AtomicFileWriter file;
    // The chain stops at the first step that fails, so Commit, which replaces the old protocol, is
    // never tried after a failed Begin or Write.
    if (file.Begin(path) && file.Write(text) && file.Commit())
        return {};
    return std::strerror(file.errorCode());
}

// State of one run. It keeps references to the context, the dialog and the options, so it must not
// outlive them; CalibrateVoltage uses it as a local variable for that reason.
class Calibration {
public:
    Calibration(MeasureContext& c, platform::Dialog& dialog, int voltmeter)
        : c_(c), dialog_(dialog), v_(voltmeter), o_(c.options.voltageCalibration) {}

    int Run();

private:
    // The box has only an OK button and its answer is dropped, so the operator can't abort here.
    // The next chance is the prompt of the level that follows.
    bool Say(const char* text, const char* title) {
        ShowMessage(c_.ui.host, dialog_.Handle(), text, title, mb::Ok | mb::IconQuestion);
        return true;
    }
    // One single level into P[k] (plus) or M[k].
    bool Single(int k, bool plus, const char* title, std::uint16_t delay, float limit) {
        LevelResult r;
        if (MeasureLevel(c_, dialog_, v_, CalibrationPrompt(k), title, delay, limit, r) !=
            kLevelAccepted)
            return false;
        Store(k, plus, r);
        return true;
    }
    // Measures one divider level (3-8) over its ten positions and stores the combined result in
    // the P or M slot. On abort the slot keeps its old value.
    bool Series(int k, bool plus, bool upward) {
        std::array<std::string, 10> prompts;
        // Positions count from 1 and the array from 0, so position 10 goes to prompts[9].
        for (int i = 1; i <= 10; ++i)
            prompts[static_cast<std::size_t>(i - 1)] = CalibrationPrompt(k, i);
        // The options group the levels differently for delay and limit. Level 5 uses
        // DelayBeforeMSQ3456 with Sigma256, while level 7 uses DelayBeforeMSQ78 with Sigma789.
        const std::uint16_t delay = k <= 6 ? o_.DelayBeforeMSQ3456 : o_.DelayBeforeMSQ78;
        const float limit = k <= 4 ? o_.Sigma34 : k <= 6 ? o_.Sigma256 : o_.Sigma789;
        const std::string title = Format("%cMSQ%d", plus ? '+' : '-', k);
        LevelResult r;
        if (MeasureDividerSeries(c_, dialog_, v_, prompts, title, delay, limit, upward, r) == 0)
            return false;
        Store(k, plus, r);
        return true;
    }
    // The mean is stored as read and only the scatter is scaled. A sigma of 2E-7 V at level 3 is
    // kept as 2E-5, while its mean gets the factor 100 later, in CalibrationProtocol.
    void Store(int k, bool plus, const LevelResult& r) {
        const auto i = static_cast<std::size_t>(k);
        (plus ? levels_.P : levels_.M)[i] = r.mean;
        (plus ? levels_.SP : levels_.SM)[i] = r.sigma * LevelFactor(k);
    }
    bool Polarities();
    bool Microvoltmeter(double& alpha1);
    void Finish(double alpha1);

    MeasureContext& c_;
    platform::Dialog& dialog_;
    int v_;
    const VoltageCalibrationOptions& o_;
    CalibrationLevels levels_;
};

// Measures levels 1 to 10 with direct polarity, then 10 down to 1 with the opposite one. The ||
// chains stop at the first level that is aborted, so their order is the order of measurement.
bool Calibration::Polarities() {
    Say("Comparison of V_cal and MU Output.\nSet the following switches:\nUnit \t\t Switch \t\t "
        "Position\n---------------------------------------------------------------------------\n"
        "Current source \t Reverser \t \t ' + '\nStandart cell switch \t NE \t \t 2\nMeasurement "
        "unit \t Microvoltmetr \t Off\nMeasurement unit \t NE \t \t ' + ' \nMeasurement unit \t "
        "Input R \t\t 1",
        "Part 1: Direct polarity of current");
    if (!Single(1, true, "+MSQ1 : Comparison V_cal and MU Output", o_.DelayBeforeMSQ12910,
                o_.Sigma110))
        return false;
    Say("Set the following switches:\nUnit \t\t Switch \t\t "
        "Position\n---------------------------------------------------------------------------\n"
        "Measurement unit \t Microvoltmetr \t Off\nMeasurement unit \t NE \t \t 0",
        "Calibration of dividers");
    // The directions leave each divider where its next series begins. Level 3 runs Divider3 up to
    // 10 and level 4 brings it back to 1; level 5 leaves Divider1 at 10, where level 7 starts, and
    // levels 6 and 8 do the same with Divider2. Changing one flag means changing its partner.
    if (!Single(2, true, "+MSQ2 : Comparison on 10 mV level", o_.DelayBeforeMSQ12910,
                o_.Sigma256) ||
        !Series(3, true, true) || !Series(4, true, false) || !Series(5, true, true) ||
        !Series(6, true, true) || !Series(7, true, false) || !Series(8, true, false) ||
        !Single(9, true, "+MSQ9 : Comparison on 100 mV level", o_.DelayBeforeMSQ12910,
                o_.Sigma789) ||
        !Single(10, true, "+MSQ10: Comparison on 1000 mV level", o_.DelayBeforeMSQ12910,
                o_.Sigma110))
        return false;

    Say("Calibration of dividers.\nUnit \t\t Switch \t\t "
        "Position\n---------------------------------------------------------------------------\n"
        "Measurement unit \t Microvoltmetr \t Off\nMeasurement unit \t NE \t \t 0\nCurrent "
        "sourse   \t Reverser \t\t ' - '\n\nChangePolarity of bias current",
        "Part 2: Opposite polarity of current");
    // Retraces the first pass backwards: every series runs opposite to its direct-polarity
    // direction, so the dividers again start where they were left. Level 8 ended at position 1
    // before, so it now runs upward.
    if (!Single(10, false, "-MSQ10: Comparison on 1000 mV level", o_.DelayBeforeMSQ12910,
                o_.Sigma110) ||
        !Single(9, false, "-MSQ9 : Comparison on 100 mV level", o_.DelayBeforeMSQ12910,
                o_.Sigma789) ||
        !Series(8, false, true) || !Series(7, false, true) || !Series(6, false, false) ||
        !Series(5, false, false) || !Series(4, false, true) || !Series(3, false, false) ||
        !Single(2, false, "-MSQ2 : Comparison on 10 mV level", o_.DelayBeforeMSQ12910, o_.Sigma256))
        return false;
    Say("Unit \t\t Switch \t\t "
        "Position\n---------------------------------------------------------------------------\n"
        "Standart cell switch \t NE \t \t 2\nMeasurement unit \t Microvoltmeter \t "
        "Off\nMeasurement unit \t NE \t \t ' - '",
        "Comparison of V_cal and MU Output");
    return Single(1, false, "-MSQ1 : Comparison V_cal and MU Out", o_.DelayBeforeMSQ12910,
                  o_.Sigma110);
}

// Sets alpha1, the gain factor that multiplies the measured levels in the protocol. Returns false
// only when a level is aborted; declining the calibration counts as success and takes GainCorr
// from the options.
bool Calibration::Microvoltmeter(double& alpha1) {
    // Voltage of the first step: frequency in Hz divided by Hz/V. For example, 70E9 Hz gives about
    // 1.4475E-4 V.
    const double Vj = static_cast<double>(o_.Frequency) / kJosephsonConstant;
    if (ShowMessage(c_.ui.host, dialog_.Handle(), "Calibrate MicroVoltmeter?",
                    "MicroVoltmeter Calibration",
                    mb::YesNo | mb::IconQuestion) != platform::AnswerYes) {
        alpha1 = o_.GainCorr;
        return true;
    }
    Say("Set the following switches:\nUnit            \t Switch         \t "
        "Position\n---------------------------------------------------------------------------\n"
        "Mesurement unit \t MicroVoltMeter \t Off\nMesurement unit \t NE           \t\t 0\nTune "
        "rf power to maximize the first step\nSet JJ  on the first step\nMesurement unit \t "
        "Output       \t\t 1",
        "Part 3: MicroVoltmeter Calibration");
    LevelResult m1, m2;
    if (MeasureLevel(c_, dialog_, v_, MicrovoltmeterPrompt(1), "MicroVoltmeter Calibration",
                     o_.DelayBeforeMSQ3456, o_.Sigma34, m1) != kLevelAccepted ||
        MeasureLevel(c_, dialog_, v_, MicrovoltmeterPrompt(2), "MicroVoltmeter Calibration",
                     o_.DelayBeforeMSQ3456, o_.Sigma34, m2) != kLevelAccepted)
        return false;
    // True step voltage over the average size of the two readings. They are taken at opposite
    // polarities, so without fabs they would nearly cancel. With Vj = 1.45E-4, m1 = 1.40E-4 and m2
    // = -1.50E-4, alpha1 is 2.90E-4 / 2.90E-4 = 1.
    alpha1 = 2.0 * Vj / (std::fabs(m1.mean) + std::fabs(m2.mean));
    return true;
}

void Calibration::Finish(double alpha1) {
    const std::string protocol = CalibrationProtocol(levels_, alpha1, o_);
    // protocolFolder is joined to the name as it stands, so it must already end with a slash. Only
    // the current folder gets one added.
    const std::string path = c_.protocolFolder.empty() ? CurrentFolderPath(kProtocolFileName)
                                                       : c_.protocolFolder + kProtocolFileName;
    const std::string problem = WriteProtocolFile(path, protocol);
    if (!problem.empty()) {
        // The run's results must not be lost with the file: they stay in the
        // window below, from which they can be saved elsewhere.
        ShowMessage(c_.ui.host, dialog_.Handle(),
                    "The protocol could not be written to\n" + path + "\n(" + problem +
                        ").\nThe results are shown in a window; save them from there.",
                    "Voltage Calibration", mb::Ok | mb::IconHand);
    }
    if (c_.textViewer != nullptr)
        c_.textViewer->ShowText(c_.ui.mainWindow, path, protocol);

    CurveSet& picture = c_.pictures.CurrentPicture;
    // The picture is cleared before its texts are set, so that the new names belong to the emptied
    // picture.
    ClearCurveSet(picture);
    picture.info.graphName.Assign("Protocol");
    picture.info.xUnit.Assign("");
    picture.info.yUnit.Assign("");
    picture.info.designer.Assign(c_.options.UserName.view());
}

// Returns 1 only after Finish. A failed file write still counts as a finished run, because Finish
// reports it itself.
int Calibration::Run() {
    if (!Polarities())
        return 0;
    double alpha1 = 0.0;
    if (!Microvoltmeter(alpha1))
        return 0;
    Finish(alpha1);
    return 1;
}

} // namespace

// `position` matters only for the divider levels; levels 1, 2, 9 and 10 ignore it.
std::string CalibrationPrompt(int level, int position) {
    std::string text = Header();
    switch (level) {
    case 1:
    case 2:
        return text + Row("MSQ ", std::to_string(level)) + "\n" + Row("Limits uV ", "10^2") +
               "\nMeasurement unit \t Microvoltmetr \t On";
    case 9:
    case 10:
        return text + Row("MSQ    ", std::to_string(level)) + "\n" + Row("Limits uV ", "10^2") +
               "\nMeasurement unit \t Microvoltmetr \t On ";
    default: {
        const DividerLevel d = DividerOf(level);
        // A series may start at either end, so both end positions name the MSQ switch. Level 5 at
        // position 1 gives an MSQ row and a divider row, at position 5 the divider row alone.
        if (position == 1 || position == 10)
            text += Row(d.msq, std::to_string(level)) + "\n";
        text += Row(d.divider, std::to_string(position));
        if (d.tuning && (position == 1 || position == 5 || position == 10))
            text += kTuning;
        return text;
    }
    }
}

// Both prompts share the same text; any value but 1 puts the request for the opposite step in
// front of it.
std::string MicrovoltmeterPrompt(int which) {
    const std::string first = Header() + Row("Limits uV ", "10^2") + kTuning;
    if (which == 1)
        return first;
    return "Set  JJ  on the first step with opposite voltage polarity\n" + first;
}

// Each pass of the loop is one complete attempt, from prompt to verdict. `result` is overwritten
// by each attempt and stays untouched if the first prompt is cancelled.
int MeasureLevel(MeasureContext& c, platform::Dialog& dialog, int voltmeter,
                 std::string_view prompt, std::string_view title, std::uint16_t settleDelay,
                 double sigmaLimit, LevelResult& result) {
    platform::Host& host = c.ui.host;
    const std::uint16_t n = c.options.voltageCalibration.Averaging_N;
    for (;;) {
        if (ShowMessage(host, dialog.Handle(), prompt, title, mb::OkCancel | mb::IconQuestion) ==
            platform::AnswerCancel)
            return kLevelAborted;
        SettleWithLiveRows(c, dialog, settleDelay);
        // Declared inside the loop so that a repeated measurement starts from zero and keeps
        // nothing of the rejected readings.
        double sum = 0.0, squares = 0.0;
        for (std::uint16_t i = 0; i < n; ++i) {
            // The pause comes before every reading, the first included, so the first one waits
            // settleDelay plus DelayBetween.
            SettleWithLiveRows(c, dialog, c.options.voltageCalibration.DelayBetween);
            const double v = daq::GetVoltage(c.daq, static_cast<std::int16_t>(voltmeter)).volts;
            sum += v;
            squares += v * v;
        }
        // With Averaging_N at 0 no reading is taken; dividing by 1 then gives zeros instead of
        // 0/0.
        const double count = n == 0 ? 1.0 : n;
        // Sigma is the mean of the squares less the square of the mean, under a root, divided by N
        // and not N - 1. Readings 1 and 3 give sum 4, squares 10, mean 2 and sigma sqrt(5 - 4) =
        // 1.
        result.mean = sum / count;
        // Rounding can leave the variance of equal readings a hair below 0.
        result.sigma = std::sqrt(std::fmax(0.0, squares / count - result.mean * result.mean));
        // A scatter exactly at the limit is accepted; only a larger one raises the question.
        if (!(result.sigma > sigmaLimit))
            return kLevelAccepted;
        char warning[512];
        std::snprintf(warning, sizeof warning,
                      "V_mean = %.2E V\nSigma  = %.2E V > Sigma_max = %.2E V\nRepeat "
                      "Measurement?\nYES   \t- repeats this measurement\nNO    \t- go to the next "
                      "step\nCANCEL\t- abort the whole measurement",
                      result.mean, result.sigma, sigmaLimit);
        switch (ShowMessage(host, dialog.Handle(), warning, "Warning",
                            mb::YesNoCancel | mb::IconHand)) {
        case platform::AnswerYes:
            // Inside the switch, continue still acts on the enclosing for loop, so the operator
            // sees the prompt again.
            continue;
        // The result already holds this attempt's values, so accepting needs no further step.
        case platform::AnswerNo:
            return kLevelAccepted;
        default:
            return kLevelAborted;
        }
    }
}

int MeasureDividerSeries(MeasureContext& c, platform::Dialog& dialog, int voltmeter,
                         const std::array<std::string, 10>& prompts, std::string_view baseTitle,
                         std::uint16_t settleDelay, double sigmaLimit, bool upward,
                         LevelResult& result) {
    double sum = 0.0, squares = 0.0;
    for (int step = 0; step < 10; ++step) {
        // Upward, steps 0..9 give positions 1..10; downward they give 10..1. Prompt and title both
        // follow the position, not the step.
        const int position = upward ? step + 1 : 10 - step;
        char title[160];
        // A string_view need not end with a zero byte, so its length is passed along. Base "+MSQ3"
        // at position 7 becomes "+MSQ3/7".
        std::snprintf(title, sizeof title, "%.*s/%d", static_cast<int>(baseTitle.size()),
                      baseTitle.data(), position);
        LevelResult r;
        if (MeasureLevel(c, dialog, voltmeter, prompts[static_cast<std::size_t>(position - 1)],
                         title, settleDelay, sigmaLimit, r) == kLevelAborted)
            return 0;
        sum += r.mean;
        // Scatters of separate positions add as squares: ten sigmas of 1E-7 V give about 3.2E-7 V,
        // not 1E-6 V.
        squares += r.sigma * r.sigma;
    }
    result.mean = sum;
    result.sigma = std::sqrt(squares);
    return 1;
}

// Works from its arguments alone, with no dialog or device, so the same levels and options give
// the same text.
std::string CalibrationProtocol(const CalibrationLevels& l, double alpha1,
                                const VoltageCalibrationOptions& options) {
    std::array<double, 11> A{};
    double plus = 0.0, minus = 0.0;
    for (std::size_t k = 1; k <= 10; ++k) {
        // An offset that keeps its sign when the current is reversed drops out: P = 1.02E-3 and M
        // = -0.98E-3 give 1.00E-3, without the common 2E-5.
        A[k] = 0.5 * (l.P[k] - l.M[k]);
        // SP and SM already carry LevelFactor, the same weights the means get in the differences
        // below, so they must not be scaled again here.
        plus += l.SP[k] * l.SP[k];
        minus += l.SM[k] * l.SM[k];
    }
    const double spreadPlus = std::sqrt(plus), spreadMinus = std::sqrt(minus);
    // Each of the three differences is zero when its levels agree; this one when A[4] equals A[2]
    // + A[3]. With 1.0E-5, 2.0E-5 and 2.9E-5 for A[2], A[3] and A[4], it is 100 * 1E-6 = 1E-4.
    const double delta10 = 100.0 * (A[2] - A[4] + A[3]);
    const double delta100 = 10.0 * (-10.0 * A[2] - A[6] + A[5] + A[9]);
    const double delta1000 = 10.0 * A[9] - A[8] + A[7] + A[10];
    const double delta = std::sqrt(delta10 * delta10 + delta100 * delta100 + delta1000 * delta1000);
    const double Vj = static_cast<double>(options.Frequency) / kJosephsonConstant;
    const double VjN = Vj * options.Shapiro_N * 1000.0;
    // Expands to 100 A[4] + 10 A[6] + A[7], corrected by the gain, plus the Josephson part. V20 is
    // the same sum over the partner levels 3, 5 and 8.
    const double V10 = alpha1 * (10.0 * (10.0 * A[4] + A[6]) + A[7]) + VjN;
    const double V20 = alpha1 * (10.0 * (10.0 * A[3] + A[5]) + A[8]) + VjN;
    // V10 already contains VjN, so it must not be added a second time.
    const double Vcal = alpha1 * A[1] + V10;

    std::string out = "- Diagnostics --------------------\n";
    out += Format("alpha1    = %8.3E\n", alpha1);
    for (int k = 1; k <= 10; ++k) {
        const auto i = static_cast<std::size_t>(k);
        out += Format("v+[%02d] = %+8.3E V    v-[%02d] = %+8.3E V    <v>[%02d] = %+8.3E V\n", k,
                      l.P[i], k, l.M[i], k, A[i]);
    }
    out += "----------------------------------\n";
    for (int k = 1; k <= 10; ++k) {
        const auto i = static_cast<std::size_t>(k);
        out += Format("delta+[%02d] = %+8.3E      delta-[%02d] = %+8.3E\n", k, l.SP[i], k, l.SM[i]);
    }
    out += "----------------------------------\n";
    // VjN is N Vj in millivolts, the unit the divider levels are added in.
    out += Format("Vj        = %+12.8G V\nVjN       = %+12.8G mV\n", Vj, VjN);
    out += "- Results ------------------------\n";
    out += Format("V_cal     = %+12.8E V\nspread_pls= %+12.8E\nspread_mns= %+12.8E\ndelta     = "
                  "%+12.8E\ndelta10   = %+12.8E\n",
                  Vcal, spreadPlus, spreadMinus, delta, delta10);
    // VjN is in both V10 and V20 and cancels in their difference, which therefore compares the two
    // sets of divider levels alone.
    out += Format("delta100  = %+12.8E\ndelta1000 = %+12.8E\nV10       = %+12.8E V\nV20       = "
                  "%+12.8E V\nV10-V20   = %+12.8E V\nSum[10]   = %+12.8E V\n",
                  delta100, delta1000, V10, V20, V10 - V20, A[10]);
    return out;
}

int CalibrateVoltage(MeasureContext& c, platform::Dialog& dialog) {
    // None connected is refused as well as several, since the whole run averages a single
    // voltmeter, looked up once below.
    if (daq::ListConnectedVoltages(c.daq.channels) != 1) {
        ShowMessage(c.ui.host, dialog.Handle(),
                    "This measurement requires \none virtual voltage is connected.\nChoose "
                    "Options|Virtual Voltages from menu\nto select only one voltage",
                    "Can not start measurements", mb::Ok | mb::IconHand);
        return 0;
    }
    Calibration run(c, dialog, daq::FindConnectedVoltage(c.daq.channels));
    return run.Run();
}

MeasurementDescriptor CalibrationDescriptor() {
    MeasurementDescriptor d;
    d.procedure = &CalibrateVoltage;
    d.title = kCalibrationTitle;
    return d;
}

} // namespace quorbit::measure
