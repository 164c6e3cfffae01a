#include "waveform/waveform_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/error_report.h"
#include "shell/field_helpers.h"
#include "shell/message.h"

namespace quorbit::waveform {

namespace {

bool InAlphabet(std::string_view sequence) {
    return std::all_of(sequence.begin(), sequence.end(),
                       [](char c) { return kWaveformAlphabet.find(c) != std::string_view::npos; });
}

} // namespace

int RunWaveformProgramDialog(Ui& ui, WaveformState& state, int n, platform::WindowHandle owner,
                             std::string_view settingsPath) {
    WaveformProgramDialog procedure(ui, state, n, settingsPath);
    return RunModalDialog(ui, kWaveformProgramTemplate, owner, procedure);
}

int RunWaveformGeneralDialog(Ui& ui, WaveformState& state, platform::WindowHandle owner,
                             std::string_view settingsPath) {
    WaveformGeneralDialog procedure(ui, state, settingsPath);
    return RunModalDialog(ui, kWaveformGeneralTemplate, owner, procedure);
}

bool WaveformProgramDialog::OnInit(platform::Dialog& dialog, std::intptr_t) {
    char caption[32];
    std::snprintf(caption, sizeof caption, "Waveform no. %d", std::clamp(n_, 0, 15));
    dialog.SetCaption(caption);
    dialog.SetTextLimit(ctl::Sequence, 64);
    dialog.Enable(ctl::Randomize, false);
    if (n_ >= 0 && n_ < kWaveformCount)
        Show(dialog, state_.profiles[static_cast<std::size_t>(n_)]);
    CenterOverWindow(ui_.host, dialog.Handle(), ui_.mainWindow);
    return true;
}

void WaveformProgramDialog::Show(platform::Dialog& dialog, const WaveformProfile& profile) {
    dialog.SetText(ctl::Sequence, profile.sequence.view());
    WriteFieldFormatted(dialog, ctl::ZeroValue, "%G", static_cast<double>(profile.zeroValue));
    WriteFieldFormatted(dialog, ctl::OneValue, "%G", static_cast<double>(profile.oneValue));
    WriteFieldFormatted(dialog, ctl::Stretch, "%G", static_cast<double>(profile.stretch));
    dialog.SetCheck(ctl::ProlongZeros, profile.prolong == 0 ? 1 : 0);
    dialog.SetCheck(ctl::ProlongPeriodic, profile.prolong == 0 ? 0 : 1);
}

bool WaveformProgramDialog::Read(platform::Dialog& dialog, WaveformProfile& profile) {
    platform::Host& host = ui_.host;
    const std::string sequence = dialog.Text(ctl::Sequence);
    if (!InAlphabet(sequence)) {
        FlagBadField(host, dialog, ctl::Sequence);
        return false;
    }
    double zero = 0, one = 0, stretch = 0;
    if (ReadRealField(host, dialog, ctl::ZeroValue, zero) == 0 ||
        ReadRealField(host, dialog, ctl::OneValue, one) == 0 ||
        ReadRealField(host, dialog, ctl::Stretch, stretch) == 0)
        return false;
    // Every character needs at least one sample at the present clock.
    if (!(stretch * state_.general.SamplesPerLogUnit >= 1.0)) {
        FlagBadField(host, dialog, ctl::Stretch);
        return false;
    }
    if (!profile.sequence.Assign(sequence))
        ReportInternalError(ui_, InternalErrorStringInternal, __LINE__, "waveform");
    profile.zeroValue = static_cast<float>(zero);
    profile.oneValue = static_cast<float>(one);
    profile.stretch = static_cast<float>(stretch);
    profile.prolong =
        static_cast<std::int16_t>(dialog.CheckState(ctl::ProlongPeriodic) != 0 ? 1 : 0);
    return true;
}

void WaveformProgramDialog::OnCommand(platform::Dialog& dialog, int control, int) {
    const bool valid = n_ >= 0 && n_ < kWaveformCount;
    switch (control) {
    case platform::IdOk: {
        WaveformProfile profile;
        if (!Read(dialog, profile))
            return;
        if (valid)
            state_.profiles[static_cast<std::size_t>(n_)] = profile;
        dialog.EndDialog(1);
        return;
    }
    case ctl::Save: {
        WaveformProfile profile;
        if (Read(dialog, profile) && valid)
            SaveWaveformProgram(profile, n_, path_);
        return;
    }
    case ctl::Load: {
        WaveformProfile profile;
        if (valid)
            LoadWaveformProgram(profile, n_, path_);
        Show(dialog, profile);
        return;
    }
    case platform::IdCancel:
        dialog.EndDialog(0);
        return;
    default:
        return;
    }
}

bool WaveformGeneralDialog::OnInit(platform::Dialog& dialog, std::intptr_t) {
    Show(dialog, state_.general);
    CenterOverWindow(ui_.host, dialog.Handle(), ui_.mainWindow);
    return true;
}

void WaveformGeneralDialog::Show(platform::Dialog& dialog, const WaveformGeneral& general) {
    WriteFieldFormatted(dialog, ctl::SamplesPerLogUnit, "%u", unsigned{general.SamplesPerLogUnit});
    WriteFieldFormatted(dialog, ctl::NumberOfCycles, "%u", unsigned{general.NumberOfCycles});
    WriteFieldFormatted(dialog, ctl::Frequency, "%-G", static_cast<double>(general.Frequency));
}

bool WaveformGeneralDialog::Read(platform::Dialog& dialog, WaveformGeneral& general) {
    platform::Host& host = ui_.host;
    std::uint16_t samples = 0, cycles = 0;
    double frequency = 0;
    if (ReadUnsignedFieldInRange(host, dialog, ctl::SamplesPerLogUnit, samples, 1, 4096) == 0 ||
        ReadUnsignedFieldInRange(host, dialog, ctl::NumberOfCycles, cycles, 1, 128) == 0 ||
        ReadRealField(host, dialog, ctl::Frequency, frequency) == 0)
        return false;
    general.SamplesPerLogUnit = samples;
    general.NumberOfCycles = cycles;
    general.Frequency = static_cast<float>(frequency);
    return true;
}

void WaveformGeneralDialog::OnCommand(platform::Dialog& dialog, int control, int) {
    switch (control) {
    case platform::IdOk: {
        WaveformGeneral general;
        if (!Read(dialog, general))
            return;
        state_.general = general;
        dialog.EndDialog(1);
        return;
    }
    case ctl::Save: {
        WaveformGeneral general;
        if (Read(dialog, general))
            SaveWaveformGeneral(general, path_);
        return;
    }
    case ctl::Load: {
        WaveformGeneral general; // the defaults 16, 1 and 100 where the file has none
        LoadWaveformGeneral(general, path_);
        Show(dialog, general);
        return;
    }
    case platform::IdCancel:
        dialog.EndDialog(0);
        return;
    default:
        return;
    }
}

} // namespace quorbit::waveform
