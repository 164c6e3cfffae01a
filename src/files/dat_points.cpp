#include "files/dat_points.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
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

inline bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// scanf's float read at p, as the windowed reader does it: white space
// skipped, then the number scanned whole.
inline NumberScan ReadNumber(const char* p, const char* end, bool final, float& value) {
    const char* q = p;
    while (q < end && IsCSpace(*q))
        ++q;
    NumberScan s = ReadFloatText(q, end, final, value);
    s.consumed += static_cast<std::size_t>(q - p);
    return s;
}

// Below this many characters a file is read by one thread.
constexpr std::size_t kParallelChars = std::size_t{4} << 20;
// The window in which a file is read.
constexpr std::size_t kFileChunk = std::size_t{256} << 10;

// The characters a point may read past its start in one step of the quick
// path: the blanks before x and y, their digits and what follows them.
constexpr std::size_t kQuickPointWindow = 192;
// The window is refilled when fewer characters than this are left in it.
constexpr std::size_t kRefillBelow = kQuickPointWindow;

// The scanner's view of a text source: the unread characters [p, end),
// taken from the source and handed back to it when more is needed.
class Window {
public:
    explicit Window(TextSource& s) : s_(s) { Take(); }

    const char* p;
    const char* end;

    bool final() const { return s_.final(); }
    // Brings more text behind the unread characters; false when none came.
    bool More() {
        if (exhausted_)
            return false;
        s_.Consume(static_cast<std::size_t>(p - s_.data()));
        if (!s_.More())
            exhausted_ = true;
        Take();
        return !exhausted_;
    }
    template <typename Pred> void Skip(Pred pred) {
        for (;;) {
            while (p < end && pred(*p))
                ++p;
            if (static_cast<std::size_t>(end - p) >= kRefillBelow || s_.final() || exhausted_) {
                return;
            }
            if (!More())
                return;
        }
    }
    // The next number, white space before it skipped; false when there is
    // none (the end of the text, or characters that do not convert, which
    // are used up as scanf uses them up).
    bool Number(float& value, bool& needMore) {
        if (const char* after = PlainDecimalToFloat(p, end, value)) {
            p = after;
            return true;
        }
        for (;;) {
            const NumberScan s = ReadNumber(p, end, final(), value);
            if (s.status == NumberScan::Status::NeedMore && More())
                continue;
            if (s.status == NumberScan::Status::NeedMore) {
                needMore = !final();
                if (final()) {
                    // The source ended while the scan wanted more: decide
                    // on what there is.
                    const NumberScan last = ReadNumber(p, end, true, value);
                    p += last.consumed;
                    return last.status == NumberScan::Status::Number;
                }
                return false;
            }
            p += s.consumed;
            return s.status == NumberScan::Status::Number;
        }
    }

private:
    void Take() {
        p = s_.data();
        end = p + s_.size();
    }

    TextSource& s_;
    bool exhausted_ = false;
};

// Skips the separators (with the line ends when `lines`) at p, as long as
// they end before `limit`: the first other character, or a place at or
// beyond `limit`. A plain loop: its branches are predicted, so the next
// number's conversion starts before the skip is known to end (a vector
// search for the end makes every number wait for the one before).
template <bool lines> inline const char* SkipQuickly(const char* p, const char* limit) {
    while (p < limit && (lines ? IsLineSeparator(*p) : IsSeparator(*p)))
        ++p;
    return p;
}

// One point the quick way: line ends and separators, x, separators, y, each
// number a plain decimal that a separator follows. At least
// kQuickPointWindow characters must be readable from p, `end` being the
// end of the window. False, with p unchanged, when the point is not like
// that; the careful reader then takes it.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
QuickPoint(const char*& p, const char* end, float& x, float& y) {
    const char* const limit = p + kQuickPointWindow;
    const char* q = SkipQuickly<true>(p, limit);
    if (q >= limit || (q = PlainDecimalToFloat(q, end, x)) == nullptr)
        return false;
    q = SkipQuickly<false>(q, limit);
    if (q >= limit || (q = PlainDecimalToFloat(q, end, y)) == nullptr)
        return false;
    p = q;
    return true;
}

// Where a scan of lines stopped.
struct Stop {
    bool complete = false;               // every line asked for was read
    bool needMore = false;               // a number ran into the end of the piece
    std::uint32_t line = 0;              // the line it stopped in, when not complete
    std::size_t pointsOnLine = 0;        // points of that line that were stored
    bool trailingSeparatorsOnly = false; // nothing but line separators after the stop
};

// Reads lines [firstLine, lastLine) from the source as the number-by-number
// reader does. Store(curve, k, x, y) keeps a point and returns false to
// stop (memory refused). With `checkTrailing` a complete scan also looks at
// the rest of the source.
template <typename StoreFn>
Stop ScanLines(const AnnouncedPoints& layout, TextSource& source, std::uint32_t firstLine,
               std::uint32_t lastLine, bool checkTrailing, StoreFn&& store) {
    std::vector<std::uint16_t> active;
    std::uint32_t nextDrop = lastLine; // the first line end after which a curve drops out
    for (std::size_t i = 0; i < layout.counts.size(); ++i)
        if (layout.counts[i] > firstLine) {
            active.push_back(static_cast<std::uint16_t>(i));
            nextDrop = std::min<std::uint32_t>(nextDrop, layout.counts[i]);
        }
    const float xFactor = layout.xFactor;
    const float yFactor = layout.yFactor;
    Window w(source);
    Stop stop;
    auto trailing = [&] {
        // What follows the stop, for the pieces' check.
        if (!checkTrailing)
            return false;
        for (;;) {
            while (w.p < w.end && IsLineSeparator(*w.p))
                ++w.p;
            if (w.p < w.end)
                return false;
            if (!w.More())
                return true;
        }
    };
    for (std::uint32_t k = firstLine; k < lastLine; ++k) {
        const std::size_t n = active.size();
        for (std::size_t a = 0; a < n; ++a) {
            float x = 0, y = 0;
            if (static_cast<std::size_t>(w.end - w.p) >= kQuickPointWindow &&
                QuickPoint(w.p, w.end, x, y)) {
                if (!store(active[a], k, x * xFactor, y * yFactor)) {
                    stop.line = k;
                    stop.pointsOnLine = a;
                    return stop;
                }
                continue;
            }
            bool needMore = false;
            w.Skip(IsLineSeparator);
            if (!w.Number(x, needMore)) {
                stop.line = k;
                stop.pointsOnLine = a;
                stop.needMore = needMore;
                return stop;
            }
            w.Skip(IsSeparator);
            if (!w.Number(y, needMore)) {
                stop.line = k;
                stop.pointsOnLine = a;
                stop.needMore = needMore;
                return stop;
            }
            if (!store(active[a], k, x * xFactor, y * yFactor)) {
                stop.line = k;
                stop.pointsOnLine = a;
                return stop;
            }
        }
        if (k + 1 >= nextDrop) {
            std::erase_if(active, [&](std::uint16_t i) { return layout.counts[i] <= k + 1; });
            nextDrop = lastLine;
            for (std::uint16_t i : active)
                nextDrop = std::min<std::uint32_t>(nextDrop, layout.counts[i]);
            if (active.empty()) {
                // Lines after the last point of every curve are never read.
                stop.complete = true;
                stop.line = k + 1;
                stop.trailingSeparatorsOnly = trailing();
                return stop;
            }
        }
    }
    stop.complete = true;
    stop.line = lastLine;
    stop.trailingSeparatorsOnly = trailing();
    return stop;
}

std::uint32_t LineCount(const AnnouncedPoints& layout) {
    std::uint32_t lines = 0;
    for (std::uint16_t c : layout.counts)
        lines = std::max<std::uint32_t>(lines, c);
    return lines;
}

// The counts after a reading that stopped at line `stopLine`: every line
// before it, and on it the first `onStopLine` curves that still have a
// point there (those that come before the missing number).
void SetCountsAtStop(CurveSet& picture, const AnnouncedPoints& layout, std::uint32_t stopLine,
                     std::size_t onStopLine) {
    for (std::size_t i = 0; i < layout.counts.size(); ++i) {
        auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(layout.counts[i], stopLine));
        if (layout.counts[i] > stopLine && onStopLine > 0) {
            ++n;
            --onStopLine;
        }
        picture.curves[layout.first + i].count = n;
    }
}

// Opens [from, to) of the text; `last` reaches to the text's end.
std::unique_ptr<TextSource> OpenPiece(const DatText& text, std::uint64_t from, std::uint64_t to,
                                      bool last) {
    if (text.fd >= 0)
        return std::make_unique<FilePieceSource>(text.fd, from, to, last, kFileChunk);
    const std::string_view m = text.memory;
    const std::size_t f = static_cast<std::size_t>(std::min<std::uint64_t>(from, m.size()));
    const std::size_t t =
        last ? m.size() : static_cast<std::size_t>(std::min<std::uint64_t>(to, m.size()));
    return std::make_unique<MemoryTextSource>(m.substr(f, t - f), last);
}

// One pass over the whole text. With every array reserved for its
// announced count the points go straight into place; otherwise they are
// appended, and the arrays grow with what is really there.
int ReadSerially(CurveSet& picture, const AnnouncedPoints& layout, const DatText& text,
                 bool reservedAll) {
    for (std::size_t i = 0; i < layout.counts.size(); ++i)
        picture.curves[layout.first + i].count = 0;
    const std::unique_ptr<TextSource> source = OpenPiece(text, 0, 0, true);
    if (reservedAll) {
        std::vector<CurvePoint*> points(layout.counts.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = picture.curves[layout.first + i].points;
        const Stop stop = ScanLines(layout, *source, 0, LineCount(layout), false,
                                    [&](std::uint16_t i, std::uint32_t k, float x, float y) {
                                        points[i][k] = CurvePoint{x, y};
                                        return true;
                                    });
        SetCountsAtStop(picture, layout, stop.line, stop.complete ? 0 : stop.pointsOnLine);
        return 0;
    }
    bool refused = false;
    ScanLines(layout, *source, 0, LineCount(layout), false,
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

// Runs job(i) for i in [0, n) on threads of their own (on this one when no
// thread is to be had).
template <typename Job> void SideBySide(std::size_t n, Job&& job) {
    std::vector<std::thread> workers;
    workers.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        try {
            workers.emplace_back([&job, i] { job(i); });
        } catch (const std::system_error&) {
            job(i);
        }
    }
    for (std::thread& w : workers)
        w.join();
}

// The line ends in [from, to) of the text and the offset of the first.
struct LineEnds {
    std::uint64_t count = 0;
    std::uint64_t first = UINT64_MAX;
    bool complete = true; // the whole range could be read
};

LineEnds CountLineEnds(const DatText& text, std::uint64_t from, std::uint64_t to) {
    LineEnds ends;
    auto count = [&](const char* p, std::size_t n, std::uint64_t at) {
        const char* const end = p + n;
        for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', end - q)));
             ++q) {
            if (ends.count++ == 0)
                ends.first = at + static_cast<std::uint64_t>(q - p);
        }
    };
    if (text.fd < 0) {
        count(text.memory.data() + from, static_cast<std::size_t>(to - from), from);
        return ends;
    }
    std::unique_ptr<char[]> buffer(new char[kFileChunk]);
    for (std::uint64_t at = from; at < to;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kFileChunk, to - at));
        ssize_t n;
        do
            n = ::pread(text.fd, buffer.get(), want, static_cast<off_t>(at));
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            ends.complete = false;
            break;
        }
        count(buffer.get(), static_cast<std::size_t>(n), at);
        at += static_cast<std::uint64_t>(n);
    }
    return ends;
}

// Pieces of the text split right after line ends, read side by side. Each
// piece but the last must hold exactly its lines, one line of points per
// line of text, and nothing but separators after its last number: then the
// number-by-number reader, arriving at the piece's start, would read the
// same numbers into the same points. False (nothing kept) when a piece is
// not like that.
//
// The split is found in one pass of its own: the text is cut into equal
// ranges, and the line ends of each range counted with the offset of the
// first. A piece runs from just after the first line end of its range to
// just after the first line end of the next one, so it holds as many line
// ends as its range.
bool ReadInPieces(CurveSet& picture, const AnnouncedPoints& layout, const DatText& text,
                  std::uint64_t size, unsigned threads) {
    const std::uint32_t lines = LineCount(layout);
    const std::uint64_t step = size / threads + 1;
    const std::size_t ranges = static_cast<std::size_t>((size + step - 1) / step);
    std::vector<LineEnds> ends(ranges);
    SideBySide(ranges, [&](std::size_t i) {
        ends[i] = CountLineEnds(text, i * step, std::min(size, (i + 1) * step));
    });
    struct Piece {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::uint32_t firstLine = 0;
        std::uint32_t lines = 0; // line ends in the piece
        Stop stop;
    };
    std::vector<Piece> pieces;
    std::uint64_t line = 0;
    for (std::size_t i = 0; i < ranges; ++i) {
        if (!ends[i].complete)
            return false; // the file changed while it was read
        if (i > 0 && ends[i].count == 0)
            return false; // a line longer than a range: one pass reads it
        // Before a piece's start: every line end of the ranges before, and
        // the first of its own range.
        Piece piece;
        piece.from = i == 0 ? 0 : ends[i].first + 1;
        const std::uint64_t before = i == 0 ? 0 : line + 1;
        piece.firstLine = static_cast<std::uint32_t>(std::min<std::uint64_t>(before, UINT32_MAX));
        pieces.push_back(piece);
        line += ends[i].count;
    }
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        pieces[i].to = pieces[i + 1].from;
        pieces[i].lines = pieces[i + 1].firstLine - pieces[i].firstLine;
    }
    if (pieces.empty())
        return false;
    pieces.back().to = size;
    pieces.back().lines = static_cast<std::uint32_t>(std::min<std::uint64_t>(line, UINT32_MAX)) -
                          pieces.back().firstLine;
    std::vector<CurvePoint*> points(layout.counts.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = picture.curves[layout.first + i].points;
    SideBySide(pieces.size(), [&](std::size_t i) {
        Piece& piece = pieces[i];
        const bool last = i + 1 == pieces.size();
        if (piece.firstLine >= lines) {
            piece.stop.complete = true;
            piece.stop.line = piece.firstLine;
            return;
        }
        const std::uint32_t lastLine =
            last ? lines : std::min(lines, piece.firstLine + piece.lines);
        const std::unique_ptr<TextSource> source = OpenPiece(text, piece.from, piece.to, last);
        piece.stop = ScanLines(layout, *source, piece.firstLine, lastLine, !last,
                               [&](std::uint16_t c, std::uint32_t k, float x, float y) {
                                   points[c][k] = CurvePoint{x, y};
                                   return true;
                               });
    });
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
        if (!piece.stop.trailingSeparatorsOnly)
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
    SetCountsAtStop(picture, layout, stopped != nullptr ? stopped->stop.line : lines,
                    stopped != nullptr ? stopped->stop.pointsOnLine : 0);
    return true;
}

} // namespace

int ReadAnnouncedPoints(CurveSet& picture, const AnnouncedPoints& layout, const DatText& text,
                        unsigned threads) {
    const std::uint64_t size = text.fd >= 0 ? text.size : text.memory.size();
    // A point takes at least four characters ("1 2" and a separator, the
    // last one three), so the text bounds what is worth reserving.
    std::uint64_t room = (size + 1) / 4;
    bool reservedAll = true;
    for (std::size_t i = 0; i < layout.counts.size(); ++i) {
        Curve& curve = picture.curves[layout.first + i];
        const auto want =
            static_cast<std::uint16_t>(std::min<std::uint64_t>(layout.counts[i], room));
        room -= want;
        reservedAll = reservedAll && want == layout.counts[i];
        // A larger array kept from the picture's old curves is cut to size.
        if (want != curve.capacity && (want > curve.capacity || curve.count == 0) &&
            ReserveCurve(curve, want) < 0)
            return -1;
    }
    if (threads > 1 && reservedAll && size >= kParallelChars &&
        ReadInPieces(picture, layout, text, size, threads))
        return 0;
    return ReadSerially(picture, layout, text, reservedAll);
}

int ReadAnnouncedPoints(CurveSet& picture, const AnnouncedPoints& layout, std::string_view text,
                        unsigned threads) {
    DatText t;
    t.memory = text;
    return ReadAnnouncedPoints(picture, layout, t, threads);
}

} // namespace quorbit
