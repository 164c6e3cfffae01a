// What the data file tests share: a fresh folder for real files, and a
// picture with the program state that an info file keeps a copy of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_store.h"
#include "daq/analog_io.h"
#include "fakes/fake_host.h"
#include "files/dat_file.h"
#include "files/data_file_options.h"
#include "shell/ui.h"

namespace quorbit::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, std::string_view bytes);
// The file's bytes; "<missing>" when it cannot be read.
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

// Appends a curve with the points and the name.
Curve& AddCurve(CurveSet& set, std::vector<CurvePoint> points, std::string_view name = {});

// The program around a picture: the host, the Data File Options, the view
// settings and the hardware state whose settings an info file copies.
struct FilesWorld {
    FilesWorld();

    fakes::FakeHost host;
    Ui ui{host};
    CurveSet picture;
    DataFileOptions options;
    bool autoScale = false;
    float fixedView[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::uint16_t swapXY = 0;
    std::uint16_t rescale = 1;
    DaqDriver driver{};
    daq::BoardTables boards;
    std::uint16_t maxDacStep = 4;
    daq::DaqState daq{ui, driver, boards, maxDacStep};
    std::uint16_t sweepStart = 0;
    std::uint16_t sweepStop = 65535;
    DxbPlotMapping plotView;
    DataFileContext context{ui, picture, options};
};

} // namespace quorbit::testing
