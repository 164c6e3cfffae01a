/*
 * Keeps a text record of a measurement while it runs and rebuilds the curves from it afterwards.
 * Begin opens the file and writes a header with the settings. Until a flush, points are held only
 * as curve and index numbers; Flush then looks up their values in the picture, appends the changed
 * names and info, and forces it to the disk. ReadJournal replays the lines in file order, so a
 * later record overrides an earlier one, and curves and points may grow only by one at a time. The
 * record layouts are shared by writer and reader and must change together.
 */
#include "measure/journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "daq/analog_io.h"
#include "daq/virtual_channels.h"
#include "measure/measurement.h"
#include "settings/ini_file.h"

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

// One write may take only part of the data, so the rest is offered again. An interrupted call is
// repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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

// Closes without removing the file: only End deletes it, so a journal that was never ended stays
// on the disk to be recovered.
MeasurementJournal::~MeasurementJournal() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool MeasurementJournal::Begin(const CurveSet& picture, daq::DaqState& daq, std::uint32_t now) {
    End();
    if (path_.empty())
        return false;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return false;
    // The settings text is taken while the session is still open, after both savers have written
    // under its name. RestoreJournalSettings uses the matching loaders on the same name.
    std::string settings;
    {
        ProfileSession session(kSettingsName, "");
        daq::SaveVirtualChannels(daq.channels, kSettingsName);
        daq::SaveAveragingSettings(daq, kSettingsName);
        settings = session.text();
    }
    pending_.assign(kMagic);
    // The settings contain line ends of their own, so their size in bytes goes first and the
    // reader skips them by count. The line end added after them is not part of that size.
    pending_ += "S " + std::to_string(settings.size()) + "\n";
    pending_ += settings;
    pending_ += "\n";
    // With the remembered names and info emptied, the flush below writes the info record and each
    // name that is not empty.
    names_.clear();
    info_.clear();
    held_.clear();
    lastIndex_ = 0;
    lastFlush_ = now;
    // Writing the header at once also tests the file: if this flush fails, fd_ is -1 and Begin
    // reports false.
    Flush(picture);
    return fd_ >= 0;
}

void MeasurementJournal::WriteNamesAndInfo(const CurveSet& picture) {
    // New slots start empty, so a curve without a name gets no record; the reader creates it from
    // its first point instead.
    if (names_.size() < picture.count)
        names_.resize(picture.count);
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const std::string_view name = picture.curves[i].name.view();
        if (names_[i] == name)
            continue;
        names_[i] = std::string(name);
        pending_ += "N " + std::to_string(i) + " ";
        AppendEscaped(pending_, name);
        pending_ += '\n';
    }
    // The record text itself is compared, so a change in one field writes the whole record again
    // and the reader keeps the last one.
    std::string info = InfoRecord(picture.info);
    if (info != info_) {
        pending_ += info;
        info_ = std::move(info);
    }
}

void MeasurementJournal::PointsFlushing(const CurveSet& picture, std::uint16_t firstCurve,
                                        std::uint16_t count, std::uint16_t index,
                                        std::uint32_t now) {
    // The first point of a round of curves (index 0 after a later index)
    // means the curves before it have ended: what they hold goes to the
    // disk now. Curves taken side by side (one per voltmeter) start
    // together, and the second one's first point ends nothing.
    const bool curveEnded = index == 0 && lastIndex_ > 0 && !held_.empty();
    if (curveEnded) {
        lastFlush_ = now;
        Flush(picture);
    }
    held_.push_back({firstCurve, count, index});
    lastIndex_ = index;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x2E8 it
    // gives 1000.
    if (now - lastFlush_ >= kFlushEveryMs) {
        lastFlush_ = now;
        Flush(picture);
    }
}

namespace {

// "P curve index xxxxxxxx yyyyyyyy\n": the indices in decimal, the bits of
// the values in eight lower-case hexadecimal digits.
char* PointLine(char* out, std::uint16_t curve, std::uint16_t index, std::uint32_t x,
                std::uint32_t y) {
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = 'P';
    *out++ = ' ';
    // A 16-bit number has at most five digits, so the conversion cannot run out of room and its
    // error code is not looked at.
    out = std::to_chars(out, out + 5, curve).ptr;
    *out++ = ' ';
    out = std::to_chars(out, out + 5, index).ptr;
    for (const std::uint32_t bits : {x, y}) {
        *out++ = ' ';
        // Runs from the highest four bits to the lowest, so leading zeros are kept and the field
        // is always eight digits wide.
        for (int shift = 28; shift >= 0; shift -= 4)
            *out++ = kHex[(bits >> shift) & 0xf];
    }
    *out++ = '\n';
    return out;
}

} // namespace

void MeasurementJournal::Flush(const CurveSet& picture) {
    if (fd_ < 0)
        return;
    if (!held_.empty()) {
        std::size_t lines = 0;
        for (const HeldRow& h : held_)
            lines += h.count;
        const std::size_t start = pending_.size();
        // "P " 2, curve 5, space 1, index 5, twice a space with eight digits 18, line end 1: 32
        // bytes. A longer PointLine needs a larger sum here, or the writes below leave the buffer.
        constexpr std::size_t kLongestLine = 2 + 5 + 1 + 5 + 2 * 9 + 1;
        // Room for the longest case is made first and the unused end cut off afterwards. Nothing
        // may append to pending_ in between, because out points into its storage.
        pending_.resize(start + lines * kLongestLine);
        char* out = pending_.data() + start;
        for (const HeldRow& h : held_) {
            // Counted in 32 bits, so a row that reaches curve 65535 ends instead of wrapping to 0.
            for (std::uint32_t curve = h.firstCurve; curve < std::uint32_t{h.firstCurve} + h.count;
                 ++curve) {
                // A point the picture no longer holds is not journalled.
                if (curve >= picture.count || h.index >= picture.curves[curve].count)
                    continue;
                const CurvePoint& p = picture.curves[curve].points[h.index];
                out = PointLine(out, static_cast<std::uint16_t>(curve), h.index, Bits(p.x),
                                Bits(p.y));
            }
        }
        pending_.resize(static_cast<std::size_t>(out - pending_.data()));
        held_.clear();
    }
    WriteNamesAndInfo(picture);
    // A journal that cannot be written is given up: the measurement goes
    // on, as it would have without one.
    if (!WriteAll(fd_, pending_) || ::fdatasync(fd_) != 0) {
        ::close(fd_);
        // From here on active() is false and Points returns at once, so no further rows pile up.
        fd_ = -1;
    }
    pending_.clear();
}

// Only an open journal is removed. Without one the file at path_ is left alone, so a second call
// does no harm.
void MeasurementJournal::End() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
    }
    pending_.clear();
    held_.clear();
    lastIndex_ = 0;
}

bool ReadJournal(const std::string& path, RecoveredMeasurement& out) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; anything but a regular
    // file is then turned away by the check on st.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char chunk[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error ends the text just as the end of the file does, and what was read until
        // then is still replayed.
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok || text.compare(0, kMagic.size(), kMagic) != 0)
        return false;

    // From here on out is changed, also when the function later returns false for lack of memory.
    // The settings are written only by an S record.
    ClearCurveSet(out.picture);
    out.points = 0;
    std::size_t pos = kMagic.size();
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            break; // the line the crash cut
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.size() < 2 || line[1] != ' ')
            continue;
        const std::string_view rest = line.substr(2);
        std::uint64_t a = 0, b = 0, x = 0, y = 0;
        switch (line[0]) {
        case 'S':
            // Both the settings and their closing line end must be there: for "S 12" the position
            // moves on by 13.
            if (ParseUnsigned(rest, text.size(), a) && pos + a + 1 <= text.size()) {
                out.settings = text.substr(pos, a);
                pos += a + 1;
            } else {
                // Settings cut short end the replay, since their lines would otherwise be taken
                // for records.
                pos = text.size();
            }
            break;
        case 'N': {
            const std::size_t space = rest.find(' ');
            // Curves are journalled in order: a name beyond the next new
            // curve is not the program's, and memory follows the lines read.
            if (space == std::string_view::npos ||
                !ParseUnsigned(rest.substr(0, space),
                               std::min<std::uint64_t>(out.picture.count, 65534), a))
                break;
            // The number is at most the present count, so at most one curve is added; the cap of
            // 65534 keeps a + 1 within 16 bits.
            if (a >= out.picture.count &&
                ResizeCurveSet(out.picture, static_cast<std::uint16_t>(a + 1)) < 0)
                return false;
            out.picture.curves[a].name.Assign(Unescaped(rest.substr(space + 1)));
            break;
        }
        case 'I': {
            const auto parts = SplitTabs(rest);
            if (parts.size() != 9)
                break;
            PictureInfo& info = out.picture.info;
            // A number that does not parse leaves its field as it was, and the rest of the record
            // still counts.
            if (ParseUnsigned(parts[0], 0xFFFFFFFFu, a))
                info.date = static_cast<std::int32_t>(static_cast<std::uint32_t>(a));
            if (ParseUnsigned(parts[1], 0xFFFFFFFFu, b))
                info.timeSpent = FromBits(static_cast<std::uint32_t>(b));
            info.graphName.Assign(Unescaped(parts[2]));
            info.xUnit.Assign(Unescaped(parts[3]));
            info.yUnit.Assign(Unescaped(parts[4]));
            info.designer.Assign(Unescaped(parts[5]));
            info.chipName.Assign(Unescaped(parts[6]));
            info.circuitName.Assign(Unescaped(parts[7]));
            info.comment.Assign(Unescaped(parts[8]));
            break;
        }
        case 'P': {
            // A missing space passes npos on to the later searches, so testing s3 alone covers all
            // three.
            const auto s1 = rest.find(' ');
            const auto s2 = rest.find(' ', s1 == std::string_view::npos ? s1 : s1 + 1);
            const auto s3 = rest.find(' ', s2 == std::string_view::npos ? s2 : s2 + 1);
            if (s3 == std::string_view::npos ||
                !ParseUnsigned(rest.substr(0, s1),
                               std::min<std::uint64_t>(out.picture.count, 65534), a) ||
                !ParseUnsigned(rest.substr(s1 + 1, s2 - s1 - 1), 65534, b) ||
                !ParseUnsigned(rest.substr(s2 + 1, s3 - s2 - 1), 0xFFFFFFFFu, x, 16) ||
                !ParseUnsigned(rest.substr(s3 + 1), 0xFFFFFFFFu, y, 16))
                break;
            if (a >= out.picture.count &&
                ResizeCurveSet(out.picture, static_cast<std::uint16_t>(a + 1)) < 0)
                return false;
            Curve& curve = out.picture.curves[a];
            // Points come in order too: only the next one may extend a curve.
            if (b > curve.count)
                break;
            // With 5 points in the curve, index 5 appends, 0 to 4 overwrite, and 6 was skipped
            // above.
            if (b == curve.count) {
                if (ResizeCurve(curve, static_cast<std::uint16_t>(b + 1)) < 0)
                    return false;
            } else {
                --out.points; // a point taken again replaces the first
            }
            curve.points[b] = {FromBits(static_cast<std::uint32_t>(x)),
                               FromBits(static_cast<std::uint32_t>(y))};
            ++out.points;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// With no recovered settings the live ones stay untouched, instead of being loaded from an empty
// profile.
void RestoreJournalSettings(const RecoveredMeasurement& recovered, daq::DaqState& daq) {
    if (recovered.settings.empty())
        return;
    ProfileSession session(kSettingsName, recovered.settings);
    daq::LoadVirtualChannels(daq.channels, kSettingsName);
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
