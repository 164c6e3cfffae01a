// What the Qt canvas puts into pixels: line ends, styles and widths, XOR,
// clipping, ellipses and rectangles, text placement against its measured
// extent, font sizes, device sizes, and the XOR stand-in on vector devices.
#include "qt/qt_canvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QScreen>
#include <QSvgGenerator>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace quorbit::qt {
namespace {

using platform::Canvas;
using platform::LineStyle;
using platform::Point;
using platform::Rect;
using platform::Rgb;
namespace text = platform::text;

constexpr QRgb kWhite = 0xFFFFFFFF;

QImage White(int w = 200, int h = 120) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Draws on the image through a fresh canvas.
void Paint(QImage& image, const std::function<void(QtCanvas&)>& draw) {
    QPainter painter(&image);
    QtCanvas canvas(painter);
    draw(canvas);
}

QImage Drawn(const std::function<void(QtCanvas&)>& draw, int w = 200, int h = 120) {
    QImage image = White(w, h);
    Paint(image, draw);
    return image;
}

struct Ink {
    int count = 0;
    QRect box; // bounding box of the pixels that differ from the background
};

Ink InkOf(const QImage& image, QRgb background = kWhite) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                ++ink.count;
                ink.box |= QRect(x, y, 1, 1);
            }
    return ink;
}

bool Inked(const QImage& image, int x, int y) {
    return image.pixel(x, y) != kWhite;
}

// A busy background, so that XOR has something to work on everywhere.
QImage Busy(int w = 200, int h = 120) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 13) & 0xFF, ((x + y) * 5) & 0xFF));
    return image;
}

TEST(QtCanvasLines, CoverTheStartPixelButNotTheEndPixel) {
    const struct {
        Point from, to;
    } cases[] = {
        {{10, 10}, {60, 10}},  {{60, 20}, {10, 20}},   {{30, 5}, {30, 90}},
        {{40, 90}, {40, 5}},   {{10, 30}, {90, 55}},   {{90, 100}, {15, 60}},
        {{100, 5}, {120, 95}}, {{150, 90}, {170, 10}}, {{5, 5}, {6, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        const QImage image = Drawn([&](QtCanvas& canvas) { canvas.Line(c.from, c.to); });
        EXPECT_TRUE(Inked(image, c.from.x, c.from.y));
        EXPECT_FALSE(Inked(image, c.to.x, c.to.y));
        // One pixel per step along the longer axis.
        const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
        EXPECT_EQ(InkOf(image).count, steps);
        EXPECT_EQ(image.pixel(c.from.x, c.from.y), qRgb(0, 0, 0)); // the fresh pen is black
    }
    EXPECT_EQ(InkOf(Drawn([](QtCanvas& c) { c.Line({7, 7}, {7, 7}); })).count, 0);
}

TEST(QtCanvasLines, PolylineLeavesItsLastPointAndSkipsRepeatedPoints) {
    const Point path[] = {{10, 10}, {50, 10}, {50, 10}, {50, 40}, {20, 40}};
    const QImage image = Drawn([&](QtCanvas& c) { c.Polyline(path); });
    EXPECT_TRUE(Inked(image, 10, 10));
    EXPECT_TRUE(Inked(image, 50, 10));
    EXPECT_TRUE(Inked(image, 21, 40));
    EXPECT_FALSE(Inked(image, 20, 40));
    EXPECT_EQ(InkOf(image).count, 40 + 30 + 30);
    const Point one[] = {{5, 5}, {5, 5}};
    EXPECT_EQ(InkOf(Drawn([&](QtCanvas& c) { c.Polyline(one); })).count, 0);
}

TEST(QtCanvasLines, StylesBreakTheLineDifferently) {
    std::vector<std::string> rows;
    for (int s = 0; s <= 5; ++s) {
        const auto style = static_cast<LineStyle>(s);
        SCOPED_TRACE(s);
        const QImage image = Drawn([&](QtCanvas& c) {
            c.SelectPen({style, 1, Rgb(0, 0, 0)});
            c.Line({0, 50}, {200, 50});
        });
        const int ink = InkOf(image).count;
        std::string row;
        for (int x = 0; x < 200; ++x)
            row += Inked(image, x, 50) ? '#' : '.';
        if (style == LineStyle::Solid)
            EXPECT_EQ(ink, 200);
        else if (style == LineStyle::Null)
            EXPECT_EQ(ink, 0);
        else {
            // Broken: gaps are left as they were, and the line stays on its row.
            EXPECT_GT(ink, 40);
            EXPECT_LT(ink, 190);
            EXPECT_EQ(InkOf(image).box.height(), 1);
        }
        rows.push_back(row);
    }
    for (std::size_t a = 1; a < 5; ++a)
        for (std::size_t b = a + 1; b < 5; ++b)
            EXPECT_NE(rows[a], rows[b]) << a << " vs " << b;
}

TEST(QtCanvasLines, WidthSetsTheThickness) {
    for (int width : {0, 1, 3, 6}) {
        SCOPED_TRACE(width);
        const QImage image = Drawn([&](QtCanvas& c) {
            c.SelectPen({LineStyle::Solid, width, Rgb(0, 0, 0)});
            c.Line({20, 60}, {180, 60});
        });
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += Inked(image, 100, y);
        EXPECT_EQ(rows, std::max(width, 1));
    }
}

// Thin strokes on an image without transform are written straight into its
// scanlines; on a pixmap they go through the painter. Both must give the
// same pixels, for every style, with and without a clip, on a noisy path
// that runs off the surface and back.
TEST(QtCanvasLines, ThinStrokesOnAnImageArePaintedPixelsOfThePainter) {
    std::vector<Point> path;
    std::uint32_t seed = 5;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        path.push_back({-20 + i, static_cast<int>((seed >> 16) % 170) - 25});
    }
    path.push_back({500, 60});
    path.push_back({-300, -400});
    const LineStyle styles[] = {LineStyle::Solid, LineStyle::Dash, LineStyle::Dot,
                                LineStyle::DashDot, LineStyle::DashDotDot};
    for (const LineStyle style : styles) {
        for (const bool clipped : {false, true}) {
            const auto draw = [&](QtCanvas& c) {
                c.SelectPen({style, 1, Rgb(200, 30, 90)});
                if (clipped)
                    c.SetClipRect({30, 20, 170, 100});
                c.Polyline(path);
                c.Line({0, 0}, {199, 119});
            };
            const QImage direct = Drawn(draw);
            QPixmap pixmap(200, 120);
            pixmap.fill(Qt::white);
            {
                QPainter painter(&pixmap);
                QtCanvas canvas(painter);
                draw(canvas);
            }
            const QImage painted = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_GT(InkOf(direct).count, 300);
            EXPECT_TRUE(direct == painted)
                << "style " << static_cast<int>(style) << (clipped ? " clipped" : "");
        }
    }
}

// A closed path through a single pixel, as the outlined point symbols are
// at half-width 0, covers nothing; the curves leave such symbols out.
TEST(QtCanvasLines, APathThroughOnePixelCoversNothing) {
    const QImage image = Drawn([](QtCanvas& c) {
        c.SelectPen({LineStyle::Solid, 1, Rgb(0, 0, 0)});
        const std::vector<Point> closed(5, Point{50, 40});
        c.Polyline(closed);
        c.Line({60, 40}, {60, 40});
    });
    EXPECT_EQ(InkOf(image).count, 0);
}

TEST(QtCanvasXor, DrawingAFigureTwiceRestoresThePicture) {
    const Point zigzag[] = {{10, 10}, {60, 80}, {90, 15}, {140, 100}, {10, 10}};
    const struct {
        const char* name;
        std::function<void(QtCanvas&)> draw;
    } figures[] = {
        {"thin line",
         [](QtCanvas& c) {
             c.Line({3, 100}, {190, 7});
         }},
        {"dashed line",
         [](QtCanvas& c) {
             c.SelectPen({LineStyle::DashDotDot, 1, Rgb(255, 0, 255)});
             c.Line({3, 50}, {190, 60});
         }},
        {"wide line",
         [](QtCanvas& c) {
             c.SelectPen({LineStyle::Solid, 9, Rgb(128, 0, 128)});
             c.Line({0, 60}, {200, 60});
         }},
        {"self-crossing polyline",
         [&](QtCanvas& c) {
             c.SelectPen({LineStyle::Solid, 2, Rgb(0, 255, 255)});
             c.Polyline(zigzag);
         }},
        {"filled ellipse",
         [](QtCanvas& c) {
             c.SelectBrush({false, Rgb(255, 255, 0)});
             c.Ellipse({40, 20, 120, 90});
         }},
        {"hollow ellipse",
         [](QtCanvas& c) {
             c.SelectBrush({true, Rgb(0, 0, 0)});
             c.SelectPen({LineStyle::Solid, 1, Rgb(255, 255, 255)});
             c.Ellipse({5, 5, 30, 25});
         }},
    };
    for (const auto& f : figures) {
        SCOPED_TRACE(f.name);
        const QImage original = Busy();
        QImage image = original;
        Paint(image, [&](QtCanvas& c) {
            c.SetRasterMode(platform::RasterMode::Xor);
            c.SelectPen({LineStyle::Solid, 1, Rgb(255, 255, 255)});
            f.draw(c);
        });
        EXPECT_NE(image, original);
        Paint(image, [&](QtCanvas& c) {
            c.SetRasterMode(platform::RasterMode::Xor);
            c.SelectPen({LineStyle::Solid, 1, Rgb(255, 255, 255)});
            f.draw(c);
        });
        EXPECT_EQ(image, original);
    }
}

TEST(QtCanvasXor, EveryPixelOfAClosedFigureFlipsOnce) {
    // The zoom rectangle: yellow XOR white is blue on every pixel of the
    // outline, the corners included.
    const Point band[] = {{20, 20}, {120, 20}, {120, 80}, {20, 80}, {20, 20}};
    const QImage image = Drawn([&](QtCanvas& c) {
        c.SetRasterMode(platform::RasterMode::Xor);
        c.SelectPen({LineStyle::Solid, 1, Rgb(255, 255, 0)});
        c.Polyline(band);
    });
    const Ink ink = InkOf(image);
    EXPECT_EQ(ink.count, 2 * 100 + 2 * 60);
    EXPECT_EQ(ink.box, QRect(20, 20, 101, 61));
    for (QPoint p : {QPoint(20, 20), QPoint(120, 20), QPoint(120, 80), QPoint(20, 80),
                     QPoint(70, 20), QPoint(20, 50)})
        EXPECT_EQ(image.pixel(p), qRgb(0, 0, 255)) << p.x() << "," << p.y();
    // Black changes nothing under XOR.
    const QImage black = Drawn([&](QtCanvas& c) {
        c.SetRasterMode(platform::RasterMode::Xor);
        c.Polyline(band);
    });
    EXPECT_EQ(InkOf(black).count, 0);
}

TEST(QtCanvasXor, PixelsRectanglesAndTextStillCopy) {
    const auto draw = [](platform::RasterMode mode) {
        QImage image = Busy();
        Paint(image, [&](QtCanvas& c) {
            c.SetRasterMode(mode);
            c.FillRect({10, 10, 50, 40}, Rgb(255, 0, 0));
            c.FrameRect({60, 10, 90, 40}, Rgb(0, 255, 0));
            c.SetPixel({100, 100}, Rgb(1, 2, 3));
            c.SelectFont({"", -14, 0});
            c.DrawText({100, 10, 200, 40}, "Text", text::NoPrefix);
        });
        return image;
    };
    const QImage xorImage = draw(platform::RasterMode::Xor);
    EXPECT_EQ(xorImage, draw(platform::RasterMode::Copy));
    EXPECT_EQ(xorImage.pixel(20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(xorImage.pixel(100, 100), qRgb(1, 2, 3));
    // A filled rectangle drawn again stays as it is.
    QImage twice = xorImage;
    Paint(twice, [](QtCanvas& c) {
        c.SetRasterMode(platform::RasterMode::Xor);
        c.FillRect({10, 10, 50, 40}, Rgb(255, 0, 0));
    });
    EXPECT_EQ(twice, xorImage);
}

TEST(QtCanvasClip, DrawingStaysInsideTheClipUntilItIsRemoved) {
    const Rect clip{50, 30, 120, 80};
    const QImage image = Drawn([&](QtCanvas& c) {
        c.SetClipRect(clip);
        c.FillRect({0, 0, 200, 50}, Rgb(255, 0, 0));
        c.Line({0, 0}, {200, 120});
        c.SelectPen({LineStyle::Solid, 7, Rgb(0, 0, 255)});
        c.SetRasterMode(platform::RasterMode::Xor);
        c.Line({0, 70}, {200, 70});
        c.SetRasterMode(platform::RasterMode::Copy);
        c.SelectFont({"", -30, 700});
        c.DrawText({0, 40, 200, 120}, "WWWWWWWW", text::NoClip | text::NoPrefix);
        c.SetPixel({10, 10}, Rgb(0, 0, 0));
    });
    const Ink ink = InkOf(image);
    EXPECT_GT(ink.count, 0);
    EXPECT_TRUE(QRect(50, 30, 70, 50).contains(ink.box))
        << ink.box.x() << "," << ink.box.y() << " " << ink.box.width() << "x" << ink.box.height();
    EXPECT_EQ(image.pixel(60, 35), qRgb(255, 0, 0));

    const QImage after = Drawn([&](QtCanvas& c) {
        c.SetClipRect(clip);
        c.RemoveClip();
        c.FillRect({0, 0, 10, 10}, Rgb(255, 0, 0));
    });
    EXPECT_EQ(after.pixel(5, 5), qRgb(255, 0, 0));

    const QImage empty = Drawn([](QtCanvas& c) {
        c.SetClipRect({80, 80, 20, 20});
        c.FillRect({0, 0, 200, 120}, Rgb(0, 0, 0));
    });
    EXPECT_EQ(InkOf(empty).count, 0);
}

TEST(QtCanvasClip, ThePaintersOwnClipStaysInForce) {
    // A widget's update region: the canvas may narrow it but never widen it.
    QImage image = White();
    {
        QPainter painter(&image);
        painter.setClipRect(QRect(0, 0, 100, 120));
        QtCanvas canvas(painter);
        canvas.SetClipRect({50, 0, 200, 120});
        canvas.FillRect({0, 0, 200, 120}, Rgb(0, 0, 0));
        canvas.RemoveClip();
        canvas.FillRect({150, 0, 200, 10}, Rgb(0, 0, 0));
    }
    EXPECT_EQ(InkOf(image).box, QRect(50, 0, 50, 120));
}

TEST(QtCanvasShapes, EllipseFitsInsideItsBox) {
    const QImage outline = Drawn([](QtCanvas& c) {
        c.SelectBrush({true, Rgb(0, 0, 0)});
        c.Ellipse({10, 20, 31, 41});
    });
    EXPECT_EQ(InkOf(outline).box, QRect(10, 20, 21, 21));
    EXPECT_FALSE(Inked(outline, 20, 30)); // hollow brush: the inside stays

    const QImage filled = Drawn([](QtCanvas& c) {
        c.SelectPen({LineStyle::Solid, 1, Rgb(255, 0, 0)});
        c.SelectBrush({false, Rgb(0, 0, 255)});
        c.Ellipse({10, 20, 31, 41});
    });
    EXPECT_EQ(filled.pixel(20, 30), qRgb(0, 0, 255));
    EXPECT_EQ(filled.pixel(10, 30), qRgb(255, 0, 0));
    EXPECT_EQ(InkOf(filled).box, QRect(10, 20, 21, 21));

    // The smallest symbol of the plot: a box of 3 x 3 around the point.
    const QImage symbol = Drawn([](QtCanvas& c) { c.Ellipse({49, 49, 52, 52}); });
    EXPECT_TRUE(QRect(49, 49, 3, 3).contains(InkOf(symbol).box));
    EXPECT_TRUE(Inked(symbol, 50, 49));

    EXPECT_EQ(InkOf(Drawn([](QtCanvas& c) {
                  c.SelectPen({LineStyle::Null, 1, Rgb(0, 0, 0)});
                  c.SelectBrush({true, Rgb(0, 0, 0)});
                  c.Ellipse({10, 10, 50, 50});
              })).count,
              0);
}

TEST(QtCanvasShapes, RectanglesAndPixelsCoverExactlyTheirPixels) {
    const QImage image = Drawn([](QtCanvas& c) {
        c.FillRect({10, 10, 30, 20}, Rgb(255, 0, 0));
        c.FrameRect({50, 10, 80, 40}, Rgb(0, 128, 0));
        c.SetPixel({100, 100}, Rgb(1, 2, 3));
        c.FillRect({150, 50, 140, 60}, Rgb(0, 0, 0));  // inverted: nothing
        c.FrameRect({150, 50, 150, 60}, Rgb(0, 0, 0)); // empty: nothing
    });
    Ink red;
    Ink green;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                red.box |= QRect(x, y, 1, 1);
                ++red.count;
            }
            if (image.pixel(x, y) == qRgb(0, 128, 0)) {
                green.box |= QRect(x, y, 1, 1);
                ++green.count;
            }
        }
    EXPECT_EQ(red.box, QRect(10, 10, 20, 10));
    EXPECT_EQ(red.count, 200);
    EXPECT_EQ(green.box, QRect(50, 10, 30, 30));
    EXPECT_EQ(green.count, 2 * 30 + 2 * 28);
    EXPECT_EQ(image.pixel(100, 100), qRgb(1, 2, 3));
    EXPECT_EQ(InkOf(image).count, 200 + 116 + 1);
}

TEST(QtCanvasText, DrawnInkLiesWithinTheMeasuredExtent) {
    const char* sample = "Quorbit 0123 (mV)";
    platform::Extent extent;
    const QImage image = Drawn(
        [&](QtCanvas& c) {
            ASSERT_TRUE(c.SelectFont({"MS Sans Serif", -16, 0}));
            extent = c.TextExtent(sample);
            c.DrawText({20, 30, 400, 130}, sample, text::NoPrefix);
        },
        400, 130);
    const Ink ink = InkOf(image);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.box.left(), 20 - 1);
    EXPECT_LE(ink.box.right(), 20 + extent.width + 1);
    EXPECT_GE(ink.box.width(), extent.width - 6);
    EXPECT_GE(ink.box.top(), 30);
    EXPECT_LT(ink.box.bottom(), 30 + extent.height);
    EXPECT_GE(ink.box.height(), extent.height / 2);
}

TEST(QtCanvasText, AlignmentFlagsPlaceTheTextInItsRectangle) {
    const Rect r{40, 20, 360, 140};
    const struct {
        unsigned flags;
        int expectLeft, expectRight; // -1: not checked
        int expectTop, expectBottom; // bounds the ink must lie in
    } cases[] = {
        {text::Left | text::Top, r.left, -1, r.top, -1},
        {text::Right | text::Top, -1, r.right, r.top, -1},
        {text::Center | text::VCenter, -1, -1, -1, -1},
        {text::Left | text::Bottom, r.left, -1, -1, r.bottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        platform::Extent extent;
        const QImage image = Drawn(
            [&](QtCanvas& canvas) {
                canvas.SelectFont({"", -18, 0});
                extent = canvas.TextExtent("0.25");
                canvas.DrawText(r, "0.25", c.flags | text::NoPrefix);
            },
            400, 160);
        const QRect ink = InkOf(image).box;
        ASSERT_FALSE(ink.isEmpty());
        if (c.expectLeft >= 0) {
            EXPECT_NEAR(ink.left(), c.expectLeft, 3);
        }
        if (c.expectRight >= 0) {
            EXPECT_NEAR(ink.right() + 1, c.expectRight, 3);
        }
        if (c.expectTop >= 0) {
            EXPECT_GE(ink.top(), c.expectTop);
            EXPECT_LT(ink.bottom(), c.expectTop + extent.height);
        }
        if (c.expectBottom >= 0) {
            EXPECT_LT(ink.bottom(), c.expectBottom);
            EXPECT_GE(ink.top(), c.expectBottom - extent.height);
        }
        if (c.flags == (text::Center | text::VCenter)) {
            EXPECT_NEAR(ink.center().x(), (r.left + r.right) / 2, 3);
            EXPECT_NEAR(ink.center().y(), (r.top + r.bottom) / 2, extent.height / 4 + 1);
        }
    }
}

TEST(QtCanvasText, TextIsCutAtItsRectangleUnlessNoClip) {
    const auto draw = [](unsigned flags) {
        return Drawn([&](QtCanvas& c) {
            c.SelectFont({"", -16, 0});
            c.DrawText({10, 10, 40, 40}, "a long label", flags | text::NoPrefix);
        });
    };
    EXPECT_LE(InkOf(draw(0)).box.right(), 39);
    EXPECT_GT(InkOf(draw(text::NoClip)).box.right(), 60);
}

TEST(QtCanvasText, AmpersandMarksAMnemonicUnlessNoPrefix) {
    const auto draw = [](const char* s, unsigned flags) {
        return Drawn([&](QtCanvas& c) {
            c.SelectFont({"", -16, 0});
            c.DrawText({10, 10, 190, 60}, s, flags);
        });
    };
    // "&&" stands for one ampersand.
    EXPECT_EQ(draw("a&&b", 0), draw("a&b", text::NoPrefix));
    // "&S" underlines the S and shows no ampersand.
    const QImage mnemonic = draw("&Save", 0);
    const QImage plain = draw("Save", text::NoPrefix);
    EXPECT_NE(mnemonic, plain);
    EXPECT_GT(InkOf(mnemonic).count, InkOf(plain).count);
    EXPECT_NEAR(InkOf(mnemonic).box.left(), InkOf(plain).box.left(), 1); // the underline
    EXPECT_GT(InkOf(mnemonic).box.bottom(), InkOf(plain).box.bottom());
    EXPECT_GT(InkOf(draw("&Save", text::NoPrefix)).box.width(), InkOf(plain).box.width());
}

TEST(QtCanvasText, WordBreakFillsLinesToTheWidth) {
    platform::Extent line;
    const QImage image = Drawn([&](QtCanvas& c) {
        c.SelectFont({"", -12, 0});
        line = c.TextExtent("x");
        c.DrawText({10, 10, 110, 120},
                   "At least one DAC and one ADC card are required to run the program",
                   text::WordBreak | text::NoPrefix | text::Bottom);
    });
    const QRect ink = InkOf(image).box;
    EXPECT_GE(ink.left(), 10);
    EXPECT_LE(ink.right(), 110);
    EXPECT_GE(ink.top(), 10);
    EXPECT_LT(ink.top(), 10 + line.height); // from the top: Bottom does not apply
    EXPECT_GT(ink.height(), 3 * line.height);
}

TEST(QtCanvasText, TextComesInTheTextColour) {
    const QImage image = Drawn([](QtCanvas& c) {
        c.SelectFont({"", -20, 700});
        c.SetTextColour(Rgb(0, 0, 128));
        c.SelectPen({LineStyle::Solid, 1, Rgb(255, 0, 0)});
        c.DrawText({0, 0, 200, 120}, "HHHH", text::NoPrefix);
    });
    int exact = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            EXPECT_GE(qBlue(p), qRed(p)); // nothing of the pen's red
            exact += p == qRgb(0, 0, 128);
        }
    EXPECT_GT(exact, 20); // the stems of the H are solid
}

TEST(QtCanvasFonts, HeightSignChoosesCharacterOrCellHeight) {
    QImage image = White();
    QPainter painter(&image);
    QtCanvas c(painter);
    for (int h : {8, 13, 20, 40}) {
        SCOPED_TRACE(h);
        ASSERT_TRUE(c.SelectFont({"MS Sans Serif", h, 0}));
        const platform::Extent cell = c.TextExtent("Hg");
        EXPECT_LE(cell.height, h);
        EXPECT_GE(cell.height, h - 2);
        ASSERT_TRUE(c.SelectFont({"MS Sans Serif", -h, 0}));
        EXPECT_GT(c.TextExtent("Hg").height, cell.height);
    }
    ASSERT_TRUE(c.SelectFont({"MS Sans Serif", -12, 0}));
    const int small = c.TextExtent("Ic(H) 0.125").width;
    ASSERT_TRUE(c.SelectFont({"MS Sans Serif", -24, 0}));
    EXPECT_GT(c.TextExtent("Ic(H) 0.125").width, small * 3 / 2);
    ASSERT_TRUE(c.SelectFont({"MS Sans Serif", -24, 700}));
    const int bold = c.TextExtent("Ic(H) 0.125").width;
    ASSERT_TRUE(c.SelectFont({"MS Sans Serif", -24, 400}));
    EXPECT_GT(bold, c.TextExtent("Ic(H) 0.125").width);
    // A face the system lacks is replaced; the device's own font for 0.
    EXPECT_TRUE(c.SelectFont({"No Such Face At All", -12, 0}));
    EXPECT_GT(c.TextExtent("abc").width, 0);
    EXPECT_TRUE(c.SelectFont({}));
    EXPECT_GT(c.TextExtent("abc").width, 0);
    EXPECT_FALSE(c.SelectFont({"MS Sans Serif", 40000, 0}));
    EXPECT_FALSE(c.SelectFont({"MS Sans Serif", -40000, 0}));
    EXPECT_EQ(c.SelectedFont(), (platform::Font{}));
}

// Told without making the image, the caps are those a new image of that
// size and format has, to the millimetre, small and large and odd.
TEST(QtCanvasDevice, CapsOfAnImageAreKnownWithoutMakingIt) {
    const QSize sizes[] = {{1, 1}, {7, 3}, {333, 77}, {800, 581}, {1274, 911}, {1600, 1200},
                           {4000, 9}};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Mono})
        for (const QSize size : sizes)
            EXPECT_EQ(QtCanvas::CapsOfImage(size, format), QtCanvas::CapsOf(QImage(size, format)))
                << size.width() << " x " << size.height() << ", format " << format;
}

TEST(QtCanvasDevice, CapsFollowTheDevice) {
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780); // 96 dots per inch
        image.setDotsPerMeterY(3780);
        const platform::DeviceCaps caps = QtCanvas::CapsOf(image);
        EXPECT_EQ(caps.horzRes, 400);
        EXPECT_EQ(caps.vertRes, 300);
        EXPECT_NEAR(caps.horzSizeMm, 106, 1);
        EXPECT_NEAR(caps.vertSizeMm, 79, 1);
        EXPECT_FALSE(caps.IsMonochrome());
        QPainter painter(&image);
        QtCanvas canvas(painter);
        EXPECT_EQ(canvas.Area(), (Rect{0, 0, 400, 300}));
        EXPECT_TRUE(canvas.XorIsExact());
    }
    EXPECT_TRUE(QtCanvas::CapsOf(QImage(64, 64, QImage::Format_Mono)).IsMonochrome());
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(600);
        const platform::DeviceCaps caps = QtCanvas::CapsOf(pdf);
        EXPECT_NEAR(caps.horzSizeMm, 210, 1);
        EXPECT_NEAR(caps.vertSizeMm, 297, 1);
        EXPECT_NEAR(caps.horzRes, 210 / 25.4 * 600, 3);
        QPainter painter(&pdf);
        QtCanvas canvas(painter);
        EXPECT_FALSE(canvas.XorIsExact());
    }
    {
        // Grey scale is the caller's word: the same device, one bit a pixel.
        QImage image(40, 30, QImage::Format_RGB32);
        QPainter painter(&image);
        const platform::DeviceCaps colour = QtCanvas(painter).Caps();
        const platform::DeviceCaps grey = QtCanvas(painter, QtCanvas::Colours::GreyScale).Caps();
        EXPECT_FALSE(colour.IsMonochrome());
        EXPECT_TRUE(grey.IsMonochrome());
        EXPECT_EQ(grey.horzRes, colour.horzRes);
        EXPECT_EQ(grey.vertSizeMm, colour.vertSizeMm);
        EXPECT_EQ(QtCanvas(painter, QtCanvas::Colours::AsDevice).Caps(), colour);
    }
}

// Paints through a canvas on every paint event and keeps what it saw.
class CanvasWidget : public QWidget {
public:
    platform::DeviceCaps caps;
    Rect area;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QtCanvas canvas(painter);
        caps = canvas.Caps();
        area = canvas.Area();
        canvas.FillRect(canvas.Area(), Rgb(255, 255, 255));
        canvas.SetRasterMode(platform::RasterMode::Xor);
        canvas.SelectPen({LineStyle::Solid, 1, Rgb(0, 255, 255)});
        canvas.Line({5, 5}, {25, 5});
        ++paints;
    }
};

TEST(QtCanvasDevice, WidgetReportsItsScreenAndItsClientArea) {
    CanvasWidget w;
    w.resize(120, 80);
    w.show();
    const QImage shot = w.grab().toImage();
    ASSERT_GT(w.paints, 0);
    const QScreen* screen = w.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(w.caps.horzRes, screen->geometry().width());
    EXPECT_EQ(w.caps.vertRes, screen->geometry().height());
    EXPECT_GT(w.caps.horzSizeMm, 0);
    EXPECT_EQ(w.area, (Rect{0, 0, 120, 80}));
    const qreal dpr = shot.devicePixelRatio();
    EXPECT_EQ(QColor(shot.pixel(QPoint(10, 5) * dpr)), QColor(255, 0, 0)); // cyan XOR white
    EXPECT_EQ(QColor(shot.pixel(QPoint(25, 5) * dpr)), QColor(255, 255, 255));
}

TEST(QtCanvasDevice, XorOnAVectorDeviceDrawsWhatWhitePaperWouldShow) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(100, 100));
        QPainter painter(&svg);
        QtCanvas canvas(painter);
        EXPECT_FALSE(canvas.XorIsExact());
        canvas.SetRasterMode(platform::RasterMode::Xor);
        canvas.SelectPen({LineStyle::Solid, 2, Rgb(0, 255, 255)});
        canvas.Line({10, 10}, {90, 90});
    }
    const QByteArray out = buffer.data().toLower();
    EXPECT_TRUE(out.contains("#ff0000"));
    EXPECT_FALSE(out.contains("#00ffff"));
}

} // namespace
} // namespace quorbit::qt
