/*
 * Checks how a window rectangle is written to an INI file and how it comes back as a position and
 * size fitted to a desktop. The first test saves, compares the exact bytes and loads again; the
 * second writes the keys by hand and only loads. Both work on a real file in a TempDir.
 */
#include "settings/window_position.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace quorbit {
namespace {

using platform::Rect;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(WindowPosition, NegativeCoordinatesAreStoredUnsignedAndReadBackSigned) {
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    SaveWindowPosition(Rect{-4, -8, 1000, 700}, path);
    // Negative values are stored as 16-bit unsigned numbers: 65536 - 4 = 65532 and 65536 - 8 =
    // 65528.
    EXPECT_EQ(ReadBytes(path), "[Setup]\r\nWindowPositionLeft=65532\r\nWindowPositionTop=65528\r\n"
                               "WindowPositionRight=1000\r\nWindowPositionBottom=700\r\n");
    // Right and bottom count as part of the window, so the width is 1000 - (-4) + 1 = 1005 and the
    // height 700 - (-8) + 1 = 709.
    EXPECT_EQ(LoadWindowPosition(Rect{0, 0, 1920, 1080}, path),
              (WindowPlacement{-4, -8, 1005, 709}));
}

TEST(WindowPosition, KeysArePulledBackOntoTheDesktop) {
    struct Case {
        const char* what;
        const char* keys; // lines of section Setup
        WindowPlacement expected;
    };
    const Rect desktop{0, 0, 1024, 768};
    // A left or top past the desktop falls back to 0, while a right or bottom past it is cut to
    // the edge: 5000 becomes 1024, and 1024 - 100 + 1 = 925. The edge itself is still accepted,
    // which gives a 1 by 1 window at 1024, 768. A right below left is raised to left, so 500 and
    // 100 give width 1.
    const Case cases[] = {
        {"inside",
         "WindowPositionLeft=10\r\nWindowPositionTop=20\r\n"
         "WindowPositionRight=410\r\nWindowPositionBottom=320\r\n",
         {10, 20, 401, 301}},
        {"beyond the screen",
         "WindowPositionLeft=3000\r\nWindowPositionTop=2000\r\n"
         "WindowPositionRight=4000\r\nWindowPositionBottom=3000\r\n",
         {0, 0, 1025, 769}},
        {"on the last pixel",
         "WindowPositionLeft=1024\r\nWindowPositionTop=768\r\n"
         "WindowPositionRight=1024\r\nWindowPositionBottom=768\r\n",
         {1024, 768, 1, 1}},
        {"right and bottom only",
         "WindowPositionLeft=100\r\nWindowPositionTop=50\r\n"
         "WindowPositionRight=5000\r\nWindowPositionBottom=900\r\n",
         {100, 50, 925, 719}},
        {"no keys: the whole desktop", "", {0, 0, 1025, 769}},
        {"some keys", "WindowPositionLeft=200\r\n", {200, 0, 825, 769}},
        {"right left of left",
         "WindowPositionLeft=500\r\nWindowPositionTop=10\r\n"
         "WindowPositionRight=100\r\nWindowPositionBottom=11\r\n",
         {500, 10, 1, 2}},
    };
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, std::string("[Setup]\r\n") + c.keys);
        EXPECT_EQ(LoadWindowPosition(desktop, path), c.expected);
    }
    // A file that does not exist loads like one without keys.
    EXPECT_EQ(LoadWindowPosition(desktop, dir.File("none.ini")),
              (WindowPlacement{0, 0, 1025, 769}));
}

} // namespace
} // namespace quorbit
