// The Temperature window on real widgets over the cryostat driver: at 50 K
// on a scale of 0 to 100 K the column on screen is blue up to half its
// height and grey above, with the red scale over it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "daq/analog_io.h"
#include "qt/qt_dialog.h"
#include "qt/qt_host.h"
#include "shell/ui.h"
#include "thermo/temperature_window.h"
#include "thermo_bench.h"

namespace quorbit::qt {
namespace {

using namespace quorbit::thermo::testing;

TEST(TemperatureWindowQt, FiftyKelvinOnAHundredKelvinScaleFillsHalfTheColumn) {
    QtHost host;
    Ui ui{host};
    daq::BoardTables boards = CryostatBoards();
    const std::uint16_t maxDacStep = 4;
    daq::DaqState daq{ui, CryostatDriver(), boards, maxDacStep};
    daq::VirtualVoltage& sensor = daq.EditChannels().VirtualVoltages[0];
    sensor.kind = daq::VoltageTSensor;
    sensor.ADCSlot = kBenchAdc;
    sensor.ADCChan = kSensorChannel;
    sensor.ADCGain = 1.0f;
    sensor.extGain = 1.0f;
    daq.averaging.GetVoltageAveragingTimes = 1;
    ASSERT_EQ(daq::ResizeAveragingArray(daq), 1);
    UseCryostat({[](long) { return 50.0; }, [](double k) { return k * 0.01; }, {}});

    thermo::Thermometer th;
    th.settings.TR = 0;
    th.table.t = {0.0f, 100.0f};
    th.table.x = {0.0f, 1.0f};
    th.table.count = 2;
    thermo::TemperatureWindow window(ui, daq, th);
    window.Toggle();
    auto* d = dynamic_cast<QtDialog*>(window.Window());
    ASSERT_NE(d, nullptr);
    d->SetText(thermo::TemperatureMax, "100");
    EXPECT_EQ(d->Text(thermo::TemperatureLabel40), "40.00   ");
    window.Update(*d);
    EXPECT_EQ(d->Text(thermo::TemperatureText999), "   50.00");
    QApplication::processEvents();

    QWidget* column = d->ControlWidget(thermo::TemperatureColumn);
    ASSERT_NE(column, nullptr);
    const QImage image = column->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int h = image.height(), x = image.width() - 2; // right of the scale's ticks
    ASSERT_GT(h, 20);
    auto rgb = [&](int y) { return image.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(rgb(h / 4), 0xC0C0C0u) << "grey above the level";
    EXPECT_EQ(rgb(3 * h / 4), 0x0080FFu) << "blue below it";
    int firstBlue = -1;
    for (int y = 0; y < h && firstBlue < 0; ++y)
        if (rgb(y) == 0x0080FFu)
            firstBlue = y;
    EXPECT_NEAR(firstBlue, h / 2, 1) << "filled to half its height";
    EXPECT_EQ(image.pixel(3, h / 3) & 0xFFFFFF, 0xFF0000u) << "the scale's line";
    window.Toggle();
    EXPECT_FALSE(window.Checked());
}

} // namespace
} // namespace quorbit::qt
