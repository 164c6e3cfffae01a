// The two waveform dialogs: "Waveform no. %d" (template 174) edits one
// program, "WaveForms Genaral Setup" (175) the common clock. Both check
// every field before OK stores or Save writes; a bad field is flagged and
// the dialog stays open. Save writes the dialog's contents to the settings
// file without storing them; Load fills the fields from the file.
#pragma once

#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "shell/ui.h"
#include "waveform/waveform.h"

namespace quorbit::waveform {

constexpr int kWaveformProgramTemplate = 174;
constexpr int kWaveformGeneralTemplate = 175;
// Menu commands 1000-1015 open the program dialog for programs 0-15; 169
// opens the general setup.
constexpr int kFirstWaveformProgramCommand = 1000;
constexpr int kWaveformGeneralCommand = 169;

namespace ctl {
constexpr int Sequence = 1152;
constexpr int ZeroValue = 1154;
constexpr int OneValue = 1155;
constexpr int Stretch = 1156;
constexpr int ProlongZeros = 1158;
constexpr int ProlongPeriodic = 1159;
constexpr int Randomize = 1160;
constexpr int SamplesPerLogUnit = 1153;
constexpr int NumberOfCycles = 1154;
constexpr int Frequency = 1155;
constexpr int Save = 2000;
constexpr int Load = 2001;
} // namespace ctl

// Both return 1 after OK, 0 after Cancel, -1 when the dialog cannot be made.
int RunWaveformProgramDialog(Ui& ui, WaveformState& state, int n, platform::WindowHandle owner,
                             std::string_view settingsPath);
int RunWaveformGeneralDialog(Ui& ui, WaveformState& state, platform::WindowHandle owner,
                             std::string_view settingsPath);

class WaveformProgramDialog : public platform::DialogProcedure {
public:
    WaveformProgramDialog(Ui& ui, WaveformState& state, int n, std::string_view settingsPath)
        : ui_(ui), state_(state), n_(n), path_(settingsPath) {}
    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;

private:
    void Show(platform::Dialog& dialog, const WaveformProfile& profile);
    // The fields as a profile; false (with the bad field flagged) when one
    // does not pass.
    bool Read(platform::Dialog& dialog, WaveformProfile& profile);

    Ui& ui_;
    WaveformState& state_;
    int n_;
    std::string path_;
};

class WaveformGeneralDialog : public platform::DialogProcedure {
public:
    WaveformGeneralDialog(Ui& ui, WaveformState& state, std::string_view settingsPath)
        : ui_(ui), state_(state), path_(settingsPath) {}
    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;

private:
    void Show(platform::Dialog& dialog, const WaveformGeneral& general);
    bool Read(platform::Dialog& dialog, WaveformGeneral& general);

    Ui& ui_;
    WaveformState& state_;
    std::string path_;
};

} // namespace quorbit::waveform
