#include "app/program.h"

#include "settings/table_dialog.h"

namespace quorbit::app {

Program::Program(ProgramEntry& e, const ProgramServices& services, Allocator& allocator)
    : entry(e), host(services.host), fileDialogs(services.fileDialogs),
      systemInfo(services.systemInfo), printDialog(services.printDialog), help(services.help),
      plotExporter(services.plotExporter), ui(services.host), pictures(allocator),
      daq(ui, driver, boards, options.delays.MaxDACStep), optionTables(options),
      dataFileOptionsTable(MakeDataFileOptionsTable(dataFileOptions)),
      mathTables(MakeMathSettingTables(mathSettings)), pictureInfo(ui, pictures.CurrentPicture),
      cursors(ui, pictures.CurrentPicture, plotView,
              CursorsWindowServices{[this](const std::function<void(platform::Canvas&)>& draw) {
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
          }) {
    optionTables.dataFileOptions = &dataFileOptionsTable;
    // Each subsystem joins the load-all and save-all lists at its own
    // position; the registry keeps the order whatever the order here.
    JoinProgramOptions(settings, ui, optionTables);
    JoinMathSettings(settings, ui, mathTables);
    daq::JoinSettingsLists(daq, settings);
    JoinCurveStyles(settings, curveStyles, options.axes.PenWidth);
    JoinDataFileOptions(settings, ui, dataFileOptionsTable);
}

Program::~Program() = default;

void Program::AttachWindow(MainWindowPort& w) {
    window = &w;
    ui.mainWindow = w.Handle();
}

measure::MeasureContext Program::MakeMeasureContext() {
    return measure::MeasureContext{ui, daq, pictures, options, measure};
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
    ctx.runTableDialog = [this](int templateNumber, SettingTable& table) {
        return RunTableDialog(ui, templateNumber, ui.mainWindow, table, SettingsPath.view());
    };
    ctx.toggleDerivativeWindow = [this](DerivativeKind kind) {
        (kind == DerivativeKind::X ? derivativeX : derivativeY).Toggle();
        if (window)
            window->MenuStateChanged();
    };
    return ctx;
}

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
    ctx.plotView = &dxbPlotMapping;
    return ctx;
}

PlotSettings Program::MakeDerivativePlotSettings() const {
    // The derivative windows scale to their own data; the rest is the main
    // window's.
    PlotSettings s = MakePlotSettings();
    s.autoScale = true;
    return s;
}

PlotSettings Program::MakePlotSettings() const {
    PlotSettings s(options.axes, options.pageSetup, curveStyles);
    s.autoScale = AutoScale;
    s.fixedView = fixedView;
    s.dataFileName = currentFile.name.view();
    return s;
}

} // namespace quorbit::app
