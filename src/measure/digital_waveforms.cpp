#include "measure/digital_waveforms.h"

#include <array>
#include <ctime>

#include "measure/journal.h"
#include "measure/measure_dialog.h"
#include "shell/message.h"
#include "waveform/waveform.h"

namespace quorbit::measure {

// The kinds of currents and voltages are chosen in the Virtual Currents and
// Virtual Voltages dialogs of the Options menu; the programs the waveform
// currents play are under Tools > Program WaveForm.
const char* const kNoWaveformMessage =
    "No WaveForm current found!\n\nGo to Options | Virtual Currents and choose\none or more "
    "WaveForm current (its program: Tools | Program WaveForm).";
const char* const kNoWaveformVoltageMessage =
    "No Voltages to measure\n\nGo to Options | Virtual Voltages and choose\none or more voltages.";

namespace {

namespace mb = platform::mb;

constexpr const char* kCannotMeasure = "Can't measure WaveForms";
constexpr const char* kTooMany =
    "Too many clock cycles!\n\nConsider the following:\n\n1. Too many periods to measure\n2. Too "
    "long WaveForm\n3. Too many samples for one logical unit";

} // namespace

int MeasureWaveforms(MeasureContext& c, platform::Dialog& dialog) {
    auto& daq = c.daq;
    const auto& channels = daq.channels;
    platform::Host& host = c.ui.host;
    MeasureState& st = c.state;
    CurveSet& picture = c.pictures.CurrentPicture;

    const std::uint16_t L =
        c.waveforms != nullptr ? waveform::LongestWaveform(*c.waveforms, channels) : 0;
    if (L == 0) {
        ShowMessage(host, dialog.Handle(), kNoWaveformMessage, kCannotMeasure,
                    mb::Ok | mb::IconHand);
        return 0;
    }
    std::array<std::int16_t, daq::kVirtualChannelCount> voltages{};
    const int nv = daq::ListConnectedVoltages(channels, voltages.data());
    if (nv == 0) {
        ShowMessage(host, dialog.Handle(), kNoWaveformVoltageMessage, kCannotMeasure,
                    mb::Ok | mb::IconHand);
        return 0;
    }
    waveform::WaveformState& programs = *c.waveforms;
    const std::uint16_t samplesPerUnit = programs.general.SamplesPerLogUnit;
    const std::uint32_t S =
        std::uint32_t{L} * programs.general.NumberOfCycles * std::uint32_t{samplesPerUnit};
    if (S >= 65534) {
        ShowMessage(host, dialog.Handle(), kTooMany, kCannotMeasure, mb::Ok | mb::IconHand);
        return 0;
    }

    const std::uint32_t startTick = host.TickCount();
    st.PointCount = static_cast<std::uint16_t>(S);
    if (ResizeCurveSet(picture, static_cast<std::uint16_t>(nv)) < 0 ||
        ResizeAllCurves(picture, st.PointCount) < 0) {
        ClearCurveSet(picture);
        ShowMessage(host, dialog.Handle(), "Not Enough Memory", "Can not Measure",
                    mb::Ok | mb::IconHand);
        return 1;
    }
    // The graph's name, units and curve names are there for the live plot
    // and the journal from the first sample on; the end stamps them again.
    const auto label = [&] {
        PictureInfo& info = picture.info;
        info.graphName.Assign("WaveForm");
        info.xUnit.Assign("Clk");
        info.yUnit.Assign("V");
        info.designer.Assign(c.options.UserName.view());
        info.date = static_cast<std::int32_t>(std::time(nullptr));
        info.timeSpent = static_cast<float>((host.TickCount() - startTick) * 0.001);
        NameCurvesAfterVoltmeters(picture, channels, voltages, nv);
    };
    label();
    const int first = daq::FirstWaveformCurrent(channels);
    // A settings file may hold a clock of 0 samples per unit: time then
    // counts in samples.
    const float unit = samplesPerUnit == 0 ? 1.0f : static_cast<float>(samplesPerUnit);
    for (std::uint32_t i = 0; i < S; ++i) {
        const auto n = static_cast<std::uint16_t>(i);
        waveform::OutputWaveformSample(programs, daq, n);
        if (i % 5 == 4)
            ShowPointProgress(c, dialog, n, first);
        for (int k = 0; k < nv; ++k) {
            const int v = voltages[static_cast<std::size_t>(k)];
            const double volts = daq::GetVoltage(daq, static_cast<std::int16_t>(v)).volts -
                                 daq.VoltageZeros[static_cast<std::size_t>(v)].volts;
            CurvePoint& point = PointAt(CurveAt(picture, static_cast<std::uint16_t>(k)), n, host);
            point.x = static_cast<float>(i) / unit;
            point.y = static_cast<float>(volts);
            JournalPoint(c, static_cast<std::uint16_t>(k), n);
        }
        if (host.EscapePressed()) {
            // A handful of samples is no picture; otherwise the sample just
            // taken is dropped.
            if (i <= 4)
                ClearCurveSet(picture);
            else
                ResizeAllCurves(picture, n);
            break;
        }
    }

    label();
    return 1;
}

int StartWaveformGenerator(MeasureContext& c) {
    if (c.waveforms == nullptr)
        return waveform::WaveformNoCurrents;
    return waveform::StartWaveformOutput(*c.waveforms, c.daq);
}

void StopWaveformGenerator(MeasureContext& c) {
    if (c.waveforms != nullptr)
        waveform::StopWaveformOutput(*c.waveforms, c.daq);
}

MeasurementDescriptor WaveformsDescriptor(MeasureState& state) {
    MeasurementDescriptor d;
    d.procedure = &MeasureWaveforms;
    d.title = kWaveformsTitle;
    d.sweep1 = &state.sweeps[kSweepIv];
    d.startWaveformOutput = &StartWaveformGenerator;
    d.stopWaveformOutput = &StopWaveformGenerator;
    return d;
}

} // namespace quorbit::measure
