/*
 * Runs the modal dialog around a measurement, from choosing the sweep ranges to running the
 * procedure. OnInit copies the descriptor's sweeps into working copies; the handlers edit those
 * and derive point count, curve count, amperes and memory from them, while a timer rereads
 * currents and voltages. Sweep ends and steps are held in units of 0 to 65535 and converted to a
 * board's DAC readings where they are shown or put out. Writing a step field raises its change
 * handler, so much of the control flow runs through SetNumber, StepChanged and RecomputeSweep, and
 * ready_ holds that chain back during set-up. Finish stores the working sweeps back and, for a
 * run, calls the procedure between the journal's Begin and End.
 */
#include "measure/measure_dialog.h"

#include "measure/journal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "curves/undo.h"
#include "measure/temperature_display.h"
#include "shell/dialog_fonts.h"
#include "shell/error_report.h"
#include "shell/field_helpers.h"
#include "shell/message.h"
#include "shell/unit_prefix.h"

namespace quorbit::measure {

namespace {

using platform::Dialog;

struct RowColours {
    std::uint32_t bar, text;
};
// OnInit indexes this table by row up to kMaxVoltageRows. If that constant grows beyond the eight
// pairs here, the added rows get zero for both colours, so their text would be black on a black
// bar.
constexpr RowColours kRowColours[kMaxVoltageRows] = {
    {0xFF0000, 0x00FFFF}, {0x008000, 0xFF7FFF}, {0x0000FF, 0xFFFF00}, {0x000000, 0xFFFFFF},
    {0xFFFF00, 0x0000FF}, {0x008080, 0xFF0000}, {0x800080, 0x00FF00}, {0x808080, 0xFFFFFF},
};

// The control ids of one sweep, so that the same handlers serve both. The display member is the
// count field that RecomputeSweep fills before a run and that the progress functions overwrite
// with "done/total" while it runs.
struct SweepControls {
    int symmetric, reset, setStart, setStop, goStart, goStop, exchange, twoDirections, step, spin,
        display;
};
// The initialisers go by position and have the same type, so two ids in the wrong order would
// still compile. Keep them in the order of the struct's members.
constexpr SweepControls kSweep1{ctl::Symmetric1, ctl::Reset1,         ctl::SetStart1,
                                ctl::SetStop1,   ctl::GoStart1,       ctl::GoStop1,
                                ctl::Exchange1,  ctl::TwoDirections1, ctl::Step1,
                                ctl::StepSpin1,  ctl::Points};
constexpr SweepControls kSweep2{ctl::Symmetric2, ctl::Reset2,         ctl::SetStart2,
                                ctl::SetStop2,   ctl::GoStart2,       ctl::GoStop2,
                                ctl::Exchange2,  ctl::TwoDirections2, ctl::Step2,
                                ctl::StepSpin2,  ctl::Curves};
// Sweeps are numbered 1 and 2 throughout; a value other than 1 gives sweep 2.
const SweepControls& ControlsOf(int which) {
    return which == 1 ? kSweep1 : kSweep2;
}

// Conversions inside the dialog always use the board of the current that
// the sweep's group is, whatever finder the working sweep carries.
int GroupCurrent(const daq::VirtualChannels& channels, int which) {
    return which == 1 ? daq::FindDefineIcCurrent(channels) : daq::FindSweep2Current(channels);
}

// SetEnd needs this to mirror a reading taken from an inverted member of a group, because sweep
// ends are kept in the polarity of a positive member.
bool IsMinusKind(const daq::VirtualCurrent& c) {
    return c.kind == daq::CurrentDefineIcMinus || c.kind == daq::CurrentSweep2Minus;
}

bool SameGroup(const daq::VirtualChannels& channels, int a, int b) {
    // A negative b means that no current was found or named, so it shares a group with nothing.
    // The test comes first so that -1 never reaches the group checks.
    if (b < 0)
        return false;
    return (daq::IsDefineIcCurrent(channels, a) && daq::IsDefineIcCurrent(channels, b)) ||
           (daq::IsSweep2Current(channels, a) && daq::IsSweep2Current(channels, b)) ||
           (daq::IsWaveformCurrent(channels, a) && daq::IsWaveformCurrent(channels, b));
}

void SetNumber(Dialog& dialog, int control, unsigned value) {
    dialog.SetText(control, std::to_string(value));
}

// Amperes that current i carries at a DAC reading of its board, computed
// from the board's output range and the current's resistor whether or not
// the current is read back through a check input: that is the current the
// sweep commands.
double DacAmps(const daq::DaqState& daq, int i, double reading) {
    // Zero amperes stands for "cannot be computed": an index out of range, no board, no resistor
    // value, or a board whose range is empty. The last two would otherwise divide by zero.
    if (i < 0 || i >= daq::kVirtualChannelCount)
        return 0.0;
    const auto& vc = daq.channels.VirtualCurrents[static_cast<std::size_t>(i)];
    const daq::BoardInfo* board = daq::DacBoardOf(daq.channels.boards, vc);
    if (board == nullptr || vc.R == 0.0f || board->readingMax == board->readingMin)
        return 0.0;
    const double span = double(board->readingMax) - double(board->readingMin);
    // Interpolates between the ends of the board's range, so both end readings give exactly the
    // end voltages. With readings 0 to 65535, -10 to 10 V and 1 megohm, reading 32768 gives about
    // 0.153 mV and so 153 pA, although it is the middle of the scale.
    const double volts = ((reading - board->readingMin) * board->voltsMax +
                          (board->readingMax - reading) * board->voltsMin) /
                         span;
    return volts / vc.R;
}

// One DAC reading of current i in amperes: the finest step its source makes.
double DacResolution(const daq::DaqState& daq, int i) {
    // The difference of two neighbouring readings cancels the range's offset, and the absolute
    // value keeps the step positive for a reversed range or a negative resistor. It is 0 when
    // DacAmps cannot compute, and then AmpsText suppresses nothing.
    return std::abs(DacAmps(daq, i, 1.0) - DacAmps(daq, i, 0.0));
}

// A current as the rows show it: mid-scale is not exactly 0 A in single
// precision, and what lies within one step of the source is zero (never
// "-0.000 pA").
std::string AmpsText(const daq::DaqState& daq, int i, double amps) {
    // On a board with readings 0 to 65535, -10 to 10 V and 1 megohm one step is about 305 pA, so
    // the 153 pA of mid-scale show as zero. The factor just below 1 keeps a current of one whole
    // step, such as the smallest step ShowSweepAmps shows, from being rounded away.
    if (std::abs(amps) < DacResolution(daq, i) * 0.999)
        amps = 0.0;
    return FormatWithUnitPrefix(static_cast<float>(amps), "A");
}

// The one scrolling rule of the dialog's scroll bars: false when the bar
// does not move (a beep when it already stands at the limit it moves to).
bool ScrollTarget(platform::Host& host, Dialog& dialog, int control, int code, int thumb, int page,
                  int& pos) {
    // The caller's pos is written only on the paths that return true, so a caller must return on
    // false before using it. The bar itself is not moved here; the caller does that.
    int lo = 0, hi = 0;
    dialog.GetScrollRange(control, lo, hi);
    const int now = dialog.ScrollPos(control);
    int delta = 0;
    switch (code) {
    case platform::scroll::LineUp:
        delta = -1;
        break;
    case platform::scroll::LineDown:
        delta = 1;
        break;
    case platform::scroll::PageUp:
        delta = -page;
        break;
    case platform::scroll::PageDown:
        delta = page;
        break;
    case platform::scroll::ThumbPosition:
    case platform::scroll::ThumbTrack:
        // A drag reports an absolute position, so it is taken as it is, held to the range, without
        // the beep or the Ctrl factor that steps have.
        pos = std::clamp(thumb, lo, hi);
        return true;
    case platform::scroll::Top:
        pos = hi;
        return true;
    case platform::scroll::Bottom:
        pos = lo;
        return true;
    default:
        return false;
    }
    // Ctrl makes a scroll step page-squared times as large: a quick way
    // across a 16-bit range.
    if (host.ControlKeyDown())
        delta *= page * page;
    // The step spin bars pass a page of 0, which makes page clicks and Ctrl clicks end here: no
    // move and no beep.
    if (delta == 0)
        return false;
    if ((delta < 0 && now <= lo) || (delta > 0 && now >= hi)) {
        host.Beep(platform::BeepKind::Default);
        return false;
    }
    // A step that would overshoot still counts as a move and lands on the limit: from 3, a page of
    // 8 upwards gives 0 in a range that starts there. The beep comes with the next attempt.
    pos = std::clamp(now + delta, lo, hi);
    return true;
}

// Rewrites the value texts and leaves the scroll bars alone, so OnTimer can call it on each tick
// without moving a bar the user is dragging.
void WriteCurrentTexts(MeasureContext& c, Dialog& dialog) {
    for (int r = 0; r < c.state.currentRows; ++r) {
        const int i = c.state.firstCurrentRow + r;
        if (i >= daq::kVirtualChannelCount)
            break;
        const auto& vc = c.daq.channels.VirtualCurrents[static_cast<std::size_t>(i)];
        if (vc.kind != daq::CurrentNotConnected) {
            const double amps = daq::GetCurrent(c.daq, static_cast<std::int16_t>(i));
            dialog.SetText(ctl::CurrentValue + r, AmpsText(c.daq, i, amps));
        } else {
            // Rows are reused when the list scrolls, so a channel that is not connected must clear
            // the text its predecessor left.
            dialog.SetText(ctl::CurrentValue + r, "");
        }
    }
}

} // namespace

// A current of -1 refreshes the bars of all visible rows. Otherwise the bars of that current and
// of its group partners are moved, since a group is driven together. The value texts are rewritten
// for all visible rows in either case.
void RefreshCurrentRows(MeasureContext& c, Dialog& dialog, int current) {
    const auto& channels = c.daq.channels;
    for (int r = 0; r < c.state.currentRows; ++r) {
        const int i = c.state.firstCurrentRow + r;
        if (i >= daq::kVirtualChannelCount)
            break;
        if (current != -1 && i != current && !SameGroup(channels, i, current))
            continue;
        const daq::BoardInfo* board =
            daq::DacBoardOf(channels.boards, channels.VirtualCurrents[static_cast<std::size_t>(i)]);
        if (board == nullptr)
            continue;
        // This is a reference into the shared readings, so the correction below changes the state
        // that GoTo, SetEnd and the generator work from. Nothing is sent to the board here.
        auto& reading = c.daq.CurrentReadings[static_cast<std::size_t>(i)];
        if (reading > board->readingMax)
            reading = board->readingMid;
        const std::int32_t n = DacReadingCount(channels, i);
        // How many readings one position of the bar stands for. If a board has 65536 readings and
        // the bar 32768 positions, per is 2 and reading 1001 shows at 500. The lower bound of 1
        // keeps the division below from failing when the bar has more positions than the board has
        // readings. OnScroll applies the same factor in reverse.
        const std::int32_t per = std::max<std::int32_t>(1, n / RowScrollSpan(n));
        const int pos = reading / per;
        dialog.SetScrollPos(ctl::CurrentScroll + r, pos);
        // Indexed by channel and not by row, so the position stays with its current when the rows
        // are scrolled.
        c.state.rowPosition[static_cast<std::size_t>(i)] = pos;
    }
    WriteCurrentTexts(c, dialog);
}

void RefreshVoltageRows(MeasureContext& c, Dialog& dialog) {
    const auto& channels = c.daq.channels;
    for (int r = 0; r < c.state.voltageRows && r < kMaxVoltageRows; ++r) {
        const int j = c.state.firstVoltageRow + r;
        if (j >= daq::kVirtualChannelCount)
            break;
        const auto& vv = channels.VirtualVoltages[static_cast<std::size_t>(j)];
        const int id = ctl::VoltageIndicator + r;
        platform::IndicatorFields ind;
        // The fields are read, changed and written back, which keeps the row colours that OnInit
        // gave the indicator.
        if (!dialog.GetIndicator(id, ind))
            continue;
        const daq::BoardInfo* board = daq::AdcBoardOf(channels.boards, vv);
        if (board != nullptr) {
            ind.minimum = board->readingMin;
            ind.maximum = board->readingMax;
        }
        std::string text;
        if (vv.kind != daq::VoltageNotConnected) {
            const daq::VoltageSample s = daq::GetVoltage(c.daq, static_cast<std::int16_t>(j));
            const daq::VoltageSample& zero = c.daq.VoltageZeros[static_cast<std::size_t>(j)];
            // A negated voltmeter reading exactly zero gives -0; it shows as 0.
            const float volts = static_cast<float>(s.volts - zero.volts) + 0.0f;
            text = FormatWithUnitPrefix(volts, "V");
            // The zero is an offset from mid-scale kept modulo 65536, so the subtraction may wrap
            // and still be right. With mid-scale 32768 and an average of 32760, AutoZero stores
            // 65528 (that is -8); a reading of 32760 then gives 32768, the middle of the bar.
            ind.value = static_cast<std::uint16_t>(s.reading - zero.reading);
        } else if (board != nullptr) {
            ind.value = board->readingMid;
        }
        dialog.SetText(id, text);
        dialog.SetIndicator(id, ind); // paints at once
    }
}

// Takes over the Points field, where RecomputeSweep showed the planned count: after 12 of 200
// points it reads "12/200". The current passed on limits the bar updates to its group; -1 updates
// all visible rows.
void ShowPointProgress(MeasureContext& c, Dialog& dialog, unsigned done, int current) {
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u", done, unsigned{c.state.PointCount});
    dialog.SetText(ctl::Points, text);
    RefreshCurrentRows(c, dialog, current);
}

void ShowCurveProgress(MeasureContext& c, Dialog& dialog, unsigned done, int current) {
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u", done, unsigned{c.state.CurveCount});
    dialog.SetText(ctl::Curves, text);
    RefreshCurrentRows(c, dialog, current);
}

// Borrows the memory indicator, so the estimate that RecomputeMemory wrote is replaced by the
// percentage. OnInit gives the bar its range of 0 to 100; a negative percent would wrap to a large
// value in the 16-bit field.
void ShowPercent(MeasureContext& c, Dialog& dialog, int percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%3d %%", percent);
    platform::IndicatorFields ind;
    if (!dialog.GetIndicator(ctl::Memory, ind))
        return;
    ind.value = static_cast<std::uint16_t>(percent);
    dialog.SetText(ctl::Memory, text);
    dialog.SetIndicator(ctl::Memory, ind);
}

int RunMeasurementDialog(MeasureContext& c, int templateNumber,
                         const MeasurementDescriptor& descriptor) {
    // The copy in the shared state is what Finish and the generator read later. Its sweep pointers
    // still lead to the caller's ranges, so those must outlive the dialog: Finish writes through
    // them.
    c.state.descriptor = descriptor;
    MeasureDialog procedure(c);
    return RunModalDialog(c.ui, templateNumber, c.ui.mainWindow, procedure);
}

bool MeasureDialog::OnInit(Dialog& dialog, std::intptr_t) {
    auto& st = c_.state;
    auto& channels = c_.daq.channels;
    // Filling the controls raises change notifications. While this is false, StepChanged is not
    // called and RecomputeSweep and ShowSweepAmps return at once, so half-loaded sweeps are not
    // computed with.
    ready_ = false;
    generating_ = false;
    st.generatorRunning = false;
    pendingStep_[0] = pendingStep_[1] = false;

    // Labels, counts and measured values in plain (normal-weight) type.
    if (const auto font = SetNormalFontOnLabels(dialog)) {
        for (int id : {ctl::Points, ctl::Curves})
            dialog.SetControlFont(id, *font);
        for (int r = 0; r < 6; ++r)
            dialog.SetControlFont(ctl::CurrentValue + r, *font);
        for (int id = ctl::SweepAmpsFirst; id <= ctl::SweepAmpsLast; ++id)
            dialog.SetControlFont(id, *font);
    }
    // Each voltmeter row in a colour of its own; rest colour and background
    // stay the control's.
    for (int r = 0; r < kMaxVoltageRows; ++r) {
        platform::IndicatorFields ind;
        if (!dialog.GetIndicator(ctl::VoltageIndicator + r, ind))
            continue;
        ind.barColour = kRowColours[r].bar;
        ind.textColour = kRowColours[r].text;
        dialog.SetIndicator(ctl::VoltageIndicator + r, ind);
    }
    if (platform::IndicatorFields ind; dialog.GetIndicator(ctl::Memory, ind)) {
        ind.barColour = 0xFF0000;
        ind.textColour = 0x00FFFF;
        ind.minimum = 0;
        ind.maximum = 100;
        ind.value = 100;
        dialog.SetIndicator(ctl::Memory, ind);
    }

    CenterOverWindow(c_.ui.host, dialog.Handle(), c_.ui.mainWindow);
    const std::string caption = dialog.Caption();
    if (caption.size() + st.descriptor.title.size() >= 256)
        ReportInternalError(c_.ui, 3, __LINE__, "cvc");
    else
        dialog.SetCaption(caption + st.descriptor.title);

    // The template decides how many rows it shows; the rest scroll in.
    const auto countRows = [&](int first, int rowsScroll, int& shown, int& rows) {
        rows = 0;
        // Counts rows by probing consecutive control ids, so a template must number its rows
        // without gaps; the first missing id ends the count.
        while (rows < daq::kVirtualChannelCount && dialog.HasControl(first + rows))
            ++rows;
        // Fewer rows than channels: the scroll position is the first channel shown, and its upper
        // limit keeps the last row on a real channel. With 16 channels and 6 rows it runs from 0
        // to 10. The position is kept in the shared state between dialogs, so it is clamped to
        // what this template allows.
        if (rows < daq::kVirtualChannelCount) {
            shown = std::clamp(shown, 0, daq::kVirtualChannelCount - rows);
            dialog.SetScrollRange(rowsScroll, 0, daq::kVirtualChannelCount - rows);
            dialog.SetScrollPos(rowsScroll, shown);
        } else {
            dialog.Show(rowsScroll, false);
            shown = 0;
        }
    };
    countRows(ctl::CurrentScroll, ctl::CurrentRowsScroll, st.firstCurrentRow, st.currentRows);
    countRows(ctl::VoltageIndicator, ctl::VoltageRowsScroll, st.firstVoltageRow, st.voltageRows);
    st.voltageRows = std::min(st.voltageRows, kMaxVoltageRows);
    FillCurrentRows(dialog);
    FillVoltageRows(dialog);

    const auto loadSweep = [&](const SweepRange* stored, SweepRange& working,
                               const SweepControls& k, bool showCount) {
        // A descriptor without this sweep gets the full range and no finder. The missing finder is
        // what later tells the code that the sweep drives no current.
        working = stored != nullptr ? *stored : SweepRange{0, 65535, 1, 0, nullptr};
        if (working.findCurrent != nullptr) {
            // An end counts as set when it differs from its default, 0 for the start and 65535 for
            // the stop, so the check marks can be derived from the stored range alone.
            dialog.SetCheck(k.setStart, working.start != 0 ? 1 : 0);
            dialog.SetCheck(k.setStop, working.stop != 65535 ? 1 : 0);
            dialog.SetCheck(k.twoDirections, working.twoDirections != 0 ? 1 : 0);
        } else {
            dialog.Enable(k.setStart, false);
            dialog.Enable(k.setStop, false);
            dialog.Enable(k.symmetric, false);
            dialog.Enable(k.twoDirections, false);
            if (showCount) {
                // The reverse of what Finish stores for a sweep without a current: start 0, stop
                // PointCount, step 1. A stored 0 to 100 has 101 positions counting both ends,
                // which gives back 100 points.
                st.PointCount = static_cast<std::uint16_t>(
                    SweepPositions(working.start, working.stop, working.step) - 1);
                if (dialog.HasControl(ctl::NumberOfPoints) && !dialog.HasControl(ctl::Step2))
                    SetNumber(dialog, ctl::NumberOfPoints, st.PointCount);
            }
        }
    };
    loadSweep(st.descriptor.sweep1, Working1(), kSweep1, true);
    loadSweep(st.descriptor.sweep2, Working2(), kSweep2, false);

    // Must come before the calls below: ShowSweepAmps does nothing until this is set, and the step
    // fields written in the loop depend on their handler to compute the counts.
    ready_ = true;
    ShowSweepAmps(dialog, 1);
    ShowSweepAmps(dialog, 2);
    for (int which = 1; which <= 2; ++which) {
        const SweepControls& k = ControlsOf(which);
        if (!dialog.HasControl(k.step))
            continue;
        SweepRange& w = which == 1 ? Working1() : Working2();
        const int i = GroupCurrent(channels, which);
        std::uint16_t step = SweepToReading(channels, i, w.step);
        if (step == 0)
            step = 1;
        // For a moment the working step is in DAC readings and not in sweep units. Writing the
        // field below makes StepChanged convert it back, so the field must be written after ready_
        // is set and before the step is used.
        w.step = step;
        dialog.SetScrollRange(k.spin, 1, 1024);
        // The spin bar ends at 1024, but larger steps can be typed; the bar then rests at its
        // limit while the field shows the real step.
        dialog.SetScrollPos(k.spin, std::min<int>(step, 1024));
        SetNumber(dialog, k.step, step); // the field's handler converts it back
    }
    // Without a step field no change handler runs during set-up, so the memory estimate has to be
    // started by hand.
    if (!dialog.HasControl(ctl::Step1) && dialog.HasControl(ctl::Memory))
        RecomputeMemory(dialog);

    dialog.SetCheck(ctl::AutoZero, st.autoZero ? 1 : 0);
    if (!dialog.SetTimer(kMeasureTimer, kMeasureTimerPeriod))
        ShowMessage(c_.ui.host, dialog.Handle(),
                    "Can not run timer.\nCurrent and voltage readings\nwill not be animated",
                    "Error in MeasureDlg_OnInitDialog()",
                    platform::mb::Ok | platform::mb::IconHand);
    return true;
}

void MeasureDialog::FillCurrentRows(Dialog& dialog) {
    auto& st = c_.state;
    for (int r = 0; r < st.currentRows; ++r) {
        const int i = st.firstCurrentRow + r;
        dialog.SetText(ctl::CurrentLabel + r, std::to_string(i));
        const std::int32_t span = RowScrollSpan(DacReadingCount(c_.daq.channels, i));
        // The bar's range depends on the channel's board and must be set before RefreshCurrentRows
        // places the positions, since after scrolling a row may belong to a channel with another
        // range.
        dialog.SetScrollRange(ctl::CurrentScroll + r, 0, span - 1);
    }
    RefreshCurrentRows(c_, dialog, -1);
}

void MeasureDialog::FillVoltageRows(Dialog& dialog) {
    auto& st = c_.state;
    for (int r = 0; r < st.voltageRows; ++r)
        dialog.SetText(ctl::VoltageLabel + r, std::to_string(st.firstVoltageRow + r));
    RefreshVoltageRows(c_, dialog);
}

// Brings everything that depends on one sweep up to date after its ends, step or direction
// changed: it raises the step where the count would be too large, then stores the count and shows
// count, amperes and memory. stepCorrected says that the caller already changed the step and the
// field must follow.
void MeasureDialog::RecomputeSweep(Dialog& dialog, int which, bool stepCorrected) {
    if (!ready_)
        return;
    const SweepControls& k = ControlsOf(which);
    SweepRange& w = which == 1 ? Working1() : Working2();
    std::uint16_t& count = which == 1 ? c_.state.PointCount : c_.state.CurveCount;
    const int i = GroupCurrent(c_.daq.channels, which);
    // No current in this group: the count falls back to 1, so that the memory estimate still has a
    // value to work with.
    if (i < 0) {
        count = 1;
        dialog.SetText(k.display, "???");
    } else {
        const std::int32_t unit = SweepUnitsPerReading(c_.daq.channels, i);
        const std::uint32_t factor = w.twoDirections != 0 ? 2 : 1;
        bool raised = stepCorrected;
        // Raises the step by one DAC reading at a time until the points of both directions fit 16
        // bits. For 0 to 65535 in both directions and a unit of 1, step 1 gives 131072 points,
        // step 2 gives 65536, still one too many, and step 3 gives 43692. The second condition
        // keeps the step itself from wrapping.
        while (SweepPositions(w.start, w.stop, w.step) * factor > 65535 && w.step + unit <= 65535) {
            w.step = static_cast<std::uint16_t>(w.step + unit);
            raised = true;
        }
        // The count is always the one that will be measured, but a field the
        // user is typing in is left alone: each keystroke would otherwise be
        // raised and written back under the cursor. The step it will have is
        // shown once the field loses the focus, and before "Do It" runs.
        pendingStep_[which - 1] = false;
        if (raised) {
            if (dialog.FocusedControl() == k.step)
                pendingStep_[which - 1] = true;
            else
                SetNumber(dialog, k.step, static_cast<unsigned>(w.step / unit));
        }
        count = static_cast<std::uint16_t>(SweepPositions(w.start, w.stop, w.step));
        // The Points display shows what will be measured: both directions.
        SetNumber(dialog, k.display, which == 1 ? count * factor : count);
    }
    ShowSweepAmps(dialog, which);
    RecomputeMemory(dialog);
}

// Writes the steps that RecomputeSweep held back while their field had the focus. Commands,
// scrolls and the timer call it with evenWithFocus false, so the tick catches a lost focus even if
// nothing else happens. Finish passes true, because the run must use the step that is shown.
void MeasureDialog::ShowPendingSteps(Dialog& dialog, bool evenWithFocus) {
    for (int which = 1; which <= 2; ++which) {
        const SweepControls& k = ControlsOf(which);
        if (!pendingStep_[which - 1] || (!evenWithFocus && dialog.FocusedControl() == k.step))
            continue;
        // Cleared before the field is written, because the write runs StepChanged and
        // RecomputeSweep, which set this flag themselves; clearing it afterwards could lose their
        // result.
        pendingStep_[which - 1] = false;
        const SweepRange& w = which == 1 ? Working1() : Working2();
        const std::int32_t unit =
            SweepUnitsPerReading(c_.daq.channels, GroupCurrent(c_.daq.channels, which));
        // Written while the field has no focus, so its handler shows what it
        // computes at once.
        SetNumber(dialog, k.step, static_cast<unsigned>(w.step / unit));
    }
}

void MeasureDialog::ShowSweepAmps(Dialog& dialog, int which) {
    const int first = which == 1 ? ctl::SweepAmps1 : ctl::SweepAmps2;
    if (!ready_ || !dialog.HasControl(first))
        return;
    const SweepRange& w = which == 1 ? Working1() : Working2();
    // Uses the sweep's own finder and not GroupCurrent, because these fields show what the
    // procedure will drive. Without a finder or a current the three fields are emptied.
    const int i = w.findCurrent != nullptr ? w.findCurrent(c_.daq.channels) : -1;
    if (i < 0) {
        for (int n = 0; n < 3; ++n)
            dialog.SetText(first + n, "");
        return;
    }
    // What the procedure sets: the end readings in the polarity of a
    // positive member, given to current i as it takes them.
    const auto& channels = c_.daq.channels;
    const auto endAmps = [&](std::uint16_t v) {
        const std::uint16_t reading =
            daq::OutputReading(channels, i, SweepToReading(channels, i, v));
        return AmpsText(c_.daq, i, DacAmps(c_.daq, i, reading));
    };
    // A step smaller than one reading cannot be put out, so it is shown as one reading, the same
    // minimum that OnInit applies.
    std::uint16_t stepReadings = SweepToReading(channels, i, w.step);
    if (stepReadings == 0)
        stepReadings = 1;
    dialog.SetText(first, endAmps(w.start));
    dialog.SetText(first + 1, endAmps(w.stop));
    dialog.SetText(first + 2, AmpsText(c_.daq, i, stepReadings * DacResolution(c_.daq, i)));
}

void MeasureDialog::RecomputeMemory(Dialog& dialog) {
    if (!dialog.HasControl(ctl::Memory))
        return;
    // A point takes 8 bytes, its two floats, on top of a fixed amount for each curve. 100 points
    // in one direction give 958 bytes; with 2 voltmeters and 10 curves in one direction the total
    // is 19160. Computed in double, because the largest counts multiplied together exceed 32 bits.
    const double perCurve =
        double(c_.state.PointCount) * (Working1().twoDirections ? 2 : 1) * 8 + 158;
    const double total = perCurve * (Working2().twoDirections ? 2 : 1) *
                         daq::ListConnectedVoltages(c_.daq.channels) * c_.state.CurveCount;
    std::string amount = FormatWithUnitPrefix(static_cast<float>(total), "B");
    if (!amount.empty())
        amount.erase(0, 1); // the sign
    dialog.SetText(ctl::Memory, "Memory: " + amount);
}

// Reads the step the user typed, in DAC readings, stores it in sweep units and hands on to
// RecomputeSweep, which may raise it further.
void MeasureDialog::StepChanged(Dialog& dialog, int which) {
    const SweepControls& k = ControlsOf(which);
    SweepRange& w = which == 1 ? Working1() : Working2();
    std::uint16_t readings = 0;
    // Text that is not a number keeps the last step. The field is not
    // flagged while the user types: selecting its text would make the next
    // keystroke replace it, so "abc" would end as "c" and "-5" as "5". "Do It"
    // refuses it instead.
    if (!ParseUnsignedText(dialog.Text(k.step), readings))
        return;
    const int i = GroupCurrent(c_.daq.channels, which);
    const std::uint32_t unit = static_cast<std::uint32_t>(SweepUnitsPerReading(c_.daq.channels, i));
    const std::uint32_t units = readings * unit;
    bool corrected = false;
    // A step of 0 or of more than 32768 units falls back to one reading. With 16 units to a
    // reading, 100 becomes 1600 units, while 3000 would be 48000 and becomes 16, with the field
    // corrected to 1. A field that already says 1 is not marked for rewriting.
    if (units == 0 || units > 32768) {
        w.step = static_cast<std::uint16_t>(unit); // one reading; the field shows 1
        corrected = readings != 1;
    } else {
        w.step = static_cast<std::uint16_t>(units);
    }
    RecomputeSweep(dialog, which, corrected);
}

// Handles a tick on one end of a sweep: ticked takes the end from the present output of the
// sweep's current, unticked restores the default. If no current is found, a ticked end keeps its
// old value.
void MeasureDialog::SetEnd(Dialog& dialog, int which, bool isStart) {
    const SweepControls& k = ControlsOf(which);
    SweepRange& w = which == 1 ? Working1() : Working2();
    std::uint16_t& end = isStart ? w.start : w.stop;
    if (dialog.CheckState(isStart ? k.setStart : k.setStop) != 0) {
        const int i = w.findCurrent != nullptr ? w.findCurrent(c_.daq.channels) : -1;
        if (i >= 0) {
            const std::int32_t n = DacReadingCount(c_.daq.channels, i);
            const std::int32_t span = RowScrollSpan(n);
            const std::int32_t per = std::max<std::int32_t>(1, n / span);
            // Goes from reading to row position to sweep units, so the end matches what the row's
            // bar shows. With 4096 readings and as many positions, reading 1000 becomes 1000 * 16
            // = 16000; for an inverted member the complement gives 49535, the same current in the
            // polarity of a positive member.
            const std::int32_t p = c_.daq.CurrentReadings[static_cast<std::size_t>(i)] / per;
            auto v = static_cast<std::uint16_t>(p * (65536 / span));
            if (IsMinusKind(c_.daq.channels.VirtualCurrents[static_cast<std::size_t>(i)]))
                v = static_cast<std::uint16_t>(~v);
            end = v;
        }
    } else {
        end = isStart ? 0 : 65535;
    }
    // With the symmetric box ticked the stop follows the start: a start of 1000 gives a stop of
    // 64535. The stop's mark is set when the start is not 0, which is the same as the stop
    // differing from 65535.
    if (dialog.CheckState(k.symmetric) != 0) {
        w.stop = static_cast<std::uint16_t>(65535 - w.start);
        dialog.SetCheck(k.setStop, w.start != 0 ? 1 : 0);
    }
    RecomputeSweep(dialog, which);
}

void MeasureDialog::SymmetricChanged(Dialog& dialog, int which) {
    const SweepControls& k = ControlsOf(which);
    SweepRange& w = which == 1 ? Working1() : Working2();
    const bool on = dialog.CheckState(k.symmetric) != 0;
    // Switching symmetry off does not bring back the earlier stop; the mirrored value stays and
    // its box can be used again.
    if (on)
        w.stop = static_cast<std::uint16_t>(65535 - w.start);
    dialog.Enable(k.setStop, !on);
    dialog.SetCheck(k.setStart, w.start != 0 ? 1 : 0);
    dialog.SetCheck(k.setStop, w.stop != 65535 ? 1 : 0);
    RecomputeSweep(dialog, which);
}

// Puts the sweep's current at one end of the range without changing the range. It does nothing
// when the sweep has no finder or the finder names no current.
void MeasureDialog::GoTo(Dialog& dialog, int which, bool toStart) {
    SweepRange& w = which == 1 ? Working1() : Working2();
    if (w.findCurrent == nullptr)
        return;
    const int i = w.findCurrent(c_.daq.channels);
    if (i < 0)
        return;
    daq::SetCurrent(c_.daq, static_cast<std::int16_t>(i),
                    SweepToReading(c_.daq.channels, i, toStart ? w.start : w.stop));
    RefreshCurrentRows(c_, dialog, i);
}

// Sets each channel that has a DAC board to mid-scale, which is the reading nearest to zero on a
// range symmetric about 0 V. AutoZero also uses it to measure the voltmeters' offsets without
// drive.
void MeasureDialog::ResetCurrents(Dialog& dialog) {
    for (int i = 0; i < daq::kVirtualChannelCount; ++i) {
        const daq::BoardInfo* board = daq::DacBoardOf(
            c_.daq.channels.boards, c_.daq.channels.VirtualCurrents[static_cast<std::size_t>(i)]);
        if (board != nullptr)
            daq::SetCurrentRaw(c_.daq, static_cast<std::int16_t>(i), board->readingMid);
    }
    RefreshCurrentRows(c_, dialog, -1);
}

void MeasureDialog::AutoZero(Dialog& dialog) {
    auto& channels = c_.daq.channels;
    c_.state.autoZero = dialog.CheckState(ctl::AutoZero) != 0;
    if (!c_.state.autoZero) {
        // Switching off clears the stored offsets, so the rows show the raw voltages again from
        // the next refresh.
        for (int j = 0; j < daq::kVirtualChannelCount; ++j)
            if (channels.VirtualVoltages[static_cast<std::size_t>(j)].kind !=
                daq::VoltageNotConnected)
                c_.daq.VoltageZeros[static_cast<std::size_t>(j)] = {};
        return;
    }
    // A copy taken before the outputs go to mid-scale; the last loop puts these readings back, so
    // the sample returns to the currents it had.
    const auto remembered = c_.daq.CurrentReadings;
    ResetCurrents(dialog);
    for (int j = 0; j < daq::kVirtualChannelCount; ++j) {
        const auto& vv = channels.VirtualVoltages[static_cast<std::size_t>(j)];
        if (vv.kind == daq::VoltageNotConnected)
            continue;
        auto& zero = c_.daq.VoltageZeros[static_cast<std::size_t>(j)];
        zero = {};
        double volts = 0.0;
        std::uint32_t readings = 0;
        // Averages ten samples of each connected voltmeter to reduce noise. Ten readings of up to
        // 65535 add up to 655350, which is why the sum is 32 bits wide.
        for (int n = 0; n < 10; ++n) {
            const daq::VoltageSample s = daq::GetVoltage(c_.daq, static_cast<std::int16_t>(j));
            volts += s.volts;
            readings += s.reading;
        }
        const daq::BoardInfo* board = daq::AdcBoardOf(channels.boards, vv);
        zero.volts = volts * 0.1;
        // Stored relative to mid-scale, so an input without offset gives 0. An average below
        // mid-scale wraps modulo 65536, and the 16-bit subtraction in RefreshVoltageRows undoes
        // that.
        zero.reading =
            static_cast<std::uint16_t>(readings / 10 - (board != nullptr ? board->readingMid : 0));
    }
    for (int i = 0; i < daq::kVirtualChannelCount; ++i)
        if (daq::DacBoardOf(channels.boards, channels.VirtualCurrents[static_cast<std::size_t>(i)]))
            daq::SetCurrentRaw(c_.daq, static_cast<std::int16_t>(i),
                               remembered[static_cast<std::size_t>(i)]);
    RefreshCurrentRows(c_, dialog, -1);
    RefreshVoltageRows(c_, dialog);
}

// There are two generators behind one check box. When the descriptor can start a waveform, the
// call returns and the output goes on until the box is cleared or Finish stops it. Otherwise the
// sweep current is moved by this thread in a loop that ends with the next input.
void MeasureDialog::GeneratorClicked(Dialog& dialog) {
    auto& st = c_.state;
    const MeasurementDescriptor& desc = st.descriptor;
    const bool waveform = desc.startWaveformOutput != nullptr;
    if (dialog.CheckState(ctl::Generator) == 0) {
        if (waveform && desc.stopWaveformOutput != nullptr)
            desc.stopWaveformOutput(c_);
        st.generatorRunning = false;
        return;
    }
    if (waveform) {
        // The waveform programs run on the boards themselves.
        if (desc.startWaveformOutput(c_) < 0) {
            // After a failed start the box is cleared again and generatorRunning is not set, so
            // Finish will not try to stop an output that never began.
            dialog.SetCheck(ctl::Generator, 0);
            return;
        }
        st.generatorRunning = true;
        return;
    }
    st.generatorRunning = true;
    // The sweep current runs back and forth between the sweep's ends until
    // the user does anything at all; that input is then handled as usual.
    generating_ = true;
    // Input is looked for between passes, so a pass under way is completed first. A larger
    // PrimitiveGeneratorStep shortens the passes and with them the delay before the dialog
    // responds.
    while (!c_.ui.host.InputPending())
        PrimitiveGeneratorPass();
    generating_ = false;
    st.generatorRunning = false;
    dialog.SetCheck(ctl::Generator, 0);
    dialog.SetFocus(platform::IdCancel);
    const int i = daq::FindDefineIcCurrent(c_.daq.channels);
    // The loop leaves the current wherever its last pass ended, so it is brought back to mid-scale
    // before the rows are refreshed.
    if (i >= 0) {
        const daq::BoardInfo* board = daq::DacBoardOf(
            c_.daq.channels.boards, c_.daq.channels.VirtualCurrents[static_cast<std::size_t>(i)]);
        if (board != nullptr)
            daq::SetCurrent(c_.daq, static_cast<std::int16_t>(i), board->readingMid);
    }
    RefreshCurrentRows(c_, dialog, -1);
}

void MeasureDialog::PrimitiveGeneratorPass() {
    auto& channels = c_.daq.channels;
    const int i = daq::FindDefineIcCurrent(channels);
    if (i < 0)
        return;
    // At least 1, because a step of 0 would keep the loops below from ever ending.
    const std::int32_t step = std::max<std::int32_t>(1, c_.options.delays.PrimitiveGeneratorStep);
    const SweepRange& w = Working1();
    // The ends may have been exchanged, so the loops work with the smaller and the larger one.
    const std::int32_t lo = std::min(w.start, w.stop);
    const std::int32_t hi = std::max(w.start, w.stop);
    // Positions in sweep units in the polarity of a positive member.
    const std::uint16_t present =
        daq::OutputReading(channels, i, c_.daq.CurrentReadings[static_cast<std::size_t>(i)]);
    // Starts from where the output stands now, so the first write is one step away and not a jump
    // to an end of the sweep.
    std::int32_t p = ReadingToSweep(channels, i, present);
    // Moves each member of the group to the same sweep position, in its own polarity. The DACs are
    // written directly, so CurrentReadings must be updated here too; the next pass takes its
    // starting point from it.
    const auto write = [&](std::int32_t position) {
        const auto v = static_cast<std::uint16_t>(position);
        for (int k = 0; k < daq::kVirtualChannelCount; ++k) {
            if (!daq::IsDefineIcCurrent(channels, k))
                continue;
            const auto& vc = channels.VirtualCurrents[static_cast<std::size_t>(k)];
            const std::uint16_t reading =
                daq::OutputReading(channels, k, SweepToReading(channels, k, v));
            daq::WriteDac(c_.daq, vc.DACSlot, vc.DACChan, reading);
            c_.daq.CurrentReadings[static_cast<std::size_t>(k)] = reading;
        }
    };
    for (int sweep = 0; sweep < 4; ++sweep) {
        // Turns round before an end is reached. With ends 0 and 100 and step 30, starting at 0, it
        // writes 30, 60, 90 and then 60, 30. If the step is too large for the range, neither loop
        // writes anything and the output stays where it is.
        while (p < hi - step) {
            p += step;
            write(p);
        }
        while (p > lo + step) {
            p -= step;
            write(p);
        }
    }
}

// Checks the number fields before a run, since the change handlers keep the last good value
// silently while the user types. It stops at the first field that cannot be parsed, tells the user
// and flags it.
bool MeasureDialog::NumberFieldsHoldNumbers(Dialog& dialog) {
    struct Field {
        int control;
        const char* name;
        const char* allowed;
    };
    const bool family = dialog.HasControl(ctl::Step2);
    const Field fields[] = {
        {ctl::Step1, family ? "Step1" : "Step", "a whole number of DAC readings, 1 or more"},
        {ctl::Step2, "Step2", "a whole number of DAC readings, 1 or more"},
        {family ? 0 : ctl::NumberOfPoints, "Number of Points", "a whole number from 1 to 65535"},
    };
    for (const Field& f : fields) {
        std::uint16_t value = 0;
        // The parsed value is not used, because the change handler has stored it already. An id of
        // 0 marks the points field as not applicable in a dialog with two sweeps.
        if (f.control == 0 || !dialog.HasControl(f.control) ||
            ParseUnsignedText(dialog.Text(f.control), value))
            continue;
        const std::string text = "The field \"" + std::string(f.name) + "\" holds \"" +
                                 dialog.Text(f.control) + "\", which is not a number.\nType " +
                                 f.allowed + ".";
        ShowMessage(c_.ui.host, dialog.Handle(), text, "Measurements",
                    platform::mb::Ok | platform::mb::IconExclamation);
        FlagBadField(c_.ui.host, dialog, f.control);
        return false;
    }
    return true;
}

void MeasureDialog::Finish(Dialog& dialog, bool run) {
    auto& st = c_.state;
    // Returns before the timer is stopped or a sweep is stored, so the dialog simply stays open
    // for the correction. Cancel skips the check and can always close the dialog.
    if (run && !NumberFieldsHoldNumbers(dialog))
        return;
    // Stopped before the procedure starts, so the display refresh no longer takes readings of its
    // own between the procedure's points.
    dialog.KillTimer(kMeasureTimer);
    // The step a procedure runs with is the one the field shows.
    ShowPendingSteps(dialog, true);
    SweepRange& w1 = Working1();
    // A sweep without a current only counts points; its range is rebuilt from PointCount in the
    // form that OnInit reads back.
    if (w1.findCurrent == nullptr) {
        w1.start = 0;
        w1.stop = st.PointCount;
        w1.step = 1;
    }
    // Done on Cancel as well as on a run, so the next dialog opens with the ranges that were last
    // set here.
    if (st.descriptor.sweep1 != nullptr)
        *st.descriptor.sweep1 = w1;
    if (st.descriptor.sweep2 != nullptr)
        *st.descriptor.sweep2 = Working2();
    // A waveform still running on the boards would drive the sample during the measurement, so it
    // is stopped before the procedure is called.
    if (st.generatorRunning && st.descriptor.startWaveformOutput != nullptr &&
        st.descriptor.stopWaveformOutput != nullptr)
        st.descriptor.stopWaveformOutput(c_);
    st.generatorRunning = false;
    // Only presses made during the measurement may stop it.
    (void)c_.ui.host.EscapePressed();
    int result = 0;
    // The snapshot must be taken before the procedure changes the current picture. If it fails,
    // nothing is measured and the dialog closes with 0, the same result as Cancel.
    if (run && TakeUndoSnapshot(c_.ui, c_.pictures) != 0 && st.descriptor.procedure != nullptr) {
        // Reset before the journal begins, so that the failures reported after the run are those
        // of this measurement alone.
        c_.daq.failures = daq::DriverFailures();
        if (c_.journal != nullptr)
            c_.journal->Begin(c_.pictures.CurrentPicture, c_.daq, c_.ui.host.TickCount());
        result = st.descriptor.procedure(c_, dialog);
        // Ended, normally or by Escape: the picture is whole again.
        if (c_.journal != nullptr)
            c_.journal->End();
        ReportDriverFailures(c_);
    }
    dialog.EndDialog(result);
}

void MeasureDialog::OnCommand(Dialog& dialog, int control, int notification) {
    using platform::notify::Change;
    using platform::notify::Clicked;
    if (generating_)
        return; // the generator's host holds input back; nothing gets here
    // A command from another control can mean that the user left a step field, so a step held back
    // there is shown before the command is handled.
    if (control != ctl::Step1 && control != ctl::Step2)
        ShowPendingSteps(dialog, false);
    if (control == ctl::Step1 || control == ctl::Step2) {
        if (notification == Change && ready_)
            StepChanged(dialog, control == ctl::Step1 ? 1 : 2);
        return;
    }
    if (control == ctl::NumberOfPoints && !dialog.HasControl(ctl::Step2)) {
        // While a procedure runs, changes in this field are not the user's choice of a count and
        // must not alter PointCount.
        if (notification != Change || c_.state.procedureRunning)
            return;
        std::uint16_t n = 0;
        if (!ParseUnsignedText(dialog.Text(control), n)) {
            // Refused at "Do It", as a step field is.
        } else if (n == 0) {
            // PointCount is not touched here; the new text raises another change, and that one
            // stores the 1.
            dialog.SetText(control, "1");
        } else {
            c_.state.PointCount = n;
        }
        return;
    }
    if (notification != Clicked)
        return;
    switch (control) {
    case platform::IdOk:
        Finish(dialog, true);
        return;
    case platform::IdCancel:
        Finish(dialog, false);
        return;
    case ctl::AutoZero:
        AutoZero(dialog);
        return;
    case ctl::ResetCurrents:
        ResetCurrents(dialog);
        return;
    case ctl::Generator:
        GeneratorClicked(dialog);
        return;
    default:
        break;
    }
    for (int which = 1; which <= 2; ++which) {
        const SweepControls& k = ControlsOf(which);
        SweepRange& w = which == 1 ? Working1() : Working2();
        if (control == k.setStart || control == k.setStop) {
            SetEnd(dialog, which, control == k.setStart);
        } else if (control == k.symmetric) {
            SymmetricChanged(dialog, which);
        } else if (control == k.reset) {
            // The full range is its own mirror image, so this also holds while the symmetric box
            // is ticked.
            w.start = 0;
            w.stop = 65535;
            dialog.SetCheck(k.setStart, 0);
            dialog.SetCheck(k.setStop, 0);
            RecomputeSweep(dialog, which);
        } else if (control == k.exchange) {
            std::swap(w.start, w.stop);
            dialog.SetCheck(k.setStart, w.start != 0 ? 1 : 0);
            dialog.SetCheck(k.setStop, w.stop != 65535 ? 1 : 0);
            // Exchanging the ends changes neither the number of positions nor the memory, and a
            // symmetric pair stays symmetric, so the amperes are all that needs showing again.
            ShowSweepAmps(dialog, which);
        } else if (control == k.twoDirections) {
            w.twoDirections = dialog.CheckState(k.twoDirections) != 0 ? 1 : 0;
            RecomputeSweep(dialog, which);
        } else if (control == k.goStart || control == k.goStop) {
            GoTo(dialog, which, control == k.goStart);
        } else {
            continue;
        }
        return;
    }
}

void MeasureDialog::OnScroll(Dialog& dialog, int control, int code, int position) {
    auto& st = c_.state;
    if (generating_)
        return;
    ShowPendingSteps(dialog, false);
    platform::Host& host = c_.ui.host;
    int pos = 0;
    if (control >= ctl::CurrentScroll && control < ctl::CurrentScroll + st.currentRows) {
        if (!ScrollTarget(host, dialog, control, code, position, 8, pos))
            return;
        dialog.SetScrollPos(control, pos);
        const int i = st.firstCurrentRow + (control - ctl::CurrentScroll);
        // The bar of a channel that is not connected may be moved, but nothing is put out for it.
        if (i >= daq::kVirtualChannelCount ||
            c_.daq.channels.VirtualCurrents[static_cast<std::size_t>(i)].kind ==
                daq::CurrentNotConnected)
            return;
        const std::int32_t n = DacReadingCount(c_.daq.channels, i);
        const std::int32_t per = std::max<std::int32_t>(1, n / RowScrollSpan(n));
        // The reverse of the division in RefreshCurrentRows. With 2 readings to a position,
        // position 500 puts out reading 1000, so odd readings cannot be reached from the bar.
        daq::SetCurrentRaw(c_.daq, static_cast<std::int16_t>(i),
                           static_cast<std::uint16_t>(pos * per));
        RefreshCurrentRows(c_, dialog, i);
        // The voltages are read again at once, so the effect of the new current shows without
        // waiting for the timer.
        RefreshVoltageRows(c_, dialog);
    } else if (control == ctl::CurrentRowsScroll) {
        if (!ScrollTarget(host, dialog, control, code, position, st.currentRows, pos))
            return;
        dialog.SetScrollPos(control, pos);
        st.firstCurrentRow = pos;
        FillCurrentRows(dialog);
    } else if (control == ctl::VoltageRowsScroll) {
        if (!ScrollTarget(host, dialog, control, code, position, st.voltageRows, pos))
            return;
        dialog.SetScrollPos(control, pos);
        st.firstVoltageRow = pos;
        FillVoltageRows(dialog);
    } else if (control == ctl::StepSpin1 ||
               (control == ctl::StepSpin2 && dialog.HasControl(ctl::Step2))) {
        if (!ScrollTarget(host, dialog, control, code, position, 0, pos))
            return;
        dialog.SetScrollPos(control, pos);
        // Writing the field is enough: its change handler converts the step and recomputes the
        // counts, just as for a typed number.
        SetNumber(dialog, control == ctl::StepSpin1 ? ctl::Step1 : ctl::Step2,
                  static_cast<unsigned>(pos));
    }
}

void MeasureDialog::OnTimer(Dialog& dialog, int timer) {
    // Ticks are ignored while the generator moves the outputs, so that the display does not take
    // readings in the middle of a pass.
    if (timer != kMeasureTimer || generating_)
        return;
    ShowPendingSteps(dialog, false);
    WriteCurrentTexts(c_, dialog);
    RefreshVoltageRows(c_, dialog);
    RefreshTemperatureDisplay(c_, dialog);
}

} // namespace quorbit::measure
