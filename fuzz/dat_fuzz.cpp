// Feeds arbitrary bytes to the DAT reader as an info file and a DAT file,
// with and without the add flag, and with either answer to the question of
// a missing info file. The info file's single pass must find what the
// settings reader finds key by key, and the picture must stay consistent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "curves/curve_store.h"
#include "daq/analog_io.h"
#include "files/dat_file.h"
#include "files/profile_text.h"
#include "platform/null_host.h"
#include "settings/ini_file.h"

namespace {

using namespace quorbit;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void CheckLookup(std::string_view text, std::string_view section, std::string_view key) {
    ProfileLookup lookup;
    const auto id = lookup.Want(section, key);
    lookup.Want("Picture Info", "NumberOfCurves");
    lookup.Collect(text);
    Check(lookup.Value(id) == FindProfileValue(text, section, key));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (std::size_t{1} << 17))
        return -1;
    FuzzedDataProvider in(data, size);
    const std::uint8_t flags = in.ConsumeIntegral<std::uint8_t>();
    const std::string section = in.ConsumeRandomLengthString(16);
    const std::string key = in.ConsumeRandomLengthString(16);
    const std::string info = in.ConsumeRandomLengthString(1 << 13);
    const std::string dat = in.ConsumeRemainingBytesAsString();

    CheckLookup(info, section, key);
    CheckLookup(info, "Picture Info", "KYN_Version");
    CheckLookup(info, "Settings", "Current0Gain");

    platform::NullHost host;
    host.answer = (flags & 4) ? platform::AnswerYes : platform::AnswerNo;
    Ui ui{host};
    CurveSet picture;
    if (flags & 8) {
        ResizeCurveSet(picture, 2);
        AppendPoint(picture.curves[1], 1, 2);
    }
    const std::uint16_t before = picture.count;
    DataFileOptions options;
    DaqDriver driver{};
    daq::BoardTables boards;
    const std::uint16_t maxDacStep = 4;
    daq::DaqState daq(ui, driver, boards, maxDacStep);
    bool autoScale = false;
    std::uint16_t swap = 0, rescale = 1;
    DataFileContext context(ui, picture, options);
    context.path = "/nonexistent-quorbit-fuzz/in.dat";
    context.AutoScale = &autoScale;
    context.SwapXY_Axes = &swap;
    context.RescalePlotAfterMeasurement = &rescale;
    context.daq = &daq;
    const std::string_view infoView = info;
    const int result =
        ReadDatText(context, (flags & 1) != 0, dat, (flags & 2) ? &infoView : nullptr);
    Check(result == 0 || result == -1);
    if (flags & 1)
        Check(picture.count >= before);
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const Curve& c = picture.curves[i];
        Check(c.count <= c.capacity);
        Check(c.count == 0 || c.points != nullptr);
    }
    Check(picture.info.comment.size() <= 511);
    return 0;
}
