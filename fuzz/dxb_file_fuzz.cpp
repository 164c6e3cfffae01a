// The DXB reader through its file: arbitrary bytes as a drawing on disk
// must read as the same bytes in memory do.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "curves/curve_store.h"
#include "daq/analog_io.h"
#include "files/dxb_file.h"
#include "fuzz_files.h"
#include "platform/null_host.h"

namespace {

using namespace quorbit;
using fuzzing::Check;

// Reading a drawing can also set the comment and date, so these are compared along with the
// curves.
bool SamePictures(const CurveSet& a, const CurveSet& b) {
    return fuzzing::SameCurves(a, b) && a.info.comment.view() == b.info.comment.view() &&
           a.info.date == b.info.date;
}

// The program state a drawing's trailer reaches.
struct World {
    // Members are initialized in the order declared, and daq and context are built from those
    // above them, so host, ui, picture and the rest must stay ahead.
    platform::NullHost host;
    Ui ui{host};
    DataFileOptions options;
    CurveSet picture;
    DaqDriver driver{};
    daq::BoardTables boards;
    std::uint16_t maxDacStep = 4;
    daq::DaqState daq{ui, driver, boards, maxDacStep};
    std::uint16_t start = 0, stop = 65535;
    DxbPlotMapping mapping;
    DataFileContext context{ui, picture, options};

    // The context points at this object's own members, so a World has to be used where it was
    // built and not copied.
    World() {
        InitCurveSet(picture);
        context.daq = &daq;
        context.sweep0Start = &start;
        context.sweep0Stop = &stop;
        context.plotView = &mapping;
    }
    ~World() { DestroyCurveSet(picture); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool add = in.ConsumeBool();
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    static const std::string path = fuzzing::ScratchFile("RUN.DXB");
    fuzzing::WriteFile(path, bytes);

    // Each reader gets its own state, so nothing the first one changes can reach the second.
    World disk;
    World memory;
    disk.context.path = path;
    memory.context.path = path;
    const int a = ReadDxbFile(disk.context, add);
    const int b = ReadDxbBytes(memory.context, add, bytes);
    // The states are compared even when both reads fail: whatever a broken drawing changed before
    // the failure must match too.
    Check(a == b);
    Check(SamePictures(disk.picture, memory.picture));
    // The mapping is compared byte by byte, so both readers must leave identical contents.
    Check(std::memcmp(&disk.mapping, &memory.mapping, sizeof disk.mapping) == 0);
    for (int i = 0; i < daq::kVirtualChannelCount; ++i)
        Check(disk.daq.channels.VirtualCurrents[i].comment.view() ==
              memory.daq.channels.VirtualCurrents[i].comment.view());
    return 0;
}
