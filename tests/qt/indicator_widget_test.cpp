// The Indicator widget on screen: bar and rest by the value, the text in
// inverted colours under the bars, the frame, the dialog font, and the
// dialog builder making one for the "Indicator" class.
#include "qt/indicator_widget.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QPixmap>

#include "qt/output_files.h"
#include "qt/qt_dialog.h"
#include "qt/qt_host.h"

namespace quorbit::qt {
namespace {

using testing::OutputFolder;

// The default colours, as the screen shows them after XOR over the black
// background: the bar purple, the rest white. The green text (smoothed, so
// some of it only partly green) keeps red and blue at the bar's 0x80 under
// the bar, and at the rest's 0xFF under the rest, losing green there.
constexpr QRgb kBar = 0x800080;
constexpr QRgb kRest = 0xFFFFFF;
constexpr QRgb kBlack = 0x000000;

int Count(const QImage& image, bool (*match)(QRgb)) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    return n;
}
bool TextOnBar(QRgb p) {
    return qRed(p) == 0x80 && qBlue(p) == 0x80 && qGreen(p) > 0x20;
}
bool TextOnRest(QRgb p) {
    return qRed(p) == 0xFF && qBlue(p) == 0xFF && qGreen(p) < 0xE0;
}

QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

QImage Grab(IndicatorWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(IndicatorWidgetTest, PaintsBelowInsideAndAboveTheRange) {
    struct Case {
        const char* name;
        std::uint16_t value, minimum, maximum;
        int split; // first pixel of the rest part
    };
    const Case cases[] = {
        {"below", 50, 100, 4095, 0},        {"inside", 2048, 0, 4095, 100}, // 2048 x 200 / 4095
        {"above", 5000, 0, 4095, 200},      {"at_minimum", 0, 0, 4095, 0},
        {"at_maximum", 4095, 0, 4095, 200},
    };
    OutputFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndicatorWidget w;
        w.setFixedSize(200, 24);
        w.State().value = c.value;
        w.State().minimum = c.minimum;
        w.State().maximum = c.maximum;
        w.SetText("12.34 mV");
        const QImage image = Grab(w);
        image.save(folder.File(QString("indicator_%1.png").arg(c.name)));
        ASSERT_EQ(image.size(), QSize(200, 24));
        // The frame in the background colour all round.
        for (int x = 0; x < 200; ++x) {
            EXPECT_EQ(At(image, x, 0), kBlack);
            EXPECT_EQ(At(image, x, 23), kBlack);
        }
        EXPECT_EQ(At(image, 0, 12), kBlack);
        EXPECT_EQ(At(image, 199, 12), kBlack);
        // Along the row just inside the top frame, away from the text.
        for (int x = 1; x < 199; ++x)
            ASSERT_EQ(At(image, x, 1), x < c.split ? kBar : kRest) << "x " << x;
        // The text stays readable over whichever part lies under it.
        const bool barUnderText = c.split >= 200;
        const bool restUnderText = c.split <= 0;
        EXPECT_EQ(Count(image, TextOnBar) > 20, !restUnderText);
        EXPECT_EQ(Count(image, TextOnRest) > 20, !barUnderText);
        EXPECT_EQ(Count(image, TextOnBar) == 0, restUnderText);
        EXPECT_EQ(Count(image, TextOnRest) == 0, barUnderText);
    }
}

TEST(IndicatorWidgetTest, OwnColoursAndTheDialogFont) {
    IndicatorWidget w;
    w.setFixedSize(120, 30);
    w.State().barColour = 0x0000FF;  // red, as 0x00BBGGRR
    w.State().restColour = 0xFF0000; // blue
    w.State().backgroundColour = 0x000000;
    w.State().value = 1;
    w.State().minimum = 0;
    w.State().maximum = 2;
    const QImage plain = Grab(w);
    EXPECT_EQ(At(plain, 10, 2), 0xFF0000u);
    EXPECT_EQ(At(plain, 110, 2), 0x0000FFu);

    // Without a font of its own the text is written in the widget's font.
    // Green text turns yellowish under the red bar and cyanish under the
    // blue rest.
    const auto textPixels = [&] { return Count(Grab(w), [](QRgb p) { return qGreen(p) > 0x20; }); };
    w.SetText("WWWW");
    QFont small = w.font();
    small.setPixelSize(8);
    w.setFont(small);
    const int smallText = textPixels();
    QFont large = w.font();
    large.setPixelSize(20);
    w.setFont(large);
    const int largeText = textPixels();
    EXPECT_GT(smallText, 0);
    EXPECT_GT(largeText, 2 * smallText);
    // A font given to the control wins over the widget's.
    w.SetIndicatorFont(platform::Font{"", -8, 0}, true);
    const int ownText = textPixels();
    EXPECT_LT(ownText, largeText / 2);
}

TEST(IndicatorWidgetTest, DialogsBuildOneForTheIndicatorClass) {
    platform::DialogTemplate t;
    t.cx = 200;
    t.cy = 60;
    t.controls = {
        {3001, platform::ControlKind::Custom, "*****", 10, 10, 100, 12, 0, "Indicator"},
        {3002, platform::ControlKind::Custom, "x", 10, 30, 100, 12, 0, "Unknown"},
    };
    QtHost host;
    platform::DialogProcedure proc;
    QtDialog d(host, t, nullptr, proc, false);
    auto* indicator = dynamic_cast<IndicatorWidget*>(d.ControlWidget(3001));
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->objectName(), "Indicator");
    EXPECT_EQ(indicator->State().text, "*****");
    EXPECT_EQ(indicator->State().value, 2048); // a new control's fields
    d.SetText(3001, "-1.250 mV");
    EXPECT_EQ(indicator->State().text, "-1.250 mV");
    EXPECT_EQ(d.Text(3001), "-1.250 mV");
    // Other classes stay placeholders.
    EXPECT_EQ(dynamic_cast<IndicatorWidget*>(d.ControlWidget(3002)), nullptr);
    EXPECT_NE(qobject_cast<QFrame*>(d.ControlWidget(3002)), nullptr);
}

} // namespace
} // namespace quorbit::qt
