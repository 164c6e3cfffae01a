// The Picture Info tool window (template 137): a modeless dialog owned by
// the main window that shows the picture's descriptive fields and writes
// the seven texts back on Apply or Ok. Its menu item (135) carries a check
// mark while the window is open.
#pragma once

#include <memory>

#include "curves/curve_store.h"
#include "platform/dialog.h"
#include "shell/ui.h"

namespace quorbit {

constexpr int PictureInfoTemplate = 137;

// Control numbers of template 137.
enum PictureInfoControl : int {
    PictureInfoChipName = 1077,
    PictureInfoDate = 1078, // read-only
    PictureInfoXUnit = 1079,
    PictureInfoCircuitName = 1080,
    PictureInfoComment = 1081, // several lines
    PictureInfoGraphName = 1082,
    PictureInfoYUnit = 1083,
    PictureInfoDesigner = 1084,
    PictureInfoTimeSpent = 1085, // read-only
    PictureInfoApply = 1093,
};

class PictureInfoWindow final : public platform::DialogProcedure {
public:
    // `picture` is CurrentPicture; both must outlive the window.
    PictureInfoWindow(Ui& ui, CurveSet& picture) : ui_(ui), picture_(picture) {}

    // Command 135. While checked: the window gets the system close and its
    // handle is forgotten. Otherwise the window is created and the item
    // checked; a window that cannot be created leaves the item unchecked.
    void Toggle();
    // The check mark of menu item 135.
    bool Checked() const { return checked_; }
    // The open window, or null.
    platform::Dialog* Window() const;

    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;
    void OnClose(platform::Dialog& dialog) override { Cancel(dialog); }
    // The refresh message every change of the picture ends with; edits not
    // applied yet are overwritten.
    void OnRefresh(platform::Dialog& dialog) override { Refresh(dialog); }
    void OnActivate(platform::Dialog& dialog, bool active) override {
        SetActiveModelessDialog(ui_, dialog.Handle(), active);
    }

private:
    void Refresh(platform::Dialog& dialog);
    void Apply(platform::Dialog& dialog);
    void Cancel(platform::Dialog& dialog);

    Ui& ui_;
    CurveSet& picture_;
    std::unique_ptr<platform::Dialog> window_;
    bool checked_ = false;
};

} // namespace quorbit
