#include "file_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace quorbit::testing {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorbit-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files inside do not keep the folder from going.
    std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

Curve& AddCurve(CurveSet& set, std::vector<CurvePoint> points, std::string_view name) {
    const auto i = set.count;
    EXPECT_EQ(ResizeCurveSet(set, static_cast<std::uint16_t>(i + 1)), i + 1);
    Curve& c = set.curves[i];
    for (const CurvePoint& p : points)
        AppendPoint(c, p.x, p.y);
    c.name.Assign(name);
    return c;
}

FilesWorld::FilesWorld() {
    context.AutoScale = &autoScale;
    context.FixedViewScaleMinX = &fixedView[0];
    context.FixedViewScaleMaxX = &fixedView[1];
    context.FixedViewScaleMinY = &fixedView[2];
    context.FixedViewScaleMaxY = &fixedView[3];
    context.SwapXY_Axes = &swapXY;
    context.RescalePlotAfterMeasurement = &rescale;
    context.daq = &daq;
    context.sweep0Start = &sweepStart;
    context.sweep0Stop = &sweepStop;
    context.plotView = &plotView;
    for (auto& c : daq.EditChannels().VirtualCurrents)
        c = daq::DefaultVirtualCurrent();
    for (auto& v : daq.EditChannels().VirtualVoltages)
        v = daq::DefaultVirtualVoltage();
}

} // namespace quorbit::testing
