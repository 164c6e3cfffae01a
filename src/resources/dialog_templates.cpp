#include "resources/dialog_templates.h"

#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "resources/template_sets.h"

namespace quorbit::resources {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
namespace style = platform::style;

} // namespace

void AddShellTemplates(std::vector<DialogTemplate>& out) {
    DialogTemplate t;
    t.name = "ASKSTRING";
    t.caption = "AskString";
    t.cx = 200;
    t.cy = 64;
    t.controls = {
        {AskStringQuestion, ControlKind::Label, "Question:", 8, 6, 184, 10, 0, {}},
        {AskStringEdit, ControlKind::Edit, "", 8, 20, 184, 12, style::TabStop, {}},
        {platform::IdOk, ControlKind::DefaultButton, "OK", 40, 42, 50, 14, style::TabStop, {}},
        {platform::IdCancel, ControlKind::Button, "Cancel", 110, 42, 50, 14, style::TabStop, {}},
    };
    out.push_back(std::move(t));
}

namespace {

// Built on first use: the program has no static constructors. Each file of
// templates adds its own here.
const std::vector<DialogTemplate>& AllTemplates() {
    static const std::vector<DialogTemplate> templates = [] {
        std::vector<DialogTemplate> all;
        AddShellTemplates(all);
        AddCurvesTemplates(all);
        AddSettingsTemplates(all);
        AddMathTemplates(all);
        AddDaqTemplates(all);
        AddAppTemplates(all);
        AddMeasureTemplates(all);
        AddTemperatureTemplates(all);
        AddWaveformTemplates(all);
        AddPlotTemplates(all);
        return all;
    }();
    return templates;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

const platform::DialogTemplate* FindDialogTemplate(int number) {
    for (const auto& t : AllTemplates())
        if (t.number != 0 && t.number == number)
            return &t;
    return nullptr;
}

// Resource names compare without regard to case, as the resource loader did.
const platform::DialogTemplate* FindDialogTemplate(std::string_view name) {
    for (const auto& t : AllTemplates())
        if (!t.name.empty() && SameNameIgnoringCase(t.name, name))
            return &t;
    return nullptr;
}

} // namespace quorbit::resources
