// Writing and reading a DAT file of 32 curves of 65535 points (an ordinary
// Ic(H) family), against the plain C library way of doing the same in the
// same run: fprintf("%*g%c%*g") for writing, fgets and strtof for reading.
// The two are paired in every iteration, and each benchmark reports the
// baseline's time over ours as "speedup". Writing ends with the file
// flushed to disk on both sides (the program does it before the file takes
// its name), and is also measured against {fmt}'s "{:12g}" formatting into
// memory, written and flushed the same way ("speedup_fmt"). Reading is also measured against
// the quickest plain reads of the same file a program can make: the file
// mapped into memory and every number converted by fast_float or by
// std::from_chars, with nothing else done ("ratio_library", our time over
// the quicker of the two).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include "curves/curve_store.h"
#include "files/dat_file.h"
#include "files/dat_lines.h"
#include "platform/null_host.h"

namespace {

using namespace quorbit;

constexpr std::uint16_t kCurves = 32;
constexpr std::uint16_t kPoints = 65535;

// A picture like a measured one: currents in microamperes, voltages in
// millivolts, with noise in the last digits.
struct Fixture {
    Fixture() : context(ui, picture, options) {
        char pattern[] = "/tmp/quorbit-datbench-XXXXXX";
        dir = ::mkdtemp(pattern);
        context.path = dir + "/bench.dat";
        ResizeCurveSet(picture, kCurves);
        std::mt19937 rng(42);
        std::normal_distribution<float> noise(0.0f, 1e-6f);
        for (std::uint16_t c = 0; c < kCurves; ++c) {
            ResizeCurve(picture.curves[c], kPoints);
            for (std::uint16_t k = 0; k < kPoints; ++k) {
                const float current = (k - 32768) * 3.0517578e-9f * (c + 1);
                picture.curves[c].points[k] = {current,
                                               0.002f * std::tanh(current * 1e4f) + noise(rng)};
            }
        }
    }
    ~Fixture() {
        std::remove(context.path.c_str());
        std::remove((dir + "/bench.ini").c_str());
        std::remove((dir + "/baseline.dat").c_str());
        ::rmdir(dir.c_str());
    }

    // The no-info question is answered Yes.
    platform::NullHost host = [] {
        platform::NullHost h;
        h.answer = platform::AnswerYes;
        return h;
    }();
    Ui ui{host};
    CurveSet picture;
    DataFileOptions options;
    DataFileContext context;
    std::string dir;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

std::string ReadAll(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return text;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

long FileSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

void WriteBaseline(const CurveSet& picture, const std::string& path, int width, char delimiter) {
    FILE* f = std::fopen(path.c_str(), "wb");
    for (std::uint16_t k = 0; k < kPoints; ++k) {
        for (std::uint16_t c = 0; c < picture.count; ++c) {
            const CurvePoint& p = picture.curves[c].points[k];
            std::fprintf(f, "%*g%c%*g", width, static_cast<double>(p.x), delimiter, width,
                         static_cast<double>(p.y));
            if (c + 1 < picture.count)
                std::fputc(delimiter, f);
            else
                std::fputs("\r\n", f);
        }
    }
    std::fflush(f);
    ::fsync(fileno(f));
    std::fclose(f);
}

// The same bytes by {fmt}, formatted into memory and written in one go.
void WriteFmt(const CurveSet& picture, const std::string& path, int width, char delimiter) {
    fmt::memory_buffer text;
    for (std::uint16_t k = 0; k < kPoints; ++k) {
        for (std::uint16_t c = 0; c < picture.count; ++c) {
            const CurvePoint& p = picture.curves[c].points[k];
            fmt::format_to(std::back_inserter(text), "{:{}g}{}{:{}g}", static_cast<double>(p.x),
                           width, delimiter, static_cast<double>(p.y), width);
            if (c + 1 < picture.count)
                text.push_back(delimiter);
            else
                text.append(std::string_view("\r\n"));
        }
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// Reads the file the plain way: a line at a time, strtof for every number.
std::size_t ReadBaseline(const std::string& path, std::vector<std::vector<CurvePoint>>& curves) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> line(4096);
    std::size_t points = 0;
    for (auto& c : curves)
        c.clear();
    while (std::fgets(line.data(), static_cast<int>(line.size()), f) != nullptr) {
        char* p = line.data();
        for (auto& c : curves) {
            char* end = nullptr;
            const float x = std::strtof(p, &end);
            p = end + 1;
            const float y = std::strtof(p, &end);
            p = end + 1;
            c.push_back({x, y});
            ++points;
        }
    }
    std::fclose(f);
    return points;
}

// Reads the file mapped into memory, every number converted by `convert`
// (fast_float's or the standard library's from_chars): the least a reader
// of this layout must do.
template <typename Convert>
std::size_t ReadMapped(const std::string& path, std::vector<std::vector<CurvePoint>>& curves,
                       Convert convert) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return 0;
    ::madvise(map, size, MADV_SEQUENTIAL);
    const char* p = static_cast<const char*>(map);
    const char* const end = p + size;
    auto skip = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    };
    std::size_t points = 0;
    for (auto& c : curves)
        c.clear();
    while (p < end) {
        for (auto& c : curves) {
            CurvePoint point{};
            skip();
            p = convert(p, end, point.x);
            skip();
            p = convert(p, end, point.y);
            c.push_back(point);
            ++points;
        }
        skip();
    }
    ::munmap(map, size);
    return points;
}

const char* FastFloat(const char* p, const char* end, float& value) {
    return fast_float::from_chars(p, end, value).ptr;
}
const char* StdFromChars(const char* p, const char* end, float& value) {
    return std::from_chars(p, end, value).ptr;
}

bool SameCurves(const CurveSet& picture, const std::vector<std::vector<CurvePoint>>& curves) {
    if (picture.count != curves.size())
        return false;
    for (std::uint16_t c = 0; c < picture.count; ++c) {
        const Curve& curve = picture.curves[c];
        if (curve.count != curves[c].size() ||
            std::memcmp(curve.points, curves[c].data(), curve.count * sizeof(CurvePoint)) != 0)
            return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Each iteration writes the file both ways; "speedup" is the baseline's time
// over ours, and the two files must hold the same bytes.
void BM_WriteDatFile(benchmark::State& state) {
    Fixture& fx = Shared();
    const std::string path = fx.dir + "/baseline.dat";
    const std::string fmtPath = fx.dir + "/fmt.dat";
    double ours = 0.0, baseline = 0.0, viaFmt = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        WriteBaseline(fx.picture, path, 12, '\t');
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(WriteDatFile(fx.context));
        const auto t2 = Clock::now();
        WriteFmt(fx.picture, fmtPath, 12, '\t');
        const auto t3 = Clock::now();
        baseline += Seconds(t1 - t0);
        ours += Seconds(t2 - t1);
        viaFmt += Seconds(t3 - t2);
        state.SetIterationTime(Seconds(t2 - t1));
    }
    const std::string written = ReadAll(fx.context.path);
    if (ReadAll(path) != written)
        state.SkipWithError("the files differ");
    else if (ReadAll(fmtPath) != written)
        state.SkipWithError("{fmt} wrote other bytes");
    std::remove(fmtPath.c_str());
    state.SetBytesProcessed(state.iterations() * FileSize(fx.context.path));
    state.counters["baseline_ms"] = 1e3 * baseline / static_cast<double>(state.iterations());
    state.counters["speedup"] = baseline / ours;
    state.counters["fmt_ms"] = 1e3 * viaFmt / static_cast<double>(state.iterations());
    state.counters["speedup_fmt"] = viaFmt / ours;
    state.counters["threads"] = DatFormatThreads();
}

// Each iteration reads the file both ways; the values must be the same bits.
void BM_ReadDatFile(benchmark::State& state) {
    Fixture& fx = Shared();
    WriteDatFile(fx.context);
    const std::string path = fx.dir + "/baseline.dat";
    WriteBaseline(fx.picture, path, 12, '\t');
    CurveSet picture;
    DataFileContext context(fx.ui, picture, fx.options);
    context.path = fx.context.path;
    std::vector<std::vector<CurvePoint>> curves(kCurves), viaFastFloat(kCurves),
        viaFromChars(kCurves);
    for (auto* set : {&curves, &viaFastFloat, &viaFromChars})
        for (auto& c : *set)
            c.reserve(kPoints);
    double ours = 0.0, baseline = 0.0, fastFloat = 0.0, fromChars = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadBaseline(path, curves));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadDatFile(context, false));
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(ReadMapped(path, viaFastFloat, FastFloat));
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(ReadMapped(path, viaFromChars, StdFromChars));
        const auto t4 = Clock::now();
        baseline += Seconds(t1 - t0);
        ours += Seconds(t2 - t1);
        fastFloat += Seconds(t3 - t2);
        fromChars += Seconds(t4 - t3);
        state.SetIterationTime(Seconds(t2 - t1));
    }
    if (picture.count != kCurves)
        state.SkipWithError("the file did not read back");
    else if (!SameCurves(picture, curves))
        state.SkipWithError("the values differ from strtof's");
    else if (!SameCurves(picture, viaFastFloat) || !SameCurves(picture, viaFromChars))
        state.SkipWithError("the values differ from the library's");
    const auto n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * FileSize(context.path));
    state.counters["baseline_ms"] = 1e3 * baseline / n;
    state.counters["speedup"] = baseline / ours;
    state.counters["fast_float_ms"] = 1e3 * fastFloat / n;
    state.counters["from_chars_ms"] = 1e3 * fromChars / n;
    state.counters["ratio_library"] = ours / std::min(fastFloat, fromChars);
}

BENCHMARK(BM_WriteDatFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDatFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
