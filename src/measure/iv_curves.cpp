#include "measure/iv_curves.h"

#include "measure/journal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "measure/measure_dialog.h"
#include "shell/message.h"
#include "shell/unit_prefix.h"

namespace quorbit::measure {

namespace {

namespace mb = platform::mb;

void StampPictureInfo(MeasureContext& c, const char* graph, std::uint32_t startTick) {
    PictureInfo& info = c.pictures.CurrentPicture.info;
    info.graphName.Assign(graph);
    info.xUnit.Assign("A");
    info.yUnit.Assign("V");
    info.designer.Assign(c.options.UserName.view());
    info.date = static_cast<std::int32_t>(std::time(nullptr));
    info.timeSpent = static_cast<float>((c.ui.host.TickCount() - startTick) * 0.001);
}

// The characteristic's picture info, and each curve named after its
// voltmeter.
void LabelCharacteristic(MeasureContext& c, const VoltageList& voltages, int nv,
                         std::uint32_t startTick) {
    StampPictureInfo(c, "IVC", startTick);
    NameCurvesAfterVoltmeters(c.pictures.CurrentPicture, c.daq.channels, voltages, nv);
}

std::string LevelName(int voltage, double amps) {
    char name[21];
    std::snprintf(name, sizeof name, "V_%d(%s)", voltage,
                  FormatWithUnitPrefix(static_cast<float>(amps), "A").c_str());
    return name;
}

// One point of a sweep: set, wait for the decay, read the current and every
// voltage (less its zero) into point n of the curves from `firstCurve`.
// True when Escape was pressed meanwhile.
//
// The clock marks the point for the decay wait, and times the progress
// display and the journal's flushes. The wait needs it at every point; the
// other two only to within a few milliseconds, so while points come faster
// than the clock advances it is read at every second, fourth ... up to
// every 64th point, and again at every point once they slow down. With
// both delays 0 and no journal nothing needs it.
struct PointTaker {
    MeasureContext& c;
    platform::Dialog& dialog;
    int current;
    int nv;
    const VoltageList& voltages;
    std::uint32_t& lastUpdate;
    double amps = 0.0; // the current measured at the last point
    std::uint32_t now = 0;
    std::uint32_t stride = 1;    // points between readings of the clock
    std::uint32_t countdown = 1; // points until the next reading
    // The journal, when one is kept: opened before the procedure runs.
    MeasurementJournal* journal = Journalling(c) ? c.journal : nullptr;
    // The sweep's channels as the procedure's fixed lookup holds them, when
    // the current goes straight to its board and gives its amperes by its
    // reading, and every voltmeter is one plain sample: a point then calls
    // the driver without looking anything up. Else (null) each call looks
    // for itself.
    struct Direct {
        AoWriteFn write = nullptr;
        AiReadFn read = nullptr;
        const daq::DaqState::FixedCurrent* current = nullptr;
        std::array<const daq::DaqState::FixedVoltmeter*, daq::kVirtualChannelCount> voltmeters{};
    } direct = Prepare(c.daq, current, voltages, nv);

    static Direct Prepare(const daq::DaqState& daq, int current, const VoltageList& voltages,
                          int nv) {
        Direct d;
        if (!daq.fixed.known || !daq::detail::ValidChannel(current) ||
            daq.driver.AO_Write == nullptr || daq.driver.AI_Read == nullptr)
            return d;
        const auto& f = daq.fixed.currents[static_cast<std::size_t>(current)];
        const std::int16_t kind =
            daq.channels.VirtualCurrents[static_cast<std::size_t>(current)].kind;
        // A mirrored member takes its reading through its board's mirror.
        if (!f.direct || !f.fromReading || kind == daq::CurrentDefineIcMinus ||
            kind == daq::CurrentSweep2Minus)
            return d;
        for (int k = 0; k < nv; ++k) {
            const int v = voltages[static_cast<std::size_t>(k)];
            if (!daq::detail::ValidChannel(v) ||
                !daq.fixed.voltmeters[static_cast<std::size_t>(v)].ready)
                return d;
            d.voltmeters[static_cast<std::size_t>(k)] =
                &daq.fixed.voltmeters[static_cast<std::size_t>(v)];
        }
        d.write = daq.driver.AO_Write;
        d.read = daq.driver.AI_Read;
        d.current = &f;
        return d;
    }

    void ReadClock() {
        const std::uint32_t t = c.ui.host.TickCount();
        if (t == now && stride < 64)
            stride *= 2;
        else if (t - now > 1 && stride > 1)
            stride /= 2;
        now = t;
        c.daq.mark = t;
        countdown = stride;
    }

    bool Take(std::uint32_t p, std::uint16_t n, int firstCurve, int percent = -1) {
        auto& daq = c.daq;
        const auto& delays = c.options.delays;
        if (direct.current != nullptr)
            daq::detail::SetFixedCurrent(daq, direct.write, current, *direct.current,
                                         static_cast<std::uint16_t>(p),
                                         std::max<std::uint16_t>(daq.MaxDACStep, 1));
        else
            daq::SetCurrent(daq, static_cast<std::int16_t>(current), static_cast<std::uint16_t>(p));
        const bool decay = delays.SystemDecayTime > 0;
        const bool progress = delays.InteractionTime >= 0;
        if (decay) {
            now = c.ui.host.TickCount();
            daq.mark = now;
        } else if ((delays.InteractionTime > 0 || journal != nullptr) && --countdown == 0) {
            ReadClock();
        }
        if (progress && now - lastUpdate >= static_cast<std::uint32_t>(delays.InteractionTime)) {
            lastUpdate = now;
            ShowPointProgress(c, dialog, n, current);
            if (percent >= 0)
                ShowPercent(c, dialog, percent);
            RefreshVoltageRows(c, dialog);
        }
        if (decay)
            daq::WaitSinceMark(daq, delays.SystemDecayTime);
        amps = direct.current != nullptr
                   ? daq::detail::FixedAmps(daq, static_cast<std::size_t>(current), *direct.current)
                   : daq::GetCurrent(daq, static_cast<std::int16_t>(current));
        const auto x = static_cast<float>(amps);
        CurveSet& picture = c.pictures.CurrentPicture;
        char* row = journal != nullptr ? journal->Row(static_cast<std::uint16_t>(nv)) : nullptr;
        for (int k = 0; k < nv; ++k) {
            const int v = voltages[static_cast<std::size_t>(k)];
            const daq::VoltageSample sample =
                direct.read != nullptr
                    ? daq::detail::FixedVoltage(daq, direct.read,
                                                *direct.voltmeters[static_cast<std::size_t>(k)])
                    : daq::GetVoltage(daq, static_cast<std::int16_t>(v));
            const double volts = sample.volts - daq.VoltageZeros[static_cast<std::size_t>(v)].volts;
            const auto curve = static_cast<std::uint16_t>(firstCurve + k);
            Curve& stored = CurveAt(picture, curve);
            const CurvePoint point{x, static_cast<float>(volts)};
            PointAt(stored, n, c.ui.host) = point;
            if (row != nullptr && n < stored.count && curve < picture.count) [[likely]]
                row = MeasurementJournal::RowPoint(row, curve, n, point);
        }
        // A point that waited for the decay is slow anyway: the journal
        // takes the time it was measured by.
        if (row != nullptr)
            journal->RowDone(picture, row, static_cast<std::uint16_t>(firstCurve),
                             static_cast<std::uint16_t>(nv), n,
                             decay ? c.ui.host.TickCount() : now);
        return c.ui.host.EscapePressed();
    }
};

// The family: curve c x nv + k holds voltmeter k at curve step c.
class Family {
public:
    Family(MeasureContext& c, platform::Dialog& dialog, int s1, int s2, int nv,
           const VoltageList& voltages)
        : c_(c), dialog_(dialog), s1_(s1), s2_(s2), nv_(nv),
          voltages_(voltages), points_{c, dialog, s1, nv, voltages, lastUpdate_} {}

    int Run(std::uint32_t startTick);

private:
    void Label(std::uint16_t step, double amps) {
        for (int k = 0; k < nv_; ++k) {
            Curve& curve =
                CurveAt(c_.pictures.CurrentPicture, static_cast<std::uint16_t>(step * nv_ + k));
            curve.parameter = static_cast<float>(amps);
            curve.name.Assign(LevelName(voltages_[static_cast<std::size_t>(k)], amps));
        }
    }
    void SetLevel(std::uint16_t step, double amps) {
        for (int k = 0; k < nv_; ++k)
            CurveAt(c_.pictures.CurrentPicture, static_cast<std::uint16_t>(step * nv_ + k))
                .parameter = static_cast<float>(amps);
    }
    bool Point(std::uint16_t step, std::uint32_t p, std::uint16_t i);
    bool CurveStep(std::uint32_t q, std::uint16_t step);

    MeasureContext& c_;
    platform::Dialog& dialog_;
    int s1_, s2_, nv_;
    const VoltageList& voltages_;
    std::uint32_t lastUpdate_ = 0;
    PointTaker points_;
    SweepRange sweep1_, sweep2_;
    std::uint16_t forwardPoints_ = 0, forwardCurves_ = 0;
    std::uint32_t done_ = 0, total_ = 1;
};

bool Family::Point(std::uint16_t step, std::uint32_t p, std::uint16_t i) {
    const auto percent = static_cast<int>(std::uint64_t{done_} * nv_ * 100 / total_);
    if (!points_.Take(p, i, step * nv_, percent))
        return true;
    // Escape: the curves of this step stay only with a usable number of points.
    CurveSet& picture = c_.pictures.CurrentPicture;
    ResizeCurveSet(picture, static_cast<std::uint16_t>(nv_ * (step + 1)));
    if (i >= 5) {
        for (int k = 0; k < nv_; ++k)
            ResizeCurve(CurveAt(picture, static_cast<std::uint16_t>(step * nv_ + k)), i);
    } else if (step > 0) {
        ResizeCurveSet(picture, static_cast<std::uint16_t>(nv_ * step));
    } else {
        ClearCurveSet(picture);
    }
    return false;
}

bool Family::CurveStep(std::uint32_t q, std::uint16_t step) {
    auto& daq = c_.daq;
    const auto& delays = c_.options.delays;
    daq::SetCurrent(daq, static_cast<std::int16_t>(s2_), static_cast<std::uint16_t>(q));
    daq::MarkTime(daq);
    ShowCurveProgress(c_, dialog_, step, s2_);
    if (delays.StopAfterEachCurve != 0)
        ShowMessage(c_.ui.host, dialog_.Handle(), "Next curve?", "Delay",
                    mb::Ok | mb::IconQuestion);
    daq::WaitSinceMark(daq, delays.SystemDecayTime);
    const double level = daq::GetCurrent(daq, static_cast<std::int16_t>(s2_));
    Label(step, level);

    const std::int32_t signedStep = SignedStep(sweep1_);
    std::uint16_t i = 0;
    for (std::uint32_t p = sweep1_.start;
         InsideSweep(p, sweep1_.start, sweep1_.stop) && i < forwardPoints_;
         p = Advance(p, signedStep), ++i, ++done_) {
        if (!Point(step, p, i))
            return false;
        if (i == 0)
            c_.state.sweep1StartAmps = points_.amps;
    }
    c_.state.sweep1EndAmps = daq::GetCurrent(daq, static_cast<std::int16_t>(s1_));
    if (sweep1_.twoDirections != 0) {
        for (std::uint32_t p = sweep1_.stop;
             InsideSweep(p, sweep1_.start, sweep1_.stop) && i < c_.state.PointCount;
             p = Advance(p, -signedStep), ++i, ++done_) {
            if (!Point(step, p, i))
                return false;
        }
    }
    // The level is the mean of the Sweep 2 current before and after the curve.
    Label(step, (level + daq::GetCurrent(daq, static_cast<std::int16_t>(s2_))) * 0.5);
    return true;
}

int Family::Run(std::uint32_t startTick) {
    auto& daq = c_.daq;
    const auto& channels = daq.channels;
    platform::Host& host = c_.ui.host;
    MeasureState& st = c_.state;
    CurveSet& picture = c_.pictures.CurrentPicture;

    sweep1_ = st.sweeps[kWorkingSweep1];
    sweep2_ = st.sweeps[kWorkingSweep2];
    ConvertSweepToReadings(channels, s1_, sweep1_);
    ConvertSweepToReadings(channels, s2_, sweep2_);
    const bool both1 = sweep1_.twoDirections != 0, both2 = sweep2_.twoDirections != 0;
    // As for the characteristic, the counts follow the sweeps in DAC readings.
    const auto positions = [](const SweepRange& s, bool both) {
        const std::uint32_t n = SweepPositions(s.start, s.stop, s.step);
        return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, both ? 32767 : 65535));
    };
    forwardPoints_ = positions(sweep1_, both1);
    forwardCurves_ = positions(sweep2_, both2);
    st.CurveCount = static_cast<std::uint16_t>(forwardCurves_ * (both2 ? 2 : 1));
    st.PointCount = static_cast<std::uint16_t>(forwardPoints_ * (both1 ? 2 : 1));
    bool moved = false;
    const auto remembered1 = daq.CurrentReadings[static_cast<std::size_t>(s1_)];
    const auto remembered2 = daq.CurrentReadings[static_cast<std::size_t>(s2_)];
    bool completed = false;

    if (std::uint32_t{st.CurveCount} * static_cast<std::uint32_t>(nv_) >= 65536) {
        ShowMessage(host, dialog_.Handle(), "U will get too many curves", "Can not Measure",
                    mb::Ok | mb::IconHand);
    } else if (ResizeCurveSet(picture, static_cast<std::uint16_t>(nv_ * st.CurveCount)) < 0 ||
               ResizeAllCurves(picture, st.PointCount) < 0) {
        ClearCurveSet(picture);
        ShowMessage(host, dialog_.Handle(), "Not Enough Memory", "Can not Measure",
                    mb::Ok | mb::IconHand);
    } else {
        // The graph's name and units are there for the live plot and the
        // journal from the first point on (each curve is named at its step).
        StampPictureInfo(c_, "IVF", startTick);
        total_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(nv_) * st.CurveCount *
                                                st.PointCount);
        done_ = 0;
        moved = true;
        daq::SetCurrent(daq, static_cast<std::int16_t>(s2_), sweep2_.start);
        daq::Delay(daq, c_.options.delays.DelayAfterJumpToStart);
        st.sweep2StartAmps = daq::GetCurrent(daq, static_cast<std::int16_t>(s2_));
        daq::MarkTime(daq, &lastUpdate_);

        const std::int32_t step2 = SignedStep(sweep2_);
        std::uint32_t q = sweep2_.start;
        std::uint16_t curve = 0;
        completed = true;
        for (; InsideSweep(q, sweep2_.start, sweep2_.stop) && curve < forwardCurves_;
             q = Advance(q, step2), ++curve) {
            if (!CurveStep(q, curve)) {
                completed = false;
                break;
            }
        }
        if (completed) {
            st.sweep2EndAmps = daq::GetCurrent(daq, static_cast<std::int16_t>(s2_));
            // The way back starts at the last position of the way there.
            q = Advance(q, -step2);
            if (both2) {
                for (; InsideSweep(q, sweep2_.start, sweep2_.stop) && curve < st.CurveCount;
                     q = Advance(q, -step2), ++curve) {
                    if (!CurveStep(q, curve)) {
                        completed = false;
                        break;
                    }
                }
            }
        }
        if (completed && curve < st.CurveCount) {
            // Keep only measured curves (the slots of the others were never written).
            ResizeCurveSet(picture, static_cast<std::uint16_t>(nv_ * curve));
        }
    }

    if (completed) {
        if (both1)
            st.PointCount = static_cast<std::uint16_t>(st.PointCount / 2);
        if (both2)
            st.CurveCount = static_cast<std::uint16_t>(st.CurveCount / 2);
        if (c_.options.delays.CurrentMesureMethod == 1 && st.PointCount > 0 && st.CurveCount > 0) {
            const double slope1 = (st.sweep1EndAmps - st.sweep1StartAmps) / st.PointCount;
            const double slope2 = (st.sweep2EndAmps - st.sweep2StartAmps) / st.CurveCount;
            for (std::uint16_t L = 0; L < st.CurveCount; ++L) {
                const double level = slope2 * L + st.sweep2StartAmps;
                // The forward curves keep the names of their measured levels
                // and take only the assumed one; the way back is named from it.
                SetLevel(L, level);
                if (both2)
                    Label(static_cast<std::uint16_t>(2 * st.CurveCount - L - 1), level);
                for (int k = 0; k < nv_; ++k) {
                    Curve& curve = CurveAt(picture, static_cast<std::uint16_t>(L * nv_ + k));
                    for (std::uint16_t i = 0; i < st.PointCount && i < curve.count; ++i) {
                        const auto x = static_cast<float>(slope1 * i + st.sweep1StartAmps);
                        curve.points[i].x = x;
                        const std::uint32_t back = 2u * st.PointCount - i - 1;
                        if (both1 && back < curve.count)
                            curve.points[back].x = x;
                    }
                }
            }
        }
        host.Beep(BeepForStyle(mb::IconExclamation));
    }
    if (moved) {
        daq::SetCurrentRaw(daq, static_cast<std::int16_t>(s1_), remembered1);
        daq::SetCurrentRaw(daq, static_cast<std::int16_t>(s2_), remembered2);
    }
    StampPictureInfo(c_, "IVF", startTick);
    return 1;
}

} // namespace

int MeasureIVF(MeasureContext& c, platform::Dialog& dialog) {
    const auto& channels = c.daq.channels;
    platform::Host& host = c.ui.host;
    const int s1 = daq::FindDefineIcCurrent(channels);
    const int s2 = daq::FindSweep2Current(channels);
    VoltageList voltages{};
    const int nv = daq::ListConnectedVoltages(channels, voltages.data());
    const char* problem = s1 < 0   ? kNoDefineIcMessage
                          : s2 < 0 ? kNoSweep2Message
                          : nv < 1 ? kNoVoltageMessage
                                   : nullptr;
    if (problem != nullptr) {
        ShowMessage(host, dialog.Handle(), problem, kCannotStartTitle, mb::Ok | mb::IconHand);
        return 0;
    }
    const std::uint32_t startTick = host.TickCount();
    const daq::FixedChannelsScope fixedChannels(c.daq);
    Family family(c, dialog, s1, s2, nv, voltages);
    return family.Run(startTick);
}

int MeasureIVC(MeasureContext& c, platform::Dialog& dialog) {
    auto& daq = c.daq;
    const auto& channels = daq.channels;
    platform::Host& host = c.ui.host;
    MeasureState& st = c.state;
    CurveSet& picture = c.pictures.CurrentPicture;

    const int s = daq::FindDefineIcCurrent(channels);
    if (s < 0) {
        ShowMessage(host, dialog.Handle(), kNoDefineIcMessage, kCannotStartTitle,
                    mb::Ok | mb::IconHand);
        return 0;
    }
    VoltageList voltages{};
    const int nv = daq::ListConnectedVoltages(channels, voltages.data());
    if (nv == 0) {
        ShowMessage(host, dialog.Handle(), kNoVoltageMessage, kCannotStartTitle,
                    mb::Ok | mb::IconHand);
        return 0;
    }

    const std::uint32_t startTick = host.TickCount();
    const daq::FixedChannelsScope fixedChannels(daq);
    SweepRange sweep = st.sweeps[kWorkingSweep1];
    ConvertSweepToReadings(channels, s, sweep);
    const bool both = sweep.twoDirections != 0;
    // The number of positions is taken from the sweep in DAC readings: in
    // sweep units it can differ by one, and every position needs its slot.
    std::uint32_t forward = SweepPositions(sweep.start, sweep.stop, sweep.step);
    if (forward * (both ? 2 : 1) > 65535)
        forward = both ? 32767 : 65535;
    st.PointCount = static_cast<std::uint16_t>(forward * (both ? 2 : 1));
    const auto remembered = daq.CurrentReadings[static_cast<std::size_t>(s)];

    if (ResizeCurveSet(picture, static_cast<std::uint16_t>(nv)) < 0 ||
        ResizeAllCurves(picture, st.PointCount) < 0) {
        ClearCurveSet(picture);
        ShowMessage(host, dialog.Handle(), "Not Enough Memory", "Can not Measure",
                    mb::Ok | mb::IconHand);
        StampPictureInfo(c, "IVC", startTick);
        return 1;
    }

    // The live plot and the journal show the graph's own names from the
    // first point on; the end stamps them again with the time spent.
    LabelCharacteristic(c, voltages, nv, startTick);
    daq::SetCurrent(daq, static_cast<std::int16_t>(s), sweep.start);
    daq::Delay(daq, c.options.delays.DelayAfterJumpToStart);
    st.sweep1StartAmps = daq::GetCurrent(daq, static_cast<std::int16_t>(s));

    std::uint32_t lastUpdate = 0;
    daq::MarkTime(daq, &lastUpdate);
    PointTaker taker{c, dialog, s, nv, voltages, lastUpdate};
    const std::int32_t step = SignedStep(sweep);
    std::uint16_t n = 0;
    bool aborted = false;
    for (std::uint32_t p = sweep.start;
         !aborted && InsideSweep(p, sweep.start, sweep.stop) && n < forward; p = Advance(p, step)) {
        if (taker.Take(p, n, 0))
            aborted = true;
        else
            ++n;
    }
    if (!aborted) {
        st.sweep1EndAmps = daq::GetCurrent(daq, static_cast<std::int16_t>(s));
        if (both) {
            for (std::uint32_t p = sweep.stop;
                 !aborted && InsideSweep(p, sweep.start, sweep.stop) && n < st.PointCount;
                 p = Advance(p, -step)) {
                if (taker.Take(p, n, 0))
                    aborted = true;
                else
                    ++n;
            }
        }
    }
    if (aborted) {
        // A handful of points is no characteristic; otherwise the point that
        // was being measured when Escape came is dropped.
        if (n <= 4)
            ClearCurveSet(picture);
        else
            ResizeAllCurves(picture, n);
    } else {
        // A sweep that ended early (it cannot, but the slots must not hold
        // unwritten points) keeps what was measured.
        if (n < st.PointCount)
            ResizeAllCurves(picture, n);
        if (both)
            st.PointCount = static_cast<std::uint16_t>(st.PointCount / 2);
        if (c.options.delays.CurrentMesureMethod == 1 && st.PointCount > 0) {
            const double slope = (st.sweep1EndAmps - st.sweep1StartAmps) / st.PointCount;
            for (int k = 0; k < nv; ++k) {
                Curve& curve = CurveAt(picture, static_cast<std::uint16_t>(k));
                for (std::uint16_t i = 0; i < st.PointCount && i < curve.count; ++i) {
                    const auto x = static_cast<float>(slope * i + st.sweep1StartAmps);
                    curve.points[i].x = x;
                    const std::uint32_t back = 2u * st.PointCount - i - 1;
                    if (both && back < curve.count)
                        curve.points[back].x = x;
                }
            }
        }
    }

    daq::SetCurrentRaw(daq, static_cast<std::int16_t>(s), remembered);
    LabelCharacteristic(c, voltages, nv, startTick);
    return 1;
}

} // namespace quorbit::measure
