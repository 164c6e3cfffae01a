#include "app/file_commands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/catalog_link.h"
#include "app/commands.h"
#include "app/opened_settings.h"
#include "curves/undo.h"
#include "files/dat_file.h"
#include "files/dxb_file.h"
#include "shell/ask_string.h"
#include "shell/error_report.h"
#include "shell/message.h"

namespace quorbit::app {
namespace {

namespace ofn = platform::ofn;

constexpr std::size_t kNameBuffer = 256;
constexpr std::size_t kMkDirText = 512;

// Shows the hourglass for as long as it lives.
class BusyCursor {
public:
    explicit BusyCursor(Program& p) : window_(p.window) {
        if (window_)
            window_->SetBusyCursor(true);
    }
    ~BusyCursor() {
        if (window_)
            window_->SetBusyCursor(false);
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    MainWindowPort* window_;
};

platform::FileDialogButton MkDirButton(Program& p) {
    platform::FileDialogButton b;
    b.id = kMkDirButton;
    b.text = "&MkDir";
    Ui* ui = &p.ui;
    b.pressed = [ui](platform::WindowHandle dialog, const std::string& folder) {
        return MkDirHook(*ui, dialog, folder);
    };
    return b;
}

// Adds a piece to the title unless it would not fit its buffer.
void AppendTitle(Program& p, std::string& title, std::string_view piece, int check) {
    if (title.size() + piece.size() > kNameBuffer - 1) {
        ReportInternalError(p.ui, InternalErrorStringInternal, check, "fileio");
        return;
    }
    title.append(piece);
}

// What a read may change besides the picture: the live channel fields and
// averaging settings a data file's info file carries, the view settings,
// the plot mapping of a drawing. Put back when nothing could be read.
class LiveStateCopy {
public:
    explicit LiveStateCopy(Program& p)
        : p_(p), currents_(p.daq.channels.VirtualCurrents),
          voltages_(p.daq.channels.VirtualVoltages), averaging_(p.daq.averaging),
          autoScale_(p.AutoScale), swap_(p.options.axes.SwapXY_Axes),
          rescale_(p.options.axes.RescalePlotAfterMeasurement), fixedView_(p.fixedView),
          plotView_(p.plotView) {}

    void Restore() const {
        p_.daq.EditChannels().VirtualCurrents = currents_;
        p_.daq.EditChannels().VirtualVoltages = voltages_;
        const bool resized =
            p_.daq.averaging.GetCurrentAveragingTimes != averaging_.GetCurrentAveragingTimes ||
            p_.daq.averaging.GetVoltageAveragingTimes != averaging_.GetVoltageAveragingTimes;
        p_.daq.averaging = averaging_;
        if (resized)
            daq::ResizeAveragingArray(p_.daq);
        p_.AutoScale = autoScale_;
        p_.options.axes.SwapXY_Axes = swap_;
        p_.options.axes.RescalePlotAfterMeasurement = rescale_;
        p_.fixedView = fixedView_;
        p_.plotView = plotView_;
    }

private:
    Program& p_;
    std::array<daq::VirtualCurrent, daq::kVirtualChannelCount> currents_;
    std::array<daq::VirtualVoltage, daq::kVirtualChannelCount> voltages_;
    daq::AveragingSettings averaging_;
    bool autoScale_;
    std::uint16_t swap_;
    std::uint16_t rescale_;
    FixedViewRange fixedView_;
    PlotView plotView_;
};

std::uint32_t PointsFrom(const CurveSet& set, std::uint16_t first) {
    std::uint32_t n = 0;
    for (std::uint16_t i = first; i < set.count; ++i)
        n += set.curves[i].count;
    return n;
}

// After a read that succeeded: a file that gave no point at all leaves the
// picture and the program as they were (returns 1, nothing to show); one
// that gave fewer points than its info file announces is kept with a
// warning naming both counts (returns 0).
int CheckWhatWasRead(Program& p, const std::string& path, bool dat, std::uint16_t first,
                     const LiveStateCopy& live) {
    const CurveSet& picture = p.pictures.CurrentPicture;
    const std::uint32_t read = PointsFrom(picture, first);
    if (read == 0) {
        // The undo copy holds the picture as it was before the read.
        SwapWithUndo(p.pictures);
        live.Restore();
        ShowMessage(p.host, p.ui.mainWindow,
                    "No point could be read from\n" + path + "\nThe picture was left as it was.",
                    "Quorbit", platform::mb::Ok | platform::mb::IconExclamation);
        return 1;
    }
    if (!dat)
        return 0;
    std::uint32_t announced = 0;
    for (const std::uint16_t n : AnnouncedPointCounts(p.ui, path))
        announced += n;
    if (read < announced)
        ShowMessage(p.host, p.ui.mainWindow,
                    "The info file of\n" + path + "\nannounces " + std::to_string(announced) +
                        " points, but only " + std::to_string(read) +
                        " could be read; those are kept.",
                    "Quorbit", platform::mb::Ok | platform::mb::IconExclamation);
    return 0;
}

// Once per opened file, in a window of its own that needs no answer: which
// settings the file's info file put in force, and how to get back.
void TellSettingsTaken(Program& p, const std::string& path, const SettingsSeen& before) {
    const std::vector<std::string> changes = SettingChanges(before, SeeSettings(p));
    if (changes.empty() || p.textViewer == nullptr)
        return;
    p.textViewer->ShowText(p.ui.mainWindow, "Settings taken from " + path,
                           OpenedSettingsNotice(path, changes));
}

} // namespace

bool HasDatExtension(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view ext = name.substr(dot + 1);
    if (ext.size() != 3)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(ext[0]) == 'd' && lower(ext[1]) == 'a' && lower(ext[2]) == 't';
}

void TakeChosenFile(Program& program, std::string_view path, std::size_t fileOffset) {
    TakeChosenPath(program, path, fileOffset);
    ShowCurrentFileInTitle(program);
}

void TakeChosenPath(Program& program, std::string_view path, std::size_t fileOffset) {
    CurrentFile& f = program.currentFile;
    if (!f.path.Assign(path))
        ReportInternalError(program.ui, InternalErrorStringInternal, FileioPathTooLong, "fileio");
    if (!f.name.Assign(path))
        ReportInternalError(program.ui, InternalErrorStringInternal, FileioNameTooLong, "fileio");
    if (fileOffset < kNameBuffer && fileOffset <= path.size())
        f.lastFolder.Assign(path.substr(0, fileOffset));
}

void ShowCurrentFileInTitle(Program& program) {
    std::string title;
    AppendTitle(program, title, "Quorbit", FileioTitleProgram);
    if (!program.currentFile.name.view().empty()) {
        AppendTitle(program, title, " -- ", FileioTitleSeparator);
        AppendTitle(program, title, program.currentFile.name.view(), FileioTitleName);
    }
    if (program.window)
        program.window->SetTitle(title);
}

void ForgetCurrentFile(Program& program) {
    program.currentFile.path.Assign("");
    program.currentFile.name.Assign("");
    ShowCurrentFileInTitle(program);
}

int SaveCommand(Program& program) {
    platform::FileDialogRequest r;
    r.owner = program.ui.mainWindow;
    r.templateNumber = kSaveFileTemplate;
    r.title = "Save As";
    r.filters = {{"ASCII data file (*.dat)", "*.dat"}, {"All files (*.*)", "*.*"}};
    r.filterIndex = 1;
    r.defaultExtension = "dat";
    r.initialFolder = program.currentFile.lastFolder.str();
    r.nameBufferSize = kNameBuffer;
    r.flags = ofn::OverwritePrompt | ofn::HideReadOnly | ofn::PathMustExist | ofn::FileMustExist |
              ofn::EnableHook | ofn::EnableTemplate;
    r.button = MkDirButton(program);

    const platform::FileDialogResult chosen = program.fileDialogs.Save(r);
    if (!chosen.chosen) {
        ReportDialogError(program.ui, chosen.errorCode);
        return 0;
    }
    BusyCursor busy(program);
    const CurrentFile before = program.currentFile;
    TakeChosenPath(program, chosen.path, chosen.fileOffset);
    DataFileContext ctx = program.MakeDataFileContext();
    // The writer reports its own failures; the sorted curves show at the
    // next paint. The title names the file only once it holds the picture.
    if (WriteDatFile(ctx) != 0) {
        program.currentFile.path = before.path;
        program.currentFile.name = before.name;
        return 0;
    }
    ShowCurrentFileInTitle(program);
    // The measurement is on disk now: its journal is no longer needed. A
    // picture that replaced the measurement (File > Open) is not it: that
    // measurement's journal stays for the next start to offer.
    if (program.unsavedMeasurement)
        program.journal.Discard();
    program.unsavedMeasurement = false;
    RecordDatFile(program, "save", program.currentFile.path.view());
    return 1;
}

int OpenCommand(Program& program, bool add) {
    platform::FileDialogRequest r;
    r.owner = program.ui.mainWindow;
    r.templateNumber = kOpenFileTemplate;
    r.title = add ? "Add" : "";
    r.filters = {{"ASCII data files (*.dat)", "*.dat"},
                 {"AutoCAD's DXB files (*.dxb)", "*.dxb"},
                 {"All files (*.*)", "*.*"}};
    r.filterIndex = 1;
    r.defaultExtension = "dat";
    r.initialFolder = program.currentFile.lastFolder.str();
    r.nameBufferSize = kNameBuffer;
    r.flags = ofn::HideReadOnly | ofn::PathMustExist | ofn::FileMustExist | ofn::EnableHook |
              ofn::EnableTemplate;
    // The Open template has no MkDir button.

    const platform::FileDialogResult chosen = program.fileDialogs.Open(r);
    if (!chosen.chosen) {
        ReportDialogError(program.ui, chosen.errorCode);
        return 0;
    }
    return OpenChosenFile(program, chosen, add);
}

int OpenChosenFile(Program& program, const platform::FileDialogResult& chosen, bool add) {
    if (TakeUndoSnapshot(program.ui, program.pictures) == 0)
        return 0;

    BusyCursor busy(program);
    const CurrentFile before = program.currentFile;
    TakeChosenPath(program, chosen.path, chosen.fileOffset);
    DataFileContext ctx = program.MakeDataFileContext();
    const bool applySettings = program.options.axes.ApplyFileSettings != 0;
    if (!applySettings) {
        ctx.daq = nullptr;
        ctx.icHSetupTable = nullptr;
    }
    const bool dat = HasDatExtension(chosen.path);
    // The channels, averaging and Ic(H) setup in force, to tell what the
    // DAT file's info file changes; only then are they looked at.
    const std::optional<SettingsSeen> settingsBefore =
        dat && applySettings ? std::optional(SeeSettings(program)) : std::nullopt;
    const std::uint16_t first = add ? program.pictures.CurrentPicture.count : 0;
    const LiveStateCopy live(program);
    int result;
    if (dat) {
        result = ReadDatFile(ctx, add);
    } else {
        // A drawing carries the mapping of the plot it came from; fields it
        // does not set keep the view's.
        DxbPlotMapping& m = program.dxbPlotMapping;
        const PlotView& v = program.plotView;
        m = DxbPlotMapping{v.plotLeft, v.plotBottom, v.plotWidth, v.plotHeight,
                           v.minX,     v.minY,       v.xPerPixel, v.yPerPixel};
        result = ReadDxbFile(ctx, add);
        PlotView& out = program.plotView;
        out.plotLeft = m.plotLeft;
        out.plotBottom = m.plotBottom;
        out.plotWidth = m.plotWidth;
        out.plotHeight = m.plotHeight;
        out.minX = m.minX;
        out.minY = m.minY;
        out.xPerPixel = m.xPerPixel;
        out.yPerPixel = m.yPerPixel;
    }
    if (result == 0) {
        result = CheckWhatWasRead(program, chosen.path, dat, first, live);
    } else if (PointsFrom(program.pictures.CurrentPicture, first) == 0) {
        // A reader that failed before any point may still have cleared the
        // picture; the undo copy taken before holds it as it was (and
        // equals it when the reader changed nothing). Curves read before a
        // later fault stay, as the reader left them.
        SwapWithUndo(program.pictures);
        live.Restore();
    }
    if (result != 0) {
        // The title and the current file stay those of the picture shown.
        program.currentFile.path = before.path;
        program.currentFile.name = before.name;
        return 0;
    }
    if (settingsBefore)
        TellSettingsTaken(program, chosen.path, *settingsBefore);
    // Curves added to a picture that held some come from more than one
    // place: the picture is no single file's.
    if (add && first > 0)
        ForgetCurrentFile(program);
    else
        ShowCurrentFileInTitle(program);
    if (!add)
        program.unsavedMeasurement = false;
    if (dat)
        RecordDatFile(program, add ? "add" : "open", program.currentFile.path.view());
    InvalidateAllViews(program);
    return 1;
}

bool MakeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool MkDirHook(Ui& ui, platform::WindowHandle dialog, const std::string& folder,
               const DirectoryMaker& makeDirectory) {
    std::string name = "new.dir";
    for (;;) {
        if (AskString(ui, dialog, "Create new directory", "Directory name:", name, kMkDirText) != 1)
            return false;
        std::string path = name;
        if (!name.empty() && name.front() != '/' && !folder.empty())
            path = folder.back() == '/' ? folder + name : folder + "/" + name;
        if (makeDirectory(path))
            return true;
        ShowMessage(ui.host, dialog, "Can not create directory", "Erorr", platform::mb::IconHand);
    }
}

} // namespace quorbit::app
