#include "app/catalog_link.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <type_traits>

#include "app/file_commands.h"
#include "app/program.h"
#include "catalog/file_index.h"
#include "daq/analog_io.h"
#include "measure/journal.h"
#include "shell/message.h"

namespace quorbit::app {
namespace {

std::string BoardList(const daq::BoardTables& boards) {
    std::string out;
    auto add = [&out](const char* what, const daq::BoardInfo& b) {
        if (!out.empty())
            out += "; ";
        out += what;
        out += ' ';
        out += b.name.view();
        out += " (device " + std::to_string(b.device) + ")";
    };
    for (std::uint16_t i = 0; i < boards.dacCount && i < boards.DacBoards.size(); ++i)
        add("DAC", boards.DacBoards[i]);
    for (std::uint16_t i = 0; i < boards.adcCount && i < boards.AdcBoards.size(); ++i)
        add("ADC", boards.AdcBoards[i]);
    return out;
}

std::int64_t PointCount(const CurveSet& picture) {
    std::int64_t points = 0;
    for (std::uint16_t c = 0; c < picture.count; ++c)
        points += picture.curves[c].count;
    return points;
}

void Submit(CatalogLink& link, catalog::Record record) {
    link.recorder().Submit(std::move(record));
}

// The fields a run shares with its picture.
catalog::Record RunRecord(Program& p, const CurveSet& picture, std::string id) {
    catalog::Record r{"run", {}};
    const PictureInfo& info = picture.info;
    r.fields["id"] = std::move(id);
    r.fields["operator"] = p.options.UserName.view();
    r.fields["host"] = catalog::HostName();
    r.fields["driver"] = p.driverLibrary.Path();
    r.fields["boards"] = BoardList(p.boards);
    r.fields["chip"] = info.chipName.view();
    r.fields["circuit"] = info.circuitName.view();
    r.fields["graph"] = info.graphName.view();
    r.fields["comment"] = info.comment.view();
    r.fields["points"] = std::to_string(PointCount(picture));
    r.fields["curves"] = std::to_string(picture.count);
    return r;
}

// An interrupted run's id is the one its journal names: the id the
// measurement's end was (or would have been) recorded under, so that a
// measurement that ended and then lost its program is one run, and an
// "interrupted" record of a run already recorded as ended changes nothing
// (the catalog keeps the first record of an id). A journal naming no run
// (written without a catalog, or by an older program) gets its id from its
// bytes, so the same journal found twice is still one run.
std::string JournalRunId(const std::string& journalPath,
                         const measure::RecoveredMeasurement& recovered) {
    if (!recovered.runId.empty())
        return recovered.runId;
    const std::string sum = catalog::FileChecksum(journalPath);
    return sum.empty() ? catalog::NewId("r-") : "r-" + sum.substr(0, 32);
}

catalog::Record InterruptedRecord(Program& p, const std::string& journalPath,
                                  const CurveSet& picture,
                                  const measure::RecoveredMeasurement& recovered,
                                  const std::string& id) {
    catalog::Record r = RunRecord(p, picture, id);
    struct stat st {};
    r.fields["kind"] = picture.info.graphName.view();
    r.fields["status"] = "interrupted";
    if (::stat(journalPath.c_str(), &st) == 0)
        r.fields["ended"] = std::to_string(st.st_mtime); // its last flush
    r.fields["settings"] = recovered.settings;
    return r;
}

} // namespace

// Settings that changed, as the program handed them over to the recorder's
// thread. The channel tables are lent (daq::ChannelStore): that thread
// copies them into `channels` when it gets to the run, or the program does
// before it next writes them, so the run costs the program no copy of them.
// The Ic(H) and averaging tables' text is made by the program when they
// changed (`tablesNew`); otherwise the recorder's thread keeps the one it was
// given before, and likewise the channels' text when only the tables changed.
struct CatalogLink::SettingsSnapshot {
    explicit SettingsSnapshot(const daq::BoardTables& boards) : channels(boards) {}
    daq::VirtualChannels channels;
    const daq::ChannelStore* store = nullptr;
    bool channelsNew = false;
    bool tablesNew = false;
    std::string tables;
};

// The text of the settings last handed over, made and read by the
// recorder's thread only (by the caller, with a recorder of no thread).
struct CatalogLink::SettingsText {
    std::string channels;
    std::string tables;
    std::string text;
    // The last snapshot put into words, handed back for the program's next
    // one to be made in: its memory was allocated by the program's thread
    // and would be freed by this one, which makes a new allocation there
    // slow.
    std::atomic<SettingsSnapshot*> spare{nullptr};
    SettingsText() = default;
    SettingsText(const SettingsText&) = delete;
    SettingsText& operator=(const SettingsText&) = delete;
    ~SettingsText() { delete spare.load(); }
};

CatalogLink::CatalogLink(std::unique_ptr<catalog::Recorder> recorder,
                         catalog::CatalogLocation where)
    : recorder_(std::move(recorder)), lastText_(std::make_unique<SettingsText>()),
      where(std::move(where)) {}

CatalogLink::~CatalogLink() {
    recorder_.reset();
}

CatalogLink::SettingsSnapshot* CatalogLink::ChangedSettings(Program& p) {
    // The averaging status changes with every reading; it is not a setting.
    daq::AveragingSettings averaging = p.daq.averaging;
    averaging.AveragingStatus = 0;
    static_assert(std::is_trivially_copyable_v<daq::AveragingSettings> &&
                  std::is_trivially_copyable_v<measure::IcHSettings> &&
                  sizeof(daq::AveragingSettings) + sizeof(measure::IcHSettings) <=
                      sizeof(tablesKey_));
    std::array<unsigned char, sizeof(tablesKey_)> key{};
    std::memcpy(key.data(), &averaging, sizeof averaging);
    std::memcpy(key.data() + sizeof averaging, &p.icHSettings, sizeof p.icHSettings);
    // The tables' records are compared as bytes: a difference in padding
    // only makes a needless text, never a stale one. The channel tables are
    // not read at all: their count of writes tells whether they may have
    // changed (a write of the same values makes a needless text too).
    const std::uint64_t changes = p.daq.channelStore.Changes();
    const bool tablesNew = !sentAny_ || key != tablesKey_;
    const bool channelsNew = !sentAny_ || changes != sentChanges_;
    if (!tablesNew && !channelsNew)
        return nullptr;
    // Owned by the run's record until its finisher hands it back.
    SettingsSnapshot* made = lastText_->spare.exchange(nullptr, std::memory_order_acquire);
    if (made == nullptr)
        made = new SettingsSnapshot(p.boards);
    made->channelsNew = channelsNew;
    made->tablesNew = tablesNew;
    if (tablesNew) {
        DataFileContext context = p.MakeDataFileContext();
        made->tables = InfoTablesText(context);
        tablesKey_ = key;
    }
    if (channelsNew) {
        made->store = &p.daq.channelStore;
        p.daq.channelStore.Lend(made->channels);
        sentChanges_ = changes;
    }
    sentAny_ = true;
    return made;
}

void CatalogLink::NextRunId(FixedText<40>& out) {
    if (idBase_.empty())
        idBase_ = catalog::NewId("r-").substr(0, 2 + 16);
    // The base and the count in hexadecimal, 34 characters.
    char id[40];
    std::memcpy(id, idBase_.data(), idBase_.size());
    std::uint64_t n = ++idCount_;
    for (int i = 15; i >= 0; --i, n >>= 4)
        id[idBase_.size() + static_cast<std::size_t>(i)] = "0123456789abcdef"[n & 15];
    id[idBase_.size() + 16] = '\0';
    out.Assign(id);
}

const CatalogLink::RunConstants& CatalogLink::Constants(Program& p) {
    if (!constantsKnown_) {
        constants_.host = catalog::HostName();
        constants_.boards = BoardList(p.boards);
        // The library stays loaded while the program runs.
        constants_.driver = &p.driverLibrary.Path();
        constantsKnown_ = true;
    }
    return constants_;
}

const FixedText<40>& CatalogLink::ReserveRunId() {
    NextRunId(reservedId_);
    return reservedId_;
}

void CatalogLink::TakeRunId(FixedText<40>& out) {
    if (reservedId_.empty()) {
        NextRunId(out);
        return;
    }
    out = reservedId_;
    reservedId_.Assign("");
}

std::unique_ptr<CatalogLink> OpenCatalogLink(const std::string& settingsPath, bool background,
                                             std::string& refusal) {
    refusal.clear();
    const std::string setting = catalog::CatalogSetting(settingsPath);
    if (setting == "none")
        return nullptr;
    catalog::CatalogLocation where;
    if (!catalog::ResolveCatalogLocation(setting, where, refusal))
        return nullptr;
    auto open = [where](std::string& error) { return catalog::Catalog::Open(where, error); };
    auto recorder =
        std::make_unique<catalog::Recorder>(open, where.queuePath, where.shown, background);
    return std::make_unique<CatalogLink>(std::move(recorder), std::move(where));
}

void AttachCatalog(Program& p, bool background) {
    std::string refusal;
    std::unique_ptr<CatalogLink> link =
        OpenCatalogLink(std::string(p.SettingsPath.view()), background, refusal);
    if (!refusal.empty())
        ShowMessage(p.host, p.ui.mainWindow, "The catalog is not written: " + refusal, "Quorbit",
                    platform::mb::Ok | platform::mb::IconExclamation);
    p.catalog = std::move(link);
}

void AttachCatalogAtStart(Program& p) {
    if (p.catalogWanted && !p.catalog)
        AttachCatalog(p, true);
}

namespace {

constexpr std::size_t kKindLength = 63;

// What a run's record is made of, taken at the end of the measurement into
// one block that is copied whole into the record handed over (its texts
// packed, so only their bytes are copied), so that taking it costs the
// program next to nothing; the recorder's thread puts it into words.
struct EndedRun {
    FixedText<40> id;
    std::int64_t ended, started, points, curves;
    daq::DriverFailures failures;
    // New settings, null when they are those of the run before; the
    // finisher puts them into words in `lastSettings` and hands them back.
    CatalogLink::SettingsSnapshot* settings;
    CatalogLink::SettingsText* lastSettings;
    const CatalogLink::RunConstants* constants;
    // kind, operator, chip, circuit, graph and comment, one after another;
    // the kind is cut to kKindLength bytes as the catalog has always kept it.
    enum Text { Kind, Operator, Chip, Circuit, Graph, Comment, TextCount };
    std::array<std::uint16_t, TextCount> lengths;
    char texts[kKindLength + kUserNameSize + sizeof(PictureInfo::chipName) +
               sizeof(PictureInfo::circuitName) + sizeof(PictureInfo::graphName) +
               sizeof(PictureInfo::comment)];

    // Packs the texts in order; returns the block's bytes in use.
    std::size_t Pack(const std::array<std::string_view, TextCount>& all) {
        std::size_t used = 0;
        for (std::size_t t = 0; t < all.size(); ++t) {
            const std::size_t n = std::min(all[t].size(), sizeof texts - used);
            std::memcpy(texts + used, all[t].data(), n);
            lengths[t] = static_cast<std::uint16_t>(n);
            used += n;
        }
        return offsetof(EndedRun, texts) + used;
    }
    std::string Unpacked(Text which) const {
        std::size_t at = 0;
        for (int t = 0; t < which; ++t)
            at += lengths[static_cast<std::size_t>(t)];
        return std::string(texts + at, lengths[static_cast<std::size_t>(which)]);
    }
};
static_assert(std::is_trivially_copyable_v<EndedRun> && alignof(EndedRun) <= alignof(void*));

void FinishRun(catalog::Record& r, const void* data) {
    const EndedRun& run = *static_cast<const EndedRun*>(data);
    CatalogLink::SettingsText& last = *run.lastSettings;
    if (CatalogLink::SettingsSnapshot* settings = run.settings) {
        if (settings->channelsNew) {
            settings->store->TakeLoan(settings->channels);
            last.channels = InfoChannelsText(settings->channels);
        }
        if (settings->tablesNew)
            last.tables.swap(settings->tables);
        last.text = last.channels + last.tables;
        delete last.spare.exchange(settings, std::memory_order_acq_rel);
    }
    r.fields["id"] = run.id.view();
    r.fields["kind"] = run.Unpacked(EndedRun::Kind);
    r.fields["status"] = "ended";
    r.fields["ended"] = std::to_string(run.ended);
    r.fields["started"] = std::to_string(run.started);
    r.fields["operator"] = run.Unpacked(EndedRun::Operator);
    r.fields["host"] = run.constants->host;
    r.fields["driver"] = *run.constants->driver;
    r.fields["boards"] = run.constants->boards;
    r.fields["chip"] = run.Unpacked(EndedRun::Chip);
    r.fields["circuit"] = run.Unpacked(EndedRun::Circuit);
    r.fields["graph"] = run.Unpacked(EndedRun::Graph);
    r.fields["comment"] = run.Unpacked(EndedRun::Comment);
    r.fields["points"] = std::to_string(run.points);
    r.fields["curves"] = std::to_string(run.curves);
    r.fields["settings"] = last.text;
    r.fields["failures"] = daq::DriverFailureText(run.failures);
    r.fields["failure_count"] =
        std::to_string(std::uint64_t{run.failures.voltageReads} + run.failures.currentWrites);
}

} // namespace

void ReserveMeasurementRun(Program& p) {
    p.journal.SetRunId(p.catalog ? std::string(p.catalog->ReserveRunId().view()) : std::string());
}

void RecordMeasurement(Program& p, const measure::MeasurementDescriptor& descriptor) {
    if (!p.catalog)
        return;
    CatalogLink& link = *p.catalog;
    const CurveSet& picture = p.pictures.CurrentPicture;
    const PictureInfo& info = picture.info;
    // Made where the recorder's thread reads it: only what Pack fills is read.
    EndedRun& run = *new (link.recorder().Place(sizeof(EndedRun))) EndedRun;
    link.TakeRunId(run.id);
    // The picture's date is the end; the time spent runs back to the start.
    run.ended = info.date;
    run.started = info.date - static_cast<std::int64_t>(info.timeSpent);
    run.points = PointCount(picture);
    run.curves = picture.count;
    run.failures = p.daq.failures;
    run.settings = link.ChangedSettings(p);
    run.lastSettings = &link.LastSettingsText();
    run.constants = &link.Constants(p);
    const std::size_t size =
        run.Pack({std::string_view(descriptor.title).substr(0, kKindLength),
                  p.options.UserName.view(), info.chipName.view(), info.circuitName.view(),
                  info.graphName.view(), info.comment.view()});
    link.pictureRun = run.id.view();
    link.pictureRunUnsaved = true;
    link.recorder().SubmitPlaced(catalog::Record{"run", {}}, &FinishRun, size);
    TellCatalogNotice(p);
}

void RecordDatFile(Program& p, std::string_view event, std::string_view path) {
    if (!p.catalog)
        return;
    CatalogLink& link = *p.catalog;
    catalog::DatDescription d;
    if (!catalog::DescribeDat(std::string(path), d))
        return;
    const bool save = event == "save";
    const std::string runId = save && link.pictureRunUnsaved ? link.pictureRun : std::string();
    catalog::Record file = catalog::FileRecord(d, std::string(event), runId,
                                               static_cast<std::int64_t>(std::time(nullptr)),
                                               std::string(p.options.UserName.view()));
    if (!runId.empty()) {
        Submit(link, catalog::Record{"run_saved", {{"id", runId}, {"path", d.path}}});
        link.pictureRunUnsaved = false;
    } else if (event == "open") {
        link.pictureRun = file.fields["id"];
        link.pictureRunUnsaved = false;
    }
    Submit(link, std::move(file));
    TellCatalogNotice(p);
}

void RecordInterrupted(Program& p, const std::string& journalPath,
                       const measure::RecoveredMeasurement& recovered, bool restored) {
    if (!p.catalog)
        return;
    CatalogLink& link = *p.catalog;
    const std::string id = JournalRunId(journalPath, recovered);
    Submit(link, InterruptedRecord(p, journalPath, recovered.picture, recovered, id));
    if (restored) {
        link.pictureRun = id;
        link.pictureRunUnsaved = true;
    }
    TellCatalogNotice(p);
}

void RecordRecoveredFile(Program& p, const std::string& journalPath,
                         const measure::RecoveredMeasurement& recovered,
                         const std::string& datPath) {
    if (!p.catalog)
        return;
    CatalogLink& link = *p.catalog;
    const std::string id = JournalRunId(journalPath, recovered);
    // The tool has made the recovered picture the current one.
    Submit(link, InterruptedRecord(p, journalPath, p.pictures.CurrentPicture, recovered, id));
    catalog::DatDescription d;
    const bool described = catalog::DescribeDat(datPath, d);
    Submit(link,
           catalog::Record{"run_saved", {{"id", id}, {"path", described ? d.path : datPath}}});
    if (described)
        Submit(link, catalog::FileRecord(d, "save", id,
                                         static_cast<std::int64_t>(std::time(nullptr)),
                                         std::string(p.options.UserName.view())));
    TellCatalogNotice(p);
}

void RecordAnalysisResult(Program& p, std::string_view key, std::string_view value) {
    if (!p.catalog || p.catalog->pictureRun.empty())
        return;
    Submit(*p.catalog, catalog::Record{"analysis",
                                       {{"run_id", p.catalog->pictureRun},
                                        {"key", std::string(key)},
                                        {"value", std::string(value)}}});
}

int CatalogCommand(Program& p) {
    if (!p.catalog) {
        ShowMessage(p.host, p.ui.mainWindow,
                    "No catalog is written: QUORBIT_CATALOG is \"none\", or the catalog's "
                    "setting was refused at start-up.",
                    "Catalog", platform::mb::Ok | platform::mb::IconAsterisk);
        return 0;
    }
    if (!p.catalogWindow)
        return 0;
    return p.catalogWindow->ShowCatalog(p) ? 1 : 0;
}

int OpenCatalogFile(Program& p, const std::string& path) {
    platform::FileDialogResult chosen;
    chosen.chosen = true;
    chosen.path = path;
    const std::size_t slash = path.rfind('/');
    chosen.fileOffset = slash == std::string::npos ? 0 : slash + 1;
    return OpenChosenFile(p, chosen, false);
}

void TellCatalogNotice(Program& p) {
    if (!p.catalog)
        return;
    if (const auto notice = p.catalog->recorder().TakeNotice())
        ShowMessage(p.host, p.ui.mainWindow, *notice, "Quorbit",
                    platform::mb::Ok | platform::mb::IconExclamation);
}

} // namespace quorbit::app
