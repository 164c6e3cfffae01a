// The waveform dialogs: one program (174, its caption replaced by "Waveform
// no. %d" when it opens) and the common clock (175). Labels are numbered
// from 900 so that they take the normal-weight font.
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "resources/template_builders.h"
#include "resources/template_sets.h"

namespace quorbit::resources {
namespace {

using platform::ControlKind;
using platform::DialogTemplate;
namespace style = platform::style;

// Ids 1154 and 1155 are the two voltage fields here but the cycle count and the frequency in 175,
// so a field must be looked up in its own dialog.
DialogTemplate WaveformProgram() {
    DialogTemplate t;
    t.number = 174;
    t.caption = "Waveform no. 0";
    t.cx = 250;
    t.cy = 140;
    // The doubled backslash is C++ escaping; the label shows a single one among the sequence
    // characters.
    t.controls.push_back(
        {900, ControlKind::Label, "Sequence (0 1 _ / \\ - T |):", 6, 6, 178, 10, kGroup, {}});
    t.controls.push_back({1152, ControlKind::Edit, "", 6, 18, 178, 12, kTab | kGroup, {}});
    AddLabelledField(t, 901, "Value of \"0\" (V):", 1154, 6, 38, 100, 76);
    AddLabelledField(t, 902, "Value of \"1\" (V):", 1155, 6, 54, 100, 76);
    AddLabelledField(t, 903, "Stretch (logic units):", 1156, 6, 70, 100, 76);
    t.controls.push_back(
        {1158, ControlKind::RadioButton, "Prolong with \"0\"s", 6, 90, 178, 10, kTab | kGroup, {}});
    // Style 0 keeps this button in the group opened by 1158 and, unlike the second radio button of
    // the thermometer setup, gives it no tab stop of its own.
    t.controls.push_back(
        {1159, ControlKind::RadioButton, "Prolong periodically", 6, 102, 178, 10, 0, {}});
    // kGroup starts a new group here, which closes the radio pair above. The box is created
    // disabled, so it can't be ticked unless code enables it.
    t.controls.push_back({1160,
                          ControlKind::CheckBox,
                          "&Randomize (not avail)",
                          6,
                          120,
                          178,
                          10,
                          kTab | kGroup | style::Disabled,
                          {}});
    AddButtonColumn(t, 194, true);
    return t;
}

DialogTemplate WaveformGeneral() {
    DialogTemplate t;
    t.number = 175;
    t.caption = "WaveForms Genaral Setup";
    t.cx = 250;
    t.cy = 90;
    // The ranges in these captions are text only; the template sets no limits on the fields. Label
    // and field widths, 120 + 56, add up to the same 176 as the 100 + 76 of the program dialog.
    AddLabelledField(t, 900, "Samples per logic unit (1-4096):", 1153, 6, 8, 120, 56);
    AddLabelledField(t, 901, "Number of cycles (1-128):", 1154, 6, 26, 120, 56);
    AddLabelledField(t, 902, "Logic unit frequency (Hz):", 1155, 6, 44, 120, 56);
    AddButtonColumn(t, 194, true);
    return t;
}

} // namespace

// The program dialog goes in before the common one, both behind any templates already in the
// vector.
void AddWaveformTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(WaveformProgram());
    out.push_back(WaveformGeneral());
}

} // namespace quorbit::resources
