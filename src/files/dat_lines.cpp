#include "files/dat_lines.h"

#include <algorithm>
#include <cstring>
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

void FormatDatLines(const CurveSet& picture, const DataFileOptions& options, std::uint32_t first,
                    std::uint32_t last, std::vector<char>& out) {
    const char delimiter = DelimiterCharacter(options.DelimitterID);
    const int width = EffectiveColumnWidth(options.ColumnWidth);
    const bool sorted = options.sort != 0;
    const std::size_t count = picture.count;
    if (count == 0 || first >= last)
        return;
    // A field pair with its delimiters at most, for every curve of a line.
    const std::size_t pairChars = 2 * std::max<std::size_t>(width, kGNumberMaxChars) + 3;
    const std::size_t lineChars = count * pairChars;
    std::size_t used = out.size();
    for (std::uint32_t k = first; k < last; ++k) {
        if (out.size() < used + lineChars)
            out.resize(std::max(out.size() * 2, used + lineChars));
        char* const begin = out.data();
        char* p = begin + used;
        for (std::size_t c = 0; c < count; ++c) {
            const Curve& curve = picture.curves[c];
            if (k < curve.count) {
                const CurvePoint& point = curve.points[k];
                p += FormatGFloat(p, point.x, width);
                *p++ = delimiter;
                p += FormatGFloat(p, point.y, width);
            } else if (!sorted) {
                std::memset(p, ' ', static_cast<std::size_t>(width));
                p += width;
                *p++ = delimiter;
                std::memset(p, ' ', static_cast<std::size_t>(width));
                p += width;
            }
            *p++ = delimiter;
        }
        // The last curve ends the line instead.
        p[-1] = '\r';
        *p++ = '\n';
        used = static_cast<std::size_t>(p - begin);
    }
    out.resize(used);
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
    const std::uint64_t points = std::uint64_t{lines} * picture.count;
    threads = std::max(1u, threads);
    if (threads == 1 || points < kParallelPoints) {
        std::vector<char> block;
        block.reserve(kBlockChars + lineEstimate);
        for (std::uint32_t k = 0; k < lines; k += blockLines) {
            block.clear();
            FormatDatLines(picture, options, k, std::min(lines, k + blockLines), block);
            if (!sink(block.data(), block.size()))
                return false;
        }
        return true;
    }
    // Rounds of one block per thread. While the blocks of one round are
    // handed on, in order, the threads already format the next round into
    // the other set of buffers; so at most two blocks per thread are held.
    struct Round {
        std::vector<std::vector<char>> blocks;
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
            std::vector<char>& block = r.blocks[r.used];
            block.clear();
            const std::uint32_t first = next, last = std::min(lines, next + blockLines);
            try {
                r.workers.emplace_back([&picture, &options, &block, first, last] {
                    FormatDatLines(picture, options, first, last, block);
                });
            } catch (const std::system_error&) {
                // No thread to be had: this one does the block itself.
                FormatDatLines(picture, options, first, last, block);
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
            ok = sink(rounds[current].blocks[b].data(), rounds[current].blocks[b].size());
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
