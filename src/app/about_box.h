// The about box (template "ABOUTBOX"): the program's name and version, what
// machine it runs on, the free memory and resources (kept up to date twice
// a second while the box is open), the project's web page and e-mail
// addresses, and three pictures (picture controls that draw themselves).
#pragma once

#include <cstdint>

#include "app/program.h"
#include "platform/dialog.h"

namespace quorbit::app {

// Controls of template "ABOUTBOX".
enum AboutControl : int {
    AboutThanks = 1,
    AboutVersion = 1130,
    AboutSystem = 532,
    AboutFreeMemory = 533,
    AboutFreeResources = 534,
    AboutWebPage = 1211,
    AboutContacts = 1212,
    AboutPicture1 = 1213,
    AboutPicture2 = 1214,
    AboutPicture3 = 1215,
    AboutCounter = 1245,
};

constexpr int kAboutTimer = 1;
constexpr unsigned kAboutTimerPeriod = 500; // ms

inline constexpr const char* kProjectWebPage = "https://quorbit.example.org/";
inline constexpr const char* kProjectContacts[4] = {
    "lab@quorbit.example.org",
    "support@quorbit.example.org",
    "drivers@quorbit.example.org",
    "benchsim@quorbit.example.org",
};

class AboutBoxProcedure final : public platform::DialogProcedure {
public:
    AboutBoxProcedure(Ui& ui, SystemInfo& info) : ui_(ui), info_(info) {}

    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;
    void OnTimer(platform::Dialog& dialog, int timer) override;
    void OnClose(platform::Dialog& dialog) override;

private:
    Ui& ui_;
    SystemInfo& info_;
};

// Command 2 (and the last step of every start): the box, modal over the
// main window. Returns its end code (0), or -1 when it cannot be shown.
int RunAboutBox(Program& program);

} // namespace quorbit::app
