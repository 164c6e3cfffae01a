// The program object: it owns every program-wide item for the whole run
// (the four curve sets, the driver and the board tables, the settings and
// their tables, the plot's scaling, the current file, the tool windows) and
// the links to the window system. A test builds a fresh one over fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/analysis_window.h"
#include "app/main_window_port.h"
#include "curves/picture_info_window.h"
#include "curves/pictures.h"
#include "daq/analog_io.h"
#include "daq/boards.h"
#include "daq/daq_driver.h"
#include "daq/discovery.h"
#include "daq/driver_loader.h"
#include "files/dat_file.h"
#include "files/data_file_options.h"
#include "math/math_commands.h"
#include "math/math_dialogs.h"
#include "math/math_settings.h"
#include "measure/ich_settings.h"
#include "measure/journal.h"
#include "measure/measurement.h"
#include "measure/temperature_sweeps.h"
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/fixed_text.h"
#include "platform/geometry.h"
#include "platform/help.h"
#include "platform/host.h"
#include "platform/plot_export.h"
#include "plot/cursors.h"
#include "plot/derivative_window.h"
#include "plot/map_view.h"
#include "platform/text_viewer.h"
#include "plot/plot_view.h"
#include "plot/printing.h"
#include "plot/renderer.h"
#include "settings/curve_styles.h"
#include "settings/program_options.h"
#include "settings/setting_table.h"
#include "settings/settings_registry.h"
#include "shell/entry.h"
#include "shell/ui.h"
#include "thermo/temperature_window.h"
#include "thermo/thermometer.h"
#include "waveform/waveform.h"

namespace quorbit::app {

class SystemInfo;
class CatalogLink;
class CatalogWindowPort;

// The window system's services the program uses.
struct ProgramServices {
    platform::Host& host;
    platform::FileDialogs& fileDialogs;
    SystemInfo& systemInfo;
    PrintDialog* printDialog = nullptr;             // none: printing is not offered
    platform::HelpViewer* help = nullptr;           // none: the manual cannot be found
    platform::PlotExporter* plotExporter = nullptr; // none: the picture cannot be exported
    platform::TextViewer* textViewer = nullptr;     // none: the calibration protocol is not shown
};

// The current data file: the path the readers and the writer work on, the
// copy shown in the title and the print job's name, and the folder the next
// file dialog starts in.
struct CurrentFile {
    FixedText<256> path;
    FixedText<256> name;
    FixedText<256> lastFolder;
};

// The rubber band of a mouse zoom, between button down and button up.
struct ZoomState {
    bool dragging = false;
    platform::Point anchor;
    platform::Point corner;
};

class Program {
public:
    Program(ProgramEntry& entry, const ProgramServices& services,
            Allocator& allocator = DefaultAllocator());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The main window exists: dialogs and message boxes are owned by it
    // from now on.
    void AttachWindow(MainWindowPort& window);

    // What the math commands work on, with the table dialogs run over the
    // settings file.
    MathContext MakeMathContext();
    // What the data file readers and the writer work on, at the current
    // file's path.
    DataFileContext MakeDataFileContext();
    measure::MeasureContext MakeMeasureContext();
    // What the main window and the printer draw the picture with.
    PlotSettings MakePlotSettings() const;
    // What the derivative windows draw their sets with.
    PlotSettings MakeDerivativePlotSettings() const;

    ProgramEntry& entry; // ProgramDirectory and the options
    platform::Host& host;
    platform::FileDialogs& fileDialogs;
    SystemInfo& systemInfo;
    PrintDialog* printDialog;
    platform::HelpViewer* help;
    platform::PlotExporter* plotExporter;
    platform::TextViewer* textViewer;
    Ui ui;
    MainWindowPort* window = nullptr;

    FixedText<128> SettingsPath{"kyn.ini"};
    // The plot chooses its own ranges; off while a mouse zoom's range or a
    // file's fixed range is shown.
    bool AutoScale = false;
    FixedViewRange fixedView;
    PlotView plotView; // as the last drawing of the main window left it
    // While a measurement runs with the live plot: the points measured so
    // far, which the main window shows instead of the picture, and whether
    // they are scaled automatically.
    const CurveSet* livePicture = nullptr;
    bool liveAutoScale = false;
    DxbPlotMapping dxbPlotMapping;
    ZoomState zoom;

    Pictures pictures;

    DaqDriver driver{};
    daq::DriverLibrary driverLibrary;
    daq::BoardTables boards;
    daq::BoardReport discoveryReport; // shown while the picture has no curve
    ProgramOptions options;           // also UserName
    daq::DaqState daq;
    std::array<int, 2> virtualSetupNumbers{}; // edited current, voltage of the setup dialogs

    measure::MeasureState measure;    // the stored sweeps and the dialog's state
    // Where a running measurement keeps its points against a crash.
    measure::MeasurementJournal journal;
    measure::IcHSettings icHSettings; // the critical-current searches ("Ic<H> Setup")
    SettingTable icHSetupTable;
    measure::VTSettings vtSettings; // the "V(T) Options"
    SettingTable vtOptionsTable;
    thermo::Thermometer thermometer;   // the sensor settings and calibration
    waveform::WaveformState waveforms; // the sixteen programs and the board's generator

    ProgramOptionTables optionTables;
    DataFileOptions dataFileOptions;
    SettingTable dataFileOptionsTable;
    CurveStyleTable curveStyles;
    MathSettings mathSettings;
    MathSettingTables mathTables;
    analysis::AnalysisSettings analysisSettings; // the Analysis window and quorbit-curves
    SettingTable analysisTable;
    SettingsRegistry settings; // the load-all and save-all lists

    CurrentFile currentFile;
    // The picture holds a measurement that was not saved since it was made:
    // set when a measurement ends, cleared by a successful Save or Open.
    bool unsavedMeasurement = false;
    std::uint16_t printJobCounter = 0;
    PictureInfoWindow pictureInfo;
    // The Map window, when the window system offers one.
    MapWindowPort* mapWindow = nullptr;
    // The Cursors window and the two derivative windows; their states (the
    // cursor positions, the derivative sets) outlive the windows.
    CursorsWindow cursors;
    DerivativeWindow derivativeX;
    DerivativeWindow derivativeY;
    thermo::TemperatureWindow temperatureWindow;
    // The "Calculated Curve Params" windows: their handles are not kept by
    // any command, only here to refresh them and to let them go.
    std::vector<CalculatedCurveParamsWindow> calculatedParamsWindows;
    analysis::AnalysisWindow analysisWindow; // Math > Analysis...
    // Where runs and files are recorded; none: nothing is recorded. The
    // front end asks for it before the start-up sequence, which opens it
    // once the settings file is known.
    bool catalogWanted = false;
    std::unique_ptr<CatalogLink> catalog;
    CatalogWindowPort* catalogWindow = nullptr; // none: the front end has no catalog window
};

} // namespace quorbit::app
