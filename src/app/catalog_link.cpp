#include "app/catalog_link.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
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

// An interrupted run's id comes from its journal's bytes, so the same
// journal found twice (the program stopped again before it was removed) is
// one run.
std::string JournalRunId(const std::string& journalPath) {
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

const std::string& CatalogLink::SettingsText(Program& p) {
    auto fresh = std::make_unique<SettingsKey>();
    fresh->currents = p.daq.channels.VirtualCurrents;
    fresh->voltages = p.daq.channels.VirtualVoltages;
    // The averaging status changes with every reading; it is not a setting.
    daq::AveragingSettings averaging = p.daq.averaging;
    averaging.AveragingStatus = 0;
    static_assert(std::is_trivially_copyable_v<daq::AveragingSettings> &&
                  std::is_trivially_copyable_v<measure::IcHSettings> &&
                  sizeof(daq::AveragingSettings) + sizeof(measure::IcHSettings) <=
                      sizeof(SettingsKey::tables));
    std::memcpy(fresh->tables.data(), &averaging, sizeof averaging);
    std::memcpy(fresh->tables.data() + sizeof averaging, &p.icHSettings, sizeof p.icHSettings);
    if (key_ && std::memcmp(key_.get(), fresh.get(), sizeof(SettingsKey)) == 0)
        return settings_;
    DataFileContext context = p.MakeDataFileContext();
    settings_ = InfoSettingsText(context);
    key_ = std::move(fresh);
    return settings_;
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

void RecordMeasurement(Program& p, const measure::MeasurementDescriptor& descriptor) {
    if (!p.catalog)
        return;
    CatalogLink& link = *p.catalog;
    const CurveSet& picture = p.pictures.CurrentPicture;
    catalog::Record r = RunRecord(p, picture, catalog::NewId("r-"));
    // The picture's date is the end; the time spent runs back to the start.
    const std::int64_t ended = picture.info.date;
    r.fields["kind"] = descriptor.title;
    r.fields["status"] = "ended";
    r.fields["ended"] = std::to_string(ended);
    r.fields["started"] = std::to_string(ended - static_cast<std::int64_t>(picture.info.timeSpent));
    r.fields["settings"] = link.SettingsText(p);
    const daq::DriverFailures& f = p.daq.failures;
    r.fields["failures"] = daq::DriverFailureText(f);
    r.fields["failure_count"] = std::to_string(std::uint64_t{f.voltageReads} + f.currentWrites);
    link.pictureRun = r.fields["id"];
    link.pictureRunUnsaved = true;
    Submit(link, std::move(r));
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
    const std::string id = JournalRunId(journalPath);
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
    const std::string id = JournalRunId(journalPath);
    // The tool has made the recovered picture the current one.
    Submit(link, InterruptedRecord(p, journalPath, p.pictures.CurrentPicture, recovered, id));
    Submit(link, catalog::Record{"run_saved", {{"id", id}, {"path", datPath}}});
    catalog::DatDescription d;
    if (catalog::DescribeDat(datPath, d))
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
