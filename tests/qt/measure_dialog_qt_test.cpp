// The measurement dialog on real widgets over Benchsim: what the user sees
// in the voltmeter rows and in the family's progress Indicator is what the
// dialog computed, in the controls themselves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "analog_support.h"
#include "curves/pictures.h"
#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "qt/indicator_widget.h"
#include "qt/qt_dialog.h"
#include "qt/qt_host.h"
#include "settings/program_options.h"

namespace quorbit::measure {
namespace {

constexpr std::uint32_t kBars[4] = {0xFF0000, 0x008000, 0x0000FF, 0x000000};
constexpr std::uint32_t kTexts[4] = {0x00FFFF, 0xFF7FFF, 0xFFFF00, 0xFFFFFF};

// The widget of control `id` in the modal dialog on top.
template <class W> W* ControlOf(int id) {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog)
        return nullptr;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (qt::ControlNumberOf(w) == id)
            return dynamic_cast<W*>(w);
    return nullptr;
}

// Runs `action` once the measurement dialog is up.
void WhenOpen(std::function<void()> action) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(5);
}

class QtMeasureDialog : public ::testing::Test {
protected:
    QtMeasureDialog() {
        auto& c = daq.EditChannels().VirtualCurrents[0];
        c.kind = daq::CurrentDefineIcPlus;
        c.DACSlot = daq::testing::kBenchDac16;
        c.DACChan = 0;
        c.R = 1000.0f;
        for (int v : {0, 1}) {
            auto& vm = daq.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
            vm.kind = v == 0 ? daq::VoltagePositive : daq::VoltageNegative;
            vm.ADCSlot = daq::testing::kBenchAdc16;
            vm.ADCChan = 1;
            vm.ADCGain = 1.0f;
            vm.extGain = 1.0f;
        }
        daq.averaging.GetVoltageAveragingTimes = 5;
        daq.averaging.GetVoltageAveragingStart = 1;
        EXPECT_EQ(daq::ResizeAveragingArray(daq), 1);
        daq::InitCurrentReadings(daq);
        options.delays.InteractionTime = 0;
        options.delays.SystemDecayTime = 0;
    }

    // Each row's bar against a fresh reading of its voltmeter.
    void ExpectRowsShowTheReadings() {
        const daq::BoardInfo& adc = boards.AdcBoards[daq::testing::kBenchAdc16];
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            auto* row = ControlOf<qt::IndicatorWidget>(ctl::VoltageIndicator + r);
            ASSERT_NE(row, nullptr);
            const IndicatorState& s = row->State();
            EXPECT_EQ(s.barColour, kBars[r]);
            EXPECT_EQ(s.textColour, kTexts[r]);
            EXPECT_EQ(s.restColour, 0xFFFFFFu) << "the control's own";
            EXPECT_EQ(s.backgroundColour, 0x000000u);
            EXPECT_EQ(s.minimum, adc.readingMin);
            EXPECT_EQ(s.maximum, adc.readingMax);
            if (r >= 2) {
                EXPECT_EQ(s.value, adc.readingMid);
                EXPECT_EQ(s.text, "");
                continue;
            }
            const auto& zero = daq.VoltageZeros[static_cast<std::size_t>(r)];
            const daq::VoltageSample now = daq::GetVoltage(daq, static_cast<std::int16_t>(r));
            EXPECT_NEAR(s.value, static_cast<std::uint16_t>(now.reading - zero.reading), 160);
            double volts = 0.0;
            ASSERT_EQ(std::sscanf(s.text.c_str(), "%lf", &volts), 1) << s.text;
            EXPECT_NEAR(volts, now.volts - zero.volts, 0.05) << s.text;
        }
    }

    daq::testing::LoadedDriver bench{BENCHSIM_PATH};
    daq::BoardTables boards = daq::testing::BenchsimBoards(bench.Table());
    qt::QtHost host;
    Ui ui{host};
    std::uint16_t maxDacStep = 64;
    daq::DaqState daq{ui, bench.Table(), boards, maxDacStep};
    Pictures pictures;
    ProgramOptions options;
    MeasureState state;
    MeasureContext context{ui, daq, pictures, options, state};
};

TEST_F(QtMeasureDialog, VoltageRowsAreLiveIndicators) {
    // An ohmic bias: a voltage well away from the zeros.
    daq::SetCurrent(daq, 0, static_cast<std::uint16_t>(32768 + 16 * 1900));
    daq.VoltageZeros[0] = {0.125, 400};
    daq.VoltageZeros[1] = {-0.25, 65000};
    bool checked = false;
    WhenOpen([&] {
        ExpectRowsShowTheReadings();
        auto* row0 = ControlOf<qt::IndicatorWidget>(ctl::VoltageIndicator);
        ASSERT_NE(row0, nullptr);
        const std::uint16_t before = row0->State().value;

        // Scrolling the current down to the other side of the gap moves the
        // bar: the junction's voltage changes sign.
        auto* bar = ControlOf<QScrollBar>(ctl::CurrentScroll);
        ASSERT_NE(bar, nullptr);
        for (int n = 0; n < 40; ++n)
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_LT(daq.CurrentReadings[0], 32768 + 16 * 1900 - 40 * 8 * 4 + 1);
        QTest::qWait(300); // a tick of the dialog's timer
        ExpectRowsShowTheReadings();
        EXPECT_NE(row0->State().value, before);
        checked = true;
        ControlOf<QWidget>(platform::IdCancel)->setFocus();
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(RunMeasurementDialog(
                  context, kIvTemplate,
                  {&MeasureIVC, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr}),
              0);
    EXPECT_TRUE(checked);
}

// Keys typed into the Step field stay as typed, number or not: a field
// flagged at each bad key would have its text selected, and the next key
// would replace it ("abc" left "c", "-5" left "5").
TEST_F(QtMeasureDialog, JunkTypedIntoTheStepStaysAsTyped) {
    bool checked = false;
    WhenOpen([&] {
        auto* step = ControlOf<QLineEdit>(ctl::Step1);
        ASSERT_NE(step, nullptr);
        for (const QString typed :
             {QStringLiteral("abc"), QStringLiteral("-5"), QStringLiteral("99999999")}) {
            step->setFocus();
            QTest::keyClick(step, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(step, typed);
            EXPECT_EQ(step->text(), typed);
        }
        checked = true;
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    RunMeasurementDialog(context, kIvTemplate,
                         {&MeasureIVC, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr});
    EXPECT_TRUE(checked);
    EXPECT_EQ(state.sweeps[kSweepIv].step, 9999) << "the last number typed: \"9999\"";
}

TEST_F(QtMeasureDialog, TypingAStepWithTwoDirectionsLeavesWhatIsTyped) {
    bool checked = false;
    WhenOpen([&] {
        auto* two = ControlOf<QCheckBox>(ctl::TwoDirections1);
        auto* step = ControlOf<QLineEdit>(ctl::Step1);
        auto* points = ControlOf<QLineEdit>(ctl::Points);
        ASSERT_TRUE(two && step && points);
        QTest::mouseClick(two, Qt::LeftButton, {}, QPoint(4, two->height() / 2));
        ASSERT_TRUE(two->isChecked());
        step->setFocus();
        QTest::keyClick(step, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(step, QStringLiteral("128"));
        EXPECT_EQ(step->text(), QStringLiteral("128"));
        EXPECT_EQ(points->text(), QStringLiteral("1024")) << "both directions";

        QTest::keyClick(step, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(step, QStringLiteral("1"));
        QTest::qWait(300);
        EXPECT_EQ(step->text(), QStringLiteral("1")) << "not while it has the focus";
        EXPECT_EQ(points->text(), QStringLiteral("43692"));
        ControlOf<QWidget>(platform::IdCancel)->setFocus();
        QTest::qWait(300);
        EXPECT_EQ(step->text(), QStringLiteral("3")) << "the raised step, once left";
        EXPECT_EQ(points->text(), QStringLiteral("43692"));
        checked = true;
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    RunMeasurementDialog(context, kIvTemplate,
                         {&MeasureIVC, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr});
    EXPECT_TRUE(checked);
    EXPECT_EQ(state.sweeps[kSweepIv].step, 3);
}

// Runs the family and looks at the progress Indicator before the dialog
// closes.
IndicatorState seenProgress;
int FamilyThenLook(MeasureContext& c, platform::Dialog& d) {
    const int result = MeasureIVF(c, d);
    if (auto* memory = ControlOf<qt::IndicatorWidget>(ctl::Memory))
        seenProgress = memory->State();
    return result;
}

TEST_F(QtMeasureDialog, FamilyIndicatorShowsMemoryThenPercent) {
    auto& field = daq.EditChannels().VirtualCurrents[1];
    field = daq.channels.VirtualCurrents[0];
    field.kind = daq::CurrentSweep2Plus;
    field.DACChan = 1;
    state.sweeps[kSweepIv] = {32768 - 3200, 32768 + 3200, 640, 0, &daq::FindDefineIcCurrent};
    state.sweeps[kSweepFamily] = {32768, 33768, 500, 0, &daq::FindSweep2Current};
    seenProgress = {};
    WhenOpen([&] {
        auto* memory = ControlOf<qt::IndicatorWidget>(ctl::Memory);
        ASSERT_NE(memory, nullptr);
        const IndicatorState& s = memory->State();
        EXPECT_EQ(s.barColour, 0xFF0000u);
        EXPECT_EQ(s.textColour, 0x00FFFFu);
        EXPECT_EQ(s.minimum, 0);
        EXPECT_EQ(s.maximum, 100);
        EXPECT_EQ(s.value, 100);
        // 11 points x 8 bytes + 158, for 3 curves of 2 voltmeters.
        EXPECT_EQ(s.text, "Memory: 1.476 kB");
        // The whole text fits in the control.
        EXPECT_LE(memory->fontMetrics().horizontalAdvance(QString::fromStdString(s.text)),
                  memory->width());
        QTest::mouseClick(ControlOf<QWidget>(platform::IdOk), Qt::LeftButton);
    });
    EXPECT_EQ(RunMeasurementDialog(
                  context, kFamilyTemplate,
                  {&FamilyThenLook, "IVF", &state.sweeps[kSweepIv], &state.sweeps[kSweepFamily]}),
              1);
    EXPECT_EQ(seenProgress.minimum, 0);
    EXPECT_EQ(seenProgress.maximum, 100);
    EXPECT_GT(seenProgress.value, 50) << "the family's progress at its last point";
    EXPECT_LE(seenProgress.value, 100);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%3d %%", seenProgress.value);
    EXPECT_EQ(seenProgress.text, expected);
    EXPECT_EQ(seenProgress.barColour, 0xFF0000u);
}

} // namespace
} // namespace quorbit::measure
