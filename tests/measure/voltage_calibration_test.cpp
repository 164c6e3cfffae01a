// The voltage calibration run to its end through the measurement dialog,
// with scripted answers and a voltmeter whose level at each position is
// known, and its parts (one level, a divider series) on their own.
#include "measure/voltage_calibration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "curves/pictures.h"
#include "fakes/fake_text_viewer.h"
#include "measure/measure_dialog.h"
#include "resources/dialog_templates.h"
#include "settings/program_options.h"
#include "settings/temp_dir.h"
#include "wfm_recording_driver.h"

namespace quorbit::measure {
namespace {

namespace mb = platform::mb;

// The protocol folder is the current one: each test works in a fresh one.
class InFolder {
public:
    explicit InFolder(const std::string& folder) {
        char old[4096];
        EXPECT_NE(getcwd(old, sizeof old), nullptr);
        old_ = old;
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~InFolder() { EXPECT_EQ(chdir(old_.c_str()), 0); }

private:
    std::string old_;
};

std::string Header() {
    return "Unit \t\t Switch \t\t Position\n" + std::string(75, '-') + "\n";
}
constexpr const char* kTune = "\n\nTune the bias point to the middle of the step";

// The voltmeter's level at each position, in codes of 1/1024 V. Singles:
// +MSQk 100k + 7, -MSQk -100k + 3, read as level + 2 and level - 2
// alternately. Divider positions: +MSQk/i 10k + i, -MSQk/i -10k + i, +-1.
// The microvoltmeter: 50 and then -60 with no scatter.
struct LevelScript {
    std::map<std::string, int> reads; // per prompt title, to alternate
    std::int16_t Reading(const fakes::RecordedMessage& m) {
        const std::string& t = m.title;
        const int n = reads[t + (m.text.rfind("Set  JJ", 0) == 0 ? "2" : "")]++;
        const int sign = n % 2 == 0 ? 1 : -1;
        if (t == "MicroVoltmeter Calibration")
            return static_cast<std::int16_t>(m.text.rfind("Set  JJ", 0) == 0 ? -60 : 50);
        const bool plus = t[0] == '+';
        const int k = std::stoi(t.substr(4));
        const std::size_t slash = t.find('/');
        if (slash != std::string::npos) {
            const int i = std::stoi(t.substr(slash + 1));
            return static_cast<std::int16_t>((plus ? 10 * k : -10 * k) + i + sign);
        }
        return static_cast<std::int16_t>((plus ? 100 * k + 7 : -100 * k + 3) + 2 * sign);
    }
};

std::vector<std::string> SeriesTitles(const char* base, bool upward) {
    std::vector<std::string> titles;
    for (int s = 0; s < 10; ++s)
        titles.push_back(std::string(base) + "/" + std::to_string(upward ? s + 1 : 10 - s));
    return titles;
}

std::vector<std::string> ExpectedTitles(bool microvoltmeter) {
    std::vector<std::string> t = {"Part 1: Direct polarity of current",
                                  "+MSQ1 : Comparison V_cal and MU Output",
                                  "Calibration of dividers", "+MSQ2 : Comparison on 10 mV level"};
    const std::pair<const char*, bool> plus[] = {{"+MSQ3", true},  {"+MSQ4", false},
                                                 {"+MSQ5", true},  {"+MSQ6", true},
                                                 {"+MSQ7", false}, {"+MSQ8", false}};
    for (const auto& [base, up] : plus)
        for (const std::string& s : SeriesTitles(base, up))
            t.push_back(s);
    for (const char* s :
         {"+MSQ9 : Comparison on 100 mV level", "+MSQ10: Comparison on 1000 mV level",
          "Part 2: Opposite polarity of current", "-MSQ10: Comparison on 1000 mV level",
          "-MSQ9 : Comparison on 100 mV level"})
        t.push_back(s);
    const std::pair<const char*, bool> minus[] = {{"-MSQ8", true},  {"-MSQ7", true},
                                                  {"-MSQ6", false}, {"-MSQ5", false},
                                                  {"-MSQ4", true},  {"-MSQ3", false}};
    for (const auto& [base, up] : minus)
        for (const std::string& s : SeriesTitles(base, up))
            t.push_back(s);
    for (const char* s : {"-MSQ2 : Comparison on 10 mV level", "Comparison of V_cal and MU Output",
                          "-MSQ1 : Comparison V_cal and MU Out", "MicroVoltmeter Calibration"})
        t.push_back(s);
    if (microvoltmeter)
        for (const char* s : {"Part 3: MicroVoltmeter Calibration", "MicroVoltmeter Calibration",
                              "MicroVoltmeter Calibration"})
            t.push_back(s);
    return t;
}
constexpr std::size_t kLastLevel = 131; // the message index of -MSQ1

// The protocols worked out from the levels above (Frequency 8.795E+09 as a
// float, 56 steps): with the microvoltmeter's own gain 2 Vj / (50 + 60)
// codes, and with GainCorr.
const char* const kCommonDiagnostics[] = {
    "v+[01] = +1.045E-01 V    v-[01] = -9.473E-02 V    <v>[01] = +9.961E-02 V\n",
    "v+[02] = +2.021E-01 V    v-[02] = -1.924E-01 V    <v>[02] = +1.973E-01 V\n",
    "v+[03] = +3.467E-01 V    v-[03] = -2.393E-01 V    <v>[03] = +2.930E-01 V\n",
    "v+[04] = +4.443E-01 V    v-[04] = -3.369E-01 V    <v>[04] = +3.906E-01 V\n",
    "v+[05] = +5.420E-01 V    v-[05] = -4.346E-01 V    <v>[05] = +4.883E-01 V\n",
    "v+[06] = +6.396E-01 V    v-[06] = -5.322E-01 V    <v>[06] = +5.859E-01 V\n",
    "v+[07] = +7.373E-01 V    v-[07] = -6.299E-01 V    <v>[07] = +6.836E-01 V\n",
    "v+[08] = +8.350E-01 V    v-[08] = -7.275E-01 V    <v>[08] = +7.812E-01 V\n",
    "v+[09] = +8.857E-01 V    v-[09] = -8.760E-01 V    <v>[09] = +8.809E-01 V\n",
    "v+[10] = +9.834E-01 V    v-[10] = -9.736E-01 V    <v>[10] = +9.785E-01 V\n",
    "----------------------------------\n",
    "delta+[01] = +1.953E-03      delta-[01] = +1.953E-03\n",
    "delta+[02] = +1.953E-01      delta-[02] = +1.953E-01\n",
    "delta+[03] = +3.088E-01      delta-[03] = +3.088E-01\n",
    "delta+[04] = +3.088E-01      delta-[04] = +3.088E-01\n",
    "delta+[05] = +3.088E-02      delta-[05] = +3.088E-02\n",
    "delta+[06] = +3.088E-02      delta-[06] = +3.088E-02\n",
    "delta+[07] = +3.088E-03      delta-[07] = +3.088E-03\n",
    "delta+[08] = +3.088E-03      delta-[08] = +3.088E-03\n",
    "delta+[09] = +1.953E-02      delta-[09] = +1.953E-02\n",
    "delta+[10] = +1.953E-03      delta-[10] = +1.953E-03\n",
    "----------------------------------\n",
    "Vj        = +1.8186596E-05 V\n",
    "VjN       =   +1.0184494 mV\n",
    "- Results ------------------------\n",
};

std::vector<std::string> Protocol(const char* alpha1, std::vector<std::string> results) {
    std::vector<std::string> lines = {"- Diagnostics --------------------\n", alpha1};
    for (const char* line : kCommonDiagnostics)
        lines.push_back(line);
    for (std::string& line : results)
        lines.push_back(std::move(line));
    return lines;
}

const std::vector<std::string> kProtocolWithMicrovoltmeter =
    Protocol("alpha1    = 3.386E-04\n",
             {"V_cal     = +1.03392520E+00 V\n", "spread_pls= +4.80829863E-01\n",
              "spread_mns= +4.80829863E-01\n", "delta     = +1.82916826E+01\n",
              "delta10   = +9.96093750E+00\n", "delta100  = -1.18945312E+01\n",
              "delta1000 = +9.68945312E+00\n", "V10       = +1.03389147E+00 V\n",
              "V20       = +1.03028722E+00 V\n", "V10-V20   = +3.60425273E-03 V\n",
              "Sum[10]   = +9.78515625E-01 V\n"});

const std::vector<std::string> kProtocolWithGainCorr =
    Protocol("alpha1    = 9.850E-01\n",
             {"V_cal     = +4.60379520E+01 V\n", "spread_pls= +4.80829863E-01\n",
              "spread_mns= +4.80829863E-01\n", "delta     = +1.82916826E+01\n",
              "delta10   = +9.96093750E+00\n", "delta100  = -1.18945312E+01\n",
              "delta1000 = +9.68945312E+00\n", "V10       = +4.59398368E+01 V\n",
              "V20       = +3.54549733E+01 V\n", "V10-V20   = +1.04848634E+01 V\n",
              "Sum[10]   = +9.78515625E-01 V\n"});

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

class VoltageCalibration : public ::testing::Test {
protected:
    VoltageCalibration() {
        // Voltmeter 10 lies below the dialog's four voltage rows, so that
        // only the calibration's own samples read it.
        f.BindVoltmeter(10, "standard");
        f.daq.EditChannels().VirtualVoltages[10].ADCChan = 2;
        f.driver.adc = [this](std::int16_t, std::int16_t) -> std::int16_t {
            return f.host.messages.empty() ? 0 : script.Reading(f.host.messages.back());
        };
        VoltageCalibrationOptions& o = options.voltageCalibration;
        o.Averaging_N = 2;
        o.DelayBeforeMSQ12910 = 6;
        o.DelayBeforeMSQ3456 = 5;
        o.DelayBeforeMSQ78 = 4;
        o.DelayBetween = 3;
        options.UserName.Assign("tester");
        context.textViewer = &viewer;
        ResizeCurveSet(pictures.CurrentPicture, 1);
        ResizeCurve(CurveAt(pictures.CurrentPicture, 0), 3);
        pictures.CurrentPicture.info.graphName.Assign("before");
    }
    // Answers OK (or Yes) to every box except the ones scripted by index.
    void Answer(std::size_t index, int answer) {
        while (f.host.answers.size() < index)
            f.host.answers.push_back(platform::AnswerOk);
        f.host.answers.push_back(answer);
    }
    int Run() {
        f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
        return RunMeasurementDialog(context, kIvTemplate, CalibrationDescriptor());
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& m : f.host.messages)
            titles.push_back(m.title);
        return titles;
    }
    std::string ProtocolPath() const { return dir.File("calibrat.txt"); }
    void ExpectPictureUnchanged() {
        EXPECT_EQ(pictures.CurrentPicture.count, 1);
        EXPECT_EQ(pictures.CurrentPicture.info.graphName, "before");
    }

    quorbit::testing::RecordingFixture f;
    LevelScript script;
    fakes::FakeTextViewer viewer;
    Pictures pictures;
    ProgramOptions options;
    MeasureState state;
    MeasureContext context{f.ui, f.daq, pictures, options, state};
    quorbit::testing::TempDir dir;
    InFolder folder{dir.Path()};
};

TEST_F(VoltageCalibration, RunsEveryLevelInOrderAndWritesTheProtocol) {
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Titles(), ExpectedTitles(true));
    const std::string written = quorbit::testing::ReadBytes(ProtocolPath());
    EXPECT_EQ(Lines(written), kProtocolWithMicrovoltmeter);
    ASSERT_EQ(viewer.shown.size(), 1u);
    EXPECT_EQ(viewer.shown[0].title, ProtocolPath());
    EXPECT_EQ(viewer.shown[0].text, written);
    struct stat st {};
    ASSERT_EQ(stat(ProtocolPath().c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a protocol anyone may read, as any new file";
    EXPECT_EQ(pictures.CurrentPicture.count, 0);
    const PictureInfo& info = pictures.CurrentPicture.info;
    EXPECT_EQ(info.graphName, "Protocol");
    EXPECT_EQ(info.xUnit, "");
    EXPECT_EQ(info.yUnit, "");
    EXPECT_EQ(info.designer, "tester");
}

// The program hands the settings file's folder: the protocol goes there,
// not into the folder the program was started from.
TEST_F(VoltageCalibration, TheProtocolGoesIntoTheFolderGiven) {
    quorbit::testing::TempDir settings;
    context.protocolFolder = settings.Path() + "/";
    ASSERT_EQ(Run(), 1);
    EXPECT_FALSE(quorbit::testing::FileExists(ProtocolPath())) << "not in the current folder";
    const std::string path = settings.File("calibrat.txt");
    EXPECT_EQ(Lines(quorbit::testing::ReadBytes(path)), kProtocolWithMicrovoltmeter);
    ASSERT_EQ(viewer.shown.size(), 1u);
    EXPECT_EQ(viewer.shown[0].title, path);
}

TEST_F(VoltageCalibration, PromptsSayWhereTheSwitchesGo) {
    ASSERT_EQ(Run(), 1);
    const auto& m = f.host.messages;
    const auto text = [&m](const std::string& title, int nth = 0) {
        for (const auto& message : m)
            if (message.title == title && nth-- == 0)
                return message;
        ADD_FAILURE() << "no message " << title;
        return fakes::RecordedMessage{};
    };
    const std::string H = Header();
    EXPECT_EQ(text("+MSQ1 : Comparison V_cal and MU Output").text,
              H + "Measurement unit \t MSQ \t\t 1\nMeasurement unit \t Limits uV \t\t "
                  "10^2\nMeasurement unit \t Microvoltmetr \t On");
    EXPECT_EQ(text("+MSQ1 : Comparison V_cal and MU Output").style,
              mb::OkCancel | mb::IconQuestion);
    EXPECT_EQ(text("-MSQ2 : Comparison on 10 mV level").text,
              H + "Measurement unit \t MSQ \t\t 2\nMeasurement unit \t Limits uV \t\t "
                  "10^2\nMeasurement unit \t Microvoltmetr \t On");
    EXPECT_EQ(text("+MSQ3/1").text,
              H + "Measurement unit \t MSQ      \t\t 3\nMeasurement unit \t Divider3 \t\t 1" +
                  kTune);
    EXPECT_EQ(text("+MSQ3/5").text, H + "Measurement unit \t Divider3 \t\t 5" + kTune);
    EXPECT_EQ(text("-MSQ4/10").text,
              H + "Measurement unit \t MSQ \t\t 4\nMeasurement unit \t Divider3 \t\t 10" + kTune);
    EXPECT_EQ(text("+MSQ5/10").text,
              H + "Measurement unit \t MSQ      \t\t 5\nMeasurement unit \t Divider1 \t\t 10");
    EXPECT_EQ(text("+MSQ6/7").text, H + "Measurement unit \t Divider2 \t\t 7");
    EXPECT_EQ(text("-MSQ7/5").text, H + "Measurement unit \t Divider1 \t\t 5");
    EXPECT_EQ(text("+MSQ8/1").text,
              H + "Measurement unit \t MSQ      \t\t 8\nMeasurement unit \t Divider2 \t\t 1");
    EXPECT_EQ(text("+MSQ10: Comparison on 1000 mV level").text,
              H + "Measurement unit \t MSQ    \t\t 10\nMeasurement unit \t Limits uV \t\t "
                  "10^2\nMeasurement unit \t Microvoltmetr \t On ");
    EXPECT_EQ(text("MicroVoltmeter Calibration", 1).text,
              H + "Measurement unit \t Limits uV \t\t 10^2" + kTune);
    EXPECT_EQ(text("MicroVoltmeter Calibration", 2).text,
              "Set  JJ  on the first step with opposite voltage polarity\n" + H +
                  "Measurement unit \t Limits uV \t\t 10^2" + kTune);
    EXPECT_EQ(text("MicroVoltmeter Calibration", 0).text, "Calibrate MicroVoltmeter?");
    EXPECT_EQ(text("MicroVoltmeter Calibration", 0).style, mb::YesNo | mb::IconQuestion);
    EXPECT_EQ(text("Part 1: Direct polarity of current").text,
              "Comparison of V_cal and MU Output.\nSet the following switches:\nUnit \t\t Switch "
              "\t\t Position\n" +
                  std::string(75, '-') +
                  "\nCurrent source \t Reverser \t \t ' + '\nStandart cell switch \t NE \t \t "
                  "2\nMeasurement unit \t Microvoltmetr \t Off\nMeasurement unit \t NE \t \t ' + "
                  "' \nMeasurement unit \t Input R \t\t 1");
}

TEST_F(VoltageCalibration, NoToTheMicrovoltmeterUsesTheGainCorrection) {
    Answer(kLastLevel + 1, platform::AnswerNo);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Titles(), ExpectedTitles(false));
    EXPECT_EQ(Lines(quorbit::testing::ReadBytes(ProtocolPath())), kProtocolWithGainCorr);
}

TEST_F(VoltageCalibration, CancelAtTheLastLevelWritesNothing) {
    Answer(kLastLevel, platform::AnswerCancel);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(f.host.messages.size(), kLastLevel + 1);
    EXPECT_EQ(f.host.messages.back().title, "-MSQ1 : Comparison V_cal and MU Out");
    EXPECT_FALSE(quorbit::testing::FileExists(ProtocolPath()));
    EXPECT_TRUE(viewer.shown.empty());
    ExpectPictureUnchanged();
}

TEST_F(VoltageCalibration, CancelInTheMicrovoltmeterPartWritesNothing) {
    Answer(kLastLevel + 1, platform::AnswerYes);
    Answer(kLastLevel + 4, platform::AnswerCancel); // the second microvoltmeter level
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(f.host.messages.back().text.rfind("Set  JJ", 0), 0u);
    EXPECT_FALSE(quorbit::testing::FileExists(ProtocolPath()));
    ExpectPictureUnchanged();
}

TEST_F(VoltageCalibration, NeedsExactlyOneVoltmeter) {
    for (int connected : {0, 2}) {
        f.host.messages.clear();
        f.daq.EditChannels().VirtualVoltages[10].kind =
            connected == 0 ? daq::VoltageNotConnected : daq::VoltagePositive;
        if (connected == 2)
            f.BindVoltmeter(3, "second");
        EXPECT_EQ(Run(), 0);
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0].text,
                  "This measurement requires \none virtual voltage is connected.\nChoose "
                  "Options|Virtual Voltages from menu\nto select only one voltage");
        EXPECT_EQ(f.host.messages[0].title, "Can not start measurements");
        EXPECT_EQ(f.host.messages[0].style, mb::Ok | mb::IconHand);
        ExpectPictureUnchanged();
    }
}

TEST_F(VoltageCalibration, AProtocolThatCannotBeWrittenIsReportedAndStillShown) {
    // A folder in the protocol's place: the file cannot be made.
    ASSERT_EQ(mkdir(ProtocolPath().c_str(), 0700), 0);
    quorbit::testing::WriteBytes(ProtocolPath() + "/keep", "x");
    ASSERT_EQ(Run(), 1);
    const auto& last = f.host.messages.back();
    EXPECT_EQ(last.style, mb::Ok | mb::IconHand);
    EXPECT_NE(last.text.find(ProtocolPath()), std::string::npos) << last.text;
    ASSERT_EQ(viewer.shown.size(), 1u);
    EXPECT_EQ(viewer.shown[0].title, ProtocolPath());
    EXPECT_EQ(Lines(viewer.shown[0].text), kProtocolWithMicrovoltmeter);
    EXPECT_EQ(pictures.CurrentPicture.info.graphName, "Protocol");
    EXPECT_EQ(quorbit::testing::ReadBytes(ProtocolPath() + "/keep"), "x");
}

// One level and one series on their own, read only by their samples (the
// dialog has no voltage rows open).
class CalibrationLevel : public VoltageCalibration {
protected:
    CalibrationLevel() {
        f.driver.adc = [this](std::int16_t, std::int16_t) -> std::int16_t {
            ++reads;
            return static_cast<std::int16_t>(level + (reads % 2 == 1 ? scatter : -scatter));
        };
    }
    int Level(double limit, LevelResult& r) {
        return MeasureLevel(context, dialog, 10, "prompt", "title", 7, limit, r);
    }
    platform::DialogProcedure nothing;
    fakes::FakeDialog dialog{*resources::FindDialogTemplate(kIvTemplate), nothing,
                             f.host.NewWindow({0, 0, 100, 100}), &f.host};
    int level = 205, scatter = 5, reads = 0;
};

TEST_F(CalibrationLevel, AveragesTheReadingsAfterTheSettleDelay) {
    scatter = 0;
    LevelResult r;
    const std::uint32_t start = f.host.tick;
    EXPECT_EQ(Level(0.0, r), kLevelAccepted);
    EXPECT_EQ(r.mean, 205.0 / 1024);
    EXPECT_EQ(r.sigma, 0.0);
    EXPECT_EQ(reads, 2);
    EXPECT_GE(f.host.tick - start, 7u + 2 * 3u) << "the settle delay and two delays between";
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, "prompt");
    EXPECT_EQ(f.host.messages[0].title, "title");
}

TEST_F(CalibrationLevel, ScatterAboveTheLimitAsksYesNoCancel) {
    LevelResult r;
    f.host.answers = {platform::AnswerOk, platform::AnswerYes, platform::AnswerOk,
                      platform::AnswerNo};
    EXPECT_EQ(Level(0.004, r), kLevelAccepted);
    EXPECT_EQ(reads, 4) << "Yes measured again";
    ASSERT_EQ(f.host.messages.size(), 4u);
    EXPECT_EQ(f.host.messages[2].title, "title") << "the prompt is shown again";
    const auto& warning = f.host.messages[3];
    EXPECT_EQ(warning.title, "Warning");
    EXPECT_EQ(warning.style, mb::YesNoCancel | mb::IconHand);
    EXPECT_EQ(warning.text, "V_mean = 2.00E-01 V\nSigma  = 4.88E-03 V > Sigma_max = 4.00E-03 "
                            "V\nRepeat Measurement?\nYES   \t- repeats this measurement\nNO    "
                            "\t- go to the next step\nCANCEL\t- abort the whole measurement");
    EXPECT_EQ(r.mean, 205.0 / 1024);
    EXPECT_EQ(r.sigma, 5.0 / 1024);

    f.host.messages.clear();
    f.host.answers = {platform::AnswerOk, platform::AnswerCancel};
    EXPECT_EQ(Level(0.004, r), kLevelAborted);
    f.host.answers = {platform::AnswerCancel};
    reads = 0;
    EXPECT_EQ(Level(0.004, r), kLevelAborted);
    EXPECT_EQ(reads, 0) << "Cancel at the prompt reads nothing";
}

TEST_F(CalibrationLevel, ALimitOfZeroAsksForAnyScatterButOneSampleHasNone) {
    LevelResult r;
    scatter = 1;
    f.host.answers = {platform::AnswerOk, platform::AnswerNo};
    EXPECT_EQ(Level(0.0, r), kLevelAccepted);
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_EQ(f.host.messages[1].title, "Warning");
    options.voltageCalibration.Averaging_N = 1;
    f.host.messages.clear();
    EXPECT_EQ(Level(0.0, r), kLevelAccepted);
    EXPECT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(r.sigma, 0.0);
}

TEST_F(CalibrationLevel, DividerSeriesSumsTenLevelsInItsDirection) {
    std::array<std::string, 10> prompts;
    for (int i = 0; i < 10; ++i)
        prompts[static_cast<std::size_t>(i)] = "position " + std::to_string(i + 1);
    scatter = 1;
    LevelResult r;
    f.host.answers.clear();
    EXPECT_EQ(MeasureDividerSeries(context, dialog, 10, prompts, "+MSQ4", 5, 0.01, false, r), 1);
    ASSERT_EQ(f.host.messages.size(), 10u);
    EXPECT_EQ(f.host.messages[0].title, "+MSQ4/10");
    EXPECT_EQ(f.host.messages[0].text, "position 10");
    EXPECT_EQ(f.host.messages[9].title, "+MSQ4/1");
    EXPECT_EQ(f.host.messages[9].text, "position 1");
    EXPECT_DOUBLE_EQ(r.mean, 10 * 205.0 / 1024);
    EXPECT_DOUBLE_EQ(r.sigma, std::sqrt(10.0) / 1024);

    f.host.messages.clear();
    f.host.answers = {1, 1, 1, platform::AnswerCancel};
    EXPECT_EQ(MeasureDividerSeries(context, dialog, 10, prompts, "-MSQ5", 5, 0.01, true, r), 0);
    EXPECT_EQ(f.host.messages.size(), 4u);
    EXPECT_EQ(f.host.messages[3].title, "-MSQ5/4");
}

} // namespace
} // namespace quorbit::measure
