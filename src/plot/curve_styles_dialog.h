// The Curve Styles dialog (Options menu): the colour, line style and symbol
// of each of the sixteen curve styles ("CurveColor[%d]") and the pen width
// ("PenWidth"), with a preview the plot renderer draws in the style being
// edited. OK applies the edits; Save also writes section "Graphics" of the
// settings file, Load reads it back into the dialog. Save Options writes the
// styles with every other table.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dialog.h"
#include "settings/curve_styles.h"
#include "settings/program_options.h"
#include "shell/ui.h"

namespace quorbit {

constexpr int kCurveStylesTemplate = 2103;

enum CurveStylesControl : int {
    CurveStylesList = 1310, // the sixteen styles
    CurveStylesRed = 1311,
    CurveStylesGreen = 1312,
    CurveStylesBlue = 1313,
    CurveStylesColourButton = 1314,
    CurveStylesLine = 1315,   // the six line styles
    CurveStylesSymbol = 1316, // no symbol and the six symbols
    CurveStylesPenWidth = 1317,
    CurveStylesPreview = 1318,
};

// Runs the dialog over the table and the pen width (AxesOptions::PenWidth,
// tenths of a millimetre). 1 when OK applied the edits, 0 on Cancel, -1
// when the dialog could not be made. `axes` gives the preview its ticks and
// fonts; `settingsPath` is where Save and Load go.
int RunCurveStylesDialog(Ui& ui, CurveStyleTable& table, std::int16_t& penWidth,
                         const AxesOptions& axes, std::string_view settingsPath);

} // namespace quorbit
