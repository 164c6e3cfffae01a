// What every measurement shares: the sweeps a user sets in the measurement
// dialog, the descriptor a menu command fills before the dialog runs, and
// the program state a procedure works on.
//
// Sweeps are kept in "sweep units": the swept current's whole DAC range
// spread over 0-65535, so that a sweep keeps its meaning when the current is
// rebound to a board of another resolution.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "curves/pictures.h"
#include "daq/analog_io.h"
#include "settings/program_options.h"

namespace quorbit::platform {
class Dialog;
class TextViewer;
} // namespace quorbit::platform

namespace quorbit::waveform {
struct WaveformState;
}

namespace quorbit::thermo {
struct Thermometer;
}

namespace quorbit::measure {

// What a procedure says, titled kCannotStartTitle, when a channel it needs
// is not bound.
extern const char* const kCannotStartTitle;
extern const char* const kNoDefineIcMessage;
extern const char* const kNoSweep2Message;
extern const char* const kNoVoltageMessage;

// Returns the index (0-31) of the virtual current a sweep drives, or -1.
using FindCurrentFn = int (*)(const daq::VirtualChannels&);

struct SweepRange {
    std::uint16_t start = 0;
    std::uint16_t stop = 65535;
    std::uint16_t step = 1; // never 0
    std::int16_t twoDirections = 0;
    // None: the sweep is a plain count of points (start 0, stop = count, step 1).
    FindCurrentFn findCurrent = nullptr;
};

struct MeasureContext;
struct IcHSettings;
struct VTSettings;

// Runs from inside the dialog with the dialog's window; nonzero when the
// picture changed.
using MeasurementProcedure = int (*)(MeasureContext&, platform::Dialog&);

struct MeasurementDescriptor {
    MeasurementProcedure procedure = nullptr;
    std::string title;
    SweepRange* sweep1 = nullptr;
    SweepRange* sweep2 = nullptr;
    int (*startWaveformOutput)(MeasureContext&) =
        nullptr; // the digital-waveform measurement's continuous output; negative: could not start
    void (*stopWaveformOutput)(MeasureContext&) = nullptr;
};

// The stored sweeps: 0 I-V (also families' first sweep and waveforms),
// 1 Ic(H), 2 families' second sweep, 3 Ic(T), 4 V(T), 5 and 6 the dialog's
// working copies of sweep 1 and sweep 2.
constexpr int kSweepIv = 0;
constexpr int kSweepIcH = 1;
constexpr int kSweepFamily = 2;
constexpr int kSweepIcT = 3;
constexpr int kSweepVT = 4;
constexpr int kWorkingSweep1 = 5;
constexpr int kWorkingSweep2 = 6;
std::array<SweepRange, 7> InitialSweeps();

// Voltage rows a template may have (each has its Indicator colours).
constexpr int kMaxVoltageRows = 8;

// What the measurement dialog keeps for as long as the program runs.
struct MeasureState {
    std::array<SweepRange, 7> sweeps = InitialSweeps();
    std::uint16_t PointCount = 0;
    std::uint16_t CurveCount = 0;
    bool autoZero = false;
    int firstCurrentRow = 0; // the first virtual current shown in the rows
    int firstVoltageRow = 0;
    bool generatorRunning = false;
    // A procedure is running and writes its progress into the dialog's
    // fields; the "Number of Points" field then shows progress, not a count.
    bool procedureRunning = false;
    MeasurementDescriptor descriptor; // refilled by every measurement command

    // The rows of the dialog open now: how many the template provides and
    // the scroll position of each current.
    int currentRows = 0;
    int voltageRows = 0;
    std::array<int, daq::kVirtualChannelCount> rowPosition{};

    // Currents measured at the ends of the last sweeps, for the linear
    // current method.
    double sweep1StartAmps = 0.0, sweep1EndAmps = 0.0;
    double sweep2StartAmps = 0.0, sweep2EndAmps = 0.0;
};

// Everything a procedure reaches; built once by the program over its state.
class MeasurementJournal;

struct MeasureContext {
    Ui& ui;
    daq::DaqState& daq;
    Pictures& pictures;
    const ProgramOptions& options; // Delays Options and the user name
    MeasureState& state;
    // The "Ic<H> Setup" of the critical-current searches; none in a context
    // that runs no such search.
    const IcHSettings* icH = nullptr;
    // The thermometer of the temperature displays and sweeps; none reads as
    // a thermometer without calibration.
    const thermo::Thermometer* thermometer = nullptr;
    const VTSettings* vt = nullptr; // the V(T) Options; none: their defaults
    // The waveform programs, for the digital waveform measurement; none
    // where the program has no waveform currents to play.
    waveform::WaveformState* waveforms = nullptr;
    // Where the voltage calibration shows its protocol; none: not shown.
    platform::TextViewer* textViewer = nullptr;
    // The journal the points go into while a procedure runs; none: no
    // journal is kept.
    MeasurementJournal* journal = nullptr;
    // The folder (ending in '/') the voltage calibration writes its protocol
    // into: the settings file's; empty: the current folder.
    std::string protocolFolder;
};

// After a measurement: when driver calls failed during it, their counts go
// into the picture's comment (and so into the info file) and the user is
// told that the points measured with substitutes are not measured values.
void ReportDriverFailures(MeasureContext& c);
// The counts of failed driver calls at the end of the comment (a full
// comment gives way at its end); nothing when none failed.
void AddDriverFailureNote(PictureInfo& info, const daq::DriverFailures& failures);

// --- sweep units ---

// The number of DAC readings of current i's board (readingMax - readingMin
// + 1), or 0 when the index or its board names nothing.
std::int32_t DacReadingCount(const daq::VirtualChannels& channels, int i);
// Sweep units per DAC reading: 65536 / N (integer division), 1 without a
// current.
std::int32_t SweepUnitsPerReading(const daq::VirtualChannels& channels, int i);
std::uint16_t SweepToReading(const daq::VirtualChannels& channels, int i, std::uint16_t value);
std::uint16_t ReadingToSweep(const daq::VirtualChannels& channels, int i, std::uint16_t reading);

// The scroll range of a current's row: R = N halved until below 32768.
std::int32_t RowScrollSpan(std::int32_t readings);

// Positions of a running sweep, held in 32 bits so that one that ran below
// 0 or above 65535 falls outside.
inline bool InsideSweep(std::uint32_t p, std::uint16_t start, std::uint16_t stop) {
    return (start <= p && p <= stop) || (stop <= p && p <= start);
}
// The next position: p plus a signed step, in 32 bits, so that a sweep
// running below 0 leaves it rather than wrapping to its top.
inline std::uint32_t Advance(std::uint32_t p, std::int32_t step) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(p) + step);
}

// The virtual voltages a procedure measures, in index order.
using VoltageList = std::array<std::int16_t, daq::kVirtualChannelCount>;
std::int32_t SignedStep(const SweepRange& sweep);
// Curve k of the first nv curves named after the k-th voltmeter of the list.
void NameCurvesAfterVoltmeters(CurveSet& picture, const daq::VirtualChannels& channels,
                               const VoltageList& voltages, int nv);
// |stop - start| / step + 1.
std::uint32_t SweepPositions(std::uint16_t start, std::uint16_t stop, std::uint16_t step);

// The procedures' conversion of a working sweep to DAC readings of the
// current i, in place (the step stays at least one reading).
void ConvertSweepToReadings(const daq::VirtualChannels& channels, int i, SweepRange& sweep);

} // namespace quorbit::measure
