/*
 * Copies a dialog's font at weight 400 and applies it to one control, the label range or every
 * control. The two wider functions build on MakeNormalWeightFont, and a dialog without a font ends
 * each of them before any control is changed.
 */
#include "shell/dialog_fonts.h"

#include <vector>

namespace quorbit {

namespace {

constexpr int kNormalWeight = 400;

std::optional<platform::DialogFont> NormalCopy(const platform::Dialog& dialog) {
    auto font = dialog.Font();
    if (font)
        font->weight = kNormalWeight;
    return font;
}

} // namespace

std::optional<platform::DialogFont> MakeNormalWeightFont(platform::Dialog& dialog, int control) {
    auto font = NormalCopy(dialog);
    if (font)
        dialog.SetControlFont(control, *font);
    return font;
}

std::optional<platform::DialogFont> SetNormalFontOnLabels(platform::Dialog& dialog) {
    auto font = MakeNormalWeightFont(dialog, 900);
    if (!font)
        return font;
    // Walking the existing controls avoids setting a font on numbers the dialog lacks.
    for (int id : dialog.ControlNumbers())
        if (id >= 901 && id <= 1000)
            dialog.SetControlFont(id, *font);
    return font;
}

std::optional<platform::DialogFont> SetNormalFontOnAllChildren(platform::Dialog& dialog) {
    const std::vector<int> ids = dialog.ControlNumbers();
    // Calling front() on an empty vector is undefined, so this must come first.
    if (ids.empty())
        return std::nullopt;
    auto font = MakeNormalWeightFont(dialog, ids.front());
    if (!font)
        return font;
    for (int id : ids)
        dialog.SetControlFont(id, *font);
    return font;
}

} // namespace quorbit
