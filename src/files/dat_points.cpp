#include "files/dat_points.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "files/number_text.h"
#include "files/point_append.h"
#include "files/text_source.h"

namespace quorbit {

namespace {

// Before an x: line ends and the separators. Between x and y: separators.
inline bool IsLineSeparator(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == ',' || c == ';';
}
inline bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// scanf's float read at p, as the windowed reader does it: white space
// skipped, then the number scanned in at most a window's length of text
// (a "number" longer than that is cut where the window ends).
inline NumberScan ReadNumber(const char* p, const char* end, bool final, float& value) {
    const char* q = p;
    while (q < end && IsCSpace(*q))
        ++q;
    const char* windowEnd = end;
    if (static_cast<std::size_t>(end - q) > FileTextSource::kMaxWindow) {
        windowEnd = q + FileTextSource::kMaxWindow;
        final = true;
    }
    // The usual number, taken here as ReadFloatText would take it: a plain
    // decimal followed by a separator.
    if (q < windowEnd && (IsDigit(*q) || *q == '-' || *q == '.')) {
        const char* after = SimpleDecimalToFloat(q, windowEnd, value);
        if (after != nullptr && after < windowEnd && IsLineSeparator(*after)) {
            NumberScan s;
            s.status = NumberScan::Status::Number;
            s.begin = static_cast<std::size_t>(q - p);
            s.end = s.consumed = static_cast<std::size_t>(after - p);
            return s;
        }
    }
    NumberScan s = ReadFloatText(q, windowEnd, final, value);
    s.consumed += static_cast<std::size_t>(q - p);
    return s;
}

// Below this many characters a file is read by one thread.
constexpr std::size_t kParallelChars = std::size_t{4} << 20;

// Where a scan of lines stopped.
struct Stop {
    bool complete = false;        // every line asked for was read
    bool needMore = false;        // a number ran into the end of the piece
    std::uint32_t line = 0;       // the line it stopped in, when not complete
    std::size_t pointsOnLine = 0; // points of that line that were stored
    const char* at = nullptr;     // where the scan ended
};

// Reads lines [firstLine, lastLine) from [p, end) as the number-by-number
// reader does; `final` says that nothing follows `end`. Store(curve, k, x,
// y) keeps a point and returns false to stop (memory refused).
template <typename StoreFn>
Stop ScanLines(const AnnouncedPoints& layout, const char* p, const char* end, bool final,
               std::uint32_t firstLine, std::uint32_t lastLine, StoreFn&& store) {
    std::vector<std::uint16_t> active;
    for (std::size_t i = 0; i < layout.counts.size(); ++i)
        if (layout.counts[i] > firstLine)
            active.push_back(static_cast<std::uint16_t>(i));
    Stop stop;
    for (std::uint32_t k = firstLine; k < lastLine; ++k) {
        for (std::size_t a = 0; a < active.size(); ++a) {
            stop.line = k;
            stop.pointsOnLine = a;
            while (p < end && IsLineSeparator(*p))
                ++p;
            float x = 0, y = 0;
            NumberScan s = ReadNumber(p, end, final, x);
            if (s.status != NumberScan::Status::Number) {
                stop.needMore = s.status == NumberScan::Status::NeedMore;
                stop.at = p;
                return stop;
            }
            p += s.consumed;
            while (p < end && IsSeparator(*p))
                ++p;
            s = ReadNumber(p, end, final, y);
            if (s.status != NumberScan::Status::Number) {
                stop.needMore = s.status == NumberScan::Status::NeedMore;
                stop.at = p;
                return stop;
            }
            p += s.consumed;
            if (!store(active[a], k, x * layout.xFactor, y * layout.yFactor)) {
                stop.at = p;
                return stop;
            }
        }
        std::erase_if(active, [&](std::uint16_t i) { return layout.counts[i] <= k + 1; });
        if (active.empty()) {
            ++k;
            stop.complete = true;
            stop.line = k;
            stop.at = p; // lines after the last point of every curve are never read
            return stop;
        }
    }
    stop.complete = true;
    stop.line = lastLine;
    stop.pointsOnLine = 0;
    stop.at = p;
    return stop;
}

std::uint32_t LineCount(const AnnouncedPoints& layout) {
    std::uint32_t lines = 0;
    for (std::uint16_t c : layout.counts)
        lines = std::max<std::uint32_t>(lines, c);
    return lines;
}

// One pass, appending as the points come.
int ReadSerially(CurveSet& picture, const AnnouncedPoints& layout, std::string_view text) {
    bool refused = false;
    ScanLines(layout, text.data(), text.data() + text.size(), true, 0, LineCount(layout),
              [&](std::uint16_t i, std::uint32_t, float x, float y) {
                  Curve& curve = picture.curves[layout.first + i];
                  if (PushPoint(curve, x, y, layout.counts[i]) == PushResult::NoMemory) {
                      refused = true;
                      return false;
                  }
                  return true;
              });
    return refused ? -1 : 0;
}

// Pieces of the text split right after line ends, read side by side. Each
// piece but the last must hold exactly its lines, one line of points per
// line of text, and nothing but separators after its last number: then the
// number-by-number reader, arriving at the piece's start, would read the
// same numbers into the same points. False (nothing kept) when a piece is
// not like that.
bool ReadInPieces(CurveSet& picture, const AnnouncedPoints& layout, std::string_view text,
                  unsigned threads) {
    const std::uint32_t lines = LineCount(layout);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    struct Piece {
        const char* from;
        const char* to;
        std::uint32_t firstLine = 0;
        std::uint32_t lines = 0; // line ends in the piece
        Stop stop;
    };
    std::vector<Piece> pieces;
    const std::size_t step = text.size() / threads + 1;
    const char* from = begin;
    while (from < end) {
        const char* to = from + std::min<std::size_t>(step, static_cast<std::size_t>(end - from));
        while (to < end && to[-1] != '\n')
            ++to;
        pieces.push_back({from, to});
        from = to;
    }
    std::uint32_t line = 0;
    for (Piece& piece : pieces) {
        piece.firstLine = line;
        piece.lines = static_cast<std::uint32_t>(std::count(piece.from, piece.to, '\n'));
        line += piece.lines;
    }
    auto scan = [&](Piece& piece, bool last) {
        if (piece.firstLine >= lines) {
            piece.stop.complete = true;
            piece.stop.line = piece.firstLine;
            piece.stop.at = piece.from;
            return;
        }
        const std::uint32_t lastLine =
            last ? lines : std::min(lines, piece.firstLine + piece.lines);
        piece.stop = ScanLines(layout, piece.from, piece.to, last, piece.firstLine, lastLine,
                               [&](std::uint16_t i, std::uint32_t k, float x, float y) {
                                   picture.curves[layout.first + i].points[k] = CurvePoint{x, y};
                                   return true;
                               });
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        try {
            workers.emplace_back([&, i, last] { scan(pieces[i], last); });
        } catch (const std::system_error&) {
            scan(pieces[i], last); // no thread to be had
        }
    }
    for (std::thread& w : workers)
        w.join();
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.firstLine >= lines)
            break; // the pieces from here on were never needed
        const bool allLines =
            piece.firstLine + piece.lines >= lines ||
            (piece.stop.complete && piece.stop.line == piece.firstLine + piece.lines);
        if (!allLines || !piece.stop.complete)
            return false;
        if (piece.stop.line >= lines)
            break; // the file's last point was in this piece
        for (const char* c = piece.stop.at; c < piece.to; ++c)
            if (!IsLineSeparator(*c))
                return false;
    }
    // The counts: every line before the stop, and the points stored on the
    // line where reading stopped.
    const Piece* stopped = nullptr;
    for (const Piece& piece : pieces)
        if (piece.firstLine < lines && !piece.stop.complete) {
            stopped = &piece;
            break;
        }
    const std::uint32_t fullLines = stopped != nullptr ? stopped->stop.line : lines;
    std::size_t onStopLine = stopped != nullptr ? stopped->stop.pointsOnLine : 0;
    for (std::size_t i = 0; i < layout.counts.size(); ++i) {
        Curve& curve = picture.curves[layout.first + i];
        auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(layout.counts[i], fullLines));
        if (stopped != nullptr && layout.counts[i] > fullLines && onStopLine > 0) {
            ++n; // this curve comes before the missing number on that line
            --onStopLine;
        }
        curve.count = n;
    }
    return true;
}

} // namespace

int ReadAnnouncedPoints(CurveSet& picture, const AnnouncedPoints& layout, std::string_view text,
                        unsigned threads) {
    // A point takes at least four characters ("1 2" and a separator, the
    // last one three), so the text bounds what is worth reserving.
    std::size_t room = (text.size() + 1) / 4;
    bool reservedAll = true;
    for (std::size_t i = 0; i < layout.counts.size(); ++i) {
        Curve& curve = picture.curves[layout.first + i];
        const auto want = static_cast<std::uint16_t>(std::min<std::size_t>(layout.counts[i], room));
        room -= want;
        reservedAll = reservedAll && want == layout.counts[i];
        if (want > curve.capacity && ReserveCurve(curve, want) < 0)
            return -1;
    }
    if (threads > 1 && reservedAll && text.size() >= kParallelChars &&
        ReadInPieces(picture, layout, text, threads))
        return 0;
    for (std::size_t i = 0; i < layout.counts.size(); ++i)
        picture.curves[layout.first + i].count = 0;
    return ReadSerially(picture, layout, text);
}

std::optional<std::string> ReadWholeDatFile(const std::string& path, std::size_t maxBytes) {
    // Not blocking: a FIFO put in a data file's place must not hang the
    // program before it is seen not to be a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<std::uint64_t>(st.st_size) <= maxBytes) {
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        bool ok = true;
        while (ok && done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ok = false; // shrunk or unreadable
            else
                done += static_cast<std::size_t>(n);
        }
        char probe = 0;
        ssize_t more = 0;
        do
            more = ok ? ::read(fd, &probe, 1) : 0;
        while (more < 0 && errno == EINTR);
        if (ok && more == 0)
            out = std::move(text);
    }
    ::close(fd);
    return out;
}

} // namespace quorbit
