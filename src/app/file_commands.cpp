#include "app/file_commands.h"

#include <sys/stat.h>

#include "app/commands.h"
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
    CurrentFile& f = program.currentFile;
    if (!f.path.Assign(path))
        ReportInternalError(program.ui, InternalErrorStringInternal, FileioPathTooLong, "fileio");
    if (!f.name.Assign(path))
        ReportInternalError(program.ui, InternalErrorStringInternal, FileioNameTooLong, "fileio");

    std::string title;
    AppendTitle(program, title, "Quorbit", FileioTitleProgram);
    AppendTitle(program, title, " -- ", FileioTitleSeparator);
    AppendTitle(program, title, f.name.view(), FileioTitleName);
    if (program.window)
        program.window->SetTitle(title);

    if (fileOffset < kNameBuffer && fileOffset <= path.size())
        f.lastFolder.Assign(path.substr(0, fileOffset));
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
    TakeChosenFile(program, chosen.path, chosen.fileOffset);
    DataFileContext ctx = program.MakeDataFileContext();
    // The writer reports its own failures; the sorted curves show at the
    // next paint.
    WriteDatFile(ctx);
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
    if (TakeUndoSnapshot(program.ui, program.pictures) == 0)
        return 0;

    BusyCursor busy(program);
    TakeChosenFile(program, chosen.path, chosen.fileOffset);
    DataFileContext ctx = program.MakeDataFileContext();
    int result;
    if (HasDatExtension(chosen.path)) {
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
    if (result == 0)
        InvalidateAllViews(program);
    return result == 0 ? 1 : 0;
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
