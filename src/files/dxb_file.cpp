#include "files/dxb_file.h"

#include "files/text_source.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "daq/analog_io.h"
#include "files/point_append.h"
#include "settings/settings_file.h"
#include "shell/message.h"
#include "shell/unit_prefix.h"

namespace quorbit {

namespace mb = platform::mb;

namespace {

constexpr char kSentinel[19] = {'A', 'u', 't', 'o', 'C', 'A',  'D',  ' ',    'D', 'X',
                                'B', ' ', '1', '.', '0', '\r', '\n', '\x1A', '\0'};
constexpr char kProgramMark[16] = {'K', 'Y', 'N', '\'', 's', ' ', 'D', 'X',
                                   'B', ' ', ' ', ' ',  ' ', ' ', ' ', '\0'};
constexpr std::uint64_t kMappingBytes = 28;
constexpr int kNewestVersion = 513;
// The drawing's y pixels are 5/6 of the plot's.
constexpr double kFiveSixths = 0.8333333333333334;

// The bytes of a file, read at any offset; never more than the file has.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    virtual std::uint64_t Size() const = 0;
    // Exactly n bytes at the offset, or false.
    virtual bool ReadAt(std::uint64_t offset, void* out, std::size_t n) = 0;
};

class MemoryInput final : public ByteInput {
public:
    explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, void* out, std::size_t n) override {
        if (offset > bytes_.size() || n > bytes_.size() - offset)
            return false;
        std::memcpy(out, bytes_.data() + offset, n);
        return true;
    }

private:
    std::string_view bytes_;
};

class FileInput final : public ByteInput {
public:
    ~FileInput() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Open(const std::string& path) {
        // A regular file only: a FIFO would block the open, a device the
        // reads.
        fd_ = OpenRegularFile(path);
        if (fd_ < 0)
            return false;
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return false;
        size_ = static_cast<std::uint64_t>(st.st_size);
        return true;
    }
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* out, std::size_t n) override {
        if (offset > size_ || n > size_ - offset)
            return false;
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false; // the file shrank or cannot be read
            p += got;
            n -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Reads the bytes between two offsets in order, through a buffer.
class ByteStream {
public:
    ByteStream(ByteInput& input, std::uint64_t begin, std::uint64_t limit)
        : input_(input), pos_(begin), limit_(limit) {}

    bool Read(void* out, std::size_t n) {
        auto* p = static_cast<unsigned char*>(out);
        while (n > 0) {
            if (next_ == filled_ && !Fill())
                return false;
            const std::size_t take = std::min(n, filled_ - next_);
            std::memcpy(p, buffer_ + next_, take);
            next_ += take;
            p += take;
            n -= take;
        }
        return true;
    }
    bool Skip(std::size_t n) {
        unsigned char scratch[64];
        while (n > 0) {
            const std::size_t take = std::min(n, sizeof scratch);
            if (!Read(scratch, take))
                return false;
            n -= take;
        }
        return true;
    }
    bool U8(std::uint8_t& v) { return Read(&v, 1); }
    bool U16(std::uint16_t& v) {
        unsigned char b[2];
        if (!Read(b, 2))
            return false;
        v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool I16(std::int16_t& v) {
        std::uint16_t u = 0;
        if (!U16(u))
            return false;
        v = static_cast<std::int16_t>(u);
        return true;
    }
    bool U32(std::uint32_t& v) {
        unsigned char b[4];
        if (!Read(b, 4))
            return false;
        v = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return true;
    }
    bool F64(double& v) {
        unsigned char b[8];
        if (!Read(b, 8))
            return false;
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i)
            u = (u << 8) | b[i];
        v = std::bit_cast<double>(u);
        return true;
    }
    // A zero-terminated text, of which the first `max` characters are kept;
    // false when the zero is missing.
    bool Text(std::string& out, std::size_t max) {
        out.clear();
        for (;;) {
            std::uint8_t c = 0;
            if (!U8(c))
                return false;
            if (c == 0)
                return true;
            if (out.size() < max)
                out.push_back(static_cast<char>(c));
        }
    }
    // The file offset of the next byte.
    std::uint64_t Position() const { return pos_ - (filled_ - next_); }

private:
    bool Fill() {
        if (pos_ >= limit_)
            return false;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer_, limit_ - pos_));
        if (!input_.ReadAt(pos_, buffer_, n))
            return false;
        pos_ += n;
        next_ = 0;
        filled_ = n;
        return true;
    }

    ByteInput& input_;
    std::uint64_t pos_;   // file offset of the byte after the buffer
    std::uint64_t limit_; // the reading stops here
    unsigned char buffer_[1 << 14];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};

std::uint16_t U16At(const unsigned char* b) {
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
float F32At(const unsigned char* b) {
    const std::uint32_t u =
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return std::bit_cast<float>(u);
}

struct Mapping {
    std::uint16_t version = 256;
    std::uint32_t offset = 0;
    bool leftBottomInBlock = false;
    DxbPlotMapping view;
};

// Payload sizes of the entities that are skipped: integer mode, real mode.
bool SkippedPayload(std::uint8_t type, bool real, std::size_t& n) {
    switch (type) {
    case 1:
    case 131:
        n = real ? 32 : 8;
        return true;
    case 2:
    case 130:
    case 132:
    case 134:
        n = real ? 16 : 4;
        return true;
    case 3:
    case 137:
        n = real ? 24 : 6;
        return true;
    case 8:
        n = real ? 40 : 14;
        return true;
    case 9:
    case 11:
        n = real ? 64 : 16;
        return true;
    case 21:
        n = real ? 48 : 12;
        return true;
    case 22:
        n = real ? 96 : 24;
        return true;
    case 128:
        n = 8; // the scale factor, not used
        return true;
    case 133:
        n = real ? 8 : 4;
        return true;
    case 136:
        n = 2;
        return true;
    default:
        return false;
    }
}

struct ProgramTrailer {
    std::int32_t date = 0;
    std::string xUnit, yUnit, graphName, designer, chipName, circuitName, comment;
    std::uint16_t sweepStart = 0, sweepStop = 0;
    struct Channel {
        std::int16_t kind = 0;
        std::string description;
    };
    std::vector<Channel> currents, voltages;
};

bool ReadProgramTrailer(ByteStream& s, ProgramTrailer& t) {
    std::uint32_t date = 0;
    if (!s.Skip(4) || !s.U32(date))
        return false;
    t.date = static_cast<std::int32_t>(date);
    std::string* texts[] = {&t.xUnit,    &t.yUnit,       &t.graphName, &t.designer,
                            &t.chipName, &t.circuitName, &t.comment};
    const std::size_t limits[] = {15, 15, 63, 63, 63, 63, 511};
    for (int i = 0; i < 7; ++i)
        if (!s.Skip(2) || !s.Text(*texts[i], limits[i]))
            return false;
    std::uint16_t count = 0;
    if (!s.Skip(2) || !s.U16(t.sweepStart) || !s.U16(t.sweepStop) || !s.Skip(8) || !s.U16(count))
        return false;
    for (unsigned i = 0; i < std::min<unsigned>(count, daq::kVirtualChannelCount); ++i) {
        ProgramTrailer::Channel c;
        if (!s.I16(c.kind))
            return false;
        if (c.kind != 0 && (!s.Skip(2) || !s.Text(c.description, 127) || !s.Skip(6)))
            return false;
        t.currents.push_back(std::move(c));
    }
    if (!s.Skip(2) || !s.U16(count))
        return false;
    for (unsigned i = 0; i < std::min<unsigned>(count, daq::kVirtualChannelCount); ++i) {
        ProgramTrailer::Channel c;
        if (!s.I16(c.kind))
            return false;
        if (c.kind != 0 && (!s.Skip(2) || !s.Text(c.description, 127)))
            return false;
        t.voltages.push_back(std::move(c));
    }
    return true;
}

// Multiplies x (or y) of every point of the curves from `first` on.
void ScalePoints(CurveSet& picture, std::uint16_t first, float fx, float fy) {
    for (std::uint16_t i = first; i < picture.count; ++i) {
        Curve& curve = picture.curves[i];
        for (std::uint16_t k = 0; k < curve.count; ++k) {
            curve.points[k].x *= fx;
            curve.points[k].y *= fy;
        }
    }
}

// One "%d" of scanf with a field width (0: none): blanks, a sign and
// digits, the sign counting towards the width. Values are held to a range
// that no calendar needs more of, where scanf's would be undefined.
bool ScanInt(const char*& p, int width, int& value) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    int used = 0;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p++ == '-';
        ++used;
    }
    long v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && (width == 0 || used < width)) {
        v = std::min(v * 10 + (*p++ - '0'), 1000000000L);
        ++used;
        ++digits;
    }
    if (digits == 0)
        return false;
    value = static_cast<int>(negative ? -v : v);
    return true;
}

// The calendar date of a "%2d/%2d/%d" text at 00:00:00 local time: the
// month goes in as written (counted from 0), the year as years since 1900.
// Fields that are missing stay 0.
std::int32_t DateOfText(const std::string& text) {
    int month = 0;
    int day = 0;
    int year = 0;
    const char* p = text.c_str();
    if (ScanInt(p, 2, month) && *p++ == '/' && ScanInt(p, 2, day) && *p++ == '/')
        ScanInt(p, 0, year);
    std::tm tm{};
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_year = year;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) || t < std::numeric_limits<std::int32_t>::min() ||
        t > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(t);
}

class DxbReader {
public:
    DxbReader(DataFileContext& c, bool add) : c_(c), add_(add) {}

    int Read(ByteInput& input) {
        CurveSet& picture = c_.picture;
        if (add_) {
            first_ = picture.count;
        } else {
            ClearCurveSet(picture);
            first_ = 0;
        }
        char head[sizeof kSentinel];
        if (!input.ReadAt(0, head, sizeof head) || std::memcmp(head, kSentinel, sizeof head) != 0)
            return 0; // not a DXB file
        const std::uint64_t size = input.Size();
        if (size < kMappingBytes)
            return kDxbEndedEarly;
        const std::uint64_t blockAt = size - kMappingBytes;
        unsigned char b[kMappingBytes];
        if (!input.ReadAt(blockAt, b, sizeof b))
            return kDxbEndedEarly;
        Mapping m;
        if (U16At(b) == 0) {
            m.offset = static_cast<std::uint32_t>(b[2] | b[3] << 8 | b[4] << 16) |
                       static_cast<std::uint32_t>(b[5]) << 24;
            m.version = U16At(b + 6);
        } else {
            m.leftBottomInBlock = true;
            m.view.plotLeft = static_cast<std::int16_t>(U16At(b + 4));
            m.view.plotBottom = static_cast<std::int16_t>(U16At(b + 6));
        }
        if (m.version > kNewestVersion) {
            ShowMessage(c_.ui.host, c_.ui.mainWindow, "Unknown Dxb version!", "Quorbit",
                        mb::Ok | mb::IconHand);
            return kDxbVersionRefused;
        }
        m.view.plotWidth = U16At(b + 8);
        m.view.plotHeight = U16At(b + 10);
        m.view.minX = F32At(b + 12);
        m.view.minY = F32At(b + 16);
        m.view.xPerPixel = F32At(b + 20);
        m.view.yPerPixel = F32At(b + 24);
        if (!m.leftBottomInBlock) {
            if (m.version > 256) {
                unsigned char lb[4];
                if (!input.ReadAt(std::uint64_t{m.offset} + 16, lb, sizeof lb))
                    return kDxbEndedEarly;
                m.view.plotLeft = static_cast<std::int16_t>(U16At(lb));
                m.view.plotBottom = static_cast<std::int16_t>(U16At(lb + 2));
            } else if (c_.plotView != nullptr) {
                // Older drawings do not carry the frame's corner: the one of
                // the last drawing of the main window stays.
                m.view.plotLeft = c_.plotView->plotLeft;
                m.view.plotBottom = c_.plotView->plotBottom;
            }
        }
        if (c_.plotView != nullptr)
            *c_.plotView = m.view;
        view_ = m.view;
        scale_ = m.version == kNewestVersion ? 0.1 : 1.0;

        // The drawing and its trailer lie between the sentinel and the
        // mapping block.
        ByteStream s(input, sizeof kSentinel, blockAt);
        const int entities = ReadEntities(s);
        if (entities != 1)
            return entities;
        // The mark is looked for in the file itself: a short text trailer
        // leaves fewer than 16 bytes before the mapping block.
        char mark[sizeof kProgramMark];
        if (input.ReadAt(s.Position(), mark, sizeof mark) &&
            std::memcmp(mark, kProgramMark, sizeof mark) == 0) {
            if (!s.Skip(sizeof mark))
                return kDxbEndedEarly;
            return ReadProgramTrailerAndApply(s);
        }
        return ReadTextTrailerAndApply(s);
    }

private:
    // 1 after the ending 0, else the result of the whole read.
    int ReadEntities(ByteStream& s) {
        CurveSet& picture = c_.picture;
        bool real = false;
        for (;;) {
            std::uint8_t type = 0;
            if (!s.U8(type))
                return kDxbEndedEarly;
            std::size_t skip = 0;
            if (type == 0)
                return 1;
            if (SkippedPayload(type, real, skip)) {
                if (!s.Skip(skip))
                    return kDxbEndedEarly;
                continue;
            }
            switch (type) {
            case 17: // end of a polyline: a short one is no curve
                if (picture.count > first_ && picture.curves[picture.count - 1].count < 5)
                    DeleteCurves(picture, static_cast<std::uint16_t>(picture.count - 1),
                                 static_cast<std::uint16_t>(picture.count - 1));
                break;
            case 19: // start of a polyline
                if (!s.Skip(2))
                    return kDxbEndedEarly;
                if (picture.count < 65535 &&
                    ResizeCurveSet(picture, static_cast<std::uint16_t>(picture.count + 1)) < 0)
                    return kDxbNoMemory;
                break;
            case 20: { // vertex
                double x = 0;
                double y = 0;
                if (real) {
                    if (!s.F64(x) || !s.F64(y))
                        return kDxbEndedEarly;
                } else {
                    std::uint16_t ix = 0;
                    std::uint16_t iy = 0;
                    if (!s.U16(ix) || !s.U16(iy))
                        return kDxbEndedEarly;
                    x = ix;
                    y = iy;
                }
                if (picture.count > 0 && !AppendVertex(picture.curves[picture.count - 1], x, y))
                    return kDxbNoMemory;
                break;
            }
            case 129: { // layer name
                std::string name;
                if (!s.Text(name, 0))
                    return kDxbEndedEarly;
                break;
            }
            case 135: { // number mode
                std::int16_t mode = 0;
                if (!s.I16(mode))
                    return kDxbEndedEarly;
                real = mode != 0;
                break;
            }
            default:
                c_.ui.host.Beep(platform::BeepKind::Error);
                c_.ui.host.MessageBox(platform::NoWindow, "Unknown DXB entity code!", "DXB error",
                                      mb::Ok | mb::IconHand);
                c_.ui.host.Beep(platform::BeepKind::Error);
                c_.ui.host.MessageBox(platform::NoWindow, "This is not AutoCad DXB file",
                                      "DXB error", mb::Ok | mb::IconHand);
                return 0;
            }
        }
    }

    // Pixels of the drawing back to data, in double precision.
    bool AppendVertex(Curve& curve, double px, double py) {
        const DxbPlotMapping& v = view_;
        const double x = (scale_ * px - v.plotLeft) * v.xPerPixel + v.minX;
        const double y =
            (scale_ * py * kFiveSixths - v.plotBottom + v.plotHeight) * v.yPerPixel + v.minY;
        return PushPoint(curve, NarrowToFloat(x), NarrowToFloat(y)) != PushResult::NoMemory;
    }

    int ReadProgramTrailerAndApply(ByteStream& s) {
        ProgramTrailer t;
        if (!ReadProgramTrailer(s, t))
            return kDxbEndedEarly;
        PictureInfo& info = c_.picture.info;
        info.date = t.date;
        info.timeSpent = -1.0f;
        info.xUnit.Assign(t.xUnit);
        info.yUnit.Assign(t.yUnit);
        const float fx = ParseUnitPrefix(info.xUnit);
        const float fy = ParseUnitPrefix(info.yUnit);
        ScalePoints(c_.picture, first_, fx, fy);
        info.graphName.Assign(t.graphName);
        info.designer.Assign(t.designer);
        info.chipName.Assign(t.chipName);
        info.circuitName.Assign(t.circuitName);
        info.comment.Assign(t.comment);
        if (c_.sweep0Start != nullptr)
            *c_.sweep0Start = t.sweepStart;
        if (c_.sweep0Stop != nullptr)
            *c_.sweep0Stop = t.sweepStop;
        if (c_.daq != nullptr) {
            daq::VirtualChannels& ch = c_.daq->EditChannels();
            for (std::size_t i = 0; i < t.currents.size(); ++i) {
                ch.VirtualCurrents[i].kind = t.currents[i].kind;
                ch.VirtualCurrents[i].comment.Assign(
                    t.currents[i].kind != 0 ? t.currents[i].description : std::string());
            }
            for (std::size_t i = 0; i < t.voltages.size(); ++i) {
                ch.VirtualVoltages[i].kind = t.voltages[i].kind;
                ch.VirtualVoltages[i].comment.Assign(
                    t.voltages[i].kind != 0 ? t.voltages[i].description : std::string());
            }
        }
        return 0;
    }

    int ReadTextTrailerAndApply(ByteStream& s) {
        CurveSet& picture = c_.picture;
        std::string date, chip, xUnit, yUnit;
        if (!s.Text(date, 127) || !s.Text(chip, 127) || !s.Text(xUnit, 127) || !s.Text(yUnit, 127))
            return kDxbEndedEarly;
        std::vector<std::string> names(picture.count - first_);
        for (std::string& name : names)
            if (!s.Text(name, 127))
                return kDxbEndedEarly;
        if (!add_) {
            picture.info.date = DateOfText(date);
            picture.info.timeSpent = -1.0f;
            picture.info.chipName.Assign(chip);
            for (std::size_t i = 0; i < names.size(); ++i)
                picture.curves[first_ + i].name.Assign(names[i]);
        }
        ScalePoints(picture, first_, xUnit.find("mA") != std::string::npos ? 1000.0f : 1.0f,
                    yUnit.find("mV") != std::string::npos ? 1000.0f : 1.0f);
        return 0;
    }

    DataFileContext& c_;
    bool add_;
    std::uint16_t first_ = 0;
    DxbPlotMapping view_;
    double scale_ = 1.0;
};

} // namespace

int ReadDxbFile(DataFileContext& context, bool add) {
    FileInput file;
    if (!file.Open(context.path)) {
        context.ui.host.MessageBox(platform::NoWindow, "Can't open file", "DxbIn error",
                                   mb::Ok | mb::IconHand);
        return kDxbCannotOpen;
    }
    return DxbReader(context, add).Read(file);
}

int ReadDxbBytes(DataFileContext& context, bool add, std::string_view bytes) {
    MemoryInput memory(bytes);
    return DxbReader(context, add).Read(memory);
}

} // namespace quorbit
