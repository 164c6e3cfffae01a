#include "measure/critical_current.h"

#include <array>
#include <ctime>

#include "measure/critical_current_search.h"
#include "measure/ich_settings.h"
#include "measure/journal.h"
#include "measure/measure_dialog.h"
#include "shell/message.h"

namespace quorbit::measure {

namespace {

namespace mb = platform::mb;

enum class Target { ZeroVoltage, Step };

// One run of either procedure over the field sweep.
class FieldSweep {
public:
    FieldSweep(MeasureContext& c, platform::Dialog& dialog, Target target, int f, int s, int nv,
               const VoltageList& voltages, const IcHSettings& settings)
        : c_(c), dialog_(dialog), target_(target), f_(f), s_(s), nv_(nv), voltages_(voltages),
          search_(c, s, settings) {}

    int Run();

private:
    // The search of voltage k at field point `point`; false after a message.
    bool SearchVoltage(int k, std::uint16_t point);
    // One field point: false when the sweep must stop (a failed search or
    // Escape).
    bool FieldPoint(std::uint32_t p, std::uint16_t point);
    void Finish(std::uint32_t startTick);

    MeasureContext& c_;
    platform::Dialog& dialog_;
    Target target_;
    int f_, s_, nv_;
    const VoltageList& voltages_;
    CriticalCurrentSearch search_;
    std::array<std::uint16_t, daq::kVirtualChannelCount> searchBias_{}, resetBias_{};
    std::uint16_t slots_ = 0; // points allocated per curve
};

bool FieldSweep::SearchVoltage(int k, std::uint16_t point) {
    const int j = voltages_[static_cast<std::size_t>(k)];
    std::uint16_t& S = searchBias_[static_cast<std::size_t>(k)];
    std::uint16_t& R = resetBias_[static_cast<std::size_t>(k)];
    CriticalCurrentSearch& x = search_;
    int last = BelowStep;
    if (target_ == Target::ZeroVoltage) {
        if (x.BackOff(S, R, j) == 0 || x.Climb(S, j) == 0 || x.ConfirmIcH(S, R, j) == 0)
            return false;
    } else {
        if (x.BackOffStep(S, R, j, &last) == 0 || x.ClimbStep(S, j, &last) == 0 ||
            x.ConfirmStep(S, R, j, &last) == 0)
            return false;
    }
    // The last bias below the switching point is the critical current.
    S = CriticalCurrentSearch::Lower(S, x.settings.ForwardStep);
    if ((target_ == Target::ZeroVoltage ? x.FindZeroVoltage(R, j) : x.FindReset(R, j)) == 0)
        return false;
    daq::DaqState& daq = c_.daq;
    daq::SetCurrent(daq, static_cast<std::int16_t>(s_), S);
    daq::Delay(daq, c_.options.delays.SystemDecayTime);
    const double field = daq::GetCurrent(daq, static_cast<std::int16_t>(f_));
    const double bias = daq::GetCurrent(daq, static_cast<std::int16_t>(s_));
    CurvePoint& pt = PointAt(CurveAt(c_.pictures.CurrentPicture, static_cast<std::uint16_t>(k)),
                             point, c_.ui.host);
    pt.x = static_cast<float>(field);
    // A sample that jumped from below the step straight beyond it never
    // carried the step current at this field.
    pt.y = target_ == Target::Step && last != OnStep ? 0.0f : static_cast<float>(bias);
    JournalPoint(c_, static_cast<std::uint16_t>(k), point);
    return true;
}

bool FieldSweep::FieldPoint(std::uint32_t p, std::uint16_t point) {
    daq::SetCurrent(c_.daq, static_cast<std::int16_t>(f_), static_cast<std::uint16_t>(p));
    ShowPointProgress(c_, dialog_, point, f_);
    for (int k = 0; k < nv_; ++k) {
        if (!SearchVoltage(k, point))
            return false;
    }
    RefreshCurrentRows(c_, dialog_, s_);
    return !c_.ui.host.EscapePressed();
}

int FieldSweep::Run() {
    daq::DaqState& daq = c_.daq;
    const auto& channels = daq.channels;
    platform::Host& host = c_.ui.host;
    MeasureState& st = c_.state;
    CurveSet& picture = c_.pictures.CurrentPicture;
    const std::uint32_t startTick = host.TickCount();

    SweepRange sweep = st.sweeps[kWorkingSweep1];
    ConvertSweepToReadings(channels, f_, sweep);
    const bool both = sweep.twoDirections != 0;
    // The count follows the sweep in DAC readings, as for the I-V curves.
    std::uint32_t forward = SweepPositions(sweep.start, sweep.stop, sweep.step);
    if (forward * (both ? 2 : 1) > 65535)
        forward = both ? 32767 : 65535;
    st.PointCount = static_cast<std::uint16_t>(forward * (both ? 2 : 1));
    slots_ = st.PointCount;
    const std::uint16_t rememberedF = daq.CurrentReadings[static_cast<std::size_t>(f_)];
    const std::uint16_t rememberedS = daq.CurrentReadings[static_cast<std::size_t>(s_)];

    if (ResizeCurveSet(picture, static_cast<std::uint16_t>(nv_)) < 0 ||
        ResizeAllCurves(picture, st.PointCount) < 0) {
        ClearCurveSet(picture);
        ShowMessage(host, dialog_.Handle(), "Not Enough Memory", "Can not Measure",
                    mb::Ok | mb::IconHand);
        Finish(startTick);
        return 1;
    }
    // The graph's name, units and curve names are there for the live plot
    // and the journal from the first point on; the end stamps them again.
    Finish(startTick);

    // The initial reset: every voltmeter's search starts at zero voltage (or
    // reset) below the bias the user left the current at.
    for (int k = 0; k < nv_; ++k) {
        const int j = voltages_[static_cast<std::size_t>(k)];
        std::uint16_t& R = resetBias_[static_cast<std::size_t>(k)];
        R = search_.PresentPosition();
        const int found = target_ == Target::ZeroVoltage ? search_.FindZeroVoltage(R, j)
                                                         : search_.FindReset(R, j);
        if (found == 0) {
            ClearCurveSet(picture);
            daq::SetCurrentRaw(daq, static_cast<std::int16_t>(f_), rememberedF);
            daq::SetCurrentRaw(daq, static_cast<std::int16_t>(s_), rememberedS);
            Finish(startTick);
            return 1;
        }
        searchBias_[static_cast<std::size_t>(k)] = R;
    }

    daq::SetCurrent(daq, static_cast<std::int16_t>(f_), sweep.start);
    daq::Delay(daq, c_.options.delays.DelayAfterJumpToStart);
    st.sweep1StartAmps = daq::GetCurrent(daq, static_cast<std::int16_t>(f_));

    const std::int32_t step = SignedStep(sweep);
    std::uint16_t c = 0;
    bool aborted = false;
    std::uint32_t last = sweep.start;
    for (std::uint32_t p = sweep.start;
         !aborted && InsideSweep(p, sweep.start, sweep.stop) && c < forward; p = Advance(p, step)) {
        last = p;
        if (FieldPoint(p, c))
            ++c;
        else
            aborted = true;
    }
    if (!aborted) {
        st.sweep1EndAmps = daq::GetCurrent(daq, static_cast<std::int16_t>(f_));
        if (both) {
            // Ic(H) turns at the last forward position without measuring it
            // again; the step variant comes back from the stop.
            const std::uint32_t back =
                target_ == Target::ZeroVoltage ? Advance(last, -step) : sweep.stop;
            for (std::uint32_t p = back;
                 !aborted && InsideSweep(p, sweep.start, sweep.stop) && c < slots_;
                 p = Advance(p, -step)) {
                if (FieldPoint(p, c))
                    ++c;
                else
                    aborted = true;
            }
        }
    }

    if (aborted) {
        // A few field points make no pattern; otherwise the point being
        // measured when the search failed or Escape came is dropped.
        if (c <= 4)
            ClearCurveSet(picture);
        else
            ResizeAllCurves(picture, c);
    } else {
        // Ic(H) measures the turning point once, so a sweep forth and back
        // fills one slot less than it has: no curve keeps an unwritten point.
        if (c < slots_)
            ResizeAllCurves(picture, c);
        if (both)
            st.PointCount = static_cast<std::uint16_t>(st.PointCount / 2);
        if (c_.options.delays.CurrentMesureMethod == 1 && st.PointCount > 0) {
            // The field current assumed linear between the ends of the
            // forward sweep; each point of the way back takes the value of
            // the forward point at the same field position.
            const std::uint32_t turn = target_ == Target::ZeroVoltage ? 2 : 1;
            const double slope = (st.sweep1EndAmps - st.sweep1StartAmps) / st.PointCount;
            for (std::uint16_t k = 0; k < picture.count; ++k) {
                Curve& curve = CurveAt(picture, k);
                for (std::uint16_t i = 0; i < st.PointCount && i < curve.count; ++i) {
                    const auto x = static_cast<float>(slope * i + st.sweep1StartAmps);
                    curve.points[i].x = x;
                    const std::int64_t backIndex = 2 * std::int64_t{st.PointCount} - i - turn;
                    if (both && backIndex >= st.PointCount && backIndex < curve.count)
                        curve.points[static_cast<std::size_t>(backIndex)].x = x;
                }
            }
        }
        host.Beep(BeepForStyle(mb::IconExclamation));
    }

    daq::SetCurrentRaw(daq, static_cast<std::int16_t>(f_), rememberedF);
    daq::SetCurrentRaw(daq, static_cast<std::int16_t>(s_), rememberedS);
    Finish(startTick);
    return 1;
}

void FieldSweep::Finish(std::uint32_t startTick) {
    CurveSet& picture = c_.pictures.CurrentPicture;
    PictureInfo& info = picture.info;
    info.graphName.Assign("Ic(H) graph");
    info.xUnit.Assign("A");
    info.yUnit.Assign("A");
    info.designer.Assign(c_.options.UserName.view());
    info.date = static_cast<std::int32_t>(std::time(nullptr));
    info.timeSpent = static_cast<float>((c_.ui.host.TickCount() - startTick) * 0.001);
    const auto& comment = c_.daq.channels.VirtualCurrents[static_cast<std::size_t>(s_)].comment;
    for (std::uint16_t k = 0; k < picture.count; ++k)
        CurveAt(picture, k).name.Assign(comment.view());
}

int RunFieldSweep(MeasureContext& c, platform::Dialog& dialog, Target target) {
    const auto& channels = c.daq.channels;
    const int f = daq::FindSweep2Current(channels);
    const int s = daq::FindDefineIcCurrent(channels);
    VoltageList voltages{};
    const int nv = daq::ListConnectedVoltages(channels, voltages.data());
    const char* problem = s < 0    ? kNoDefineIcMessage
                          : f < 0  ? kNoSweep2Message
                          : nv < 1 ? kNoVoltageMessage
                                   : nullptr;
    if (problem != nullptr) {
        ShowMessage(c.ui.host, dialog.Handle(), problem, kCannotStartTitle, mb::Ok | mb::IconHand);
        return 0;
    }
    static const IcHSettings kBuiltIn{};
    const IcHSettings& settings = c.icH != nullptr ? *c.icH : kBuiltIn;
    const daq::FixedChannelsScope fixedChannels(c.daq);
    FieldSweep sweep(c, dialog, target, f, s, nv, voltages, settings);
    return sweep.Run();
}

} // namespace

int MeasureIcH(MeasureContext& c, platform::Dialog& dialog) {
    return RunFieldSweep(c, dialog, Target::ZeroVoltage);
}

int MeasureIcHForStep(MeasureContext& c, platform::Dialog& dialog) {
    return RunFieldSweep(c, dialog, Target::Step);
}

int MeasureIcHWithReset(MeasureContext&, platform::Dialog&) {
    return 1;
}

} // namespace quorbit::measure
