/*
 * Measures curves against temperature, one curve per connected voltmeter and one point of each
 * curve per pass of a loop. Both procedures check their channels first, then raise the progress
 * flag, size the picture and fill point n of the curves. The index n grows only when curve 0 got a
 * readable temperature; otherwise the next pass overwrites the same point. Ic(T) drives a
 * CriticalCurrentSearch, carries two bias values per voltmeter from point to point and puts the
 * old current back at the end, while V(T) sets no current.
 */
#include "measure/temperature_sweeps.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "measure/critical_current_search.h"
#include "measure/ich_settings.h"
#include "measure/journal.h"
#include "measure/measure_dialog.h"
#include "measure/temperature_display.h"
#include "shell/message.h"
#include "thermo/thermometer.h"

namespace quorbit::measure {

namespace {

namespace mb = platform::mb;

constexpr const char* kNoTSensor =
    "I don't know what are you going to measure,\nsince you didn't define any voltage for\n"
    "temperature sensoring\nChoose Options|Virtual Voltages from menu\nto select one voltage as "
    "T-sensor";

constexpr std::string_view kVTSection = "Measure:V(T)";

// A temperature the thermometer could read: its failures are negative.
bool ValidTemperature(float kelvin) {
    // Zero is refused along with the negative failure values, and so is a NaN, because the
    // comparison is then false.
    return kelvin > 0.0f;
}

// While a procedure writes its progress into the "Number of Points" field,
// the dialog must not take that text for a new number of points.
class ProgressGuard {
public:
    explicit ProgressGuard(MeasureState& state) : state_(state) { state_.procedureRunning = true; }
    // Clears the flag on every way out of a procedure. It does not restore an earlier value, so
    // guards must not be nested, and a copy would clear the flag too early; hence the deleted copy
    // operations.
    ~ProgressGuard() { state_.procedureRunning = false; }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;

private:
    MeasureState& state_;
};

void ShowProgress(platform::Dialog& dialog, unsigned n, unsigned total) {
    // Two 32-bit numbers of ten digits, the slash and the terminator need 22 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u", n, total);
    dialog.SetText(ctl::NumberOfPoints, text);
}

void StampPictureInfo(MeasureContext& c, const char* graph, const char* yUnit,
                      std::uint32_t startTick) {
    PictureInfo& info = c.pictures.CurrentPicture.info;
    info.graphName.Assign(graph);
    info.xUnit.Assign("K");
    info.yUnit.Assign(yUnit);
    info.designer.Assign(c.options.UserName.view());
    info.date = static_cast<std::int32_t>(std::time(nullptr));
    // The factor turns milliseconds into seconds, so 3500 ticks are stored as 3.5.
    info.timeSpent = static_cast<float>((c.ui.host.TickCount() - startTick) * 0.001);
}

// nv curves of n points each; on refusal the picture is left empty and the
// user told.
bool SizePicture(MeasureContext& c, platform::Dialog& dialog, int nv, std::uint16_t n) {
    CurveSet& picture = c.pictures.CurrentPicture;
    // The curves must exist before they can be given points. A refusal at the second call leaves
    // curves already made, which is why the picture is cleared below.
    if (ResizeCurveSet(picture, static_cast<std::uint16_t>(nv)) >= 0 &&
        ResizeAllCurves(picture, n) >= 0)
        return true;
    ClearCurveSet(picture);
    ShowMessage(c.ui.host, dialog.Handle(), "Not Enough Memory", "Can not Measure",
                mb::Ok | mb::IconHand);
    return false;
}

// A run stopped while point n was being measured: points 0 .. n - 1 stay
// when there are at least five of them.
void KeepCompletePoints(CurveSet& picture, std::uint16_t n) {
    // Stopped at n = 4 the picture is emptied; at n = 5 points 0 to 4 stay and the unfilled rest
    // is cut off.
    if (n < 5)
        ClearCurveSet(picture);
    else
        ResizeAllCurves(picture, n);
}

float ReadTemperature(MeasureContext& c) {
    return thermo::ReadTemperature(c.daq, c.thermometer);
}

// The confirmations of Ic(T): NumberOfTimes - 1 more climbs, each from zero
// voltage at R and onwards from S, in steps that end exactly at the top of
// the board.
int ConfirmIcT(CriticalCurrentSearch& search, std::uint16_t& S, std::uint16_t& R, int j) {
    const IcHSettings& set = search.settings;
    // The first climb was made by the caller, so a NumberOfTimes of 3 climbs twice more here and 1
    // not at all. S is carried over and never lowered, so the result is the highest bias that any
    // of the climbs needed.
    for (int attempt = 1; attempt < set.NumberOfTimes; ++attempt) {
        if (search.FindZeroVoltage(R, j) == 0)
            return 0;
        while (search.IsZeroVoltage(S, j)) {
            // Still no voltage at the top of the board means there is no critical current to find,
            // and the 0 returned ends the whole run.
            if (S >= search.readingMax) {
                search.Show(IcHMessage::NonZero);
                return 0;
            }
            // With readingMax 4095, S at 4090 and a ForwardStep of 16, the step shrinks to 5.
            // Without the limit S could pass the top or wrap round in 16 bits.
            S = static_cast<std::uint16_t>(S +
                                           std::min<int>(set.ForwardStep, search.readingMax - S));
        }
    }
    return 1;
}

} // namespace

SettingTable MakeVTOptionsTable(VTSettings& s) {
    SettingTable t;
    t.rows.push_back(UnsignedIntRow(1244, s.Delay, kVTSection, "V(T)_Delay", 0, 10000));
    SettingField deltaT = RealRow(1165, s.DeltaT, kVTSection, "V(T)_DeltaT", 0.0f, 1000.0f);
    // Drops trailing zeros, so the default shows as 0.1. It must be set before the row is moved
    // into the table.
    deltaT.format = "%G";
    t.rows.push_back(std::move(deltaT));
    return t;
}

void JoinVTSettings(SettingsRegistry& registry, Ui& ui, SettingTable& table) {
    // Both callbacks hold references to ui and table, so these must live as long as the registry
    // may call them.
    registry.Join(
        SettingsSlot::IcHSetup, 1,
        [&ui, &table](std::string_view path) { LoadTable(ui, table, path); },
        [&ui, &table](std::string_view path) { SaveTable(ui, table, path); });
}

int MeasureIcT(MeasureContext& c, platform::Dialog& dialog) {
    auto& daq = c.daq;
    const auto& channels = daq.channels;
    platform::Host& host = c.ui.host;
    CurveSet& picture = c.pictures.CurrentPicture;

    const int s = daq::FindDefineIcCurrent(channels);
    VoltageList voltages{};
    const int nv = daq::ListConnectedVoltages(channels, voltages.data());
    // The first missing channel decides the message. Returning here, before the guard and any
    // change to the picture, lets 0 mean that nothing was touched.
    const char* problem = s < 0                                   ? kNoDefineIcMessage
                          : nv == 0                               ? kNoVoltageMessage
                          : daq::FindTSensorVoltage(channels) < 0 ? kNoTSensor
                                                                  : nullptr;
    if (problem != nullptr) {
        ShowMessage(host, dialog.Handle(), problem, kCannotStartTitle, mb::Ok | mb::IconHand);
        return 0;
    }
    ShowMessage(host, dialog.Handle(), "Ground yourself before measurements", "Warning",
                mb::Ok | mb::IconAsterisk);

    ProgressGuard guard(c.state);
    const daq::FixedChannelsScope fixedChannels(daq);
    const std::uint32_t startTick = host.TickCount();
    const std::uint16_t N = c.state.PointCount;
    const auto bias = static_cast<std::int16_t>(s);
    // The reading the current had before the search moves it; the last lines of the procedure
    // write it back, whether the run finished or not.
    const std::uint16_t remembered = daq.CurrentReadings[static_cast<std::size_t>(s)];
    const IcHSettings fallback;
    CriticalCurrentSearch search(c, s, c.icH != nullptr ? *c.icH : fallback);
    const IcHSettings& set = search.settings;
    const std::uint16_t decay = c.options.delays.SystemDecayTime;

    std::array<std::uint16_t, daq::kVirtualChannelCount> searchBias{}, resetBias{};
    // True while the run may go on: the picture was sized and each voltmeter so far was brought to
    // zero voltage. If it turns false, the measuring loop is skipped.
    bool reset = SizePicture(c, dialog, nv, N);
    // The graph's name, units and curve names are there for the live plot
    // and the journal from the first point on; the end stamps them again.
    const auto label = [&] {
        StampPictureInfo(c, "Ic(T) graph", "A", startTick);
        const auto& comment = channels.VirtualCurrents[static_cast<std::size_t>(s)].comment;
        for (std::uint16_t k = 0; k < picture.count; ++k)
            CurveAt(picture, k).name.Assign(comment.view());
    };
    if (reset)
        label();
    for (int k = 0; reset && k < nv; ++k) {
        std::uint16_t R = search.PresentPosition();
        if (search.FindZeroVoltage(R, voltages[static_cast<std::size_t>(k)]) == 0) {
            ClearCurveSet(picture);
            reset = false;
        }
        // Each voltmeter keeps its own reset and search bias, as the junctions may switch at
        // different currents. Both start from the same zero-voltage position.
        resetBias[static_cast<std::size_t>(k)] = R;
        searchBias[static_cast<std::size_t>(k)] = R;
    }

    std::uint16_t n = 0;
    bool aborted = false;
    while (reset && n < N) {
        daq::MarkTime(daq);
        ShowProgress(dialog, n, N);
        for (int k = 0; k < nv && !aborted; ++k) {
            const int j = voltages[static_cast<std::size_t>(k)];
            std::uint16_t S = searchBias[static_cast<std::size_t>(k)];
            std::uint16_t R = resetBias[static_cast<std::size_t>(k)];
            // The order matters: BackOff prepares S and R, Climb raises S from there, and
            // ConfirmIcT repeats the climb. The first 0 stops the chain and aborts the run.
            if (search.BackOff(S, R, j) == 0 || search.Climb(S, j) == 0 ||
                ConfirmIcT(search, S, R, j) == 0) {
                aborted = true;
            } else {
                // The last bias that still gave zero voltage.
                S = CriticalCurrentSearch::Lower(S, set.ForwardStep);
                if (search.FindZeroVoltage(R, j) == 0) {
                    aborted = true;
                } else {
                    // The zero-voltage search may have moved the current, so S is set again and
                    // given the decay time before it is measured.
                    daq::SetCurrent(daq, bias, S);
                    daq::Delay(daq, decay);
                    CurvePoint& point =
                        PointAt(CurveAt(picture, static_cast<std::uint16_t>(k)), n, host);
                    // The stored value is the measured current, not one computed from S.
                    point.y = static_cast<float>(daq::GetCurrent(daq, bias));
                    point.x = ReadTemperature(c);
                    JournalPoint(c, static_cast<std::uint16_t>(k), n);
                }
            }
            // The next point starts its search from these values instead of from the beginning,
            // which suits a temperature that changes slowly.
            searchBias[static_cast<std::size_t>(k)] = S;
            resetBias[static_cast<std::size_t>(k)] = R;
        }
        if (aborted)
            break;
        RefreshCurrentRows(c, dialog, s);
        // Escape is looked at here only after all voltmeters have their point n. As n has not
        // grown yet, that point is dropped.
        if (host.EscapePressed()) {
            aborted = true;
            break;
        }
        // Each curve has its own temperature reading, but curve 0 alone decides whether the point
        // counts.
        if (ValidTemperature(PointAt(CurveAt(picture, 0), n, host).x)) {
            RefreshTemperatureDisplay(c, dialog);
            daq::WaitSinceMark(daq, decay);
            ++n;
        } else {
            // Measured again until the thermometer reads.
            host.Beep(platform::BeepKind::Default);
        }
    }
    if (aborted)
        KeepCompletePoints(picture, n);
    else if (reset)
        host.Beep(BeepForStyle(mb::IconExclamation));

    // Stamped again so that the time spent covers the whole run. The loop over picture.count also
    // suits a picture that was emptied.
    label();
    daq::SetCurrentRaw(daq, bias, remembered);
    // Nonzero even after an abort or a refused size, because the picture was changed or cleared in
    // either case.
    return 1;
}

int MeasureVT(MeasureContext& c, platform::Dialog& dialog) {
    auto& daq = c.daq;
    const auto& channels = daq.channels;
    platform::Host& host = c.ui.host;
    CurveSet& picture = c.pictures.CurrentPicture;

    VoltageList voltages{};
    const int nv = daq::ListConnectedVoltages(channels, voltages.data());
    const char* problem = nv == 0                                 ? kNoVoltageMessage
                          : daq::FindTSensorVoltage(channels) < 0 ? kNoTSensor
                                                                  : nullptr;
    if (problem != nullptr) {
        ShowMessage(host, dialog.Handle(), problem, kCannotStartTitle, mb::Ok | mb::IconHand);
        return 0;
    }

    ProgressGuard guard(c.state);
    const std::uint32_t startTick = host.TickCount();
    const std::uint16_t N = c.state.PointCount;
    // Without V(T) options the default of 100 ms applies.
    const std::uint16_t delay = c.vt != nullptr ? c.vt->Delay : VTSettings{}.Delay;
    bool completed = SizePicture(c, dialog, nv, N);
    if (completed)
        StampPictureInfo(c, "V(T)", "V", startTick); // for the live plot and the journal
    std::uint16_t n = 0;
    while (completed && n < N) {
        ShowProgress(dialog, n, N);
        for (int k = 0; k < nv; ++k) {
            CurvePoint& point = PointAt(CurveAt(picture, static_cast<std::uint16_t>(k)), n, host);
            // As measured: the voltmeters' zeros are not taken off here.
            point.y = static_cast<float>(
                daq::GetVoltage(daq, voltages[static_cast<std::size_t>(k)]).volts);
            // Read anew for each voltmeter, right after its voltage, so that x and y belong
            // together while the temperature drifts.
            point.x = ReadTemperature(c);
            JournalPoint(c, static_cast<std::uint16_t>(k), n);
        }
        // Marked after the readings, so the delay runs from the end of one point; the time for
        // refreshing the display counts towards it.
        daq::MarkTime(daq);
        if (host.EscapePressed()) {
            // The point just taken is dropped with the run.
            KeepCompletePoints(picture, n);
            completed = false;
            break;
        }
        if (ValidTemperature(PointAt(CurveAt(picture, 0), n, host).x)) {
            RefreshTemperatureDisplay(c, dialog);
            ++n;
        } else {
            host.Beep(platform::BeepKind::Default);
        }
        // Waits after an unreadable temperature too, which keeps the retries and their beeps at
        // the same pace as the points.
        daq::WaitSinceMark(daq, delay);
    }
    if (completed)
        host.Beep(BeepForStyle(mb::IconExclamation));
    // The second stamp replaces the time spent, which was close to zero at the first.
    StampPictureInfo(c, "V(T)", "V", startTick);
    return 1;
}

} // namespace quorbit::measure
