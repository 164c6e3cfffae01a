// The Virtual Currents (template 198) and Virtual Voltages (template 1551)
// dialogs: one procedure binds a virtual current or voltmeter to a board
// channel. It edits a copy of one record at a time and pages through the 32;
// only Apply and OK write the copy into the table. The channel lists name the
// other currents and voltmeters already wired to each channel, so that the
// user sees a clash before making it.
#pragma once

#include <string_view>

#include "daq/analog_io.h"
#include "platform/dialog.h"

namespace quorbit::daq {

constexpr int kVirtualCurrentsTemplate = 198;
constexpr int kVirtualVoltagesTemplate = 1551;

// Control numbers of the two templates (the voltage template has no DAC
// controls, no resistance and no check box; its ADC fields are its own).
enum ChannelSetupControl {
    ControlKindList = 1207,
    ControlDacCard = 1197, // present only in the current template
    ControlDacChannel = 1199,
    ControlDescription = 955,
    ControlResistance = 1201,
    ControlCheckCurrent = 1202,
    ControlCheckingGroup = 900,
    ControlAdcCard = 951,
    ControlAdcChannel = 950,
    ControlAdcGain = 952,
    ControlExtGain = 953,
    ControlApply = 10,
    ControlDiscard = 5,
    ControlFirstPage = 7, // "<<": five back
    ControlPrevious = 6,
    ControlNext = 8,
    ControlLastPage = 9, // ">>": five on
    ControlSetupSave = 2000,
    ControlSetupLoad = 2001,
};

// The description holds at most this many characters.
constexpr int kDescriptionLimit = 127;

// The procedure of both templates; which record type it edits follows from
// whether the template has the DAC card list. `editedNumber` is the number
// the dialog opens on and is left on the last number shown, so that the next
// run starts there; the caller keeps one per template for the program's run.
class VirtualChannelSetupProcedure : public platform::DialogProcedure {
public:
    VirtualChannelSetupProcedure(DaqState& daq, std::string_view settingsPath, int& editedNumber);

    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;

    bool EditsCurrents() const { return currents_; }

private:
    void Fill(platform::Dialog& dialog);
    void FillDacChannels(platform::Dialog& dialog);
    void FillAdcLists(platform::Dialog& dialog);
    void SetEnabling(platform::Dialog& dialog, bool fields, bool checking);
    // Follows the kind and the check box, reading a group back before it
    // goes out of reach.
    void UpdateEnabling(platform::Dialog& dialog);
    // Reads every field into the edit copy. With `flag`, a field that does
    // not hold a usable number is flagged and 0 returned; without it such a
    // field keeps the copy's value. Returns 1 when everything was read.
    int ReadBack(platform::Dialog& dialog, bool flag);
    void LoadFromTable();
    void Page(platform::Dialog& dialog, int step);
    void Apply();
    void SaveCopy(platform::Dialog& dialog);
    void LoadCopy();

    DaqState& daq_;
    std::string_view settingsPath_;
    int& number_;
    bool currents_ = true;
    VirtualCurrent current_;
    VirtualVoltage voltage_;
    // The enabled state last applied, so that a field group is read back
    // only when it really goes from enabled to disabled.
    bool fieldsEnabled_ = false;
    bool checkingEnabled_ = false;
};

// Run the Virtual Currents (198) or Virtual Voltages (1551) dialog from the
// number in `editedNumber`. Returns 1 (OK), 0 (Cancel or closed) or -1 when
// the dialog could not be created.
int RunVirtualChannelSetup(DaqState& daq, int templateNumber, platform::WindowHandle owner,
                           std::string_view settingsPath, int& editedNumber);

} // namespace quorbit::daq
