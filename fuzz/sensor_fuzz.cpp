// Feeds arbitrary bytes to the sensor calibration reader, as a text and as
// a file, and interpolates in the table it gives. Both readers must find
// the same points, the table must stay within its 256 points of finite
// values, and every interpolation must land within the table's temperatures.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "thermo/sensor_table.h"

namespace {

using namespace quorbit::thermo;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SensorTable fromText;
    const SensorFileReport report = ReadSensorText(text, fromText);
    Check(fromText.count <= kSensorTablePoints);
    Check(fromText.count == std::min<std::uint32_t>(report.dataLines, kSensorTablePoints));

    if (size > 0) {
        std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (file != nullptr) {
            SensorTable fromFile;
            const SensorFileReport fileReport = ReadSensorFile(file, fromFile);
            std::fclose(file);
            Check(fileReport.dataLines == report.dataLines);
            Check(fileReport.skipped == report.skipped);
            Check(fromFile.count == fromText.count);
            Check(std::memcmp(fromFile.x.data(), fromText.x.data(),
                              sizeof(float) * fromText.count) == 0);
            Check(std::memcmp(fromFile.t.data(), fromText.t.data(),
                              sizeof(float) * fromText.count) == 0);
        }
    }

    float lo = INFINITY, hi = -INFINITY;
    for (std::uint16_t i = 0; i < fromText.count; ++i) {
        Check(std::isfinite(fromText.x[i]) && std::isfinite(fromText.t[i]));
        lo = std::fmin(lo, fromText.t[i]);
        hi = std::fmax(hi, fromText.t[i]);
    }
    // Interpolated temperatures lie within the table's, up to the rounding of
    // the largest of them (neighbours of very different size cancel).
    const float slack = std::fmax(std::fabs(lo), std::fabs(hi)) * 1e-5f + 1e-30f;
    // Every calibration value and the midpoints between neighbours.
    for (std::uint16_t i = 0; i < fromText.count; ++i) {
        const float probes[] = {fromText.x[i], i + 1 < fromText.count
                                                   ? fromText.x[i] / 2 + fromText.x[i + 1] / 2
                                                   : fromText.x[i]};
        for (float x : probes) {
            float t = NAN;
            if (Interpolate(fromText.x.data(), fromText.t.data(), fromText.count, x, t) == 1) {
                Check(!std::isnan(t));
                Check(t >= lo - slack || std::isinf(t));
                Check(t <= hi + slack || std::isinf(t));
            }
        }
    }
    return 0;
}
