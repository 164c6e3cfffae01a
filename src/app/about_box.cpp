#include "app/about_box.h"

#include <cstdio>

#include "app/system_info.h"
#include "shell/message.h"

namespace quorbit::app {

bool AboutBoxProcedure::OnInit(platform::Dialog& dialog, std::intptr_t) {
    CenterOverWindow(ui_.host, dialog.Handle(), ui_.mainWindow);
    dialog.SetText(AboutSystem, info_.Description());
    dialog.SetTimer(kAboutTimer, kAboutTimerPeriod);
    OnTimer(dialog, kAboutTimer);

    char version[64];
    std::snprintf(version, sizeof version, "Quorbit v%2d.%02d %s", 3, 13, "final");
    dialog.SetText(AboutVersion, version);

    dialog.SetText(AboutWebPage, kProjectWebPage);
    dialog.ClearList(AboutContacts);
    for (const char* address : kProjectContacts)
        dialog.AddListItem(AboutContacts, address);
    dialog.SetListSelection(AboutContacts, 0);
    return true;
}

void AboutBoxProcedure::OnCommand(platform::Dialog& dialog, int control, int) {
    // "Thanks !" closes the box the way its close button does.
    if (control == AboutThanks)
        OnClose(dialog);
}

void AboutBoxProcedure::OnTimer(platform::Dialog& dialog, int timer) {
    if (timer != kAboutTimer)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Free Memory: %lu kB", info_.FreeMemoryKb());
    dialog.SetText(AboutFreeMemory, text);
    std::snprintf(text, sizeof text, "Free System Resources: %d%%", info_.FreeResourcesPercent());
    dialog.SetText(AboutFreeResources, text);
}

void AboutBoxProcedure::OnClose(platform::Dialog& dialog) {
    dialog.KillTimer(kAboutTimer);
    dialog.EndDialog(0);
}

int RunAboutBox(Program& program) {
    AboutBoxProcedure procedure(program.ui, program.systemInfo);
    return RunModalDialog(program.ui, "ABOUTBOX", program.ui.mainWindow, procedure);
}

} // namespace quorbit::app
