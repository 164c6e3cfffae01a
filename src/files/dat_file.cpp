#include "files/dat_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "daq/analog_io.h"
#include "files/dat_lines.h"
#include "files/dat_points.h"
#include "files/number_text.h"
#include "files/point_append.h"
#include "files/profile_text.h"
#include "files/text_source.h"
#include "settings/ini_file.h"
#include "settings/settings_file.h"
#include "shell/atomic_file.h"
#include "shell/date_text.h"
#include "shell/error_report.h"
#include "shell/message.h"
#include "shell/unit_prefix.h"

namespace quorbit {

namespace mb = platform::mb;

namespace {

constexpr const char* kModule = "files";
constexpr std::string_view kPictureInfo = "Picture Info";
constexpr std::string_view kSetup = "Setup";
constexpr std::string_view kSettings = "Settings";
constexpr std::size_t kWorkingPathChars = 511;
// Limit for a comment rebuilt by Reader::ReadMetadata; the two characters of each line end count
// towards it.
constexpr std::size_t kCommentChars = 511;

// Joins the parts without any separator: "Comment" and 3 give "Comment3", while "Current", 2 and
// "Gain" give "Current2Gain". The reading side builds its keys the same way, so a change here
// makes older info files unreadable.
std::string Numbered(std::string_view prefix, unsigned i, std::string_view suffix = {}) {
    std::string key(prefix);
    key += std::to_string(i);
    key += suffix;
    return key;
}

// The info file's keys of the virtual channels, with %d the index.
std::string ChannelKey(const char* before, unsigned i, const char* after) {
    return Numbered(before, i, after);
}

// Returns the text that FormatSettingValue puts into its output argument, so that a value can be
// formatted inside a call of Write.
template <typename T> std::string Formatted(const char* format, T value) {
    std::string text;
    FormatSettingValue(text, format, value);
    return text;
}

// ---- writing ----

// An info file the user made read-only is not replaced (POSIX would let
// us: only the folder's permission counts there, but the user marked the
// file to protect it). A file on a read-only file system is not marked by
// anyone: the save then fails with the system's reason.
bool InfoFileIsReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & S_IWUSR) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0 && errno != EROFS;
}

// Collects the keys of a fresh info file.
class InfoWriter {
public:
    void Write(std::string_view section, std::string_view key, std::string_view value) {
        builder_.Write(section, key, value);
    }
    std::string Text() const { return builder_.Text(); }

private:
    ProfileBuilder builder_;
};

// Lines of the comment: split at carriage returns (a line feed right after
// one belongs to it) and at line feeds alone, which editors on this system
// write; a final line end makes no empty last line.
std::vector<std::string> CommentLines(std::string_view comment) {
    // "a\r\nb\n\nc" gives the four lines "a", "b", "" and "c": empty lines inside the comment are
    // kept, and an empty comment gives no lines.
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < comment.size(); ++i) {
        const char c = comment[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the line feed of a pair, which would otherwise count as a second, empty
            // line.
            if (c == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The comment is stored as one key per line, Comment0, Comment1 and so on, and CommentLines tells
// the reader how many of them to ask for.
void WritePictureInfo(InfoWriter& w, const PictureInfo& info) {
    w.Write(kPictureInfo, "KYN_Version", Formatted("%.2f", kProgramVersion));
    w.Write(kPictureInfo, "Date&TimeBin", Formatted("%lu", info.date));
    w.Write(kPictureInfo, "TimeSpent", Formatted("%.3f", static_cast<double>(info.timeSpent)));
    std::string date;
    DateText(date, info.date);
    w.Write(kPictureInfo, "Date&Time", date);
    w.Write(kPictureInfo, "GraphName", info.graphName.view());
    w.Write(kPictureInfo, "Designer", info.designer.view());
    w.Write(kPictureInfo, "ChipName", info.chipName.view());
    w.Write(kPictureInfo, "CircuitName", info.circuitName.view());
    const std::vector<std::string> lines = CommentLines(info.comment.view());
    for (std::size_t i = 0; i < lines.size(); ++i)
        w.Write(kPictureInfo, Numbered("Comment", static_cast<unsigned>(i)), lines[i]);
    w.Write(kPictureInfo, "CommentLines", Formatted("%u", static_cast<std::int32_t>(lines.size())));
    w.Write(kPictureInfo, "UnitX", info.xUnit.view());
    w.Write(kPictureInfo, "UnitY", info.yUnit.view());
}

// A null pointer in the context means that the caller does not have that setting, and its key is
// left out. ScaleAuto and the four limits are not among the keys WantInfoKeys asks for: reading
// switches auto scale on instead.
void WriteSetup(InfoWriter& w, const DataFileContext& c) {
    if (c.AutoScale != nullptr)
        w.Write(kSetup, "ScaleAuto", Formatted("%d", static_cast<std::int16_t>(*c.AutoScale)));
    const std::pair<const char*, const float*> range[] = {
        {"FixedViewScaleMinX", c.FixedViewScaleMinX},
        {"FixedViewScaleMaxX", c.FixedViewScaleMaxX},
        {"FixedViewScaleMinY", c.FixedViewScaleMinY},
        {"FixedViewScaleMaxY", c.FixedViewScaleMaxY},
    };
    for (const auto& [key, value] : range)
        if (value != nullptr)
            w.Write(kSetup, key, Formatted("%f", static_cast<double>(*value)));
    if (c.SwapXY_Axes != nullptr)
        w.Write(kSetup, "SwapXY_Axes", Formatted("%d", static_cast<std::int16_t>(*c.SwapXY_Axes)));
    if (c.RescalePlotAfterMeasurement != nullptr)
        w.Write(kSetup, "RescalePlotAfterMeasurement",
                Formatted("%d", static_cast<std::int16_t>(*c.RescalePlotAfterMeasurement)));
}

void WriteCurveList(InfoWriter& w, const CurveSet& picture) {
    w.Write(kPictureInfo, "NumberOfCurves", Formatted("%u", std::int32_t{picture.count}));
    for (unsigned i = 0; i < picture.count; ++i) {
        const Curve& curve = picture.curves[i];
        w.Write(kPictureInfo, Numbered("NumberOfPointsInCurve", i),
                Formatted("%u", std::int32_t{curve.count}));
        w.Write(kPictureInfo, Numbered("NameOfCurve", i), curve.name.view());
    }
    // The Sweep 2 current of each curve of a family, in amperes, for the
    // map view; a picture whose curves carry none writes no such keys, and
    // readers that do not know them pass them by.
    bool levels = false;
    for (unsigned i = 0; i < picture.count; ++i)
        levels = levels || picture.curves[i].parameter != 0.0f;
    for (unsigned i = 0; levels && i < picture.count; ++i)
        w.Write(kPictureInfo, Numbered(kCurveLevelKey, i),
                Formatted("%.8G", static_cast<double>(picture.curves[i].parameter)));
}

void WriteChannels(InfoWriter& w, const daq::VirtualChannels& channels) {
    // Eight significant digits, so that a float widened to double does not show its binary tail:
    // 0.1f becomes 0.1, not 0.10000000149.
    auto real = [](float v) { return Formatted("%-.8G", static_cast<double>(v)); };
    for (unsigned i = 0; i < daq::kVirtualChannelCount; ++i) {
        const daq::VirtualCurrent& c = channels.VirtualCurrents[i];
        w.Write(kSettings, ChannelKey("Current", i, "Gain"), real(c.ADCGain));
        w.Write(kSettings, ChannelKey("Current", i, "ExtGain"), real(c.extGain));
        w.Write(kSettings, ChannelKey("GetCurrent", i, "Input"), Formatted("%d", c.ADCChan));
        w.Write(kSettings, ChannelKey("GetCurrentR", i, ""), real(c.R));
        w.Write(kSettings, ChannelKey("KindOfCurrent", i, ""), Formatted("%d", c.kind));
        w.Write(kSettings, ChannelKey("AboutCurrent", i, ""), c.comment.view());
    }
    for (unsigned i = 0; i < daq::kVirtualChannelCount; ++i) {
        const daq::VirtualVoltage& v = channels.VirtualVoltages[i];
        w.Write(kSettings, ChannelKey("Voltage", i, "Gain"), real(v.ADCGain));
        w.Write(kSettings, ChannelKey("Voltage", i, "ExtGain"), real(v.extGain));
        w.Write(kSettings, ChannelKey("GetVoltage", i, "Input"), Formatted("%d", v.ADCChan));
        w.Write(kSettings, ChannelKey("KindOfVoltage", i, ""), Formatted("%d", v.kind));
        w.Write(kSettings, ChannelKey("AboutVoltage", i, ""), v.comment.view());
    }
}

// What ties an info file to the DAT file it was saved with: the DAT file's
// size and its CRC-32 (that of zlib, gzip and PNG). A new DAT file beside an
// old info file - a save killed between the two renames, or two saves of one
// name at once - is then recognised instead of being read with the other
// file's curve counts. Readers that do not know the keys skip them.
struct DatSignature {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};
constexpr std::string_view kDatSizeKey = "DatFileSize";
constexpr std::string_view kDatCrcKey = "DatFileCRC32";

// libdeflate's CRC-32 is zlib's, several times quicker: the signature is
// made at every save and checked at every open of a large file.
void AddToSignature(DatSignature& s, const char* text, std::size_t size) {
    s.crc = ::libdeflate_crc32(s.crc, text, size);
    s.size += size;
}

void WriteSignature(InfoWriter& w, const DatSignature& s) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(s.crc));
    w.Write(kPictureInfo, kDatSizeKey, std::to_string(s.size));
    w.Write(kPictureInfo, kDatCrcKey, crc);
}

// The lines of the DAT file, into the temporary file of the writer.
bool WriteDatLines(AtomicFileWriter& file, const CurveSet& picture, const DataFileOptions& options,
                   DatSignature& signature) {
    bool ok = true;
    auto write = [&](const char* text, std::size_t size) {
        if (ok && size > 0) {
            ok = file.Write(std::string_view(text, size));
            AddToSignature(signature, text, size);
        }
        return ok;
    };
    FormatDatText(picture, options, write, DatFormatThreads());
    return ok;
}

// ---- reading ----

bool IsDatSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}
// Used before an x value, where a new line of the text may begin; before a y value only
// IsDatSeparator applies.
bool IsDatLineSeparator(char c) {
    return c == '\r' || c == '\n' || IsDatSeparator(c);
}
// The white space of the C locale spelled out, so that the result does not depend on the locale in
// force.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Consumes characters as long as pred accepts them, over window borders too. It ends with the
// first refused character at the front of the window, or with an empty window at the end of the
// text.
template <typename Pred> void Skip(TextSource& s, Pred pred) {
    for (;;) {
        std::size_t i = 0;
        while (i < s.size() && pred(s.data()[i]))
            ++i;
        s.Consume(i);
        // Anything left after Consume starts with a refused character. Only an empty window is a
        // reason to ask for more text.
        if (s.size() > 0 || s.final() || !s.More())
            return;
    }
}

// The float read of scanf: white space, then a number. False when none.
bool ReadFloat(TextSource& s, float& value) {
    Skip(s, IsCSpace);
    for (;;) {
        // A number that touches the end of the window may go on in the next one: "1.2" could be
        // the start of "1.25". The scan then asks for more, and the loop starts again with the
        // longer window.
        NumberScan r = ReadFloatText(s.data(), s.data() + s.size(), s.final(), value);
        // No more text can be had, so what is there is scanned once more as the end of the text,
        // and the digits seen so far count as the whole number.
        if (r.status == NumberScan::Status::NeedMore && !s.More())
            r = ReadFloatText(s.data(), s.data() + s.size(), true, value);
        if (r.status == NumberScan::Status::NeedMore)
            continue;
        // What the scan used up is consumed even when it found no number, so after a false the
        // source does not have to stand where it stood before.
        s.Consume(r.consumed);
        return r.status == NumberScan::Status::Number;
    }
}

// The signature of the DAT text: from memory, or read from the file in
// pieces side by side (their CRCs joined), without moving the source.
// None when the file cannot be read.
std::optional<DatSignature> SignatureOf(const TextSource& dat) {
    DatSignature whole;
    if (dat.Descriptor() < 0) {
        AddToSignature(whole, dat.data(), dat.size());
        return whole;
    }
    const int fd = dat.Descriptor();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0)
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    constexpr std::uint64_t kPiece = std::uint64_t{4} << 20;
    const unsigned threads = static_cast<unsigned>(
        std::clamp<std::uint64_t>(size / kPiece, 1, std::max(1u, DatFormatThreads())));
    struct Piece {
        std::uint64_t from = 0, to = 0;
        DatSignature signature;
        bool ok = true;
    };
    std::vector<Piece> pieces(threads);
    for (unsigned i = 0; i < threads; ++i) {
        pieces[i].from = size * i / threads;
        pieces[i].to = size * (i + 1) / threads;
    }
    auto run = [fd](Piece& piece) {
        std::vector<char> buffer(std::size_t{1} << 20);
        for (std::uint64_t at = piece.from; at < piece.to;) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), piece.to - at));
            const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                piece.ok = false;
                return;
            }
            AddToSignature(piece.signature, buffer.data(), static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i)
        workers.emplace_back(run, std::ref(pieces[i]));
    run(pieces[0]);
    for (std::thread& t : workers)
        t.join();
    for (const Piece& piece : pieces) {
        if (!piece.ok)
            return std::nullopt;
        whole.crc = static_cast<std::uint32_t>(::crc32_combine(
            whole.crc, piece.signature.crc, static_cast<z_off_t>(piece.signature.size)));
        whole.size += piece.signature.size;
    }
    return whole;
}

// Whether an info file's signature keys (the values found for them) name
// this DAT text. An info file without them (saved by an older version) is
// taken as it is.
bool SignatureMatches(std::optional<std::string_view> size, std::optional<std::string_view> crc,
                      const TextSource& dat) {
    if (!size && !crc)
        return true;
    const std::optional<DatSignature> actual = SignatureOf(dat);
    if (!actual || !size || !crc)
        return false;
    char crcText[16];
    std::snprintf(crcText, sizeof crcText, "%08X", static_cast<unsigned>(actual->crc));
    return ProfileStringValue(size, "", 32) == std::to_string(actual->size) &&
           ProfileStringValue(crc, "", 32) == crcText;
}

struct InfoKeys {
    ProfileLookup lookup;
    ProfileLookup::Id version, date, timeSpent, graphName, designer, chipName, circuitName;
    ProfileLookup::Id commentLines, comment, unitX, unitY, swapXY, rescale, numberOfCurves;
    ProfileLookup::Id datSize, datCrc;
    ProfileLookup::Id currents[daq::kVirtualChannelCount][6];
    ProfileLookup::Id voltages[daq::kVirtualChannelCount][5];
};

void WantInfoKeys(InfoKeys& k) {
    ProfileLookup& l = k.lookup;
    k.version = l.Want(kPictureInfo, "KYN_Version");
    k.date = l.Want(kPictureInfo, "Date&TimeBin");
    k.timeSpent = l.Want(kPictureInfo, "TimeSpent");
    k.graphName = l.Want(kPictureInfo, "GraphName");
    k.designer = l.Want(kPictureInfo, "Designer");
    k.chipName = l.Want(kPictureInfo, "ChipName");
    k.circuitName = l.Want(kPictureInfo, "CircuitName");
    k.commentLines = l.Want(kPictureInfo, "CommentLines");
    k.comment = l.Want(kPictureInfo, "Comment");
    k.unitX = l.Want(kPictureInfo, "UnitX");
    k.unitY = l.Want(kPictureInfo, "UnitY");
    k.numberOfCurves = l.Want(kPictureInfo, "NumberOfCurves");
    k.datSize = l.Want(kPictureInfo, kDatSizeKey);
    k.datCrc = l.Want(kPictureInfo, kDatCrcKey);
    k.swapXY = l.Want(kSetup, "SwapXY_Axes");
    k.rescale = l.Want(kSetup, "RescalePlotAfterMeasurement");
}

// The names of the channel keys, made once: an info file holds 352 of them.
struct ChannelKeyNames {
    std::string currents[daq::kVirtualChannelCount][6];
    std::string voltages[daq::kVirtualChannelCount][5];
};

const ChannelKeyNames& ChannelNames() {
    static const ChannelKeyNames names = [] {
        ChannelKeyNames n;
        for (unsigned i = 0; i < daq::kVirtualChannelCount; ++i) {
            n.currents[i][0] = ChannelKey("Current", i, "Gain");
            n.currents[i][1] = ChannelKey("Current", i, "ExtGain");
            n.currents[i][2] = ChannelKey("GetCurrentR", i, "");
            n.currents[i][3] = ChannelKey("GetCurrent", i, "Input");
            n.currents[i][4] = ChannelKey("KindOfCurrent", i, "");
            n.currents[i][5] = ChannelKey("AboutCurrent", i, "");
            n.voltages[i][0] = ChannelKey("Voltage", i, "Gain");
            n.voltages[i][1] = ChannelKey("Voltage", i, "ExtGain");
            n.voltages[i][2] = ChannelKey("GetVoltage", i, "Input");
            n.voltages[i][3] = ChannelKey("KindOfVoltage", i, "");
            n.voltages[i][4] = ChannelKey("AboutVoltage", i, "");
        }
        return n;
    }();
    return names;
}

// The channel keys join the lookup only when the channels are read.
void WantChannelKeys(InfoKeys& k) {
    const ChannelKeyNames& names = ChannelNames();
    for (unsigned i = 0; i < daq::kVirtualChannelCount; ++i) {
        for (unsigned j = 0; j < 6; ++j)
            k.currents[i][j] = k.lookup.Want(kSettings, names.currents[i][j]);
        for (unsigned j = 0; j < 5; ++j)
            k.voltages[i][j] = k.lookup.Want(kSettings, names.voltages[i][j]);
    }
}

// The point arrays of the curves a reading replaces, kept for the curves it
// makes: reading a file again into the picture then takes no fresh memory
// (fresh pages are what a large read would otherwise spend much of its
// time on). What is not handed on is released at the end.
class SpareArrays {
public:
    SpareArrays() = default;
    // The object owns the arrays it holds; a copy would free them a second time.
    SpareArrays(const SpareArrays&) = delete;
    SpareArrays& operator=(const SpareArrays&) = delete;
    ~SpareArrays() {
        for (const Spare& s : spares_)
            s.allocator->Free(s.points);
    }

    // Takes the arrays out of the set's curves (which are then empty).
    void TakeFrom(CurveSet& set) {
        for (std::uint16_t i = 0; i < set.count; ++i) {
            Curve& curve = set.curves[i];
            if (curve.points == nullptr || curve.capacity == 0)
                continue;
            // A curve without an allocator of its own uses the default one. The allocator is kept
            // with the array because the array must go back to the one it came from.
            Allocator* allocator =
                curve.allocator != nullptr ? curve.allocator : &DefaultAllocator();
            spares_.push_back({curve.points, curve.capacity, allocator});
            // From here on the array belongs to spares_. If the curve kept its pointer, clearing
            // the set could release memory that is about to be used again.
            curve.points = nullptr;
            curve.capacity = 0;
            curve.count = 0;
        }
    }

    // Gives an empty curve the next kept array from its own allocator.
    void GiveTo(Curve& curve) {
        // A curve that already has an array keeps it; overwriting the pointer would lose that
        // memory.
        if (curve.points != nullptr)
            return;
        Allocator* allocator = curve.allocator != nullptr ? curve.allocator : &DefaultAllocator();
        for (std::size_t i = 0; i < spares_.size(); ++i) {
            // Only the allocator has to match. The capacity is not compared, so the array handed
            // over may be smaller or larger than the curve needs.
            if (spares_[i].allocator != allocator)
                continue;
            curve.points = spares_[i].points;
            curve.capacity = spares_[i].capacity;
            curve.count = 0;
            // The curve owns the array now, so it must leave the list before the destructor frees
            // what remains there.
            spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }

private:
    struct Spare {
        CurvePoint* points;
        std::uint16_t capacity;
        Allocator* allocator;
    };
    std::vector<Spare> spares_;
};

class Reader {
public:
    Reader(DataFileContext& c, std::string infoPath, const std::string_view* info)
        : c_(c), infoPath_(std::move(infoPath)), info_(info) {
        // The keys have to be registered before the text is searched for them.
        WantInfoKeys(keys_);
        Collect();
    }

    // The question of a missing or bad info file, or of one that was saved
    // with another DAT file than this one. False: the user declined.
    bool AskForInfo(const TextSource& dat) {
        infoMode_ = Real(keys_.version, 0) != 0;
        if (infoMode_ && BelongsToDat(dat))
            return true;
        if (infoMode_) {
            infoMode_ = false;
            const std::string text =
                "The info file\n" + infoPath_ +
                "\nwas saved with another version of the data file\n" + c_.path +
                "\n(its size or checksum differs), so its curve counts and names do not "
                "fit.\nWould U like to continue without\nreading info from this file?";
            return c_.ui.host.MessageBox(platform::NoWindow, text, kInfoMismatchTitle,
                                         mb::YesNo | mb::IconQuestion) == platform::AnswerYes;
        }
        const std::string text = "The file\n" + infoPath_ +
                                 "\nis missing or bad\nWould U like to continue without\nreading "
                                 "info from this file?";
        return c_.ui.host.MessageBox(platform::NoWindow, text, "Wrong or Missing INI file",
                                     mb::YesNo | mb::IconQuestion) == platform::AnswerYes;
    }

    // Returns 0 on success and -1 when memory runs out. With add, the curves already in the
    // picture stay and the new ones follow them; otherwise the picture is emptied first.
    int Read(bool add, TextSource& dat) {
        CurveSet& picture = c_.picture;
        if (add) {
            first_ = picture.count;
        } else {
            // The arrays must be taken out before the set is cleared, or there would be nothing
            // left to use again.
            spare_.TakeFrom(picture);
            ClearCurveSet(picture);
            first_ = 0;
        }
        // Adding curves leaves the picture's own metadata and the settings alone. The units are
        // read into local strings just to get the factors for the new points. The same is done
        // when the user goes on without info.
        if (add || !infoMode_) {
            std::string x = String(keys_.unitX, 512);
            std::string y = String(keys_.unitY, 512);
            xFactor_ = ParseUnitPrefix(x);
            yFactor_ = ParseUnitPrefix(y);
        } else {
            ReadMetadata();
        }
        return infoMode_ ? ReadPointsWithInfo(dat) : ReadPointsWithoutInfo(dat);
    }

private:
    bool BelongsToDat(const TextSource& dat) const {
        return SignatureMatches(Value(keys_.datSize), Value(keys_.datCrc), dat);
    }

    // Called again whenever keys were added to the lookup, since a key registered after the last
    // pass has not been searched for yet.
    void Collect() {
        if (info_ != nullptr)
            keys_.lookup.Collect(*info_);
    }
    // Without an info text each key is simply absent, so the typed getters below fall back to
    // their defaults and need no check of their own.
    std::optional<std::string_view> Value(ProfileLookup::Id id) const {
        return info_ != nullptr ? keys_.lookup.Value(id) : std::nullopt;
    }
    double Real(ProfileLookup::Id id, double defaultValue) const {
        return ProfileRealValue(Value(id), defaultValue);
    }
    std::int16_t Int(ProfileLookup::Id id, int defaultValue) const {
        return ProfileIntValue(Value(id), defaultValue);
    }
    std::string String(ProfileLookup::Id id, std::size_t size) const {
        return ProfileStringValue(Value(id), "", size);
    }

    void ReadMetadata() {
        PictureInfo& info = c_.picture.info;
        // The numbered comment keys join the lookup once their count is
        // known, the channel keys when the channels are read.
        const auto lines = static_cast<std::uint16_t>(Int(keys_.commentLines, 0));
        std::vector<ProfileLookup::Id> comment;
        for (unsigned i = 0; i < lines; ++i)
            comment.push_back(keys_.lookup.Want(kPictureInfo, Numbered("Comment", i)));
        if (c_.daq != nullptr)
            WantChannelKeys(keys_);
        if (lines > 0 || c_.daq != nullptr)
            Collect();

        info.date = ProfileLongValue(Value(keys_.date), 0);
        info.timeSpent = NarrowToFloat(Real(keys_.timeSpent, 0));
        info.graphName.Assign(String(keys_.graphName, 64));
        info.designer.Assign(String(keys_.designer, 64));
        info.chipName.Assign(String(keys_.chipName, 64));
        info.circuitName.Assign(String(keys_.circuitName, 64));
        if (lines > 0) {
            std::string text;
            bool reported = false;
            for (ProfileLookup::Id id : comment) {
                const std::string piece = String(id, 512) + "\r\n";
                if (text.size() + piece.size() > kCommentChars) {
                    // One report for the whole comment: a file may hold
                    // thousands of lines that do not fit.
                    if (!reported)
                        ReportInternalError(c_.ui, InternalErrorStringInternal, FilesCommentTooLong,
                                            kModule);
                    reported = true;
                    if (text.size() + 2 > kCommentChars)
                        break; // not even an empty line fits any more
                    continue;
                }
                text += piece;
            }
            info.comment.Assign(text);
        } else {
            info.comment.Assign(String(keys_.comment, 512));
        }
        info.xUnit.Assign(String(keys_.unitX, 16));
        info.yUnit.Assign(String(keys_.unitY, 16));
        xFactor_ = ParseUnitPrefix(info.xUnit);
        yFactor_ = ParseUnitPrefix(info.yUnit);

        if (c_.AutoScale != nullptr)
            *c_.AutoScale = true;
        if (c_.SwapXY_Axes != nullptr)
            *c_.SwapXY_Axes = static_cast<std::uint16_t>(Int(keys_.swapXY, *c_.SwapXY_Axes));
        if (c_.RescalePlotAfterMeasurement != nullptr)
            *c_.RescalePlotAfterMeasurement =
                static_cast<std::uint16_t>(Int(keys_.rescale, *c_.RescalePlotAfterMeasurement));
        if (c_.daq != nullptr)
            ReadChannels(c_.daq->EditChannels());
        // The Ic(H) setup table, then the averaging table with its check;
        // values outside their range keep those in force and are named.
        OutOfRangeSettings noted;
        if (c_.icHSetupTable != nullptr)
            LoadTable(c_.ui, *c_.icHSetupTable, infoPath_);
        if (c_.daq != nullptr)
            daq::LoadAveragingSettings(*c_.daq, infoPath_);
        if (!noted.keys.empty())
            ShowMessage(c_.ui.host, platform::NoWindow, OutOfRangeMessage(infoPath_, noted.Lines()),
                        "Quorbit", mb::Ok | mb::IconExclamation);
    }

    // The snapshot replaces the live fields as it stands, without repair.
    void ReadChannels(daq::VirtualChannels& channels) {
        // A key missing from the file does not keep the live value: gains and R become 1, the
        // input -1 and the kind 0.
        for (unsigned i = 0; i < daq::kVirtualChannelCount; ++i) {
            daq::VirtualCurrent& cur = channels.VirtualCurrents[i];
            const auto* k = keys_.currents[i];
            cur.ADCGain = NarrowToFloat(Real(k[0], 1.0));
            cur.extGain = NarrowToFloat(Real(k[1], 1.0));
            cur.R = NarrowToFloat(Real(k[2], 1.0));
            cur.ADCChan = Int(k[3], -1);
            cur.kind = Int(k[4], 0);
            cur.comment.Assign(String(k[5], 128));
        }
        for (unsigned i = 0; i < daq::kVirtualChannelCount; ++i) {
            daq::VirtualVoltage& v = channels.VirtualVoltages[i];
            const auto* k = keys_.voltages[i];
            v.ADCGain = NarrowToFloat(Real(k[0], 1.0));
            v.extGain = NarrowToFloat(Real(k[1], 1.0));
            v.ADCChan = Int(k[2], -1);
            v.kind = Int(k[3], 0);
            v.comment.Assign(String(k[4], 128));
        }
    }

    // New curves beyond the picture's limit of 65535 are not made.
    std::uint16_t NewCurveCount(std::uint32_t wanted) const {
        // With first_ at 65530 and 10 curves wanted, 5 are made. This also keeps first_ + n within
        // 16 bits for the callers, which cast the sum.
        return static_cast<std::uint16_t>(std::min<std::uint32_t>(wanted, 65535u - first_));
    }

    int ReadPointsWithInfo(TextSource& dat) {
        CurveSet& picture = c_.picture;
        const std::uint16_t n =
            NewCurveCount(static_cast<std::uint16_t>(Int(keys_.numberOfCurves, 0)));
        if (n == 0)
            return 0;
        std::vector<ProfileLookup::Id> countKeys(n);
        std::vector<ProfileLookup::Id> nameKeys(n);
        std::vector<ProfileLookup::Id> levelKeys(n);
        for (unsigned i = 0; i < n; ++i) {
            countKeys[i] = keys_.lookup.Want(kPictureInfo, Numbered("NumberOfPointsInCurve", i));
            nameKeys[i] = keys_.lookup.Want(kPictureInfo, Numbered("NameOfCurve", i));
            levelKeys[i] = keys_.lookup.Want(kPictureInfo, Numbered(kCurveLevelKey, i));
        }
        Collect();
        if (ResizeCurveSet(picture, static_cast<std::uint16_t>(first_ + n)) < 0)
            return -1;
        // The counts the info file announces. Points are stored as they are
        // read, so a file that announces more than it holds costs nothing.
        std::vector<std::uint16_t> counts(n);
        std::uint16_t lines = 0;
        for (unsigned i = 0; i < n; ++i) {
            counts[i] = static_cast<std::uint16_t>(Int(countKeys[i], 0));
            lines = std::max(lines, counts[i]);
            picture.curves[first_ + i].name.Assign(String(nameKeys[i], 128));
            picture.curves[first_ + i].parameter = NarrowToFloat(Real(levelKeys[i], 0.0));
        }
        // The whole text in memory, or the file that holds it: one pass
        // over it, or pieces of it side by side.
        DatText text;
        struct stat st {};
        if (dat.Descriptor() >= 0 && ::fstat(dat.Descriptor(), &st) == 0 && st.st_size >= 0) {
            text.fd = dat.Descriptor();
            text.size = static_cast<std::uint64_t>(st.st_size);
        } else if (dat.final()) {
            text.memory = std::string_view(dat.data(), dat.size());
        }
        if (text.fd >= 0 || dat.final()) {
            for (unsigned i = 0; i < n; ++i)
                if (counts[i] > 0)
                    spare_.GiveTo(picture.curves[first_ + i]);
            AnnouncedPoints layout;
            layout.first = first_;
            layout.counts = counts;
            layout.xFactor = xFactor_;
            layout.yFactor = yFactor_;
            return ReadAnnouncedPoints(picture, layout, text, DatFormatThreads());
        }
        // The curves that still have a point on the current line, in order.
        std::vector<std::uint16_t> active;
        for (std::uint16_t i = 0; i < n; ++i)
            if (counts[i] > 0)
                active.push_back(i);
        for (std::uint16_t k = 0; k < lines; ++k) {
            for (std::uint16_t i : active) {
                float x = 0;
                float y = 0;
                Skip(dat, IsDatLineSeparator);
                if (!ReadFloat(dat, x))
                    return 0;
                Skip(dat, IsDatSeparator);
                if (!ReadFloat(dat, y))
                    return 0;
                if (PushPoint(picture.curves[first_ + i], x * xFactor_, y * yFactor_, counts[i]) ==
                    PushResult::NoMemory)
                    return -1;
            }
            std::erase_if(active, [&](std::uint16_t i) { return counts[i] <= k + 1; });
        }
        return 0;
    }

    int ReadPointsWithoutInfo(TextSource& dat) {
        CurveSet& picture = c_.picture;
        // The first line, as a 512-character line buffer holds it.
        while (dat.size() < 511 && !dat.final() && dat.More()) {
        }
        std::string_view line(dat.data(), std::min<std::size_t>(dat.size(), 511));
        if (const std::size_t end = line.find('\n'); end != std::string_view::npos)
            line = line.substr(0, end + 1);
        // A zero character ends the line too, as it would end a C string.
        if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos)
            line = line.substr(0, nul);
        const std::size_t numbers = CountLeadingNumbers(line);
        // Two numbers make one curve, and an odd one at the end is ignored: 7 numbers give 3
        // curves. A line with fewer than two gives none, and the reading then ends with 0 and no
        // new curves.
        const std::uint16_t n = NewCurveCount(static_cast<std::uint32_t>(numbers / 2));
        if (ResizeCurveSet(picture, static_cast<std::uint16_t>(first_ + n)) < 0)
            return -1;
        // The first line was only looked at to count the curves; its numbers are points as well
        // and must be read again from the start.
        dat.Rewind();
        if (n == 0)
            return 0;
        bool end = false;
        // The numbers are dealt out in pairs, one to each curve in turn. Line ends count as plain
        // white space here, so only the order of the numbers decides which curve a point joins.
        while (!end) {
            for (std::uint16_t i = 0; i < n; ++i) {
                float x = 0;
                float y = 0;
                if (!ReadFloat(dat, x) || !ReadFloat(dat, y)) {
                    end = true;
                    continue;
                }
                const PushResult pushed =
                    PushPoint(picture.curves[first_ + i], x * xFactor_, y * yFactor_, 65535);
                if (pushed == PushResult::NoMemory)
                    return -1;
                // Only the outer loop ends here; the remaining curves of this round still get
                // their pair.
                if (pushed == PushResult::Full)
                    end = true; // a curve holds at most 65535 points
            }
        }
        return 0;
    }

    DataFileContext& c_;
    SpareArrays spare_;
    std::string infoPath_;
    // Null when there is no info text; an empty text is not null, but it has no version and so
    // leads to the same question.
    const std::string_view* info_;
    InfoKeys keys_;
    // Set by AskForInfo. False makes Read skip the metadata and count the curves from the points.
    bool infoMode_ = false;
    // Index in the picture of the first curve this reading makes; 0 unless curves are added.
    std::uint16_t first_ = 0;
    // Factors taken from the unit texts. Each point is multiplied by them as it is stored, so the
    // curves hold scaled values rather than the numbers of the file.
    float xFactor_ = 1;
    float yFactor_ = 1;
};

template <typename Open>
int ReadDat(DataFileContext& context, bool add, std::string infoPath, const std::string_view* info,
            Open open) {
    Reader reader(context, std::move(infoPath), info);
    // The DAT file first: no question about the info file of a file that
    // is not there.
    TextSource* dat = open();
    if (dat == nullptr) {
        context.ui.host.MessageBox(platform::NoWindow, "Can't open DAT file", "Input error",
                                   mb::Ok | mb::IconHand);
        return -3;
    }
    if (!reader.AskForInfo(*dat))
        return -1;
    return reader.Read(add, *dat);
}

// The segment tree behind the sort: the leftmost largest count in a range.
class LargestCount {
public:
    // The leaves start at size_, the smallest power of two that holds all curves, and node i has
    // the children 2i and 2i + 1. Counts 5, 9, 9 give size_ 4, the leaves 5, 9, 9, -1 and a root
    // of 9 in tree_[1]; tree_[0] is not used. The filler -1 is below any real count, so it cannot
    // win over a curve.
    explicit LargestCount(const CurveSet& set) : n_(set.count) {
        while (size_ < n_)
            size_ *= 2;
        tree_.assign(2 * size_, -1);
        for (std::size_t i = 0; i < n_; ++i)
            tree_[size_ + i] = set.curves[i].count;
        // Runs from the last inner node up to the root, because both children must be ready before
        // their parent.
        for (std::size_t i = size_ - 1; i > 0; --i)
            tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
    }
    // Renews one leaf and then its parents up to the root, so the cost grows with the depth of the
    // tree and not with the number of curves.
    void Set(std::size_t i, int value) {
        i += size_;
        tree_[i] = value;
        for (i /= 2; i > 0; i /= 2)
            tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
    }
    // The first position at or after `from` that holds the largest count
    // there.
    std::size_t FirstLargestFrom(std::size_t from) const {
        const int best = MaxFrom(1, 0, size_, from);
        std::size_t node = 1;
        std::size_t lo = 0;
        std::size_t width = size_;
        while (node < size_) {
            width /= 2;
            const std::size_t left = 2 * node;
            // Prefers the left half whenever it holds the largest count, which makes the leftmost
            // of equal counts win. For 5, 9, 9 from 0, the left half has 9 and is taken; within it
            // the leaf 5 is not 9, so the descent goes right and returns 1.
            if (lo + width > from && MaxFrom(left, lo, width, from) == best) {
                node = left;
            } else {
                node = left + 1;
                lo += width;
            }
        }
        return lo;
    }

private:
    // Largest count at or after from within the node's range, which is width leaves beginning at
    // lo. A range wholly inside gives its stored value and one wholly before gives -1. A single
    // leaf is one or the other, so the recursion does not go below the leaves.
    int MaxFrom(std::size_t node, std::size_t lo, std::size_t width, std::size_t from) const {
        if (lo >= from)
            return tree_[node];
        if (lo + width <= from)
            return -1;
        const std::size_t half = width / 2;
        return std::max(MaxFrom(2 * node, lo, half, from),
                        MaxFrom(2 * node + 1, lo + half, half, from));
    }

    std::size_t n_;
    std::size_t size_ = 1;
    std::vector<int> tree_;
};

} // namespace

// Swaps the extension for .ini: "run/a.b.dat" gives "run/a.b.ini". A path too long for the limit
// is reported and cut to 511 characters.
std::string InfoFilePath(Ui& ui, std::string_view datPath) {
    std::string path(datPath);
    if (path.size() > kWorkingPathChars) {
        ReportInternalError(ui, InternalErrorStringInternal, FilesInfoPathTooLong, kModule);
        path.resize(kWorkingPathChars);
    }
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        // A dot in a folder name is no extension: the search stops at the separator, so
        // "run.1/data" becomes "run.1/data.ini".
        if (c == '\\' || c == '/')
            break;
        if (c == '.') {
            path.resize(i);
            break;
        }
    }
    // The four characters of the extension must fit as well, so 507 characters are the most that
    // can still take it.
    if (path.size() + 4 > kWorkingPathChars) {
        ReportInternalError(ui, InternalErrorStringInternal, FilesInfoExtension, kModule);
        return path;
    }
    return path + ".ini";
}

// Selection sort, largest count first, with the tree finding each next curve. Counts 5, 9, 9
// become 9, 5, 9 and then 9, 9, 5. Curves with equal counts may change their order: of two curves
// with 5 points before one with 9, the first is swapped to the end.
void SortCurvesByPoints(CurveSet& set) {
    if (set.count < 2)
        return;
    LargestCount largest(set);
    for (std::uint16_t i = 0; i + 1 < set.count; ++i) {
        const auto j = static_cast<std::uint16_t>(largest.FirstLargestFrom(i));
        if (j == i)
            continue;
        SwapCurves(set, i, j);
        // The tree keeps its own copy of the counts, so both places must be renewed after a swap
        // or the next search would use old values.
        largest.Set(i, set.curves[i].count);
        largest.Set(j, set.curves[j].count);
    }
}

int WriteDatFile(DataFileContext& context) {
    const std::string infoPath = InfoFilePath(context.ui, context.path);
    if (InfoFileIsReadOnly(infoPath)) {
        ShowMessage(context.ui.host, platform::NoWindow,
                    "INI File marked as 'ReadOnly'Operaton will be aborted!",
                    "Can not delete old INI file", mb::Ok | mb::IconHand);
        return -4;
    }
    // Both files must be replaceable before either is touched: a refused
    // save changes neither, and the pair always matches.
    AtomicFileWriter dat;
    AtomicFileWriter info;
    if (!dat.Begin(context.path) || !info.Begin(infoPath)) {
        const std::string& why = dat.failed() ? dat.error() : info.error();
        context.ui.host.MessageBox(platform::NoWindow,
                                   "Error of Output to Data FileCan't open file\n" + why, "Quorbit",
                                   mb::Ok | mb::IconHand);
        return -3;
    }
    CurveSet& picture = context.picture;
    if (context.options.sort != 0)
        SortCurvesByPoints(picture);
    // The DAT file first: the info file names it by its size and checksum.
    DatSignature signature;
    const bool datWritten = WriteDatLines(dat, picture, context.options, signature) && dat.Finish();
    InfoWriter keys;
    WritePictureInfo(keys, picture.info);
    WriteSetup(keys, context);
    WriteCurveList(keys, picture);
    WriteSignature(keys, signature);
    if (context.daq != nullptr)
        WriteChannels(keys, context.daq->channels);
    std::string infoText;
    std::string infoError;
    if (datWritten) {
        // The Ic(H) setup table, then the averaging table, in their own
        // sections, written by their own savers into the text in memory.
        ProfileSession session(infoPath, keys.Text());
        if (context.icHSetupTable != nullptr)
            SaveTable(context.ui, *context.icHSetupTable, infoPath);
        if (context.daq != nullptr)
            daq::SaveAveragingSettings(*context.daq, infoPath);
        infoText = session.text();
        infoError = session.error();
    }

    // Both renames right after each other, then one flush of the folder.
    const bool written = datWritten && infoError.empty() && info.Write(infoText) && info.Finish() &&
                         ReplaceBoth(dat, info);
    if (!written) {
        std::string why = dat.failed() ? dat.error() : info.error();
        if (why.empty())
            why = infoError;
        // A failure before the renames leaves both old files; one between
        // them (a failing rename of the info file) leaves the new DAT file
        // beside its old info file, and the message says so (the reader
        // recognises that pair by the signature).
        const std::string text =
            "Error of Output to Data File\n" + why +
            (dat.replaced() ? "\nThe data file was written, its info file was not changed."
                            : "\nThe files were not changed.");
        context.ui.host.MessageBox(platform::NoWindow, text, "Quorbit", mb::Ok | mb::IconHand);
        return -3;
    }
    return 0;
}

int ReadDatFile(DataFileContext& context, bool add) {
    const std::string infoPath = InfoFilePath(context.ui, context.path);
    // An info file that cannot be read is no error yet: it is passed on as a null pointer, and the
    // user is asked whether to go on without it. The text and its view are locals here because the
    // reader keeps pointing to them until ReadDat returns.
    const std::optional<std::string> info = ReadWholeTextFile(infoPath, kMaxProfileFileBytes);
    const std::string_view infoView = info ? std::string_view(*info) : std::string_view();
    // The file is read through windows that move along it (several side by
    // side for a large one), never whole into memory.
    FileTextSource file;
    return ReadDat(context, add, infoPath, info ? &infoView : nullptr,
                   [&]() -> TextSource* { return file.Open(context.path) ? &file : nullptr; });
}

std::vector<std::uint16_t> AnnouncedPointCounts(Ui& ui, std::string_view datPath) {
    const std::optional<std::string> info =
        ReadWholeTextFile(InfoFilePath(ui, datPath), kMaxProfileFileBytes);
    if (!info)
        return {};
    ProfileLookup lookup;
    const auto version = lookup.Want(kPictureInfo, "KYN_Version");
    const auto curves = lookup.Want(kPictureInfo, "NumberOfCurves");
    const auto datSize = lookup.Want(kPictureInfo, kDatSizeKey);
    const auto datCrc = lookup.Want(kPictureInfo, kDatCrcKey);
    lookup.Collect(*info);
    if (ProfileRealValue(lookup.Value(version), 0) == 0)
        return {};
    // An info file saved with another DAT file announces nothing for this one.
    if (lookup.Value(datSize) || lookup.Value(datCrc)) {
        FileTextSource dat;
        if (!dat.Open(std::string(datPath)) ||
            !SignatureMatches(lookup.Value(datSize), lookup.Value(datCrc), dat))
            return {};
    }
    const auto n = static_cast<std::uint16_t>(ProfileIntValue(lookup.Value(curves), 0));
    std::vector<ProfileLookup::Id> ids;
    for (unsigned i = 0; i < n; ++i)
        ids.push_back(lookup.Want(kPictureInfo, Numbered("NumberOfPointsInCurve", i)));
    lookup.Collect(*info);
    std::vector<std::uint16_t> counts;
    for (const auto id : ids)
        counts.push_back(static_cast<std::uint16_t>(ProfileIntValue(lookup.Value(id), 0)));
    return counts;
}

// Reads points from a text in memory, with the info text given by the caller or null for none. The
// path in the context still matters: the info path made from it is shown in the question and is
// where the setup and averaging tables are loaded from.
int ReadDatText(DataFileContext& context, bool add, std::string_view dat,
                const std::string_view* info) {
    MemoryTextSource memory(dat);
    return ReadDat(context, add, InfoFilePath(context.ui, context.path), info,
                   [&]() -> TextSource* { return &memory; });
}

std::string InfoChannelsText(const daq::VirtualChannels& channels) {
    InfoWriter keys;
    WriteChannels(keys, channels);
    return keys.Text();
}

std::string InfoTablesText(DataFileContext& context) {
    // The tables' savers write through a session on a name that is never
    // a file; it is never committed.
    constexpr std::string_view name = "\x01" "info settings";
    ProfileSession session(name, "");
    if (context.icHSetupTable != nullptr)
        SaveTable(context.ui, *context.icHSetupTable, name);
    if (context.daq != nullptr)
        daq::SaveAveragingSettings(*context.daq, name);
    return session.text();
}

} // namespace quorbit
