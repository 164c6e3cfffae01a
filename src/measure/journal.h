// The journal of a running measurement: every point goes into a recovery
// file beside the settings file, flushed to the disk at least once a second
// and whenever a curve stops growing, together with the picture info, the
// curve names and the channel and averaging settings that an info file
// keeps. A measurement that ends normally removes the file; after a crash
// the next start finds it and offers the interrupted picture back.
//
// A procedure attaches with one call per point it stores: JournalPoint(c,
// curve, index) after writing point `index` of curve `curve` of
// CurrentPicture (a sweep that takes a row of points side by side, one per
// voltmeter, hands the row to the journal's Points at once). The
// measurement dialog opens and closes the journal around the procedure, so
// procedures do nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_store.h"
#include "curves/picture_info.h"

namespace quorbit::daq {
struct DaqState;
}

namespace quorbit::measure {

struct MeasureContext;

// The recovery file for a settings file: "kyn.ini" -> "kyn.journal" in the
// same folder.
std::string JournalPathFor(std::string_view settingsPath);

class MeasurementJournal {
public:
    MeasurementJournal() = default;
    ~MeasurementJournal();
    MeasurementJournal(const MeasurementJournal&) = delete;
    MeasurementJournal& operator=(const MeasurementJournal&) = delete;

    // Where the journal goes; empty: no journal is kept.
    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }

    // Starts a journal of the picture (replacing any old file); false when
    // the file cannot be made, and the measurement then runs without one.
    bool Begin(const CurveSet& picture, daq::DaqState& daq, std::uint32_t now);
    // Point `index` of curve `curve`. What is journalled is the point as
    // the picture holds it at the next flush (a point taken again is
    // written as it was taken last); until then the journal only notes
    // which point it was, so that a point costs the measurement next to
    // nothing.
    void Point(const CurveSet& picture, std::uint16_t curve, std::uint16_t index,
               std::uint32_t now) {
        Points(picture, curve, 1, index, now);
    }
    // Point `index` of `count` curves from `firstCurve` on, taken side by
    // side (one per voltmeter), in the order of the curves.
    void Points(const CurveSet& picture, std::uint16_t firstCurve, std::uint16_t count,
                std::uint16_t index, std::uint32_t now) {
        if (fd_ < 0)
            return;
        if ((index == 0 && lastIndex_ > 0) || now - lastFlush_ >= kFlushEveryMs ||
            held_.size() == held_.capacity()) [[unlikely]] {
            PointsFlushing(picture, firstCurve, count, index, now);
            return;
        }
        held_.push_back({firstCurve, count, index});
        lastIndex_ = index;
    }
    // The measurement ended (normally or not): the file is removed.
    void End();
    bool active() const { return fd_ >= 0; }

    // Flushes what was journalled so far (tests and the end of a curve).
    void Flush(const CurveSet& picture);

    static constexpr std::uint32_t kFlushEveryMs = 1000;

private:
    // Points when a flush may be due or the held rows need more room.
    void PointsFlushing(const CurveSet& picture, std::uint16_t firstCurve, std::uint16_t count,
                        std::uint16_t index, std::uint32_t now);
    void WriteNamesAndInfo(const CurveSet& picture);

    std::string path_;
    int fd_ = -1;
    std::string pending_;
    std::uint32_t lastFlush_ = 0;
    // The points journalled since the last flush: point `index` of `count`
    // curves from `firstCurve` on.
    struct HeldRow {
        std::uint16_t firstCurve;
        std::uint16_t count;
        std::uint16_t index;
    };
    std::vector<HeldRow> held_;
    std::uint16_t lastIndex_ = 0; // the index of the point journalled last
    std::vector<std::string> names_;
    std::string info_;
};

// What a journal holds once read back.
struct RecoveredMeasurement {
    CurveSet picture;
    std::string settings; // the channel and averaging settings as profile text
    std::uint32_t points = 0;
};

// Reads a journal; a last line cut by the crash is left out. False when the
// file is missing or not a journal.
bool ReadJournal(const std::string& path, RecoveredMeasurement& out);

// Puts the recovered settings back into the live channels and averaging
// settings.
void RestoreJournalSettings(const RecoveredMeasurement& recovered, daq::DaqState& daq);

// The hook of the procedures: journals point `index` of curve `curve` of
// CurrentPicture when a journal is open, on the host's clock.
void JournalPoint(MeasureContext& c, std::uint16_t curve, std::uint16_t index);
// Whether points go into a journal now.
bool Journalling(const MeasureContext& c);

} // namespace quorbit::measure
