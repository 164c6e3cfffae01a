// The tool windows of the plot: Cursors (1547), with a scroll bar and the
// coordinates of each cursor, the differences and the two slopes, and the
// derivative windows (140), whose whole client area is the plot. Labels are
// numbered from 900 so that they take the normal-weight font.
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

DialogTemplate Cursors() {
    DialogTemplate t;
    t.number = 1547;
    t.caption = "Cursors";
    t.cx = 210;
    t.cy = 130;
    auto add = [&t](int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                    std::uint32_t s) {
        t.controls.push_back({id, kind, text, x, y, cx, cy, s, {}});
    };
    add(900, ControlKind::Label, "Cursor 1", 6, 4, 60, 9, kGroup);
    add(1000, ControlKind::ScrollBar, "", 6, 14, 198, 10, kTab | kGroup);
    add(901, ControlKind::Label, "X:", 6, 28, 12, 9, kGroup);
    add(1002, ControlKind::Label, "", 20, 28, 80, 9, 0);
    add(902, ControlKind::Label, "Y:", 106, 28, 12, 9, kGroup);
    add(1004, ControlKind::Label, "", 120, 28, 84, 9, 0);
    add(903, ControlKind::Label, "Cursor 2", 6, 40, 60, 9, kGroup);
    add(1001, ControlKind::ScrollBar, "", 6, 50, 198, 10, kTab | kGroup);
    add(904, ControlKind::Label, "X:", 6, 64, 12, 9, kGroup);
    add(1003, ControlKind::Label, "", 20, 64, 80, 9, 0);
    add(905, ControlKind::Label, "Y:", 106, 64, 12, 9, kGroup);
    add(1005, ControlKind::Label, "", 120, 64, 84, 9, 0);
    add(906, ControlKind::GroupBox, "Differences", 4, 74, 202, 34, kGroup);
    add(907, ControlKind::Label, "dX", 8, 84, 46, 9, kGroup);
    add(908, ControlKind::Label, "dY", 56, 84, 46, 9, kGroup);
    add(909, ControlKind::Label, "dX/dY", 104, 84, 50, 9, kGroup);
    add(910, ControlKind::Label, "dY/dX", 156, 84, 48, 9, kGroup);
    add(1059, ControlKind::Label, "<- dX", 8, 95, 46, 9, 0);
    add(1060, ControlKind::Label, "dY ->", 56, 95, 46, 9, 0);
    add(1061, ControlKind::Label, "<- dX/dY", 104, 95, 50, 9, 0);
    add(1057, ControlKind::Label, "dY/dX ->", 156, 95, 48, 9, 0);
    // The curve the cursors sit on is chosen from the window's own menu;
    // this button opens it, as a right click on the window does.
    add(1062, ControlKind::Button, "C&urve...", 6, 112, 60, 14,
        kTab | kGroup | style::WindowMenuButton);
    add(platform::IdCancel, ControlKind::Button, "&Close", 144, 112, 60, 14, kTab | kGroup);
    return t;
}

// No controls of its own besides the plot, which fills the window and
// follows its size.
DialogTemplate Derivative() {
    DialogTemplate t;
    t.number = 140;
    t.caption = "Derivative";
    t.cx = 220;
    t.cy = 150;
    t.sizeable = true;
    t.controls.push_back({100, ControlKind::Custom, "", 0, 0, 220, 150, style::FillClient,
                          platform::kCanvasControlClass});
    return t;
}

// The size of an exported picture, asked after its file name: pixels for an
// image, millimetres for a page or a drawing.
DialogTemplate ExportSize() {
    DialogTemplate t;
    t.number = 2102;
    t.caption = "Export Size";
    t.cx = 200;
    t.cy = 62;
    t.controls.push_back({900, ControlKind::Label, "&Width:", 6, 8, 40, 10, kGroup, {}});
    t.controls.push_back({1301, ControlKind::Edit, "", 48, 6, 50, 12, kTab | kGroup, {}});
    t.controls.push_back({901, ControlKind::Label, "&Height:", 6, 24, 40, 10, kGroup, {}});
    t.controls.push_back({1302, ControlKind::Edit, "", 48, 22, 50, 12, kTab | kGroup, {}});
    t.controls.push_back({1303, ControlKind::Label, "", 6, 42, 130, 10, kGroup, {}});
    t.controls.push_back(
        {platform::IdOk, ControlKind::DefaultButton, "OK", 144, 6, 50, 14, kTab | kGroup, {}});
    t.controls.push_back(
        {platform::IdCancel, ControlKind::Button, "Cancel", 144, 24, 50, 14, kTab, {}});
    return t;
}

// The sixteen curve styles: the list on the left, the style's fields and
// its preview on the right, the buttons of the stored option dialogs.
DialogTemplate CurveStyles() {
    DialogTemplate t;
    t.number = 2103;
    t.caption = "Curve Styles";
    t.cx = 330;
    t.cy = 228;
    t.controls.push_back({900, ControlKind::Label, "St&yle:", 6, 4, 110, 9, kGroup, {}});
    t.controls.push_back({1310, ControlKind::ListBox, "", 6, 14, 110, 150, kTab | kGroup, {}});
    AddLabelledField(t, 901, "&Red:", 1311, 122, 14, 30, 30);
    AddLabelledField(t, 902, "&Green:", 1312, 122, 30, 30, 30);
    AddLabelledField(t, 903, "&Blue:", 1313, 122, 46, 30, 30);
    t.controls.push_back(
        {1314, ControlKind::Button, "C&olour...", 190, 14, 70, 14, kTab | kGroup, {}});
    t.controls.push_back({904, ControlKind::Label, "&Line:", 122, 64, 60, 9, kGroup, {}});
    t.controls.push_back({1315, ControlKind::ListBox, "", 122, 74, 66, 56, kTab | kGroup, {}});
    t.controls.push_back({905, ControlKind::Label, "S&ymbol:", 194, 64, 66, 9, kGroup, {}});
    t.controls.push_back({1316, ControlKind::ListBox, "", 194, 74, 66, 56, kTab | kGroup, {}});
    AddLabelledField(t, 906, "&Pen width (0.1mm):", 1317, 122, 134, 72, 30);
    t.controls.push_back({907, ControlKind::Label, "Preview:", 122, 150, 60, 9, kGroup, {}});
    t.controls.push_back(
        {1318, ControlKind::Custom, "", 122, 160, 202, 62, 0, platform::kCanvasControlClass});
    AddButtonColumn(t, 270, true);
    return t;
}

} // namespace

void AddPlotTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(Cursors());
    out.push_back(Derivative());
    out.push_back(ExportSize());
    out.push_back(CurveStyles());
}

} // namespace quorbit::resources
