/*
 * Takes the current picture from a menu command to a file on disk, asking for the name first and
 * the size second. The extension of the chosen name fixes the format, and the format decides
 * whether the size counts pixels or millimetres and within which range. One ExportSize carries
 * this through: DefaultExportSize fills it, the dialog edits it in place and ExportPixels turns it
 * into the pixel extent the exporter draws at. Each step can end the command with 0, and nothing
 * is written before the last one.
 */
#include "app/export_command.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "plot/plot_export_drawing.h"
#include "shell/error_report.h"
#include "shell/field_helpers.h"
#include "shell/message.h"

namespace quorbit::app {
namespace {

namespace ofn = platform::ofn;
namespace mb = platform::mb;

// Serves twice: as the buffer size requested from the Save dialog and as the bound a returned file
// offset must stay below to be used.
constexpr std::size_t kNameBuffer = 256;

void Tell(Program& p, std::string_view text, std::uint32_t icon) {
    ShowMessage(p.host, p.ui.mainWindow, text, "Quorbit", icon);
}

// The Export Size dialog: width and height, each checked against its range
// when OK is pressed; a bad entry is flagged and the dialog stays.
class ExportSizeProcedure final : public platform::DialogProcedure {
public:
    // Holds references only, so the host and the size must outlive the modal dialog. The size is
    // both input and output.
    ExportSizeProcedure(platform::Host& host, ExportSize& size) : host_(host), size_(size) {}

    bool OnInit(platform::Dialog& dialog, std::intptr_t) override {
        WriteFieldFormatted(dialog, kExportWidthField, "%u", unsigned{size_.width});
        WriteFieldFormatted(dialog, kExportHeightField, "%u", unsigned{size_.height});
        dialog.SetText(kExportUnitLabel, size_.inPixels ? "pixels, at 300 dpi" : "millimetres");
        return true;
    }
    void OnCommand(platform::Dialog& dialog, int control, int notification) override {
        if (notification != platform::notify::Clicked)
            return;
        if (control == platform::IdCancel) {
            dialog.EndDialog(0);
            return;
        }
        if (control != platform::IdOk)
            return;
        // Both fields are read into locals first, so a valid width followed by a bad height leaves
        // the caller's size untouched.
        std::uint16_t w = 0, h = 0;
        if (!ReadUnsignedFieldInRange(host_, dialog, kExportWidthField, w, size_.low, size_.high))
            return;
        if (!ReadUnsignedFieldInRange(host_, dialog, kExportHeightField, h, size_.low, size_.high))
            return;
        size_.width = w;
        size_.height = h;
        dialog.EndDialog(1);
    }

private:
    platform::Host& host_;
    ExportSize& size_;
};

} // namespace

bool RefuseEmptyPicture(Program& program, std::string_view verb) {
    // The window shows the board report then, not a plot: a file or a page
    // of nothing would be of no use, so say so before asking for anything.
    if (program.pictures.CurrentPicture.count != 0)
        return false;
    Tell(program, "There is no picture to " + std::string(verb), mb::IconAsterisk);
    return true;
}

ExportSize DefaultExportSize(platform::PlotFileFormat format, platform::Extent client,
                             int screenDpi) {
    ExportSize s;
    // The resolution is a divisor below, so zero or a negative value falls back to 96.
    if (screenDpi <= 0)
        screenDpi = 96;
    const bool known = client.width > 0 && client.height > 0;
    s.inPixels = format == platform::PlotFileFormat::Png;
    if (s.inPixels) {
        // The window's size in inches, at the resolution of a printed figure.
        s.low = 16;
        s.high = 20000;
        // A client area 960 pixels wide at 96 dpi is 10 inches, which gives 3000 pixels here. The
        // fallback 1890 x 1181 is 160 x 100 mm at 300 dpi.
        const long w =
            known ? std::lround(client.width * double(kExportImageDpi) / screenDpi) : 1890;
        const long h =
            known ? std::lround(client.height * double(kExportImageDpi) / screenDpi) : 1181;
        // Clamping happens while the value is still a long; narrowing first would wrap anything
        // above 65535. Each side is clamped alone, so a height of 13 becomes 16 while the width
        // stays.
        s.width = static_cast<std::uint16_t>(std::clamp<long>(w, s.low, s.high));
        s.height = static_cast<std::uint16_t>(std::clamp<long>(h, s.low, s.high));
    } else {
        // The plot's own size, as the window shows it.
        s.low = 10;
        s.high = 2000;
        // The same 960 pixels at 96 dpi give 254 mm.
        const long w = known ? std::lround(client.width * 25.4 / screenDpi) : 160;
        const long h = known ? std::lround(client.height * 25.4 / screenDpi) : 100;
        s.width = static_cast<std::uint16_t>(std::clamp<long>(w, s.low, s.high));
        s.height = static_cast<std::uint16_t>(std::clamp<long>(h, s.low, s.high));
    }
    return s;
}

platform::Extent ExportPixels(const ExportSize& size, int& dotsPerInch) {
    if (size.inPixels) {
        dotsPerInch = kExportImageDpi;
        return {size.width, size.height};
    }
    // Pages and drawings are made at the image resolution too, so lines and
    // text keep their proportions whatever the size.
    dotsPerInch = kExportImageDpi;
    // Millimetres become inches and then dots: 254 mm gives 3000 pixels, and the upper limit of
    // 2000 mm gives 23622.
    return {static_cast<int>(std::lround(size.width * kExportImageDpi / 25.4)),
            static_cast<int>(std::lround(size.height * kExportImageDpi / 25.4))};
}

int ExportPlotCommand(Program& program) {
    if (!program.plotExporter) {
        Tell(program, "Pictures can not be exported here", mb::IconHand);
        return 0;
    }
    if (RefuseEmptyPicture(program, "export"))
        return 0;
    // The exporter must be ready before any dialog opens, so the user does not choose a name and
    // size in vain; it supplies the reason shown.
    if (std::string why; !program.plotExporter->Ready(why)) {
        Tell(program, why, mb::IconHand);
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
    // The folder is remembered even if the export stops later. The current file's path and name
    // are left alone, because an export does not become the open data file.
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

    platform::Extent client;
    int screenDpi = 96;
    if (program.window) {
        client = program.window->ClientSize();
        screenDpi = program.window->ScreenDotsPerInch();
    }
    // This has to follow the extension check, since unit, range and first values all depend on the
    // format.
    ExportSize size = DefaultExportSize(*format, client, screenDpi);
    ExportSizeProcedure procedure(program.host, size);
    // Only OK ends the dialog with 1; any other result leaves without a message.
    if (RunModalDialog(program.ui, kExportSizeTemplate, program.ui.mainWindow, procedure) != 1)
        return 0;
    int dotsPerInch = kExportImageDpi;
    const platform::Extent pixels = ExportPixels(size, dotsPerInch);

    const PlotSettings settings = program.MakePlotSettings();
    if (program.window)
        program.window->SetBusyCursor(true);
    // The picture is passed at the final pixel extent together with its resolution, for all three
    // formats alike.
    const bool written =
        ExportPictureAtSize(*program.plotExporter, chosen.path, *format,
                            program.pictures.CurrentPicture, settings, pixels, dotsPerInch);
    if (program.window)
        program.window->SetBusyCursor(false);
    if (!written) {
        // The exporter's reason goes on a second line, and is left out when it gives none.
        const std::string why = program.plotExporter->LastError();
        Tell(program, "Unable to write " + chosen.path + (why.empty() ? "" : "\n" + why),
             mb::IconHand);
        return 0;
    }
    return 1;
}

} // namespace quorbit::app
