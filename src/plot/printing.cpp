/*
 * Carries a picture from the printer choice to a finished page, with the page drawn by the same
 * DrawPicture that serves the windows.
 */
#include "plot/printing.h"

#include "shell/message.h"

namespace quorbit {

std::string PrintJobName(std::string_view dataFileName, std::uint16_t id) {
    std::string name = "Quorbit -- ";
    name += dataFileName.empty() ? std::string_view("Screen") : dataFileName;
    name += " (ID=" + std::to_string(id) + ")";
    return name;
}

int PrintPicture(PrintContext& context, PrintTarget& printer) {
    // Counted before Start, so a refused job still uses up its number. The 16-bit counter wraps
    // from 65535 to 0.
    ++context.printJobCounter;
    const std::string jobName =
        PrintJobName(context.settings.dataFileName, context.printJobCounter);
    if (!printer.Start(jobName)) {
        ShowMessage(context.host, context.owner, "Unable to start print job", "Print Error",
                    platform::mb::Ok | platform::mb::IconHand);
        return 0;
    }
    // The page never publishes the main window's mapping.
    PlotView unused;
    DrawPicture(PlotTarget::Printer, printer.Page(), context.picture, context.settings, unused);
    printer.End();
    return 1;
}

int PrintCommand(PrintContext& context, PrintDialog& dialog) {
    // The chosen printer is owned here and destroyed on return, after PrintPicture has finished
    // with it.
    std::unique_ptr<PrintTarget> printer = dialog.ChoosePrinter(context.owner);
    if (!printer)
        return 0;
    return PrintPicture(context, *printer);
}

} // namespace quorbit
