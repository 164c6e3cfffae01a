// The DAT reader through its files: arbitrary bytes as a DAT file and as its
// info file (or no info file) on disk. Reading the files must give exactly
// what reading the same bytes from memory gives, however the file reader's
// window falls on the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "curves/curve_store.h"
#include "files/dat_file.h"
#include "fuzz_files.h"
#include "platform/null_host.h"

namespace {

using namespace quorbit;
using fuzzing::Check;

bool SamePictures(const CurveSet& a, const CurveSet& b) {
    return fuzzing::SameCurves(a, b) && a.info.comment.view() == b.info.comment.view() &&
           a.info.xUnit.view() == b.info.xUnit.view();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Beyond two of the file reader's windows a longer text shows nothing new.
    if (size > (std::size_t{1} << 17))
        return -1;
    FuzzedDataProvider in(data, size);
    const bool add = in.ConsumeBool();
    const bool withInfo = in.ConsumeBool();
    const bool yes = in.ConsumeBool();
    const std::string info = in.ConsumeRandomLengthString(1 << 13);
    const std::string dat = in.ConsumeRemainingBytesAsString();

    static const std::string datPath = fuzzing::ScratchFile("RUN.DAT");
    static const std::string infoPath = fuzzing::ScratchFile("RUN.ini");
    fuzzing::WriteFile(datPath, dat);
    if (withInfo)
        fuzzing::WriteFile(infoPath, info);
    else
        ::unlink(infoPath.c_str());

    platform::NullHost host;
    host.answer = yes ? platform::AnswerYes : platform::AnswerNo;
    Ui ui{host};
    DataFileOptions options;
    CurveSet fromDisk;
    CurveSet fromMemory;
    InitCurveSet(fromDisk);
    InitCurveSet(fromMemory);
    // Something to add to.
    ResizeCurveSet(fromDisk, 1);
    ResizeCurveSet(fromMemory, 1);
    AppendPoint(fromDisk.curves[0], 1, 2);
    AppendPoint(fromMemory.curves[0], 1, 2);

    DataFileContext disk(ui, fromDisk, options);
    disk.path = datPath;
    DataFileContext memory(ui, fromMemory, options);
    memory.path = datPath;
    const std::string_view infoView(info);
    const int a = ReadDatFile(disk, add);
    const int b = ReadDatText(memory, add, dat, withInfo ? &infoView : nullptr);
    Check(a == b);
    Check(SamePictures(fromDisk, fromMemory));
    DestroyCurveSet(fromDisk);
    DestroyCurveSet(fromMemory);
    return 0;
}
