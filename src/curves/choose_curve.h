// The Choose Curve dialog (template 168): the list of the picture's curves,
// through which the user reorders, renames and deletes them, and with which
// other commands pick one curve. Every change acts on the picture at once;
// Cancel does not take it back (the caller's undo snapshot does).
#pragma once

#include <cstdint>
#include <string>

#include "curves/curve_store.h"
#include "curves/pictures.h"
#include "platform/dialog.h"
#include "shell/ui.h"

namespace quorbit {

constexpr int ChooseCurveTemplate = 168;

// Control numbers of template 168.
enum ChooseCurveControl : int {
    ChooseCurveList = 1138,    // one line per curve
    ChooseCurveComment = 1139, // the current curve's name
    ChooseCurveCurrent = 1140, // its text is the format of the current index
    ChooseCurveMakeFirst = 3,
    ChooseCurveMakeLast = 4,
    ChooseCurveAddComment = 5,
    ChooseCurveAddToAll = 6,
    ChooseCurveDelete = 7,
};

// Check numbers of module "dialog" for texts that did not fit.
enum DialogCheck : int {
    DialogCheckCurveComment = 1, // Add Comment: name longer than a curve name holds
    DialogCheckCommentToAll = 2, // Add to All: the same
};

class ChooseCurveProcedure final : public platform::DialogProcedure {
public:
    ChooseCurveProcedure(Ui& ui, CurveSet& picture) : ui_(ui), picture_(picture) {}

    // The parameter is the starting current curve.
    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;
    void OnClose(platform::Dialog& dialog) override;
    void OnRefresh(platform::Dialog& dialog) override { Refresh(dialog); }

private:
    void Refresh(platform::Dialog& dialog);
    void ShowCurrent(platform::Dialog& dialog);
    void SetComment(platform::Dialog& dialog, bool allCurves);

    Ui& ui_;
    CurveSet& picture_;
    std::uint16_t current_ = 0;
    std::string format_; // control 1140's own text, read at initialisation
};

// Runs the dialog modally on the picture, starting at curve `current`.
// The index selected when closed with OK (-1 when nothing is selected), -1
// when cancelled or closed, -1 when the dialog cannot be created.
int RunChooseCurve(Ui& ui, CurveSet& picture, std::uint16_t current);

// Command Curve Management (159): snapshot, then the dialog on
// CurrentPicture from curve 0 (its result is not used). 1 when the dialog
// ran and the views need a refresh, 0 when the snapshot question said stop.
int CurveManagement(Ui& ui, Pictures& pictures);

} // namespace quorbit
