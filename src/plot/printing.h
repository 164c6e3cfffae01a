// Printing the picture on one page (command 206 "&Print"). The window
// system supplies the print dialog and the printer; the job name, the
// drawing and the failure message are here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "curves/curve_store.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "plot/renderer.h"

namespace quorbit {

// The printer chosen in the print dialog, for one document of one page.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // Starts the document under this name, and its page. False when the
    // printer refuses; nothing else is then called.
    virtual bool Start(std::string_view jobName) = 0;
    // The page, between a successful Start and End. Its Caps() are the
    // printer's: the printable area in millimetres and in pixels.
    virtual platform::Canvas& Page() = 0;
    // Ends the page and the document, which sends it to the printer.
    virtual void End() = 0;
};

// The system's print dialog, owned by the main window, asking for one copy
// with page numbers and selection disabled.
class PrintDialog {
public:
    virtual ~PrintDialog() = default;
    // The printer chosen, or null when the user cancelled.
    virtual std::unique_ptr<PrintTarget> ChoosePrinter(platform::WindowHandle owner) = 0;
};

struct PrintContext {
    platform::Host& host;
    platform::WindowHandle owner; // the main window
    // Print jobs of this run; the first job is number 1.
    std::uint16_t& printJobCounter;
    const CurveSet& picture; // CurrentPicture
    // The page is drawn with these; their data file name also names the job.
    const PlotSettings& settings;
};

// "Quorbit -- <file> (ID=<n>)", with "Screen" for a picture without a file.
std::string PrintJobName(std::string_view dataFileName, std::uint16_t id);

// Prints on a chosen printer: counts the job, starts it under its name and
// draws the picture on the page (an empty picture leaves the page empty).
// When the job cannot start, says "Unable to start print job" and returns
// 0; otherwise 1.
int PrintPicture(PrintContext& context, PrintTarget& printer);

// Command 206: the print dialog, then PrintPicture. Cancelling the dialog
// ends the command (0) without counting a job. The caller shows the busy
// cursor around it.
int PrintCommand(PrintContext& context, PrintDialog& dialog);

} // namespace quorbit
