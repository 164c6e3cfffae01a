/*
 * Builds the program's state, ties its parts together and hands out the contexts through which
 * measurements, math and data files work on it. The constructor makes the setting tables over the
 * settings they edit and then registers them for loading and saving. The main window comes later,
 * through AttachWindow, and may be absent altogether, so code that uses it tests the pointer
 * first. The contexts point back into this object and must not outlive it.
 */
#include "app/program.h"

#include "app/catalog_link.h"

#include "settings/table_dialog.h"

namespace quorbit::app {

// Members are initialised in the order the class declares them, not in the order of this list, so
// a member used by another one's initialiser has to be declared before it. The callbacks capture
// this, which ties them to the object's address.
Program::Program(ProgramEntry& e, const ProgramServices& services, Allocator& allocator)
    : entry(e), host(services.host), fileDialogs(services.fileDialogs),
      systemInfo(services.systemInfo), printDialog(services.printDialog), help(services.help),
      plotExporter(services.plotExporter), textViewer(services.textViewer), ui(services.host),
      pictures(allocator), daq(ui, driver, boards, options.delays.MaxDACStep),
      icHSetupTable(measure::MakeIcHSetupTable(icHSettings)),
      vtOptionsTable(measure::MakeVTOptionsTable(vtSettings)), optionTables(options),
      dataFileOptionsTable(MakeDataFileOptionsTable(dataFileOptions)),
      mathTables(MakeMathSettingTables(mathSettings)),
      analysisTable(analysis::MakeAnalysisSettingsTable(analysisSettings)),
      pictureInfo(ui, pictures.CurrentPicture),
      cursors(ui, pictures.CurrentPicture, plotView,
              CursorsWindowServices{[this](const std::function<void(platform::Canvas&)>& draw) {
                                        // Tested at each call: the cursors exist before a window
                                        // is attached, and until then the drawing is skipped.
                                        if (window)
                                            window->DrawOnWindow(draw);
                                    },
                                    [this] {
                                        if (window)
                                            window->MenuStateChanged();
                                    }}),
      derivativeX(
          ui, DerivativeKind::X, pictures.CurrentPicture, pictures.DerivativeXPicture, mathSettings,
          [this] { return MakeDerivativePlotSettings(); },
          [this] {
              if (window)
                  window->MenuStateChanged();
          }),
      derivativeY(
          ui, DerivativeKind::Y, pictures.CurrentPicture, pictures.DerivativeYPicture, mathSettings,
          [this] { return MakeDerivativePlotSettings(); },
          [this] {
              if (window)
                  window->MenuStateChanged();
          }),
      temperatureWindow(ui, daq, thermometer) {
    optionTables.dataFileOptions = &dataFileOptionsTable;
    // Each subsystem joins the load-all and save-all lists at its own
    // position; the registry keeps the order whatever the order here.
    JoinProgramOptions(settings, ui, optionTables);
    measure::JoinIcHSettings(settings, ui, icHSetupTable);
    measure::JoinVTSettings(settings, ui, vtOptionsTable);
    thermo::JoinThermometerSettings(settings, ui, thermometer);
    JoinMathSettings(settings, ui, mathTables);
    analysis::JoinAnalysisSettings(settings, ui, analysisTable);
    daq::JoinSettingsLists(daq, settings);
    JoinCurveStyles(settings, curveStyles, options.axes.PenWidth);
    JoinDataFileOptions(settings, ui, dataFileOptionsTable);
    waveform::JoinWaveformSettings(settings, waveforms);
}

// A board's waveform generator left running would go on playing after the
// program is gone.
Program::~Program() {
    // Members are destroyed after this body, so the waveforms and the boards can still be used
    // here.
    waveform::StopWaveformOutput(waveforms, daq);
}

// The window is not owned. Its handle is copied into ui once, here, and dialogs such as the
// setting tables take their parent from there.
void Program::AttachWindow(MainWindowPort& w) {
    window = &w;
    ui.mainWindow = w.Handle();
}

// The journal's path is worked out again for each context, so it follows a change of SettingsPath.
measure::MeasureContext Program::MakeMeasureContext() {
    measure::MeasureContext ctx{ui, daq, pictures, options, measure};
    ctx.icH = &icHSettings;
    ctx.thermometer = &thermometer;
    ctx.vt = &vtSettings;
    ctx.waveforms = &waveforms;
    ctx.textViewer = textViewer;
    journal.SetPath(measure::JournalPathFor(SettingsPath.view()));
    ctx.journal = &journal;
    // The calibration protocol goes beside the settings file, where the
    // journal goes, not wherever the program was started from.
    const std::string_view settings = SettingsPath.view();
    // The slash is kept: "/home/lab/setup.cfg" has its last one at 9, and the first 10 characters
    // give "/home/lab/". Without a slash the context's default folder stays.
    const std::size_t slash = settings.rfind('/');
    if (slash != std::string_view::npos)
        ctx.protocolFolder = std::string(settings.substr(0, slash + 1));
    return ctx;
}

MathContext Program::MakeMathContext() {
    MathContext ctx{
        ui,
        pictures,
        mathSettings,
        mathTables,
        PlotScaling{AutoScale, fixedView.minX, fixedView.maxX, fixedView.minY, fixedView.maxY},
        {},
        {},
        {}};
    // SettingsPath is read when the dialog runs, not when the context is made.
    ctx.runTableDialog = [this](int templateNumber, SettingTable& table) {
        return RunTableDialog(ui, templateNumber, ui.mainWindow, table, SettingsPath.view());
    };
    // Without a main window (the command-line tools) there are no
    // derivative windows; the derivative commands compute the set directly.
    if (window)
        ctx.toggleDerivativeWindow = [this](DerivativeKind kind) {
            (kind == DerivativeKind::X ? derivativeX : derivativeY).Toggle();
            // Tested again because this runs later than the test above, which was made while
            // building the context.
            if (window)
                window->MenuStateChanged();
        };
    return ctx;
}

// The path is taken at the call, so the current file must be set first. The scaling and axis
// options go in as addresses, so the context refers to the live values.
DataFileContext Program::MakeDataFileContext() {
    DataFileContext ctx(ui, pictures.CurrentPicture, dataFileOptions);
    ctx.path = currentFile.path.str();
    ctx.AutoScale = &AutoScale;
    ctx.FixedViewScaleMinX = &fixedView.minX;
    ctx.FixedViewScaleMaxX = &fixedView.maxX;
    ctx.FixedViewScaleMinY = &fixedView.minY;
    ctx.FixedViewScaleMaxY = &fixedView.maxY;
    ctx.SwapXY_Axes = &options.axes.SwapXY_Axes;
    ctx.RescalePlotAfterMeasurement = &options.axes.RescalePlotAfterMeasurement;
    ctx.daq = &daq;
    ctx.icHSetupTable = &icHSetupTable;
    // A mapping of its own, separate from the plotView the cursors work with.
    ctx.plotView = &dxbPlotMapping;
    return ctx;
}

PlotSettings Program::MakeDerivativePlotSettings() const {
    // The derivative windows scale to their own data; the rest is the main
    // window's.
    PlotSettings s = MakePlotSettings();
    // Changes the returned copy only; the main window's AutoScale keeps its value.
    s.autoScale = true;
    return s;
}

// Put together anew at each call, so the derivative windows, which ask through their callbacks,
// get the scaling in force at that moment.
PlotSettings Program::MakePlotSettings() const {
    PlotSettings s(options.axes, options.pageSetup, curveStyles);
    s.autoScale = AutoScale;
    s.fixedView = fixedView;
    s.dataFileName = currentFile.name.view();
    return s;
}

} // namespace quorbit::app
