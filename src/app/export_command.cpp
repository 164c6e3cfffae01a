#include "app/export_command.h"

#include <optional>
#include <string>

#include "plot/plot_export_drawing.h"
#include "shell/error_report.h"
#include "shell/message.h"

namespace quorbit::app {
namespace {

namespace ofn = platform::ofn;
namespace mb = platform::mb;

constexpr std::size_t kNameBuffer = 256;

void Tell(Program& p, std::string_view text, std::uint32_t icon) {
    ShowMessage(p.host, p.ui.mainWindow, text, "Quorbit", icon);
}

} // namespace

int ExportPlotCommand(Program& program) {
    if (!program.plotExporter) {
        Tell(program, "Pictures can not be exported here", mb::IconHand);
        return 0;
    }
    // The window shows the board report then, not a plot: a file of an
    // empty frame would be of no use, so say so before asking for a name.
    if (program.pictures.CurrentPicture.count == 0) {
        Tell(program, "There is no picture to export", mb::IconAsterisk);
        return 0;
    }

    platform::FileDialogRequest r;
    r.owner = program.ui.mainWindow;
    r.title = "Export As";
    r.filters = {
        {kExportPdfFilter, "*.pdf"}, {kExportPngFilter, "*.png"}, {kExportSvgFilter, "*.svg"}};
    r.filterIndex = 1;
    r.defaultExtension = "pdf";
    r.initialFolder = program.currentFile.lastFolder.str();
    r.nameBufferSize = kNameBuffer;
    r.flags = ofn::OverwritePrompt | ofn::HideReadOnly | ofn::PathMustExist;

    const platform::FileDialogResult chosen = program.fileDialogs.Save(r);
    if (!chosen.chosen) {
        ReportDialogError(program.ui, chosen.errorCode);
        return 0;
    }
    if (chosen.fileOffset < kNameBuffer && chosen.fileOffset <= chosen.path.size())
        program.currentFile.lastFolder.Assign(
            std::string_view(chosen.path).substr(0, chosen.fileOffset));

    // Another extension is refused rather than replaced: the dialog asked
    // about overwriting the name as typed, not about a name made from it.
    const std::optional<platform::PlotFileFormat> format = platform::PlotFileFormatOf(chosen.path);
    if (!format) {
        Tell(program,
             "Can not export to " + chosen.path + ": the name must end in .pdf, .png or .svg",
             mb::IconExclamation);
        return 0;
    }

    platform::Extent size;
    if (*format != platform::PlotFileFormat::Pdf && program.window)
        size = program.window->ClientSize();
    const PlotSettings settings = program.MakePlotSettings();
    if (program.window)
        program.window->SetBusyCursor(true);
    const bool written = ExportPicture(*program.plotExporter, chosen.path, *format,
                                       program.pictures.CurrentPicture, settings, size);
    if (program.window)
        program.window->SetBusyCursor(false);
    if (!written) {
        const std::string why = program.plotExporter->LastError();
        Tell(program, "Unable to write " + chosen.path + (why.empty() ? "" : "\n" + why),
             mb::IconHand);
        return 0;
    }
    return 1;
}

} // namespace quorbit::app
