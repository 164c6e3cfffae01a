// The program's own data files: a DAT file, a text table of the curves'
// points, and beside it an info file (the DAT path with ".ini" for its
// extension) that holds the picture info, the curve counts and names, the
// view settings and a copy of the channel, Ic(H) and averaging settings in
// force when the picture was saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_store.h"
#include "files/data_file_options.h"
#include "settings/setting_table.h"
#include "shell/ui.h"

namespace quorbit::daq {
struct DaqState;
struct VirtualChannels;
}

namespace quorbit {

// The key, numbered per curve like "NameOfCurve", under which a family's
// curves keep their Sweep 2 current (amperes).
constexpr const char* kCurveLevelKey = "Sweep2CurrentOfCurve";

// The number the info file carries as "KYN_Version".
constexpr double kProgramVersion = 3.13;

// The plot mapping a DXB drawing carries (the fields of the main window's
// PlotView that it sets).
struct DxbPlotMapping {
    std::int16_t plotLeft = 0;
    std::int16_t plotBottom = 0;
    std::uint16_t plotWidth = 0;
    std::uint16_t plotHeight = 0;
    double minX = 0;
    double minY = 0;
    double xPerPixel = 0;
    double yPerPixel = 0;
};

// What the data file readers and the writer work on: the picture, the
// current file's path, the Data File Options and the program state an info
// file (or a DXB trailer) keeps a copy of. Each state link may be null while
// its owner is not part of the program; its keys are then neither written
// nor read.
struct DataFileContext {
    DataFileContext(Ui& u, CurveSet& p, const DataFileOptions& o) : ui(u), picture(p), options(o) {}

    Ui& ui;
    CurveSet& picture; // CurrentPicture
    const DataFileOptions& options;
    std::string path; // the current file's path

    // Section "Setup" of the info file.
    bool* AutoScale = nullptr;
    float* FixedViewScaleMinX = nullptr; // the fixed view range of the plot
    float* FixedViewScaleMaxX = nullptr;
    float* FixedViewScaleMinY = nullptr;
    float* FixedViewScaleMaxY = nullptr;
    std::uint16_t* SwapXY_Axes = nullptr;                 // Other Options
    std::uint16_t* RescalePlotAfterMeasurement = nullptr; // Other Options

    // The virtual currents and voltages (section "Settings" of the info
    // file, the kinds and descriptions of a DXB trailer) and the averaging
    // table.
    daq::DaqState* daq = nullptr;
    // The Ic(H) setup table, saved into and loaded from the info file
    // before the averaging table.
    SettingTable* icHSetupTable = nullptr;

    // DXB import: the stored sweep range of slot 0 (start and stop) and the
    // main window's plot mapping.
    std::uint16_t* sweep0Start = nullptr;
    std::uint16_t* sweep0Stop = nullptr;
    DxbPlotMapping* plotView = nullptr;
};

// Check numbers of module "files" for texts that did not fit.
enum FilesCheck : int {
    FilesInfoPathTooLong = 1, // the DAT path was cut to 511 characters
    FilesInfoExtension = 2,   // ".ini" did not fit behind it
    FilesCommentTooLong = 3,  // a comment line did not fit the comment
};

// The info file's path: the DAT path (at most 511 characters) with its
// extension replaced by ".ini", or ".ini" appended when it has none. Texts
// that do not fit are reported and cut.
std::string InfoFilePath(Ui& ui, std::string_view datPath);

// Reorders the curves by their number of points, most first: for each
// position from the first, the first curve with the most points among the
// remaining ones is exchanged with the curve there.
void SortCurvesByPoints(CurveSet& set);

// Writes the picture to the current file's path and its info file. When
// sorting is on the picture's curves are reordered, most points first, and
// keep that order. 0 on success, -3 when the DAT file could not be created
// or written, -4 when the old info file is read-only (nothing is written).
int WriteDatFile(DataFileContext& context);

// The title of the question asked when the info file was saved with another
// DAT file than the one beside it (its size or checksum differs); answered
// Yes, the DAT file is read without the info file.
constexpr std::string_view kInfoMismatchTitle = "Info file does not match";

// Reads the DAT file at the current file's path with its info file into
// the picture; with `add` the curves are appended, else they replace it.
// An info file that is missing, bad or saved with another DAT file is
// asked about (read without it?) once the DAT file is open.
// 0 on success, -1 when the user declined to read without info or memory
// for the curves was refused, -3 when the DAT file cannot be opened
// (nothing changed).
int ReadDatFile(DataFileContext& context, bool add);

// The point counts the DAT file's info file announces for its curves, in
// file order; empty when the info file is missing or bad, or was saved with
// another DAT file (the DAT file is then read without it).
std::vector<std::uint16_t> AnnouncedPointCounts(Ui& ui, std::string_view datPath);

// The settings part of the info file the writer would make, in two pieces
// that follow each other there: section "Settings" with the virtual
// currents and voltages (it reads only the records given, so it may run on
// any thread), then the Ic(H) setup and the averaging tables (written
// through the settings' profile session, on the program's thread). Nothing
// is written to a file.
std::string InfoChannelsText(const daq::VirtualChannels& channels);
std::string InfoTablesText(DataFileContext& context);

// The same reader on texts in memory: the DAT file's bytes and the info
// file's text (null: the info file is missing). The Ic(H) and averaging
// tables, when linked, are still loaded from the info file's path.
int ReadDatText(DataFileContext& context, bool add, std::string_view dat,
                const std::string_view* info);

} // namespace quorbit
