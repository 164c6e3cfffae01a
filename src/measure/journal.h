// The journal of a running measurement: every point goes into a recovery
// file beside the settings file, on the disk at least once a second (also
// while a driver call hangs) and whenever a curve stops growing, together
// with the picture info, the curve names, the driver failures so far and
// the channel and averaging settings that an info file keeps. When the
// procedure ends, the journal is replaced by the finished picture and stays
// until that picture is on disk as a DAT file (or is given up): a save that
// fails loses nothing. After a crash the next start finds it and offers the
// picture back.
//
// A journal in use is locked (an advisory lock, which the kernel drops when
// the process dies): a second program or tool on the same settings file
// sees that a measurement is running and never offers, recovers or removes
// that journal.
//
// A procedure attaches with one call per point it stores: JournalPoint(c,
// curve, index) after writing point `index` of curve `curve` of
// CurrentPicture (a sweep that takes a row of points side by side, one per
// voltmeter, hands the row to the journal's Points at once). The
// measurement dialog opens and ends the journal around the procedure, so
// procedures do nothing else.
//
// The file is text, one record a line: "P curve index xxxxxxxx yyyyyyyy"
// (the bits of the two floats in hexadecimal), "N curve name", "L curve
// bits" (the curve's level, an I-V family's Sweep 2 current), "I ..." (the
// picture info, tab-separated), "F reads writes" (the failed driver calls
// so far), and once, after the first line, "S length" followed by the
// settings as profile text, then "R id" (the catalog's id of the
// measurement's run, when the program keeps a catalog). A point taken
// again is written again; the last one counts. A reader skips a record it
// does not know, so older readers read newer journals.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "curves/curve_store.h"
#include "curves/picture_info.h"
#include "daq/analog_io.h"

namespace quorbit::measure {

struct MeasureContext;
class LeftJournal;

// The recovery file for a settings file: "kyn.ini" -> "kyn.journal" in the
// same folder.
std::string JournalPathFor(std::string_view settingsPath);

// The file calls a journal makes; tests put failing ones in.
struct JournalFileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size) = nullptr;
    int (*sync)(int fd) = nullptr;
};

class MeasurementJournal {
public:
    MeasurementJournal() = default;
    // Closes the file and lets its lock go, but leaves it on the disk: a
    // process that ends before its picture was saved leaves it to be
    // recovered.
    ~MeasurementJournal();
    MeasurementJournal(const MeasurementJournal&) = delete;
    MeasurementJournal& operator=(const MeasurementJournal&) = delete;

    // Where the journal goes; empty: no journal is kept.
    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    void SetFileCalls(JournalFileCalls calls) { calls_ = calls; }
    // The catalog's id of the run the next measurement makes (empty: none),
    // written into its journal from the start, so that the journal found
    // after a crash is filed under the same run as the measurement's end.
    void SetRunId(std::string id) { runId_ = std::move(id); }

    // Starts a journal for a measurement into `picture` (replacing an old
    // journal of this process or one a crash left). When the file cannot be
    // made, or another process measures with these settings, the user is
    // told once and the measurement runs without a journal (false).
    bool Begin(const CurveSet& picture, daq::DaqState& daq, std::uint32_t now);
    // Point `index` of curve `curve`, as the picture holds it now.
    void Point(const CurveSet& picture, std::uint16_t curve, std::uint16_t index,
               std::uint32_t now) {
        Points(picture, curve, 1, index, now);
    }
    // Point `index` of `count` curves from `firstCurve` on, taken side by
    // side (one per voltmeter), in the order of the curves. The lines go
    // into a buffer that a writer thread puts on the disk; the caller only
    // formats them.
    void Points(const CurveSet& picture, std::uint16_t firstCurve, std::uint16_t count,
                std::uint16_t index, std::uint32_t now) {
        if (!recording_)
            return;
        if ((index == 0 && lastIndex_ > 0) || now - lastFlush_ >= kFlushEveryMs) [[unlikely]] {
            PointsFlushing(picture, firstCurve, count, index, now);
            return;
        }
        AppendPoints(picture, firstCurve, count, index);
    }
    // The same, for a procedure that stores a row itself: Row(count) gives
    // room for `count` points, the procedure puts each point it stored
    // into it with RowPoint, and RowDone publishes them. Only points the
    // picture holds at `index` may be put in.
    // Row gives null when the journal no longer records (given up).
    char* Row(std::uint16_t count) {
        return recording_ ? Reserve(std::size_t{count} * kPointEntry) : nullptr;
    }
    static char* RowPoint(char* out, std::uint16_t curve, std::uint16_t index, CurvePoint point) {
        *out = kPointTag;
        std::memcpy(out + 1, &curve, 2);
        std::memcpy(out + 3, &index, 2);
        std::memcpy(out + 5, &point, 8);
        return out + kPointEntry;
    }
    void RowDone(const CurveSet& picture, char* end, std::uint16_t firstCurve,
                 std::uint16_t count, std::uint16_t index, std::uint32_t now) {
        if ((index == 0 && lastIndex_ > 0) || now - lastFlush_ >= kFlushEveryMs) [[unlikely]] {
            // Rare: the end of a round of curves or a flush due; the row goes
            // in the ordinary way.
            PointsFlushing(picture, firstCurve, count, index, now);
            return;
        }
        Publish(end);
        lastIndex_ = index;
    }
    // The procedure ended (normally or not): the journal now holds the
    // finished picture and stays, locked, until Discard. A picture without
    // points leaves no journal.
    void End();
    // The picture is on disk (or the user gave it up): the journal goes.
    void Discard();
    // Takes over a journal found at start whose picture was restored: it
    // stays, locked, until Discard.
    void Keep(LeftJournal& found);
    // Points go into the journal now.
    bool active() const { return recording_; }
    // A journal file of this process is on the disk (recording or kept).
    bool holdsFile() const { return fd_ >= 0; }

    // Puts what was journalled so far on the disk (tests and the end of a
    // curve).
    void Flush(const CurveSet& picture);

    static constexpr std::uint32_t kFlushEveryMs = 1000;
    // The writer thread's own cadence, on the real clock: points wait at
    // most this long in memory while the procedure is stuck in a call.
    static constexpr int kWriterPeriodMs = 250;

private:
    // A piece of the text on its way to the disk. The procedure's thread
    // fills it and publishes how far; the writer takes what is published.
    struct Chunk {
        explicit Chunk(std::size_t size) : data(new char[size]), capacity(size) {}
        std::unique_ptr<char[]> data;
        std::size_t capacity;
        std::atomic<std::size_t> filled{0};
        std::size_t written = 0; // under mutex_
    };

    void PointsFlushing(const CurveSet& picture, std::uint16_t firstCurve, std::uint16_t count,
                        std::uint16_t index, std::uint32_t now);
    // A point goes into the buffer as it is held (kPointEntry bytes: a tag,
    // the curve, the index and the two floats); the writer turns it into
    // its line, so that a point costs the procedure a copy.
    void AppendPoints(const CurveSet& picture, std::uint16_t firstCurve, std::uint16_t count,
                      std::uint16_t index) {
        char* out = Reserve(std::size_t{count} * kPointEntry);
        for (std::uint32_t c = firstCurve; c < std::uint32_t{firstCurve} + count; ++c) {
            if (c < picture.count && index < picture.curves[c].count) [[likely]]
                out = RowPoint(out, static_cast<std::uint16_t>(c), index,
                               picture.curves[c].points[index]);
        }
        Publish(out);
        lastIndex_ = index;
    }
    static char* PointLine(char* out, std::uint16_t curve, std::uint16_t index,
                           const CurvePoint& p);
    char* Reserve(std::size_t bytes) {
        if (cur_ == nullptr || cur_->capacity - filled_ < bytes) [[unlikely]]
            NewChunk(bytes);
        return cur_->data.get() + filled_;
    }
    void Publish(const char* end) {
        filled_ = static_cast<std::size_t>(end - cur_->data.get());
        cur_->filled.store(filled_, std::memory_order_release);
    }
    // A text record: a tag, its length, its bytes.
    void Append(std::string_view text);
    // The lines of the entries in [from, to) of a chunk, into text_.
    void FormatEntries(const char* from, const char* to);
    void NewChunk(std::size_t bytes);
    // Keeps a chunk that is on the disk for the next NewChunk (a few, and
    // only of the usual size). Called with listMutex_ held.
    void SpareLocked(std::unique_ptr<Chunk> chunk);
    void AppendNamesInfoAndFailures(const CurveSet& picture);
    // Writes what is published and syncs; gives the journal up when either
    // fails. Called with the mutex held.
    void WriteOutLocked();
    void GiveUpLocked();
    void SayGivenUp();
    void StopWriter();
    void ResetBuffers();
    // The whole picture as one journal, put in place of the file at path_.
    // The new file's descriptor (locked), or -1 with errno set.
    int WriteWhole(const CurveSet& picture, bool withPicture);

    std::string path_;
    std::string runId_;
    JournalFileCalls calls_;
    int fd_ = -1;
    bool recording_ = false; // points go into the file
    bool begun_ = false;     // between Begin and End
    const CurveSet* picture_ = nullptr;
    const daq::DaqState* daq_ = nullptr;
    platform::Host* host_ = nullptr;
    platform::WindowHandle owner_{};
    std::string settings_;
    std::uint32_t lastFlush_ = 0;
    std::uint16_t lastIndex_ = 0; // the index of the point journalled last
    std::vector<std::string> names_;
    std::vector<float> levels_; // each curve's level as journalled last
    std::string info_;
    daq::DriverFailures failures_;

    // mutex_ guards the file and the writer's state; listMutex_ only the
    // lists of chunks, held for a moment by either thread (never across a
    // write), once per chunk by the procedure.
    std::mutex mutex_;
    std::mutex listMutex_;
    std::condition_variable wake_;
    bool stopWriter_ = false;          // under the mutex
    std::atomic<bool> givenUp_{false}; // a write or sync failed
    int givenUpErrno_ = 0;             // under the mutex
    std::deque<std::unique_ptr<Chunk>> chunks_; // under listMutex_
    std::vector<std::unique_ptr<Chunk>> spare_;  // under listMutex_
    Chunk* cur_ = nullptr;   // the chunk the procedure fills (its thread only)
    std::size_t filled_ = 0; // how far, as published
    std::thread writer_;

    static constexpr std::size_t kLongestPointLine = 2 + 5 + 1 + 5 + 2 * 9 + 1;
    static constexpr char kPointTag = 'p', kTextTag = 't';
    static constexpr std::size_t kPointEntry = 1 + 2 + 2 + 8;
    std::string text_; // the writer's lines on their way out (under the mutex)
    static constexpr std::size_t kChunkSize = 64 * 1024;
    // Enough for a fast sweep's points between two of the writer's turns
    // without taking new memory; more is given back.
    static constexpr std::size_t kSpareChunks = 32;
};

// What a journal holds once read back.
struct RecoveredMeasurement {
    CurveSet picture;
    std::string settings; // the channel and averaging settings as profile text
    std::uint32_t points = 0;
    // The driver calls that failed during the measurement; their count is
    // also in the picture's comment, as a finished measurement notes it.
    daq::DriverFailures failures;
    // The catalog's id of the measurement's run; empty when the journal
    // names none (written without a catalog, or by an older program).
    std::string runId;
};

// Reads a journal's bytes piece by piece, in any pieces: only complete
// lines count (a last line cut by the crash is left out), and memory
// follows the points and names read, never a count a line merely claims.
class JournalReader {
public:
    void Feed(std::string_view bytes);
    // False when the bytes are not a journal or memory ran out.
    bool Finish(RecoveredMeasurement& out);

private:
    void Line(std::string_view line);

    bool magicSeen_ = false;
    bool notJournal_ = false; // the first line is not the journal's
    bool broken_ = false;     // a record that nothing after can be read past
    std::string line_;        // the line being gathered
    bool skipping_ = false;   // inside a line too long to be a record
    std::size_t settingsLeft_ = 0;
    bool inSettings_ = false;
    std::string settings_;
    std::string runId_;
    std::vector<std::string> names_;
    std::vector<float> levels_;
    std::vector<std::vector<CurvePoint>> curves_;
    PictureInfo info_;
    daq::DriverFailures failures_;
    std::uint32_t points_ = 0;
};

// Reads a journal; false when the file is missing or not a journal.
bool ReadJournal(const std::string& path, RecoveredMeasurement& out);

// A journal found beside a settings file, held locked while it is looked
// at, so that no measurement can start on it meanwhile.
class LeftJournal {
public:
    enum class State {
        None,  // no journal there
        InUse, // a measurement that runs now keeps it
        Left,  // a process that ended left it
    };
    LeftJournal() = default;
    ~LeftJournal();
    LeftJournal(const LeftJournal&) = delete;
    LeftJournal& operator=(const LeftJournal&) = delete;

    State Open(const std::string& path);
    // What it holds; false when it is not a journal.
    bool Read(RecoveredMeasurement& out);
    // Removes the file (when it is still the one opened) and lets it go.
    void Remove();
    // The locked descriptor, given away (-1 when none is held).
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// What the second program or tool says when a journal is in use.
std::string JournalInUseText(const std::string& path);

// Puts the recovered settings back into the live channels and averaging
// settings.
void RestoreJournalSettings(const RecoveredMeasurement& recovered, daq::DaqState& daq);

// The hook of the procedures: journals point `index` of curve `curve` of
// CurrentPicture when a journal is open, on the host's clock.
void JournalPoint(MeasureContext& c, std::uint16_t curve, std::uint16_t index);
// Whether points go into a journal now.
bool Journalling(const MeasureContext& c);

} // namespace quorbit::measure
