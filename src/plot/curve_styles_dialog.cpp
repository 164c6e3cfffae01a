/*
 * Edits a copy of the curve styles and the pen width in a modal dialog, and copies it back to the
 * caller's objects on OK or Save. OnCommand receives the control events and moves the fields into
 * the selected style through TakeFields; ShowStyle goes the other way after a change of selection
 * or a load. Both ask for a repaint of the preview, which runs the plot renderer over a small
 * built-in curve. While the code itself writes fields, filling_ is set so that the resulting
 * notifications are not taken for typing.
 */
#include "plot/curve_styles_dialog.h"

#include <cstdio>
#include <string>

#include "plot/renderer.h"
#include "resources/dialog_templates.h"
#include "shell/field_helpers.h"
#include "shell/message.h"

namespace quorbit {

namespace notify = platform::notify;

namespace {

constexpr int kSaveButton = 2000;
constexpr int kLoadButton = 2001;

// The list position is what gets stored as lineStyle, so reordering the names would change the
// meaning of saved styles.
constexpr const char* kLineNames[kLineStyleCount] = {"Solid",    "Dash",         "Dot",
                                                     "Dash-dot", "Dash-dot-dot", "No line"};
// The position is the symbol number DrawPointSymbol takes, from 1 for the circle to 6 for the
// pixel, with 0 for none.
constexpr const char* kSymbolNames[] = {"No symbol",   "Circle",        "Square", "Diamond",
                                        "Triangle up", "Triangle down", "Pixel"};
// Must equal the number of names above: it bounds the stored numbers that can be selected in the
// list.
constexpr int kSymbolCount = 7;

class CurveStylesProcedure final : public platform::DialogProcedure {
public:
    // The table, the pen width and the axes are held by reference and must outlive the procedure.
    // The edited members are copies, so Cancel has nothing to undo.
    CurveStylesProcedure(Ui& ui, CurveStyleTable& table, std::int16_t& penWidth,
                         const AxesOptions& axes, std::string_view path)
        : ui_(ui), table_(table), penWidth_(penWidth), axes_(axes), path_(path), edited_(table),
          editedPen_(penWidth) {
        // A preview curve: a rise and a fall, so line, symbols and colour
        // all show.
        ResizeCurveSet(sample_, 1);
        const float ys[] = {0.0f, 0.2f, 0.9f, 1.6f, 1.8f, 1.2f, 0.7f, 0.9f, 1.5f};
        for (int i = 0; i < 9; ++i)
            AppendPoint(sample_.curves[0], static_cast<float>(i), ys[i]);
    }

    bool OnInit(platform::Dialog& dialog, std::intptr_t) override {
        for (int i = 0; i < kCurveStyleCount; ++i) {
            char text[48];
            std::snprintf(text, sizeof text, "Style %d (curve %d, %d, ...)", i, i,
                          i + kCurveStyleCount);
            dialog.AddListItem(CurveStylesList, text);
        }
        for (const char* name : kLineNames)
            dialog.AddListItem(CurveStylesLine, name);
        for (const char* name : kSymbolNames)
            dialog.AddListItem(CurveStylesSymbol, name);
        dialog.SetListSelection(CurveStylesList, 0);
        dialog.SetControlPainter(CurveStylesPreview,
                                 [this](platform::Canvas& canvas, const platform::Rect& client) {
                                     Preview(canvas, client);
                                 });
        ShowStyle(dialog);
        return true;
    }

    void OnCommand(platform::Dialog& dialog, int control, int notification) override {
        // Without this check, writing the first field of a newly selected style could run
        // TakeFields while the other fields still show the previous style, and copy their values
        // into the new one.
        if (filling_)
            return;
        switch (control) {
        case CurveStylesList:
            // The fields are taken while selected_ still names the old style, so they land there
            // before ShowStyle overwrites them. The lenient mode returns true even for an
            // unreadable field, so a half-typed number never blocks the change of style.
            if (notification == notify::ListSelChange && TakeFields(dialog, false)) {
                // A negative result, meaning no selection, falls back to style 0 and keeps the
                // index valid.
                selected_ = std::max(0, dialog.ListSelection(CurveStylesList));
                ShowStyle(dialog);
            }
            return;
        case CurveStylesRed:
        case CurveStylesGreen:
        case CurveStylesBlue:
        case CurveStylesPenWidth:
            if (notification == notify::Change)
                TakeFields(dialog, false);
            return;
        case CurveStylesLine:
        case CurveStylesSymbol:
            if (notification == notify::ListSelChange)
                TakeFields(dialog, false);
            return;
        default:
            break;
        }
        // Edit fields and lists have returned by now; what remains are buttons, which act on a
        // click.
        if (notification != notify::Clicked)
            return;
        switch (control) {
        case CurveStylesColourButton: {
            const CurveStyle& s = Current();
            // Red goes in the low byte: red 255, green 128, blue 0 pack to 0x0080FF.
            std::uint32_t rgb = s.red | (s.green << 8) | (s.blue << 16);
            if (ui_.host.ChooseColour(dialog.Handle(), rgb)) {
                // All three fields are filled before TakeFields reads them, so the style never
                // gets a mixture of the old and the new colour.
                filling_ = true;
                WriteFieldFormatted(dialog, CurveStylesRed, "%u", unsigned(rgb & 0xFF));
                WriteFieldFormatted(dialog, CurveStylesGreen, "%u", unsigned((rgb >> 8) & 0xFF));
                WriteFieldFormatted(dialog, CurveStylesBlue, "%u", unsigned((rgb >> 16) & 0xFF));
                filling_ = false;
                TakeFields(dialog, false);
            }
            return;
        }
        case platform::IdOk:
            if (TakeFields(dialog, true)) {
                Commit();
                dialog.EndDialog(1);
            }
            return;
        case platform::IdCancel:
            // Drops the edits made since the last Save; what Save has already committed stays in
            // the caller's table although the result is 0.
            dialog.EndDialog(0);
            return;
        case kSaveButton:
            if (TakeFields(dialog, true)) {
                // Has to come before the save, which writes the caller's table and pen width, not
                // the edited copies.
                Commit();
                SaveCurveStyles(table_, penWidth_, path_);
            }
            return;
        case kLoadButton:
            // Loads into the edited copies, so the caller's table stays as it is until OK or Save.
            LoadCurveStyles(edited_, editedPen_, path_);
            ShowStyle(dialog);
            return;
        default:
            return;
        }
    }

private:
    // The sample has one curve, number 0, so the selected style is put in slot 0 of a temporary
    // table. The axes are copied too, which lets the preview hide the legend and use the edited
    // pen width without touching the caller's options.
    void Preview(platform::Canvas& canvas, const platform::Rect& client) {
        canvas.FillRect(client, platform::Rgb(255, 255, 255));
        CurveStyleTable preview;
        preview.styles[0] = Current();
        AxesOptions axes = axes_;
        axes.PenWidth = editedPen_;
        axes.ShowLegend = 0;
        const PageSetupOptions page;
        PlotSettings settings(axes, page, preview);
        PlotView unused;
        DrawPicture(PlotTarget::DerivativeWindow, canvas, sample_, settings, unused);
    }

    CurveStyle& Current() { return edited_.styles[static_cast<std::size_t>(selected_)]; }

    void ShowStyle(platform::Dialog& dialog) {
        filling_ = true;
        const CurveStyle& s = Current();
        WriteFieldFormatted(dialog, CurveStylesRed, "%u", unsigned{s.red});
        WriteFieldFormatted(dialog, CurveStylesGreen, "%u", unsigned{s.green});
        WriteFieldFormatted(dialog, CurveStylesBlue, "%u", unsigned{s.blue});
        WriteFieldFormatted(dialog, CurveStylesPenWidth, "%d", int{editedPen_});
        dialog.SetListSelection(CurveStylesLine, DrawnLineStyle(s));
        // Symbol numbers beyond the six draw nothing; they stay as they are
        // until a symbol is chosen.
        dialog.SetListSelection(CurveStylesSymbol,
                                s.symbol >= 0 && s.symbol < kSymbolCount ? s.symbol : 0);
        filling_ = false;
        dialog.RepaintControl(CurveStylesPreview);
    }

    // The fields into the style being edited. With `strict` a bad field is
    // flagged (beep, focus, selection) and false returned; without, a field
    // being typed that does not read yet is left for later.
    bool TakeFields(platform::Dialog& dialog, bool strict) {
        // In strict mode the fields before a bad one have already been stored when false is
        // returned: with a bad green, red is taken. That reaches the edited copy alone, since the
        // callers commit only on true.
        CurveStyle& s = Current();
        const int colourFields[3] = {CurveStylesRed, CurveStylesGreen, CurveStylesBlue};
        std::uint8_t* colour[3] = {&s.red, &s.green, &s.blue};
        for (int i = 0; i < 3; ++i) {
            std::uint16_t v = 0;
            if (strict) {
                if (!ReadUnsignedFieldInRange(ui_.host, dialog, colourFields[i], v, 0, 255))
                    return false;
            } else if (!ParseUnsignedText(dialog.Text(colourFields[i]), v) || v > 255) {
                // The style keeps its previous value. The range test comes before the narrowing to
                // a byte, where 300 would turn into 44.
                continue;
            }
            *colour[i] = static_cast<std::uint8_t>(v);
        }
        std::int16_t pen = 0;
        if (strict) {
            if (!ReadSignedFieldInRange(ui_.host, dialog, CurveStylesPenWidth, pen, 0, 100))
                return false;
            editedPen_ = pen;
        } else if (ParseSignedText(dialog.Text(CurveStylesPenWidth), pen) && pen >= 0 &&
                   pen <= 100) {
            editedPen_ = pen;
        }
        const int line = dialog.ListSelection(CurveStylesLine);
        // Written only when the choice differs from what the list shows for this style, so reading
        // the fields does not by itself replace a stored number that is displayed as another
        // entry.
        if (line >= 0 && line != DrawnLineStyle(s))
            s.lineStyle = static_cast<std::int16_t>(line);
        const int symbol = dialog.ListSelection(CurveStylesSymbol);
        // The same mapping as in ShowStyle. A stored 9 is shown as entry 0; while the list stays
        // at 0 the 9 is kept, and choosing entry 2 stores 2.
        const int shown = s.symbol >= 0 && s.symbol < kSymbolCount ? s.symbol : 0;
        if (symbol >= 0 && symbol != shown)
            s.symbol = static_cast<std::int16_t>(symbol);
        dialog.RepaintControl(CurveStylesPreview);
        return true;
    }

    void Commit() {
        // The edited copies remain, so editing can go on after a Save.
        table_ = edited_;
        penWidth_ = editedPen_;
    }

    Ui& ui_;
    CurveStyleTable& table_;
    std::int16_t& penWidth_;
    const AxesOptions& axes_;
    // An owned copy, because the constructor receives just a view of the path.
    std::string path_;
    CurveStyleTable edited_;
    std::int16_t editedPen_;
    int selected_ = 0;
    bool filling_ = false;
    CurveSet sample_;
};

} // namespace

int RunCurveStylesDialog(Ui& ui, CurveStyleTable& table, std::int16_t& penWidth,
                         const AxesOptions& axes, std::string_view settingsPath) {
    // Can live on the stack because the modal call returns after the dialog has ended.
    CurveStylesProcedure procedure(ui, table, penWidth, axes, settingsPath);
    return RunModalDialog(ui, kCurveStylesTemplate, ui.mainWindow, procedure);
}

} // namespace quorbit
