#include "measure/journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "daq/analog_io.h"
#include "daq/virtual_channels.h"
#include "measure/measurement.h"
#include "settings/ini_file.h"
#include "shell/message.h"

namespace quorbit::measure {

namespace {

// The reader compares these bytes exactly, line end included, so changing them makes existing
// journals unreadable.
constexpr std::string_view kMagic = "Quorbit measurement journal 1\n";
// The settings are written and read through a profile session on a name
// that is never a file: the session is never committed.
constexpr std::string_view kSettingsName = "\x01journal settings";

// Texts go on one line: backslash, tab and the line ends are escaped.
void AppendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(c);
        }
    }
}

// Undoes AppendEscaped. An unknown escape gives the character itself, which is also how two
// backslashes become one; a lone backslash at the end is kept.
std::string Unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        const char c = s[++i];
        out.push_back(c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c);
    }
    return out;
}

std::uint32_t Bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float FromBits(std::uint32_t u) {
    float f = 0;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// "L curve bits": the curve's level (an I-V family's Sweep 2 current), the
// float's bits in hexadecimal as a point's.
std::string LevelRecord(std::uint16_t curve, float level) {
    char bits[9];
    std::snprintf(bits, sizeof bits, "%08x", static_cast<unsigned>(Bits(level)));
    return "L " + std::to_string(curve) + " " + bits + "\n";
}

// Nine fields separated by tabs: the date, the bits of timeSpent in decimal and seven texts.
// ReadJournal picks them by position, so the order here is part of the format. Escaping the texts
// leaves the tab free as separator.
std::string InfoRecord(const PictureInfo& info) {
    std::string out = "I ";
    out += std::to_string(info.date);
    out += '\t';
    out += std::to_string(Bits(info.timeSpent));
    for (std::string_view s :
         {info.graphName.view(), info.xUnit.view(), info.yUnit.view(), info.designer.view(),
          info.chipName.view(), info.circuitName.view(), info.comment.view()}) {
        out += '\t';
        AppendEscaped(out, s);
    }
    out += '\n';
    return out;
}

// Empty fields are kept, so two tabs in a row give an empty part and an empty string gives one
// part. The parts point into the caller's text and live no longer than it.
std::vector<std::string_view> SplitTabs(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = s.find('\t', start);
        parts.push_back(s.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            return parts;
        start = tab + 1;
    }
}

// A run id as the catalog makes them: letters, digits, '-' and '_', short.
// Anything else in an "R" line is not ours and names no run.
bool IsRunId(std::string_view s) {
    if (s.empty() || s.size() > 64)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_';
    });
}

// Takes digits only: no sign, no spaces, no upper-case hexadecimal. The limit is checked after
// each digit, so with the 32-bit limits used for values the product stays far inside 64 bits. On
// failure the output is left untouched.
bool ParseUnsigned(std::string_view s, std::uint64_t limit, std::uint64_t& out, int base = 10) {
    if (s.empty() || s.size() > 20)
        return false;
    std::uint64_t n = 0;
    for (char c : s) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        if (d < 0 || d >= base)
            return false;
        n = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (n > limit)
            return false;
    }
    out = n;
    return true;
}

} // namespace

// Only a dot after the last slash starts an extension: "/a.b/kyn" becomes "/a.b/kyn.journal", not
// "/a.journal".
std::string JournalPathFor(std::string_view settingsPath) {
    std::string path(settingsPath);
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.resize(dot);
    return path + ".journal";
}

namespace {

ssize_t PlainWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int PlainSync(int fd) {
    return ::fdatasync(fd);
}

bool WriteAllWith(const JournalFileCalls& calls, int fd, std::string_view data) {
    const auto write = calls.write != nullptr ? calls.write : &PlainWrite;
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int SyncWith(const JournalFileCalls& calls, int fd) {
    return (calls.sync != nullptr ? calls.sync : &PlainSync)(fd);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the descriptor is still the file at path (not replaced or removed
// since it was opened).
bool IsFileAt(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Removes the file at path when it is still the one fd has open (never a
// file that took its name since), and closes fd.
void RemoveAndClose(int& fd, const std::string& path) {
    if (IsFileAt(fd, path))
        ::unlink(path.c_str());
    ::close(fd);
    fd = -1;
}

std::string FailureRecord(const daq::DriverFailures& f) {
    return "F " + std::to_string(f.voltageReads) + " " + std::to_string(f.currentWrites) + "\n";
}

} // namespace

MeasurementJournal::~MeasurementJournal() {
    StopWriter();
    if (fd_ >= 0) {
        {
            const std::lock_guard lock(mutex_);
            if (recording_)
                WriteOutLocked();
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
}

char* MeasurementJournal::PointLine(char* out, std::uint16_t curve, std::uint16_t index,
                                    const CurvePoint& p) {
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = 'P';
    *out++ = ' ';
    out = std::to_chars(out, out + 5, curve).ptr;
    *out++ = ' ';
    out = std::to_chars(out, out + 5, index).ptr;
    for (const std::uint32_t bits : {Bits(p.x), Bits(p.y)}) {
        *out++ = ' ';
        for (int shift = 28; shift >= 0; shift -= 4)
            *out++ = kHex[(bits >> shift) & 0xf];
    }
    *out++ = '\n';
    return out;
}

void MeasurementJournal::NewChunk(std::size_t bytes) {
    std::unique_ptr<Chunk> chunk;
    {
        // A chunk the writer has put on the disk is used again: its memory
        // is already mapped, so a fast sweep takes no page faults in it.
        const std::lock_guard lock(listMutex_);
        if (!spare_.empty() && spare_.back()->capacity >= bytes) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (chunk == nullptr)
        chunk = std::make_unique<Chunk>(std::max(bytes, kChunkSize));
    chunk->filled.store(0, std::memory_order_relaxed);
    chunk->written = 0;
    cur_ = chunk.get();
    filled_ = 0;
    const std::lock_guard lock(listMutex_);
    chunks_.push_back(std::move(chunk));
}

void MeasurementJournal::SpareLocked(std::unique_ptr<Chunk> chunk) {
    if (spare_.size() < kSpareChunks && chunk->capacity == kChunkSize)
        spare_.push_back(std::move(chunk));
}

void MeasurementJournal::Append(std::string_view text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    char* out = Reserve(1 + sizeof size + text.size());
    *out = kTextTag;
    std::memcpy(out + 1, &size, sizeof size);
    std::memcpy(out + 1 + sizeof size, text.data(), text.size());
    Publish(out + 1 + sizeof size + text.size());
}

void MeasurementJournal::FormatEntries(const char* from, const char* to) {
    text_.clear();
    while (from < to) {
        if (*from == kPointTag) {
            std::uint16_t curve = 0, index = 0;
            CurvePoint p;
            std::memcpy(&curve, from + 1, 2);
            std::memcpy(&index, from + 3, 2);
            std::memcpy(&p, from + 5, 8);
            char line[kLongestPointLine];
            text_.append(line, PointLine(line, curve, index, p));
            from += kPointEntry;
        } else {
            std::uint32_t size = 0;
            std::memcpy(&size, from + 1, sizeof size);
            text_.append(from + 1 + sizeof size, size);
            from += 1 + sizeof size + size;
        }
    }
}

void MeasurementJournal::ResetBuffers() {
    {
        const std::lock_guard lock(listMutex_);
        for (auto& chunk : chunks_)
            SpareLocked(std::move(chunk));
        chunks_.clear();
    }
    cur_ = nullptr;
    filled_ = 0;
    names_.clear();
    levels_.clear();
    info_.clear();
    failures_ = {};
    lastIndex_ = 0;
}

int MeasurementJournal::WriteWhole(const CurveSet& picture, bool withPicture) {
    std::string text(kMagic);
    text += "S " + std::to_string(settings_.size()) + "\n";
    text += settings_;
    text += "\n";
    if (!runId_.empty())
        text += "R " + runId_ + "\n";
    if (withPicture) {
        for (std::uint16_t i = 0; i < picture.count; ++i) {
            text += "N " + std::to_string(i) + " ";
            AppendEscaped(text, picture.curves[i].name.view());
            text += '\n';
            if (picture.curves[i].parameter != 0.0f)
                text += LevelRecord(i, picture.curves[i].parameter);
        }
        text += InfoRecord(picture.info);
        if (daq_ != nullptr && daq_->failures.Any())
            text += FailureRecord(daq_->failures);
        char line[kLongestPointLine];
        for (std::uint16_t c = 0; c < picture.count; ++c)
            for (std::uint16_t i = 0; i < picture.curves[c].count; ++i)
                text.append(line, PointLine(line, c, i, picture.curves[c].points[i]));
    }
    // The new journal is complete and locked before it takes the name: a
    // process that looks at the name sees the old file or the new one, and
    // a dangling link of that name is replaced, never followed.
    std::string temporary = path_ + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    int error = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAllWith(calls_, fd, text) ||
        SyncWith(calls_, fd) != 0 || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        error = errno != 0 ? errno : EIO;
        ::unlink(temporary.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }
    // The rename is on the disk with the folder.
    if (const int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return fd;
}

std::string JournalInUseText(const std::string& path) {
    return "A measurement is running with these settings (or its picture waits to be saved in "
           "the program that measured it): its journal is\n" +
           path;
}

bool MeasurementJournal::Begin(const CurveSet& picture, daq::DaqState& daq, std::uint32_t now) {
    // A journal this process kept for its last picture is replaced.
    StopWriter();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    recording_ = false;
    begun_ = false;
    ResetBuffers();
    if (path_.empty())
        return false;
    host_ = &daq.ui.host;
    owner_ = daq.ui.mainWindow;
    daq_ = &daq;
    picture_ = &picture;
    {
        ProfileSession session(kSettingsName, "");
        daq::SaveVirtualChannels(daq.channels, kSettingsName);
        daq::SaveAveragingSettings(daq, kSettingsName);
        settings_ = session.text();
    }
    std::string problem;
    LeftJournal old;
    if (old.Open(path_) == LeftJournal::State::InUse) {
        problem = JournalInUseText(path_) + "\nThis measurement runs without a journal.";
    } else {
        // What a crash left (the start-up offered it) goes with the old lock.
        fd_ = WriteWhole(picture, false);
        if (fd_ < 0)
            problem = "The journal of this measurement cannot be kept in\n" + path_ + "\n(" +
                      std::strerror(errno) +
                      ").\nThe measurement goes on without it: a crash would lose its points.";
    }
    if (fd_ < 0) {
        ShowMessage(*host_, owner_, problem, "Journal",
                    platform::mb::Ok | platform::mb::IconExclamation);
        return false;
    }
    recording_ = true;
    begun_ = true;
    lastFlush_ = now;
    givenUp_.store(false);
    givenUpErrno_ = 0;
    stopWriter_ = false;
    writer_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopWriter_) {
            wake_.wait_for(lock, std::chrono::milliseconds(kWriterPeriodMs));
            if (!stopWriter_)
                WriteOutLocked();
        }
    });
    return true;
}

void MeasurementJournal::StopWriter() {
    if (!writer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopWriter_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void MeasurementJournal::AppendNamesInfoAndFailures(const CurveSet& picture) {
    if (names_.size() < picture.count)
        names_.resize(picture.count);
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const std::string_view name = picture.curves[i].name.view();
        if (names_[i] == name)
            continue;
        names_[i] = std::string(name);
        std::string line = "N " + std::to_string(i) + " ";
        AppendEscaped(line, name);
        line += '\n';
        Append(line);
    }
    if (levels_.size() < picture.count)
        levels_.resize(picture.count, 0.0f);
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const float level = picture.curves[i].parameter;
        if (Bits(levels_[i]) == Bits(level))
            continue;
        levels_[i] = level;
        Append(LevelRecord(i, level));
    }
    std::string info = InfoRecord(picture.info);
    if (info != info_) {
        Append(info);
        info_ = std::move(info);
    }
    if (daq_ != nullptr && (daq_->failures.voltageReads != failures_.voltageReads ||
                            daq_->failures.currentWrites != failures_.currentWrites)) {
        failures_ = daq_->failures;
        Append(FailureRecord(failures_));
    }
}

void MeasurementJournal::PointsFlushing(const CurveSet& picture, std::uint16_t firstCurve,
                                        std::uint16_t count, std::uint16_t index,
                                        std::uint32_t now) {
    // The first point of a round of curves (index 0 after a later index)
    // means the curves before it have ended: what they hold goes to the
    // disk now. Curves taken side by side (one per voltmeter) start
    // together, and the second one's first point ends nothing.
    if (index == 0 && lastIndex_ > 0) {
        lastFlush_ = now;
        Flush(picture);
    }
    if (!recording_)
        return;
    AppendPoints(picture, firstCurve, count, index);
    if (now - lastFlush_ >= kFlushEveryMs) {
        lastFlush_ = now;
        Flush(picture);
    }
}

void MeasurementJournal::Flush(const CurveSet& picture) {
    if (!recording_)
        return;
    if (givenUp_.load(std::memory_order_relaxed)) {
        // The writer gave the journal up; the measurement goes on without.
        recording_ = false;
        return;
    }
    AppendNamesInfoAndFailures(picture);
    const std::lock_guard lock(mutex_);
    WriteOutLocked();
}

void MeasurementJournal::WriteOutLocked() {
    if (fd_ < 0 || givenUp_.load(std::memory_order_relaxed))
        return;
    bool wrote = false;
    for (;;) {
        // Only the list is shared under its own lock, and only for a moment:
        // the writer thread's writes and syncs never hold up the procedure's
        // hand-over of points (the procedure writes itself only at the end
        // of a curve and once a second, through Flush).
        Chunk* chunk = nullptr;
        bool filling = false;
        {
            const std::lock_guard lock(listMutex_);
            if (chunks_.empty())
                break;
            chunk = chunks_.front().get();
            filling = chunks_.size() == 1;
        }
        // A chunk with one after it is complete: its last entries were
        // published before the next chunk was listed.
        const std::size_t filled = chunk->filled.load(std::memory_order_acquire);
        if (filled > chunk->written) {
            FormatEntries(chunk->data.get() + chunk->written, chunk->data.get() + filled);
            if (!WriteAllWith(calls_, fd_, text_)) {
                GiveUpLocked();
                return;
            }
            chunk->written = filled;
            wrote = true;
        }
        // The chunk the procedure fills stays; full ones go once written.
        if (filling)
            break;
        const std::lock_guard lock(listMutex_);
        std::unique_ptr<Chunk> done = std::move(chunks_.front());
        chunks_.pop_front();
        SpareLocked(std::move(done));
    }
    if (wrote && SyncWith(calls_, fd_) != 0)
        GiveUpLocked();
}

// A journal that cannot be written is given up: the measurement goes on,
// as it would have without one, and a file that may lack its last lines
// is not left to be offered as the measurement.
void MeasurementJournal::GiveUpLocked() {
    givenUpErrno_ = errno != 0 ? errno : EIO;
    givenUp_.store(true);
    RemoveAndClose(fd_, path_);
}

void MeasurementJournal::End() {
    if (!begun_)
        return;
    begun_ = false;
    StopWriter();
    recording_ = false;
    const CurveSet& picture = *picture_;
    if (givenUp_.load()) {
        ResetBuffers();
        SayGivenUp();
        return;
    }
    std::uint32_t points = 0;
    for (std::uint16_t c = 0; c < picture.count; ++c)
        points += picture.curves[c].count;
    if (points == 0) {
        // Nothing measured: nothing to keep.
        ResetBuffers();
        Discard();
        return;
    }
    // The finished picture replaces what was journalled (names, units, the
    // points a procedure dropped or corrected at its end). If that cannot be
    // written, the journal as it stands is kept.
    const int whole = WriteWhole(picture, true);
    if (whole >= 0) {
        ::close(fd_);
        fd_ = whole;
    } else {
        AppendNamesInfoAndFailures(picture);
        {
            const std::lock_guard lock(mutex_);
            WriteOutLocked();
        }
        if (givenUp_.load())
            SayGivenUp();
    }
    ResetBuffers();
}

// Said once, after the procedure: a message box in the middle of a sweep
// would hold the sample at its bias.
void MeasurementJournal::SayGivenUp() {
    ShowMessage(*host_, owner_,
                "The journal of this measurement could not be written to\n" + path_ + "\n(" +
                    std::strerror(givenUpErrno_) +
                    ") and was given up during the measurement; the picture is whole.",
                "Journal", platform::mb::Ok | platform::mb::IconExclamation);
}

void MeasurementJournal::Discard() {
    StopWriter();
    recording_ = false;
    begun_ = false;
    ResetBuffers();
    if (fd_ >= 0)
        RemoveAndClose(fd_, path_);
}

void MeasurementJournal::Keep(LeftJournal& found) {
    Discard();
    fd_ = found.Release();
}

// --- reading ---

namespace {

// A record line is never longer than an info record of full texts, each
// character escaped.
constexpr std::size_t kLongestLine = 8 * 1024;
// Settings longer than a settings file may be are not the program's.
constexpr std::size_t kLongestSettings = 16u << 20;

} // namespace

void JournalReader::Feed(std::string_view bytes) {
    while (!bytes.empty() && !broken_ && !notJournal_) {
        if (inSettings_) {
            const std::size_t n = std::min(settingsLeft_, bytes.size());
            settings_.append(bytes.data(), n);
            settingsLeft_ -= n;
            bytes.remove_prefix(n);
            if (settingsLeft_ == 0)
                inSettings_ = false;
            continue;
        }
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!skipping_) {
            if (line_.size() + piece.size() > kLongestLine) {
                skipping_ = true;
                line_.clear();
            } else {
                line_.append(piece);
            }
        }
        if (end == std::string_view::npos)
            return;
        bytes.remove_prefix(end + 1);
        if (!skipping_)
            Line(line_);
        skipping_ = false;
        line_.clear();
    }
}

void JournalReader::Line(std::string_view line) {
    if (!magicSeen_) {
        if (line != kMagic.substr(0, kMagic.size() - 1))
            notJournal_ = true;
        magicSeen_ = true;
        return;
    }
    if (line.size() < 2 || line[1] != ' ')
        return;
    const std::string_view rest = line.substr(2);
    std::uint64_t a = 0, b = 0, x = 0, y = 0;
    const auto count = static_cast<std::uint64_t>(curves_.size());
    switch (line[0]) {
    case 'S':
        // The settings follow, then a line end: until both are there, the
        // journal has none.
        if (settings_.empty() && ParseUnsigned(rest, kLongestSettings, a)) {
            settingsLeft_ = static_cast<std::size_t>(a) + 1;
            inSettings_ = true;
        } else {
            broken_ = true; // what follows cannot be told from settings
        }
        break;
    case 'N': {
        const std::size_t space = rest.find(' ');
        // Curves are journalled in order: a name beyond the next new curve
        // is not the program's, and memory follows the lines read.
        if (space == std::string_view::npos ||
            !ParseUnsigned(rest.substr(0, space), std::min<std::uint64_t>(count, 65534), a))
            break;
        if (a == count) {
            curves_.emplace_back();
            names_.emplace_back();
        }
        names_[a] = Unescaped(rest.substr(space + 1));
        break;
    }
    case 'L': {
        // As a name: at most the next new curve.
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos ||
            !ParseUnsigned(rest.substr(0, space), std::min<std::uint64_t>(count, 65534), a) ||
            !ParseUnsigned(rest.substr(space + 1), 0xFFFFFFFFu, x, 16))
            break;
        if (a == count) {
            curves_.emplace_back();
            names_.emplace_back();
        }
        if (levels_.size() <= a)
            levels_.resize(static_cast<std::size_t>(a) + 1, 0.0f);
        levels_[a] = FromBits(static_cast<std::uint32_t>(x));
        break;
    }
    case 'I': {
        const auto parts = SplitTabs(rest);
        if (parts.size() != 9)
            break;
        if (ParseUnsigned(parts[0], 0xFFFFFFFFu, a))
            info_.date = static_cast<std::int32_t>(static_cast<std::uint32_t>(a));
        if (ParseUnsigned(parts[1], 0xFFFFFFFFu, b))
            info_.timeSpent = FromBits(static_cast<std::uint32_t>(b));
        info_.graphName.Assign(Unescaped(parts[2]));
        info_.xUnit.Assign(Unescaped(parts[3]));
        info_.yUnit.Assign(Unescaped(parts[4]));
        info_.designer.Assign(Unescaped(parts[5]));
        info_.chipName.Assign(Unescaped(parts[6]));
        info_.circuitName.Assign(Unescaped(parts[7]));
        info_.comment.Assign(Unescaped(parts[8]));
        break;
    }
    case 'R':
        if (IsRunId(rest))
            runId_ = std::string(rest);
        break;
    case 'F': {
        const std::size_t space = rest.find(' ');
        if (space != std::string_view::npos &&
            ParseUnsigned(rest.substr(0, space), 0xFFFFFFFFu, a) &&
            ParseUnsigned(rest.substr(space + 1), 0xFFFFFFFFu, b))
            failures_ = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
        break;
    }
    case 'P': {
        const auto s1 = rest.find(' ');
        const auto s2 = rest.find(' ', s1 == std::string_view::npos ? s1 : s1 + 1);
        const auto s3 = rest.find(' ', s2 == std::string_view::npos ? s2 : s2 + 1);
        if (s3 == std::string_view::npos ||
            !ParseUnsigned(rest.substr(0, s1), std::min<std::uint64_t>(count, 65534), a) ||
            !ParseUnsigned(rest.substr(s1 + 1, s2 - s1 - 1), 65534, b) ||
            !ParseUnsigned(rest.substr(s2 + 1, s3 - s2 - 1), 0xFFFFFFFFu, x, 16) ||
            !ParseUnsigned(rest.substr(s3 + 1), 0xFFFFFFFFu, y, 16))
            break;
        if (a == count) {
            curves_.emplace_back();
            names_.emplace_back();
        }
        std::vector<CurvePoint>& curve = curves_[a];
        // Points come in order too: only the next one may extend a curve.
        if (b > curve.size())
            break;
        const CurvePoint p{FromBits(static_cast<std::uint32_t>(x)),
                           FromBits(static_cast<std::uint32_t>(y))};
        if (b == curve.size()) {
            curve.push_back(p);
            ++points_;
        } else {
            curve[b] = p; // a point taken again replaces the first
        }
        break;
    }
    default:
        break;
    }
}

bool JournalReader::Finish(RecoveredMeasurement& out) {
    ClearCurveSet(out.picture);
    out.points = 0;
    out.settings.clear();
    out.failures = {};
    out.runId.clear();
    if (!magicSeen_ || notJournal_)
        return false;
    if (!inSettings_ && !settings_.empty()) {
        out.settings = settings_;
        out.settings.pop_back(); // the line end after the settings
    }
    if (ResizeCurveSet(out.picture, static_cast<std::uint16_t>(curves_.size())) < 0)
        return false;
    for (std::size_t c = 0; c < curves_.size(); ++c) {
        Curve& curve = out.picture.curves[c];
        const auto n = static_cast<std::uint16_t>(curves_[c].size());
        if (n > 0) {
            if (ResizeCurve(curve, n) < 0) {
                ClearCurveSet(out.picture);
                return false;
            }
            std::memcpy(curve.points, curves_[c].data(), n * sizeof(CurvePoint));
        }
        curve.name.Assign(names_[c]);
        curve.parameter = c < levels_.size() ? levels_[c] : 0.0f;
    }
    out.picture.info = info_;
    out.failures = failures_;
    out.runId = runId_;
    out.points = points_;
    AddDriverFailureNote(out.picture.info, failures_);
    return true;
}

bool ReadJournalFd(int fd, RecoveredMeasurement& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    JournalReader reader;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reader.Feed({chunk, static_cast<std::size_t>(n)});
    }
    return reader.Finish(out);
}

bool ReadJournal(const std::string& path, RecoveredMeasurement& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool ok = ReadJournalFd(fd, out);
    ::close(fd);
    return ok;
}

LeftJournal::~LeftJournal() {
    if (fd_ >= 0)
        ::close(fd_);
}

LeftJournal::State LeftJournal::Open(const std::string& path) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_ = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return State::None;
    // A link of the journal's name is not followed: what it names is no
    // journal of ours, and it is left alone.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd_ < 0)
        return State::None;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        return errno == EWOULDBLOCK ? State::InUse : State::None;
    }
    // Replaced while we waited for the lock: it is the new file that counts.
    if (!IsFileAt(fd_, path)) {
        ::close(fd_);
        fd_ = -1;
        return Open(path);
    }
    return State::Left;
}

bool LeftJournal::Read(RecoveredMeasurement& out) {
    if (fd_ < 0)
        return false;
    ::lseek(fd_, 0, SEEK_SET);
    return ReadJournalFd(fd_, out);
}

void LeftJournal::Remove() {
    if (fd_ >= 0)
        RemoveAndClose(fd_, path_);
}

void RestoreJournalSettings(const RecoveredMeasurement& recovered, daq::DaqState& daq) {
    if (recovered.settings.empty())
        return;
    ProfileSession session(kSettingsName, recovered.settings);
    daq::LoadVirtualChannels(daq.EditChannels(), kSettingsName);
    daq::LoadAveragingSettings(daq, kSettingsName);
}

// The host's clock is read only when a journal is open, so a procedure may call this for each
// point without checking first.
void JournalPoint(MeasureContext& c, std::uint16_t curve, std::uint16_t index) {
    if (c.journal != nullptr && c.journal->active())
        c.journal->Point(c.pictures.CurrentPicture, curve, index, c.ui.host.TickCount());
}

bool Journalling(const MeasureContext& c) {
    return c.journal != nullptr && c.journal->active();
}

} // namespace quorbit::measure
