#include "files/dat_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <sched.h>

#include "files/number_text.h"

namespace quorbit {

namespace {

std::uint32_t LineCount(const CurveSet& picture) {
    std::uint32_t lines = 0;
    for (std::uint16_t i = 0; i < picture.count; ++i)
        lines = std::max<std::uint32_t>(lines, picture.curves[i].count);
    return lines;
}

// Below this many points one thread is quicker than starting others.
constexpr std::uint64_t kParallelPoints = 1 << 17;
// About a megabyte of text a block.
constexpr std::size_t kBlockChars = 1 << 20;

} // namespace

namespace {

// The room the lines [first, last) may take while they are written: a
// field pair with its delimiters at most for every curve of a line, and the
// scratch room the field writer needs behind the last one.
std::size_t LineRoom(const CurveSet& picture, const DataFileOptions& options) {
    const int width = EffectiveColumnWidth(options.ColumnWidth);
    const std::size_t pairChars = 2 * std::max<std::size_t>(width, kGNumberMaxChars) + 3;
    return picture.count * pairChars;
}
constexpr std::size_t kScratchChars = 64;

// Writes lines [first, last) at out, which has room for (last - first)
// lines of LineRoom and kScratchChars more; returns the end of the text.
char* WriteLines(const CurveSet& picture, const DataFileOptions& options, std::uint32_t first,
                 std::uint32_t last, char* out) {
    const char delimiter = DelimiterCharacter(options.DelimitterID);
    const int width = EffectiveColumnWidth(options.ColumnWidth);
    const bool sorted = options.sort != 0;
    const std::size_t count = picture.count;
    char* p = out;
    if (count == 0 || first >= last)
        return p;
    struct Column {
        const CurvePoint* points;
        std::uint32_t count;
    };
    std::vector<Column> columns(count);
    for (std::size_t c = 0; c < count; ++c)
        columns[c] = {picture.curves[c].points, picture.curves[c].count};
    for (std::uint32_t k = first; k < last; ++k) {
        for (const Column& column : columns) {
            if (k < column.count) {
                const CurvePoint& point = column.points[k];
                p = WriteGFloatField(p, point.x, width);
                *p++ = delimiter;
                p = WriteGFloatField(p, point.y, width);
            } else if (!sorted) {
                // Blank places.
                std::memset(p, ' ', 32);
                p += width;
                *p++ = delimiter;
                std::memset(p, ' ', 32);
                p += width;
            }
            *p++ = delimiter;
        }
        // The last curve ends the line instead.
        p[-1] = '\r';
        *p++ = '\n';
    }
    return p;
}

// A block of text, not cleared before it is written.
struct Block {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t size = 0;
    void Reserve(std::size_t n) {
        if (n > capacity) {
            data.reset(new char[n]);
            capacity = n;
        }
    }
};

} // namespace

void FormatDatLines(const CurveSet& picture, const DataFileOptions& options, std::uint32_t first,
                    std::uint32_t last, std::vector<char>& out) {
    if (picture.count == 0 || first >= last)
        return;
    const std::size_t used = out.size();
    out.resize(used + (last - first) * LineRoom(picture, options) + kScratchChars);
    char* const end = WriteLines(picture, options, first, last, out.data() + used);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

bool FormatDatText(const CurveSet& picture, const DataFileOptions& options, const DatTextSink& sink,
                   unsigned threads) {
    const std::uint32_t lines = LineCount(picture);
    if (lines == 0 || picture.count == 0)
        return true;
    const int width = EffectiveColumnWidth(options.ColumnWidth);
    const std::size_t lineEstimate = static_cast<std::size_t>(picture.count) * (2 * width + 2);
    const auto blockLines = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(kBlockChars / std::max<std::size_t>(lineEstimate, 1), 1, lines));
    const std::size_t blockRoom = blockLines * LineRoom(picture, options) + kScratchChars;
    const std::uint64_t points = std::uint64_t{lines} * picture.count;
    threads = std::max(1u, threads);
    auto format = [&picture, &options](Block& block, std::uint32_t first, std::uint32_t last) {
        block.size = static_cast<std::size_t>(
            WriteLines(picture, options, first, last, block.data.get()) - block.data.get());
    };
    if (threads == 1 || points < kParallelPoints) {
        Block block;
        block.Reserve(blockRoom);
        for (std::uint32_t k = 0; k < lines; k += blockLines) {
            format(block, k, std::min(lines, k + blockLines));
            if (!sink(block.data.get(), block.size))
                return false;
        }
        return true;
    }
    // Rounds of one block per thread. While the blocks of one round are
    // handed on, in order, the threads already format the next round into
    // the other set of buffers; so at most two blocks per thread are held.
    struct Round {
        std::vector<Block> blocks;
        std::vector<std::thread> workers;
        unsigned used = 0;
    };
    Round rounds[2];
    rounds[0].blocks.resize(threads);
    rounds[1].blocks.resize(threads);
    std::uint32_t next = 0;
    auto start = [&](Round& r) {
        r.used = 0;
        r.workers.clear();
        for (; r.used < threads && next < lines; ++r.used, next += blockLines) {
            Block& block = r.blocks[r.used];
            const std::uint32_t first = next, last = std::min(lines, next + blockLines);
            try {
                r.workers.emplace_back([&format, &block, blockRoom, first, last] {
                    block.Reserve(blockRoom); // the pages are touched by the thread that fills them
                    format(block, first, last);
                });
            } catch (const std::system_error&) {
                // No thread to be had: this one does the block itself.
                block.Reserve(blockRoom);
                format(block, first, last);
            }
        }
    };
    auto finish = [](Round& r) {
        for (std::thread& w : r.workers)
            w.join();
        r.workers.clear();
    };
    bool ok = true;
    int current = 0;
    start(rounds[current]);
    while (rounds[current].used > 0) {
        finish(rounds[current]);
        Round& following = rounds[1 - current];
        start(following);
        for (unsigned b = 0; ok && b < rounds[current].used; ++b)
            ok = sink(rounds[current].blocks[b].data.get(), rounds[current].blocks[b].size);
        if (!ok) {
            finish(following);
            return false;
        }
        current = 1 - current;
    }
    return true;
}

unsigned DatFormatThreads() {
    // The cores this process may run on, as nproc counts them.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace quorbit
