#include "daq/channel_setup_dialog.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "settings/ini_file.h"
#include "settings/settings_file.h"
#include "shell/dialog_fonts.h"
#include "shell/field_helpers.h"
#include "shell/message.h"

namespace quorbit::daq {

namespace {

constexpr int kCurrentKindCount = CurrentWaveformLast + 1;
constexpr int kVoltageKindCount = VoltageTSensor + 1;

// The fields the kind switches on and off, with their labels. The check
// input's fields are a group of their own, listed apart.
constexpr int kCurrentFields[] = {ControlDacCard,
                                  ControlDacChannel,
                                  ControlDescription,
                                  ControlResistance,
                                  ControlCheckCurrent,
                                  970,
                                  1209,
                                  1208,
                                  938};
constexpr int kCheckingFields[] = {ControlCheckingGroup,
                                   ControlAdcCard,
                                   ControlAdcChannel,
                                   ControlAdcGain,
                                   ControlExtGain,
                                   980,
                                   981,
                                   972,
                                   973};
constexpr int kVoltageFields[] = {ControlDescription,
                                  ControlAdcCard,
                                  ControlAdcChannel,
                                  ControlAdcGain,
                                  ControlExtGain,
                                  1208,
                                  980,
                                  981,
                                  972,
                                  973};

std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FormatGain(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%G", value);
    return text;
}

// The list's selection, or `otherwise` when none is made.
int SelectionOr(const platform::Dialog& dialog, int control, int otherwise) {
    const int sel = dialog.ListSelection(control);
    return sel < 0 ? otherwise : sel;
}

// The line of a gain list to select: the last gain equal to `gain`, else
// the first.
int GainLine(const BoardInfo& board, float gain) {
    for (int i = static_cast<int>(board.gains.size()) - 1; i >= 0; --i)
        if (board.gains[static_cast<std::size_t>(i)] == gain)
            return i;
    return board.gains.empty() ? -1 : 0;
}

// A resistance or gain the conversions can divide by: a finite, non-zero
// number that fits the record's float.
bool UsableFactor(const std::string& text, float& out) {
    double value = 0;
    if (!ParseRealPrefix(text, value) || !std::isfinite(value) || value == 0.0 ||
        std::fabs(value) > FLT_MAX)
        return false;
    out = static_cast<float>(value);
    return true;
}

} // namespace

VirtualChannelSetupProcedure::VirtualChannelSetupProcedure(DaqState& daq,
                                                           std::string_view settingsPath,
                                                           int& editedNumber)
    : daq_(daq), settingsPath_(settingsPath), number_(editedNumber) {}

bool VirtualChannelSetupProcedure::OnInit(platform::Dialog& dialog, std::intptr_t) {
    currents_ = dialog.HasControl(ControlDacCard);
    if (number_ < 0 || number_ >= kVirtualChannelCount)
        number_ = 0;
    dialog.SetTextLimit(ControlDescription, kDescriptionLimit);
    SetNormalFontOnAllChildren(dialog);
    CenterOverWindow(daq_.ui.host, dialog.Handle(), daq_.ui.mainWindow);
    LoadFromTable();
    Fill(dialog);
    return true;
}

void VirtualChannelSetupProcedure::LoadFromTable() {
    const auto n = static_cast<std::size_t>(number_);
    if (currents_)
        current_ = daq_.channels.VirtualCurrents[n];
    else
        voltage_ = daq_.channels.VirtualVoltages[n];
}

void VirtualChannelSetupProcedure::Fill(platform::Dialog& dialog) {
    dialog.SetCaption(Format(currents_ ? "Current#%d" : "Voltage#%d", number_));

    dialog.ClearList(ControlKindList);
    const int kinds = currents_ ? kCurrentKindCount : kVoltageKindCount;
    for (int k = 0; k < kinds; ++k)
        dialog.AddListItem(ControlKindList, currents_ ? CurrentKindText(k) : VoltageKindText(k));
    const int kind = currents_ ? current_.kind : voltage_.kind;
    dialog.SetListSelection(ControlKindList, kind >= 0 && kind < kinds ? kind : -1);

    if (currents_) {
        dialog.ClearList(ControlDacCard);
        for (int b = 0; b < daq_.boards.dacCount; ++b)
            dialog.AddListItem(ControlDacCard,
                               daq_.boards.DacBoards[static_cast<std::size_t>(b)].name.view());
        if (current_.DACSlot < 0 || current_.DACSlot >= daq_.boards.dacCount)
            current_.DACSlot = 0;
        dialog.SetListSelection(ControlDacCard, daq_.boards.dacCount > 0 ? current_.DACSlot : -1);
        FillDacChannels(dialog);
    }

    dialog.ClearList(ControlAdcCard);
    for (int b = 0; b < daq_.boards.adcCount; ++b)
        dialog.AddListItem(ControlAdcCard,
                           daq_.boards.AdcBoards[static_cast<std::size_t>(b)].name.view());
    std::int16_t& adcSlot = currents_ ? current_.ADCSlot : voltage_.ADCSlot;
    if (adcSlot < 0 || adcSlot >= daq_.boards.adcCount)
        adcSlot = 0;
    dialog.SetListSelection(ControlAdcCard, daq_.boards.adcCount > 0 ? adcSlot : -1);
    FillAdcLists(dialog);

    dialog.SetText(ControlDescription,
                   currents_ ? current_.comment.view() : voltage_.comment.view());
    dialog.SetText(ControlExtGain, FormatGain(currents_ ? current_.extGain : voltage_.extGain));
    if (currents_) {
        dialog.SetText(ControlResistance, FormatGain(current_.R));
        dialog.SetCheck(ControlCheckCurrent, (current_.flag & kCurrentCheckInput) != 0 ? 1 : 0);
    }

    // The fields follow the record just shown; nothing to read back.
    SetEnabling(dialog, kind != 0,
                kind != 0 && currents_ && (current_.flag & kCurrentCheckInput) != 0);
}

void VirtualChannelSetupProcedure::SetEnabling(platform::Dialog& dialog, bool fields,
                                               bool checking) {
    fieldsEnabled_ = fields;
    checkingEnabled_ = checking;
    if (currents_) {
        for (int id : kCurrentFields)
            dialog.Enable(id, fields);
        for (int id : kCheckingFields)
            dialog.Enable(id, checking);
    } else {
        for (int id : kVoltageFields)
            dialog.Enable(id, fields);
    }
}

void VirtualChannelSetupProcedure::FillDacChannels(platform::Dialog& dialog) {
    dialog.ClearList(ControlDacChannel);
    const BoardInfo* board = DacBoardOf(daq_.boards, current_);
    if (board == nullptr)
        return;
    for (int c = 0; c < board->channels; ++c) {
        std::string line = Format("%d:", c);
        for (int j = 0; j < kVirtualChannelCount; ++j) {
            const VirtualCurrent& other =
                daq_.channels.VirtualCurrents[static_cast<std::size_t>(j)];
            if (j != number_ && other.kind != 0 && other.DACSlot == current_.DACSlot &&
                other.DACChan == c)
                line += Format(" i%d", j);
        }
        dialog.AddListItem(ControlDacChannel, line);
    }
    if (current_.DACChan < 0 || current_.DACChan >= board->channels)
        current_.DACChan = 0;
    dialog.SetListSelection(ControlDacChannel, current_.DACChan);
}

void VirtualChannelSetupProcedure::FillAdcLists(platform::Dialog& dialog) {
    dialog.ClearList(ControlAdcChannel);
    dialog.ClearList(ControlAdcGain);
    const BoardInfo* board =
        currents_ ? AdcBoardOf(daq_.boards, current_) : AdcBoardOf(daq_.boards, voltage_);
    if (board == nullptr)
        return;
    const std::int16_t slot = currents_ ? current_.ADCSlot : voltage_.ADCSlot;
    for (int c = 0; c < board->channels; ++c) {
        std::string line = Format("%d:", c);
        for (int j = 0; j < kVirtualChannelCount; ++j) {
            const VirtualCurrent& other =
                daq_.channels.VirtualCurrents[static_cast<std::size_t>(j)];
            // Only a current read back through its check input uses an ADC
            // channel; the others keep their (default 0) channel unused.
            if ((!currents_ || j != number_) && other.kind != 0 &&
                (other.flag & kCurrentCheckInput) != 0 && other.ADCSlot == slot &&
                other.ADCChan == c)
                line += Format(" i%d", j);
        }
        for (int v = 0; v < kVirtualChannelCount; ++v) {
            const VirtualVoltage& other =
                daq_.channels.VirtualVoltages[static_cast<std::size_t>(v)];
            if ((currents_ || v != number_) && other.kind != 0 && other.ADCSlot == slot &&
                other.ADCChan == c)
                line += Format(" v%d", v);
        }
        dialog.AddListItem(ControlAdcChannel, line);
    }
    std::int16_t& chan = currents_ ? current_.ADCChan : voltage_.ADCChan;
    if (chan < 0 || chan >= board->channels)
        chan = 0;
    dialog.SetListSelection(ControlAdcChannel, chan);

    for (float gain : board->gains)
        dialog.AddListItem(ControlAdcGain, FormatGain(gain));
    dialog.SetListSelection(ControlAdcGain,
                            GainLine(*board, currents_ ? current_.ADCGain : voltage_.ADCGain));
}

int VirtualChannelSetupProcedure::ReadBack(platform::Dialog& dialog, bool flag) {
    platform::Host& host = daq_.ui.host;
    std::int16_t kind = 0;
    const int kindSel = dialog.ListSelection(ControlKindList);
    if (kindSel < 0)
        host.Beep(platform::BeepKind::Default);
    else
        kind = static_cast<std::int16_t>(kindSel);

    // Only a field the user can reach is flagged; a disabled one holds what
    // the copy held when it was switched off.
    auto readFactor = [&](int control, float& target) {
        float value = 0;
        if (UsableFactor(dialog.Text(control), value)) {
            target = value;
            return true;
        }
        if (flag && dialog.IsEnabled(control)) {
            FlagBadField(host, dialog, control);
            return false;
        }
        return true;
    };

    std::int16_t& adcSlot = currents_ ? current_.ADCSlot : voltage_.ADCSlot;
    std::int16_t& adcChan = currents_ ? current_.ADCChan : voltage_.ADCChan;
    float& adcGain = currents_ ? current_.ADCGain : voltage_.ADCGain;
    adcSlot = static_cast<std::int16_t>(SelectionOr(dialog, ControlAdcCard, 0));
    adcChan = static_cast<std::int16_t>(SelectionOr(dialog, ControlAdcChannel, 0));
    const BoardInfo* adc =
        currents_ ? AdcBoardOf(daq_.boards, current_) : AdcBoardOf(daq_.boards, voltage_);
    const int gainSel = dialog.ListSelection(ControlAdcGain);
    if (adc != nullptr && gainSel >= 0 && gainSel < static_cast<int>(adc->gains.size()))
        adcGain = adc->gains[static_cast<std::size_t>(gainSel)];

    const std::string description = dialog.Text(ControlDescription);
    if (currents_) {
        current_.kind = kind;
        current_.DACSlot = static_cast<std::int16_t>(SelectionOr(dialog, ControlDacCard, 0));
        current_.DACChan = static_cast<std::int16_t>(SelectionOr(dialog, ControlDacChannel, 0));
        current_.comment.Assign(description);
        if (dialog.CheckState(ControlCheckCurrent) != 0)
            current_.flag = static_cast<std::int16_t>(current_.flag | kCurrentCheckInput);
        else
            current_.flag = static_cast<std::int16_t>(current_.flag & ~kCurrentCheckInput);
        if (!readFactor(ControlResistance, current_.R))
            return 0;
        if (!readFactor(ControlExtGain, current_.extGain))
            return 0;
    } else {
        voltage_.kind = kind;
        voltage_.comment.Assign(description);
        if (!readFactor(ControlExtGain, voltage_.extGain))
            return 0;
    }
    return 1;
}

void VirtualChannelSetupProcedure::UpdateEnabling(platform::Dialog& dialog) {
    const bool fields = SelectionOr(dialog, ControlKindList, 0) != 0;
    const bool checking = fields && currents_ && dialog.CheckState(ControlCheckCurrent) != 0;
    if ((fieldsEnabled_ && !fields) || (checkingEnabled_ && !checking)) {
        ReadBack(dialog, false);
        // What goes out of reach shows the value kept, never a text the
        // copy refused.
        dialog.SetText(ControlExtGain, FormatGain(currents_ ? current_.extGain : voltage_.extGain));
        if (currents_)
            dialog.SetText(ControlResistance, FormatGain(current_.R));
    }
    SetEnabling(dialog, fields, checking);
}

void VirtualChannelSetupProcedure::Page(platform::Dialog& dialog, int step) {
    int target = number_ + step;
    if (target < 0 || target >= kVirtualChannelCount) {
        daq_.ui.host.Beep(platform::BeepKind::Default);
        target = target < 0 ? 0 : kVirtualChannelCount - 1;
    }
    if (target == number_)
        return;
    number_ = target;
    LoadFromTable();
    Fill(dialog);
}

void VirtualChannelSetupProcedure::Apply() {
    const auto n = static_cast<std::size_t>(number_);
    if (currents_)
        daq_.EditChannels().VirtualCurrents[n] = current_;
    else
        daq_.EditChannels().VirtualVoltages[n] = voltage_;
}

// The file functions work on a table; a scratch table carries the copy so
// that the live one stays as it is.
void VirtualChannelSetupProcedure::SaveCopy(platform::Dialog& dialog) {
    VirtualChannels scratch(daq_.boards);
    const auto n = static_cast<std::size_t>(number_);
    // The channel's keys in one write of the file, and a failure said.
    ProfileSession session(settingsPath_);
    if (currents_) {
        scratch.VirtualCurrents[n] = current_;
        SaveVirtualCurrent(scratch, number_, settingsPath_);
    } else {
        scratch.VirtualVoltages[n] = voltage_;
        SaveVirtualVoltage(scratch, number_, settingsPath_);
    }
    if (!session.Commit())
        ShowMessage(daq_.ui.host, dialog.Handle(), std::string(kSettingsNotSaved) + session.error(),
                    "Quorbit", platform::mb::Ok | platform::mb::IconHand);
}

void VirtualChannelSetupProcedure::LoadCopy() {
    VirtualChannels scratch(daq_.boards);
    const auto n = static_cast<std::size_t>(number_);
    if (currents_) {
        LoadVirtualCurrent(scratch, number_, settingsPath_);
        current_ = scratch.VirtualCurrents[n];
        RepairVirtualCurrent(daq_.boards, current_);
    } else {
        LoadVirtualVoltage(scratch, number_, settingsPath_);
        voltage_ = scratch.VirtualVoltages[n];
        RepairVirtualVoltage(daq_.boards, voltage_);
    }
}

void VirtualChannelSetupProcedure::OnCommand(platform::Dialog& dialog, int control,
                                             int notification) {
    if (notification == platform::notify::ListSelChange) {
        switch (control) {
        case ControlKindList:
            UpdateEnabling(dialog);
            break;
        case ControlDacCard:
            if (!currents_)
                break;
            current_.DACChan =
                static_cast<std::int16_t>(SelectionOr(dialog, ControlDacChannel, current_.DACChan));
            current_.DACSlot = static_cast<std::int16_t>(SelectionOr(dialog, ControlDacCard, 0));
            FillDacChannels(dialog);
            break;
        case ControlAdcCard: {
            // The channel and gain chosen so far belong to the old board.
            std::int16_t& slot = currents_ ? current_.ADCSlot : voltage_.ADCSlot;
            std::int16_t& chan = currents_ ? current_.ADCChan : voltage_.ADCChan;
            float& gain = currents_ ? current_.ADCGain : voltage_.ADCGain;
            chan = static_cast<std::int16_t>(SelectionOr(dialog, ControlAdcChannel, chan));
            const BoardInfo* old =
                currents_ ? AdcBoardOf(daq_.boards, current_) : AdcBoardOf(daq_.boards, voltage_);
            const int gainSel = dialog.ListSelection(ControlAdcGain);
            if (old != nullptr && gainSel >= 0 && gainSel < static_cast<int>(old->gains.size()))
                gain = old->gains[static_cast<std::size_t>(gainSel)];
            slot = static_cast<std::int16_t>(SelectionOr(dialog, ControlAdcCard, 0));
            FillAdcLists(dialog);
            break;
        }
        default:
            break;
        }
        return;
    }
    if (notification != platform::notify::Clicked)
        return;
    switch (control) {
    case ControlApply:
        if (ReadBack(dialog, true))
            Apply();
        break;
    case platform::IdOk:
        if (ReadBack(dialog, true)) {
            Apply();
            dialog.EndDialog(1);
        }
        break;
    case platform::IdCancel:
        dialog.EndDialog(0);
        break;
    case ControlDiscard:
        LoadFromTable();
        Fill(dialog);
        break;
    case ControlPrevious:
        Page(dialog, -1);
        break;
    case ControlNext:
        Page(dialog, 1);
        break;
    case ControlFirstPage:
        Page(dialog, -5);
        break;
    case ControlLastPage:
        Page(dialog, 5);
        break;
    case ControlSetupSave:
        if (ReadBack(dialog, true))
            SaveCopy(dialog);
        break;
    case ControlSetupLoad:
        LoadCopy();
        Fill(dialog);
        break;
    case ControlCheckCurrent:
        if (currents_)
            UpdateEnabling(dialog);
        break;
    default:
        break;
    }
}

int RunVirtualChannelSetup(DaqState& daq, int templateNumber, platform::WindowHandle owner,
                           std::string_view settingsPath, int& editedNumber) {
    VirtualChannelSetupProcedure procedure(daq, settingsPath, editedNumber);
    return RunModalDialog(daq.ui, templateNumber, owner, procedure);
}

} // namespace quorbit::daq
