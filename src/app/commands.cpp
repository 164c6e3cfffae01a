#include "app/commands.h"

#include <array>

#include "app/about_box.h"
#include "app/catalog_link.h"
#include "app/export_command.h"
#include "app/file_commands.h"
#include "app/help_commands.h"
#include "app/live_plot.h"
#include "app/settings_commands.h"
#include "app/tool_windows.h"
#include "curves/choose_curve.h"
#include "curves/undo.h"
#include "daq/averaging_dialog.h"
#include "daq/channel_setup_dialog.h"
#include "math/math_commands.h"
#include "measure/critical_current.h"
#include "measure/digital_waveforms.h"
#include "measure/ich_settings.h"
#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "measure/temperature_sweeps.h"
#include "measure/voltage_calibration.h"
#include "plot/curve_styles_dialog.h"
#include "plot/printing.h"
#include "resources/menu.h"
#include "settings/program_options.h"
#include "settings/table_dialog.h"
#include "shell/message.h"
#include "shell/program_exit.h"
#include "thermo/thermometer_setup.h"
#include "waveform/waveform_dialogs.h"

namespace quorbit::app {
namespace {

using enum CommandStatus;

int RefreshWhenChanged(Program& p, int result) {
    if (result == 1)
        RefreshAllViews(p);
    return result;
}

int Open(Program& p, int) {
    return OpenCommand(p, false);
}
int Add(Program& p, int) {
    return OpenCommand(p, true);
}
int Save(Program& p, int) {
    return SaveCommand(p);
}

int ShowCatalog(Program& p, int) {
    return CatalogCommand(p);
}

int ExportPlot(Program& p, int) {
    return ExportPlotCommand(p);
}

int Exit(Program& p, int) {
    // A measurement never saved would be lost without a word: say so first
    // and offer to save it.
    const bool askedToSave = p.unsavedMeasurement;
    if (p.unsavedMeasurement) {
        const int answer = ShowMessage(
            p.host, p.ui.mainWindow,
            "The picture holds a measurement that was never saved.\nSave it before exiting?",
            "Quorbit", platform::mb::YesNoCancel | platform::mb::IconExclamation);
        if (answer == platform::AnswerCancel)
            return 0;
        if (answer == platform::AnswerYes && (SaveCommand(p) == 0 || p.unsavedMeasurement))
            return 0; // not saved: stay
    }
    if (!ConfirmExit(p.ui))
        return 0;
    // Saved, or given up by the user: a journal kept for it goes. One kept
    // for a measurement that File > Open replaced unsaved was never given
    // up (nobody asked): it stays, and the next start offers it back.
    if (askedToSave)
        p.journal.Discard();
    QuitHelp(p);
    // The window goes and takes the message loop with it; settings are
    // written only by the Save Options commands and the dialogs' Save.
    if (p.window)
        p.window->Destroy();
    p.host.Beep(platform::BeepKind::Information);
    return 1;
}

int Print(Program& p, int) {
    if (!p.printDialog)
        return 0;
    if (RefuseEmptyPicture(p, "print"))
        return 0;
    const PlotSettings settings = p.MakePlotSettings();
    PrintContext ctx{p.host, p.ui.mainWindow, p.printJobCounter, p.pictures.CurrentPicture,
                     settings};
    if (p.window)
        p.window->SetBusyCursor(true);
    const int result = PrintCommand(ctx, *p.printDialog);
    if (p.window)
        p.window->SetBusyCursor(false);
    return result;
}

int OptionsDialog(Program& p, int command) {
    const int result = RunOptionsDialogCommand(p.ui, p.optionTables, command, p.ui.mainWindow,
                                               p.SettingsPath.view());
    const OptionsDialogCommand* entry = FindOptionsDialogCommand(command);
    if (result == 1 && entry && entry->redrawAfterOk)
        RefreshAllViews(p);
    return result;
}

int Undo(Program& p, int) {
    if (UndoCommand(p.pictures) == 0)
        return 0;
    p.AutoScale = true;
    RefreshAllViews(p);
    return 1;
}

int Clear(Program& p, int) {
    if (ClearScreen(p.ui, p.pictures) == 0)
        return 0;
    ForgetCurrentFile(p);
    p.AutoScale = true;
    RefreshAllViews(p);
    return 1;
}

template <int (*Math)(MathContext&)> int MathCommand(Program& p, int) {
    MathContext ctx = p.MakeMathContext();
    return RefreshWhenChanged(p, Math(ctx));
}

int Normalise(Program& p, int command) {
    MathContext ctx = p.MakeMathContext();
    return RefreshWhenChanged(
        p, NormaliseCommand(ctx, command == 204 ? NormaliseKind::ByYmin : NormaliseKind::ByYmax));
}

int Derivative(Program& p, int command) {
    MathContext ctx = p.MakeMathContext();
    return RefreshWhenChanged(
        p, DerivativeCommand(ctx, command == 145 ? DerivativeKind::X : DerivativeKind::Y));
}

int MathSetup(Program& p, int) {
    MathContext ctx = p.MakeMathContext();
    return MathSetupCommand(ctx);
}

int ResistanceIc(Program& p, int) {
    return OpenCalculatedCurveParams(p);
}

int Analysis(Program& p, int) {
    return OpenAnalysis(p);
}

int AveragingSetup(Program& p, int) {
    return daq::RunAveragingSetup(p.daq, p.ui.mainWindow, p.SettingsPath.view());
}

int TogglePictureInfo(Program& p, int) {
    p.pictureInfo.Toggle();
    return 1;
}

int ToggleCursors(Program& p, int) {
    p.cursors.Toggle();
    return 1;
}

int ToggleDerivativeWindow(Program& p, int command) {
    (command == CmdDerivativeWindowX ? p.derivativeX : p.derivativeY).Toggle();
    return 1;
}

int ToggleMapWindow(Program& p, int) {
    if (p.mapWindow)
        p.mapWindow->Toggle();
    return 1;
}

int CurveStyles(Program& p, int) {
    return RefreshWhenChanged(p, RunCurveStylesDialog(p.ui, p.curveStyles, p.options.axes.PenWidth,
                                                      p.options.axes, p.SettingsPath.view()));
}

int ManageCurves(Program& p, int) {
    return RefreshWhenChanged(p, CurveManagement(p.ui, p.pictures));
}

int LoadPosition(Program& p, int) {
    return LoadWindowPositionCommand(p);
}
int SavePosition(Program& p, int) {
    return SaveWindowPositionCommand(p);
}
int LoadOptions(Program& p, int) {
    return LoadOptionsCommand(p);
}
int SaveOptions(Program& p, int) {
    return SaveOptionsCommand(p);
}
int SaveOptionsAs(Program& p, int) {
    return SaveOptionsAsCommand(p);
}
int About(Program& p, int) {
    return RunAboutBox(p);
}
int HelpContents(Program& p, int) {
    return HelpContentsCommand(p);
}
int HelpSearch(Program& p, int) {
    return HelpSearchCommand(p);
}

// The measurement dialog runs the procedure on "Do It"; afterwards the view
// rules of the measurements apply (automatic scaling, the exchange of axes).
int Measure(Program& p, int command, int templateNumber,
            const measure::MeasurementDescriptor& descriptor) {
    measure::MeasureContext ctx = p.MakeMeasureContext();
    int result = 0;
    {
        LivePlot live(p);
        result = measure::RunMeasurementDialog(ctx, templateNumber, descriptor);
    }
    if (result > 0) {
        p.unsavedMeasurement = true;
        RecordMeasurement(p, descriptor);
        ForgetCurrentFile(p); // a new picture, in no file yet
        AfterMeasurement(p, command);
    }
    return result > 0 ? 1 : 0;
}

int MeasureIV(Program& p, int command) {
    return Measure(p, command, measure::kIvTemplate,
                   {&measure::MeasureIVC, "I-V Characteristics",
                    &p.measure.sweeps[measure::kSweepIv], nullptr});
}

int MeasureIVFamilies(Program& p, int command) {
    return Measure(p, command, measure::kFamilyTemplate,
                   {&measure::MeasureIVF, "IVF", &p.measure.sweeps[measure::kSweepIv],
                    &p.measure.sweeps[measure::kSweepFamily]});
}

int MeasureDigitalWaveforms(Program& p, int command) {
    return Measure(p, command, measure::kIvTemplate, measure::WaveformsDescriptor(p.measure));
}

int CalibrateVoltage(Program& p, int command) {
    return Measure(p, command, measure::kIvTemplate, measure::CalibrationDescriptor());
}

int WaveformProgram(Program& p, int command) {
    return waveform::RunWaveformProgramDialog(p.ui, p.waveforms,
                                              command - waveform::kFirstWaveformProgramCommand,
                                              p.ui.mainWindow, p.SettingsPath.view());
}

int WaveformGeneralSetup(Program& p, int) {
    return waveform::RunWaveformGeneralDialog(p.ui, p.waveforms, p.ui.mainWindow,
                                              p.SettingsPath.view());
}

// Ic(H), Imax(H) and the grayed Ic(H) with Reset share the field sweep.
int MeasureFieldSweep(Program& p, int command, measure::MeasurementProcedure procedure,
                      const char* title) {
    return Measure(p, command, measure::kIvTemplate,
                   {procedure, title, &p.measure.sweeps[measure::kSweepIcH], nullptr});
}
int MeasureIcH(Program& p, int command) {
    return MeasureFieldSweep(p, command, &measure::MeasureIcH, "Ic(H)");
}
int MeasureImaxH(Program& p, int command) {
    return MeasureFieldSweep(p, command, &measure::MeasureIcHForStep, "Super Ic(H) for Step");
}
int MeasureIcHWithReset(Program& p, int command) {
    return MeasureFieldSweep(p, command, &measure::MeasureIcHWithReset, "Zub");
}

// Ic(T) and V(T) take a number of points while the temperature changes.
int MeasureIcT(Program& p, int command) {
    return Measure(p, command, measure::kPointsTemplate,
                   {&measure::MeasureIcT, "Ic(T)", &p.measure.sweeps[measure::kSweepIcT], nullptr});
}
int MeasureVT(Program& p, int command) {
    return Measure(p, command, measure::kPointsTemplate,
                   {&measure::MeasureVT, "V(T)", &p.measure.sweeps[measure::kSweepVT], nullptr});
}

int VTSetup(Program& p, int) {
    return RunTableDialog(p.ui, measure::kVTOptionsTemplate, p.ui.mainWindow, p.vtOptionsTable,
                          p.SettingsPath.view());
}

int ThermometerSetup(Program& p, int) {
    return thermo::RunThermometerSetup(p.ui, p.fileDialogs, p.thermometer, p.SettingsPath.view());
}

int ToggleTemperature(Program& p, int) {
    p.temperatureWindow.Toggle();
    return 1;
}

int IcHSetup(Program& p, int) {
    return RunTableDialog(p.ui, measure::kIcHSetupTemplate, p.ui.mainWindow, p.icHSetupTable,
                          p.SettingsPath.view());
}

constexpr CommandEntry H(int command, int (*handler)(Program&, int), const char* what) {
    return CommandEntry{command, command, Handled, handler, what};
}
constexpr CommandEntry H(int first, int last, int (*handler)(Program&, int), const char* what) {
    return CommandEntry{first, last, Handled, handler, what};
}
constexpr CommandEntry None(int command, const char* what) {
    return CommandEntry{command, command, NoAction, nullptr, what};
}
constexpr CommandEntry Later(int first, int last, const char* what) {
    return CommandEntry{first, last, Pending, nullptr, what};
}
constexpr CommandEntry Later(int command, const char* what) {
    return Later(command, command, what);
}

constexpr std::array kCommands{
    // File
    H(197, Open, "open a data file, replacing the picture"),
    H(198, Add, "add the curves of a data file"),
    H(33, Save, "save the picture as a data file"),
    None(200, "export as AutoCAD DXB+DXF"),
    H(207, ExportPlot, "export the picture as a PDF page, a PNG or an SVG image"),
    H(CmdCatalog, ShowCatalog, "the catalog of runs and files"),
    H(206, Print, "print the picture"),
    H(176, OptionsDialog, "Page Setup"),
    H(199, OptionsDialog, "Change user name"),
    H(125, Exit, "exit with question"),
    // Edit
    H(187, Undo, "restore the undo copy"),
    None(188, "cut"),
    None(190, "paste"),
    None(192, "copy as text"),
    None(193, "copy as metafile"),
    None(194, "copy as bitmap"),
    H(191, Clear, "clear the picture"),
    // Measurements
    H(29, MeasureIV, "measure the I-V characteristic"),
    H(213, MeasureIcH, "measure Ic(H)"),
    H(185, MeasureImaxH, "measure Imax(H)"),
    H(186, MeasureIVFamilies, "measure I-V families"),
    H(151, MeasureIcHWithReset, "Ic(H) with reset (measures nothing)"),
    H(152, MeasureIcT, "measure Ic(T)"),
    H(153, MeasureVT, "measure V(T)"),
    H(154, MeasureDigitalWaveforms, "measure with digital waveforms"),
    None(208, "self calibration"),
    None(210, "test 1"),
    None(211, "test 2"),
    None(212, "test 3"),
    None(214, "test 4"),
    H(209, CalibrateVoltage, "voltage calibration"),
    // Math
    H(100, MathCommand<FilterCommand>, "filter"),
    H(101, MathCommand<SmoothCommand>, "smooth"),
    H(184, MathCommand<SkipExtraPointsCommand>, "skip extra points"),
    H(216, MathCommand<ShiftCommand>, "shift"),
    H(217, MathCommand<ScaleCommand>, "scale"),
    H(110, ResistanceIc, "Calculated Curve Params window"),
    H(CmdAnalysis, Analysis, "junction analysis window"),
    H(204, Normalise, "(Y-Ymin) / Ymin"),
    H(205, Normalise, "(Y-Ymin) / Ymax"),
    None(120, "sigma"),
    H(144, MathCommand<ExchangeAxesCommand>, "exchange x and y"),
    H(156, MathCommand<ReversePointsCommand>, "reverse every curve"),
    H(145, Derivative, "replace the picture by dY/dX against x"),
    H(183, Derivative, "replace the picture by dY/dX against y"),
    H(158, MathCommand<RelativeToCurveCommand>, "relative to curve"),
    // Tools
    H(1000, 1015, WaveformProgram, "waveform program dialog"),
    H(132, ToggleCursors, "toggle the cursors window"),
    H(134, ToggleTemperature, "toggle the temperature window"),
    H(135, TogglePictureInfo, "toggle the picture info window"),
    H(180, ToggleDerivativeWindow, "toggle the derivative window dY/dX (X)"),
    H(181, ToggleDerivativeWindow, "toggle the derivative window dY/dX (Y)"),
    H(CmdMapWindow, ToggleMapWindow, "toggle the Map window: the picture as a colour map"),
    H(159, ManageCurves, "curve management"),
    // Options
    H(139, MathSetup, "math setup"),
    H(146, AveragingSetup, "averaging setup"),
    H(172, OptionsDialog, "Delays Options"),
    H(142, OptionsDialog, "Data File Options"),
    H(
        147,
        [](Program& p, int) {
            return daq::RunVirtualChannelSetup(p.daq, daq::kVirtualVoltagesTemplate,
                                               p.ui.mainWindow, p.SettingsPath.view(),
                                               p.virtualSetupNumbers[1]);
        },
        "virtual voltage setup"),
    H(
        148,
        [](Program& p, int) {
            return daq::RunVirtualChannelSetup(p.daq, daq::kVirtualCurrentsTemplate,
                                               p.ui.mainWindow, p.SettingsPath.view(),
                                               p.virtualSetupNumbers[0]);
        },
        "virtual current setup"),
    H(149, IcHSetup, "Ic(H) setup"),
    H(166, ThermometerSetup, "thermometer setup"),
    H(219, VTSetup, "V(T) setup"),
    H(169, WaveformGeneralSetup, "waveforms general setup"),
    H(215, OptionsDialog, "Voltage Calibration Options"),
    H(171, OptionsDialog, "Axes Options"),
    H(230, CurveStyles, "curve styles"),
    H(163, OptionsDialog, "Other Options"),
    H(218, LoadPosition, "load the window position"),
    H(140, SavePosition, "save the window position"),
    H(201, LoadOptions, "load options"),
    H(202, SaveOptions, "save options"),
    H(203, SaveOptionsAs, "save options as"),
    // Help
    H(195, HelpContents, "help contents"),
    H(196, HelpSearch, "help search"),
    H(2, About, "about box"),
    None(137, "Ctrl+D"),
};

} // namespace

std::span<const CommandEntry> CommandTable() {
    return kCommands;
}

const CommandEntry* FindCommand(int command) {
    for (const CommandEntry& e : kCommands)
        if (command >= e.first && command <= e.last)
            return &e;
    return nullptr;
}

int DispatchCommand(Program& program, int command) {
    const CommandEntry* entry = FindCommand(command);
    int result = 0;
    if (entry && entry->handler)
        result = entry->handler(program, command);
    // An undo copy may have enabled Undo, a toggle moved a check mark.
    if (program.window)
        program.window->MenuStateChanged();
    return result;
}

int DispatchAccelerator(Program& program, int command) {
    if (MenuItemGrayed(program, command))
        return 0;
    return DispatchCommand(program, command);
}

void RefreshAllViews(Program& program) {
    if (program.window)
        program.window->Invalidate(true);
    SendRefreshToOwnedWindows(program);
}

void InvalidateAllViews(Program& program) {
    if (program.window)
        program.window->Invalidate(false);
    SendRefreshToOwnedWindows(program);
}

bool MenuItemGrayed(const Program& program, int command) {
    if (command == CmdUndo)
        return !program.pictures.undoAvailable;
    const resources::MenuItem* item = resources::FindMenuCommand(command);
    return item && item->Grayed();
}

bool MenuItemChecked(const Program& program, int command) {
    if (command == CmdPictureInfo)
        return program.pictureInfo.Checked();
    if (command == CmdTemperature)
        return program.temperatureWindow.Checked();
    if (command == CmdCursors)
        return program.cursors.Checked();
    if (command == CmdDerivativeWindowX)
        return program.derivativeX.Checked();
    if (command == CmdDerivativeWindowY)
        return program.derivativeY.Checked();
    if (command == CmdMapWindow)
        return program.mapWindow && program.mapWindow->IsOpen();
    const resources::MenuItem* item = resources::FindMenuCommand(command);
    return item && item->Checked();
}

void AfterMeasurement(Program& program, int command) {
    if (program.options.axes.RescalePlotAfterMeasurement)
        program.AutoScale = true;
    const bool swappable = command == CmdIVCharacteristic || command == CmdIVFamilies;
    if (swappable && program.options.axes.SwapXY_Axes) {
        // Command 144 exchanges the fixed range once more while automatic
        // scaling is off, so the range ends where it was and only the
        // points change axes.
        if (!program.AutoScale) {
            FixedViewRange& v = program.fixedView;
            std::swap(v.minX, v.minY);
            std::swap(v.maxX, v.maxY);
        }
        DispatchCommand(program, CmdExchangeAxes);
        return;
    }
    RefreshAllViews(program);
}

} // namespace quorbit::app
