// Feeds arbitrary bytes to the DXB reader, behind a valid sentinel most of
// the time so that the entity stream, the trailers and the mapping block
// are reached. The reader must stay inside the bytes, allocate only for
// what they hold, and leave a consistent picture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "curves/curve_store.h"
#include "daq/analog_io.h"
#include "files/dxb_file.h"
#include "platform/null_host.h"

namespace {

using namespace quorbit;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    std::string bytes;
    if ((flags & 3) != 0)
        bytes.assign("AutoCAD DXB 1.0\r\n\x1A", 18).push_back('\0');
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);

    platform::NullHost host;
    Ui ui{host};
    CurveSet picture;
    if (flags & 4) {
        ResizeCurveSet(picture, 3);
        AppendPoint(picture.curves[2], 1, 2);
    }
    const std::uint16_t before = picture.count;
    DataFileOptions options;
    DaqDriver driver{};
    daq::BoardTables boards;
    const std::uint16_t maxDacStep = 4;
    daq::DaqState daq(ui, driver, boards, maxDacStep);
    std::uint16_t start = 0, stop = 0;
    DxbPlotMapping view;
    DataFileContext context(ui, picture, options);
    context.daq = &daq;
    context.sweep0Start = &start;
    context.sweep0Stop = &stop;
    context.plotView = &view;
    const bool add = (flags & 8) != 0;
    const int result = ReadDxbBytes(context, add, bytes);
    Check(result == 0 || result == kDxbVersionRefused || result == kDxbEndedEarly ||
          result == kDxbNoMemory);
    if (add)
        Check(picture.count >= before);
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const Curve& c = picture.curves[i];
        Check(c.count <= c.capacity);
        Check(c.count == 0 || c.points != nullptr);
    }
    return 0;
}
