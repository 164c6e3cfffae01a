// The program's link to the catalog: what it records when a measurement
// ends, a DAT file is saved or opened, an interrupted measurement's journal
// is found or written out, and an analysis of the picture gives a result.
// Each hook is one call from where the event happens; without a link (the
// tests, a program started without one) the hooks do nothing. Recording
// never holds the program up: the link's recorder writes in the background
// and queues what the catalog cannot take (catalog/recorder.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "catalog/recorder.h"
#include "daq/virtual_channels.h"
#include "measure/measurement.h"
#include "platform/fixed_text.h"

namespace quorbit::measure {
struct RecoveredMeasurement;
}

namespace quorbit::app {

class Program;

class CatalogLink {
public:
    // What the recorder's thread keeps of the settings between runs.
    struct SettingsText;

private:
    // What the end of a measurement reads, side by side (it finds them cold,
    // and each line more is a wait): the recorder, the text the recorder's
    // thread keeps (with a recorder of no thread, the caller's), whether
    // settings were handed over yet and the channel tables' count of writes
    // when they last were, the id drawn for the run, and what the Ic(H) and
    // averaging tables were when their text was made.
    alignas(64) std::unique_ptr<catalog::Recorder> recorder_;
    std::unique_ptr<SettingsText> lastText_;
    std::uint64_t sentChanges_ = 0;
    bool sentAny_ = false;
    bool constantsKnown_ = false;
    FixedText<40> reservedId_;
    std::array<unsigned char, 48> tablesKey_{};

public:
    CatalogLink(std::unique_ptr<catalog::Recorder> recorder, catalog::CatalogLocation where);
    // The recorder's thread finishes the records handed over first: they
    // read the link's texts.
    ~CatalogLink();
    CatalogLink(const CatalogLink&) = delete;
    CatalogLink& operator=(const CatalogLink&) = delete;

    // Where the catalog is, for the windows that read it.
    const catalog::CatalogLocation where;

    catalog::Recorder& recorder() { return *recorder_; }

    // The run (or file) the picture shows: what a Save links to and what
    // analysis results belong to; empty when neither.
    std::string pictureRun;
    // The picture holds a run not yet saved (so a Save marks it saved).
    bool pictureRunUnsaved = false;

    // The settings as an info file holds them, for the run that just
    // ended: the virtual channels, lent to the recorder's thread, which
    // copies them and puts them into words, and the Ic(H) and averaging
    // tables, put into words here. Null when both are those of the run
    // before: the recorder's thread keeps the text of the last ones it was
    // given, so a run measured with unchanged settings hands over nothing
    // for them, and the channels are not even read to see that they are
    // unchanged (their count of writes says so).
    struct SettingsSnapshot;
    // The snapshot belongs to the run's record, whose finisher hands it
    // back for the next one.
    SettingsSnapshot* ChangedSettings(Program& program);
    SettingsText& LastSettingsText() { return *lastText_; }

    // Ids for the runs of this program: a random part drawn once, then a
    // count.
    void NextRunId(FixedText<40>& out);
    // What stays the same for every run of this program, found at the
    // first: read by the recorder's thread, so a run only points to it.
    struct RunConstants {
        std::string host, boards;
        const std::string* driver = nullptr;
    };
    const RunConstants& Constants(Program& program);
    // The id of the measurement that starts now, drawn before its first
    // point so that its journal carries it; its end takes it (TakeRunId),
    // or a new one when none was drawn.
    const FixedText<40>& ReserveRunId();
    void TakeRunId(FixedText<40>& out);

private:
    std::string idBase_;
    std::uint64_t idCount_ = 0;
    RunConstants constants_;
};

// The front end's catalog window (File > "Catalog...").
class CatalogWindowPort {
public:
    virtual ~CatalogWindowPort() = default;
    // Shows the window (or raises the one open); false when it could not be
    // made.
    virtual bool ShowCatalog(Program& program) = 0;
};

// File > "Catalog...": the catalog window; 0 when there is no catalog (said
// so) or no window.
int CatalogCommand(Program& program);
// Opens a DAT file the catalog window names, as Open does with a chosen one.
int OpenCatalogFile(Program& program, const std::string& path);

// The link to the catalog the environment or the settings file names (see
// catalog/catalog_location.h). A catalog that cannot be opened still gives
// a link: its records wait in the queue. Null, with `refusal` saying why,
// when the setting itself is refused (a connection string with a password).
std::unique_ptr<CatalogLink> OpenCatalogLink(const std::string& settingsPath, bool background,
                                             std::string& refusal);

// Gives the program the link OpenCatalogLink makes for its settings file; a
// refusal is told through the program's messages. QUORBIT_CATALOG=none
// turns the catalog off.
void AttachCatalog(Program& program, bool background);
// At start-up, once the settings file is known: the link, when the front
// end asked for one.
void AttachCatalogAtStart(Program& program);

// A measurement is about to start: the id of the run its end will record is
// drawn now and given to the journal, so that the journal of a measurement
// that ended but was never saved, found after a crash, is filed under that
// same run (no id without a catalog).
void ReserveMeasurementRun(Program& program);
// A measurement ended with a picture (after the dialog closed).
void RecordMeasurement(Program& program, const measure::MeasurementDescriptor& descriptor);
// The DAT file at the path was saved ("save"), opened ("open") or added to
// the picture ("add", which does not make it the picture's file).
void RecordDatFile(Program& program, std::string_view event, std::string_view path);
// An interrupted measurement's journal was found; restored: its picture
// became the current one. A journal that names its run (the measurement
// ended, or at least started, with a catalog) is that run: one already
// recorded as ended stays one row.
void RecordInterrupted(Program& program, const std::string& journalPath,
                       const measure::RecoveredMeasurement& recovered, bool restored);
// The same, written out to a DAT file by the command-line tool, which made
// the recovered picture the current one.
void RecordRecoveredFile(Program& program, const std::string& journalPath,
                         const measure::RecoveredMeasurement& recovered,
                         const std::string& datPath);
// One result of an analysis of the picture, under the run or file it shows.
void RecordAnalysisResult(Program& program, std::string_view key, std::string_view value);
// Tells the user, once per outage, that the catalog is not being written.
void TellCatalogNotice(Program& program);

} // namespace quorbit::app
