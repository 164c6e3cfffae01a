// Internal: the building blocks the option dialogs' templates share.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "platform/dialog_template.h"

namespace quorbit::resources {

inline constexpr std::uint32_t kTab = platform::style::TabStop;
inline constexpr std::uint32_t kGroup = platform::style::Group;

// The Save and Load buttons of the dialogs whose settings are stored.
inline constexpr int kSaveButton = 2000;
inline constexpr int kLoadButton = 2001;

// OK, Cancel and, where the settings are stored, Save and Load in a column at
// the right edge; the first opens a group of its own, so no radio group runs
// into the buttons.
inline void AddButtonColumn(platform::DialogTemplate& t, int x, bool saveAndLoad,
                            const char* ok = "OK", const char* cancel = "Cancel") {
    using platform::ControlKind;
    t.controls.push_back(
        {platform::IdOk, ControlKind::DefaultButton, ok, x, 6, 50, 14, kTab | kGroup, {}});
    t.controls.push_back(
        {platform::IdCancel, ControlKind::Button, cancel, x, 24, 50, 14, kTab, {}});
    if (saveAndLoad) {
        t.controls.push_back({kSaveButton, ControlKind::Button, "&Save", x, 48, 50, 14, kTab, {}});
        t.controls.push_back({kLoadButton, ControlKind::Button, "&Load", x, 66, 50, 14, kTab, {}});
    }
}

// A label and its edit field on one line.
inline void AddLabelledField(platform::DialogTemplate& t, int label, const char* text, int edit,
                             int x, int y, int labelWidth, int editWidth,
                             std::uint32_t editStyle = kTab) {
    using platform::ControlKind;
    t.controls.push_back({label, ControlKind::Label, text, x, y + 2, labelWidth, 10, kGroup, {}});
    t.controls.push_back({edit,
                          ControlKind::Edit,
                          "",
                          x + labelWidth + 2,
                          y,
                          editWidth,
                          12,
                          editStyle | kGroup,
                          {}});
}

} // namespace quorbit::resources
