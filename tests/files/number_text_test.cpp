// The DAT numbers are written and read without printf and scanf; these
// tests hold the fast conversions to what glibc's printf("%*g") and
// scanf("%f") make of the same values and texts.
#include "files/number_text.h"

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curves/curve_store.h"
#include "files/dat_points.h"

namespace quorbit {
namespace {

std::string Printf(double v, int width) {
    char text[128];
    std::snprintf(text, sizeof text, "%*g", width, v);
    return text;
}

std::string Format(double v, int width) {
    char text[128];
    const std::size_t n = FormatGNumber(text, v, width);
    return std::string(text, n);
}

std::vector<double> HardValues() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v = {0.0,
                             -0.0,
                             inf,
                             -inf,
                             nan,
                             -nan,
                             999999.5,
                             -999999.5,
                             999999.4999,
                             9999995.0,
                             99999.95,
                             0.0001,
                             0.00001,
                             1e-5,
                             0.000099999995,
                             0.00009999995,
                             123456.5,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             5e-324,
                             1e-320,
                             static_cast<double>(std::numeric_limits<float>::max()),
                             static_cast<double>(std::numeric_limits<float>::min()),
                             static_cast<double>(std::numeric_limits<float>::denorm_min()),
                             1.0,
                             -1.5,
                             0.1,
                             100000.0,
                             1000000.0,
                             0.5e-4};
    // Every value just below, at and above x.xxxxx5 * 10^e, where %g rounds
    // between two texts, as doubles and as the floats the curves hold.
    for (int e = -40; e <= 40; ++e) {
        for (int m : {100000, 123456, 500000, 999999}) {
            const double boundary = (m + 0.5) * std::pow(10.0, e - 5);
            const float f = static_cast<float>(boundary);
            for (double d :
                 {boundary, std::nextafter(boundary, 0.0), std::nextafter(boundary, 1e308),
                  static_cast<double>(f), static_cast<double>(std::nextafter(f, 0.0f)),
                  static_cast<double>(std::nextafter(f, 3e38f))}) {
                v.push_back(d);
                v.push_back(-d);
            }
        }
    }
    return v;
}

TEST(FormatGNumber, MatchesPrintfOnHardValuesAtEveryWidth) {
    for (double v : HardValues())
        for (int width : {0, 1, 6, 12, 13, 32, -12, -1})
            ASSERT_EQ(Format(v, width), Printf(v, width))
                << std::hexfloat << v << " width " << width;
}

TEST(FormatGNumber, MatchesPrintfOnRandomDoublesAndFloats) {
    std::mt19937_64 rng(20260101);
    for (int i = 0; i < 2000000; ++i) {
        const std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        ASSERT_EQ(Format(d, 12), Printf(d, 12)) << std::hexfloat << d;
        const auto fbits = static_cast<std::uint32_t>(bits >> 32);
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        ASSERT_EQ(Format(f, 12), Printf(f, 12)) << std::hexfloat << f;
    }
}

// The float formatter against printf on every float of whole binades: where
// %g turns from fixed to exponent notation (around 1e-4 and 1e6), the
// subnormals, and [1, 2); then on random bit patterns, NaNs and infinities
// included.
std::uint64_t FloatMismatches(std::uint32_t firstBits, std::uint32_t count, int width) {
    std::uint64_t mismatches = 0;
    char want[64], got[64];
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t bits = firstBits + i;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        const int n = std::snprintf(want, sizeof want, "%*g", width, static_cast<double>(f));
        const std::size_t m = FormatGFloat(got, f, width);
        if (m != static_cast<std::size_t>(n) || std::memcmp(want, got, m) != 0) {
            if (mismatches == 0)
                ADD_FAILURE() << std::hexfloat << f << ": " << std::string(got, m) << " instead of "
                              << want;
            ++mismatches;
        }
    }
    return mismatches;
}

TEST(FormatGFloat, MatchesPrintfOnEveryFloatOfWholeBinades) {
    const std::uint32_t binade = 1u << 23;
    struct Range {
        std::uint32_t firstBits;
        int width;
    };
    const Range ranges[] = {
        {0x3f800000u, 12},        // [1, 2)
        {(127u - 14u) << 23, 12}, // [2^-14, 2^-13), across 1e-4
        {(127u + 19u) << 23, 0},  // [2^19, 2^20), across 999999.5
        {0x80000000u, -13},       // the negative subnormals, and -0
    };
    for (const Range& r : ranges)
        EXPECT_EQ(FloatMismatches(r.firstBits, binade, r.width), 0u) << std::hex << r.firstBits;
}

TEST(FormatGFloat, MatchesPrintfOnRandomFloatsAndEveryWidth) {
    std::mt19937 rng(20261224);
    std::uint64_t mismatches = 0;
    for (int i = 0; i < 4000000; ++i)
        mismatches += FloatMismatches(static_cast<std::uint32_t>(rng()), 1, 12);
    for (double v : HardValues())
        for (int width : {0, 1, 6, 12, 13, 32, -12, -1}) {
            const float f = static_cast<float>(v);
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            mismatches += FloatMismatches(bits, 1, width);
        }
    EXPECT_EQ(mismatches, 0u);
}

// What fscanf("%f") does with the text: the result, the value and how far it
// read (ftell), read from a stream as the original reader did.
struct ScanfOutcome {
    bool ok = false;
    float value = 0;
    long consumed = 0;
};

ScanfOutcome Fscanf(const std::string& text) {
    ScanfOutcome r;
    if (text.empty())
        return r;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    float v = 0;
    r.ok = std::fscanf(f, "%f", &v) == 1;
    r.value = v;
    r.consumed = std::ftell(f);
    std::fclose(f);
    return r;
}

void ExpectSameAsScanf(const std::string& text) {
    const ScanfOutcome want = Fscanf(text);
    const NumberScan got = ScanFloatText(text.data(), text.data() + text.size(), true);
    ASSERT_EQ(got.status == NumberScan::Status::Number, want.ok) << "[" << text << "]";
    ASSERT_EQ(static_cast<long>(got.consumed), want.consumed) << "[" << text << "]";
    float read = -99;
    const NumberScan both = ReadFloatText(text.data(), text.data() + text.size(), true, read);
    ASSERT_EQ(both.status, got.status) << "[" << text << "]";
    ASSERT_EQ(both.consumed, got.consumed) << "[" << text << "]";
    if (want.ok) {
        const float v = FloatFromScan(text.data() + got.begin, text.data() + got.end);
        for (float f : {v, read}) {
            if (std::isnan(want.value))
                ASSERT_TRUE(std::isnan(f)) << "[" << text << "]";
            else
                ASSERT_EQ(std::memcmp(&f, &want.value, sizeof f), 0)
                    << "[" << text << "] " << f << " vs " << want.value;
        }
    }
}

TEST(ScanFloatText, TakesWhatScanfTakes) {
    // scanf's own quirks: a dangling exponent is used up but not converted,
    // a failed read still uses up what it looked at, "0x" alone fails.
    const char* cases[] = {
        "1ex", "1e+x", "1e5x", "1.x", ".5", ".x", "-.e1", "+1", "0x1p3", "0x", "-0x", "0x.",
        "0x.p1", "0x1e", "infx", "infinity", "infin", "nanq", "nan(1)", "nax", "1e-50", "1e50",
        "-0", "1.5e", "00012", "1,5", "00x1", "e5", " \n\v\f\r\t 5", "-", "+", "1..2", "1e5e6",
        "0e5", "1.17549435e-38", "1.4e-45", "7e-46", "3.4028236e38", "-nan",
        // from_chars would take the "(1)" that scanf leaves
        "-nan(1) 2", "nan(x)\t", "-inf ", "-infinity,", "-0x1p1 ", "1e\t", "-.5;", "1.5e+3\n"};
    for (const char* c : cases)
        ExpectSameAsScanf(c);
}

TEST(ScanFloatText, TakesWhatScanfTakesOnRandomTexts) {
    std::mt19937 rng(7);
    const char alphabet[] = "0123456789.eEpPxX+-naNiIfFtyY \n\t,;(a)";
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        const int length = static_cast<int>(rng() % 10);
        for (int k = 0; k < length; ++k)
            text.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
        ExpectSameAsScanf(text);
    }
}

TEST(ScanFloatText, ValuesOfDecimalNumbersAreThoseOfStrtof) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 300000; ++i) {
        // The texts the writer makes, and longer ones.
        const std::uint64_t bits = rng();
        float f;
        const auto fbits = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &fbits, sizeof f);
        if (!std::isfinite(f))
            continue;
        char text[64];
        std::snprintf(text, sizeof text, i % 2 ? "%g" : "%.9e", static_cast<double>(f));
        const NumberScan s = ScanFloatText(text, text + std::strlen(text), true);
        ASSERT_EQ(s.status, NumberScan::Status::Number) << text;
        const float got = FloatFromScan(text + s.begin, text + s.end);
        const float want = std::strtof(text, nullptr);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text;
        // The one-step conversion of a number followed by its delimiter.
        std::strcat(text, "\t");
        float fast = 0;
        ASSERT_EQ(ReadFloatText(text, text + std::strlen(text), false, fast).status,
                  NumberScan::Status::Number);
        ASSERT_EQ(std::memcmp(&fast, &want, sizeof fast), 0) << text;
    }
}

// Decimal texts of every shape the quick conversion takes (up to 19 digits,
// any point position, exponents around the exact powers of ten) and the
// exact midpoints between neighbouring floats, which must round to even:
// the value is always strtof's.
TEST(ReadFloatText, DecimalTextsConvertLikeStrtof) {
    std::mt19937_64 rng(23);
    long mismatches = 0;
    auto check = [&](const std::string& number) {
        const std::string text = number + ";";
        float fast = 0;
        const NumberScan s = ReadFloatText(text.data(), text.data() + text.size(), false, fast);
        const float want = std::strtof(number.c_str(), nullptr);
        if (s.status != NumberScan::Status::Number || s.consumed != number.size() ||
            std::memcmp(&fast, &want, sizeof fast) != 0) {
            if (mismatches == 0)
                ADD_FAILURE() << number;
            ++mismatches;
        }
    };
    for (int i = 0; i < 1000000; ++i) {
        std::string digits;
        const int n = 1 + static_cast<int>(rng() % 20);
        for (int k = 0; k < n; ++k)
            digits.push_back(static_cast<char>('0' + rng() % 10));
        const int point = static_cast<int>(rng() % (n + 1));
        std::string number = (rng() & 1) ? "-" : "";
        number += digits.substr(0, point) + "." + digits.substr(point);
        if (rng() & 1)
            number += "e" + std::to_string(static_cast<int>(rng() % 81) - 40);
        check(number);
    }
    for (int i = 0; i < 200000; ++i) {
        const auto bits = static_cast<std::uint32_t>(rng() % 0x7f000000u) + 0x00800000u;
        float lo;
        std::memcpy(&lo, &bits, sizeof lo);
        const double mid =
            (static_cast<double>(lo) + static_cast<double>(std::nextafter(lo, 3.4e38f))) / 2;
        char text[128];
        std::snprintf(text, sizeof text, "%.60g", mid); // exact: the midpoint needs 25 bits
        check(text);
    }
    // Integers beyond 2^24, where every other one lies halfway between two
    // floats, and the same scaled by powers of ten.
    for (std::uint64_t v = (1u << 24) - 1000; v < (1u << 24) + 100000; ++v) {
        check(std::to_string(v));
        check(std::to_string(v) + "e-3");
        check(std::to_string(4 * v) + "0e2");
    }
    EXPECT_EQ(mismatches, 0);
}

// The conversion of the reader's plain decimal numbers either takes the
// whole number, up to the separator behind it, with strtof's value bit for
// bit, or leaves it to the scanf-style read (null). `expectTaken` says that
// a case must be taken, so that the plain path is really the one tested.
struct PlainCase {
    const char* text;
    bool expectTaken;
};

long PlainMismatches(const std::string& number, bool expectTaken) {
    const std::string buffer = number + "\t";
    float value = -99.0f;
    const char* end = PlainDecimalToFloat(buffer.data(), buffer.data() + buffer.size(), value);
    if (end == nullptr) {
        if (expectTaken)
            ADD_FAILURE() << "[" << number << "] was not taken";
        return expectTaken ? 1 : 0;
    }
    // strtof must end where the number ends and give the same value.
    char* strtofEnd = nullptr;
    const float want = std::strtof(number.c_str(), &strtofEnd);
    if (end - buffer.data() != strtofEnd - number.c_str() ||
        std::memcmp(&value, &want, sizeof value) != 0) {
        ADD_FAILURE() << "[" << number << "] gave " << value << " ending at "
                      << (end - buffer.data()) << " instead of " << want;
        return 1;
    }
    return 0;
}

TEST(PlainDecimalToFloat, TrickyTextsAreExactOrLeftToTheScanfRead) {
    const PlainCase cases[] = {
        // What the writer makes, and its signs.
        {"-0.00152197", true},
        {"-8.45032e-06", true},
        {"1.5", true},
        {"123456", true},
        {"-0", true},
        {"0", true},
        {"-0.0", true},
        {"0e0", true},
        {"-0e-5", true},
        {"1e+10", true},
        {"1E5", true},
        {".5", true},
        {"-.5", true},
        {"5.", true},
        {"0.000123457", true},
        {"9.99999e+37", true},
        {"-1.17549e-38", true},
        // 7, 8 and 9 significant digits, and the 2^24 edge where floats are
        // two apart (16777217 lies halfway and rounds to even).
        {"1234567", true},
        {"12345678", true},
        {"1.2345678", true},
        {"1.23456789", true},
        {"0.123456789", true},
        {"16777216", true},
        {"16777217", true},
        {"1677721.7", true},
        {"16777.219", true},
        {"3.4028235e38", true},
        // Exactly halfway between two floats: 1 + 2^-24, 2^-24 * 3 (in
        // decimal), and 2^24 + 1 scaled.
        {"1.000000059604644775390625", true},
        {"0.000000178813934326171875", true},
        {"1.6777217e7", true},
        // The exponent at the edge of the exact powers of ten.
        {"1e22", true},
        {"1e-22", true},
        {"1e23", true},
        {"1e-23", true},
        {"4.7e-21", true},
        {"123456e-27", true},
        {"1.5e-45", true},
        // Subnormals, overflow and the largest float's neighbours.
        {"1e-40", true},
        {"1.4e-45", true},
        {"3.5e38", true},
        {"3.4028236e38", true},
        {"1.17549435e-38", true},
        {"1.1754942e-38", true},
        {"1.17549e-16", true},
        // Long digit strings and long exponents, and the shapes that are no
        // plain decimals: scanf's own read judges them.
        {"12345678901234567890", true},
        {"0.00000000000000001234", true},
        {"1.00000000000000000001", true},
        {"1e0005", true},
        {"1e", false},
        {"1e+", false},
        {"+1", false},
        {"--1", false},
        {"-", false},
        {".", false},
        {"-.", false},
        {"0x1p3", false},
        {"1.5.5", false},
        {"00000001", true},
        {"1,5", true},
        {"2;", true},
    };
    long mismatches = 0;
    for (const PlainCase& c : cases)
        mismatches += PlainMismatches(c.text, c.expectTaken);
    EXPECT_EQ(mismatches, 0);
    // The sign of a negative zero survives.
    const std::string zero = "-0\t";
    float value = 1.0f;
    ASSERT_NE(PlainDecimalToFloat(zero.data(), zero.data() + zero.size(), value), nullptr);
    EXPECT_TRUE(std::signbit(value));
}

// Random values in every form a file may hold them, and the decimal texts
// right next to the midpoints between floats, where a conversion through a
// double can round the wrong way.
TEST(PlainDecimalToFloat, RandomTextsAndNearMidpointsAreExact) {
    std::mt19937_64 rng(31);
    long mismatches = 0;
    const char* formats[] = {"%g", "%.7g", "%.8g", "%.9g", "%.6e", "%.12g"};
    for (int i = 0; i < 1000000; ++i) {
        const auto bits = static_cast<std::uint32_t>(rng());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f))
            continue;
        char text[64];
        std::snprintf(text, sizeof text, formats[i % 6], static_cast<double>(f));
        mismatches += PlainMismatches(text, true);
    }
    for (int i = 0; i < 1000000; ++i) {
        // Integers around 2^24 and exponents around 10, where a single float
        // operation would be exact and where it would not.
        const std::uint64_t w = (rng() % 2 ? rng() % (1u << 24) : (1u << 24) - 50 + rng() % 100);
        const int e = static_cast<int>(rng() % 27) - 13;
        mismatches += PlainMismatches(std::to_string(w) + "e" + std::to_string(e), true);
    }
    for (int i = 0; i < 1000000; ++i) {
        // Floats between 1e-20 and 1e20, the values of measured curves.
        const auto bits = static_cast<std::uint32_t>(0x1e000000u + rng() % 0x42000000u);
        float lo;
        std::memcpy(&lo, &bits, sizeof lo);
        const double mid =
            (static_cast<double>(lo) + static_cast<double>(std::nextafter(lo, 3.4e38f))) / 2;
        for (double d : {mid, std::nextafter(mid, 0.0), std::nextafter(mid, 1e300)}) {
            char text[64];
            std::snprintf(text, sizeof text, i % 2 ? "%.17g" : "%.16e", d);
            mismatches += PlainMismatches(text, true);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Texts that lie just beside the midpoint between two floats, with 16 or
// 17 digits as Python and numpy write a double: read as a double they round
// to the midpoint itself, so rounding that double to a float again would
// follow the tie to the even float, where strtof rounds the text's own
// value. Such numbers come from files written by other programs.
TEST(PlainDecimalToFloat, TextsThatAreMidpointsOnlyAsDoublesReadLikeStrtof) {
    const struct {
        const char* text;
        bool evenIsWrong; // the tie to even is not strtof's float
    } cases[] = {
        {"642.7878723144531", false},      {"8.232041835784912", true},
        {"5.032271110394504e-05", false},  {"4.213738611724693e-05", false},
        {"1.6122904678006478e-09", false}, {"0.018118816427886486", true},
        {"1.1263940336014855e-09", false}, {"0.0019155057962052524", true},
        {"-7.501847676394391e-06", false}, {"0.07287225499749184", true},
        {"0.0020820751087740064", true},   {"1.4725382924079895", false},
        {"3.630706069124301e-09", true},   {"2.8853600619882513e-09", false},
        {"1.3530461751010137e-09", true},  {"4.268724524081335e-06", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The table holds what it says: as a double the text is a midpoint.
        const double d = std::strtod(c.text, nullptr);
        const float nearest = static_cast<float>(d);
        const float other =
            std::nextafter(nearest, static_cast<double>(nearest) < d ? INFINITY : -INFINITY);
        EXPECT_EQ((static_cast<double>(nearest) + static_cast<double>(other)) / 2, d);
        const float want = std::strtof(c.text, nullptr);
        EXPECT_EQ(static_cast<float>(d) != want, c.evenIsWrong);
        // The plain conversion, the one-step read and the file reader.
        EXPECT_EQ(PlainMismatches(c.text, true), 0);
        std::string text = c.text;
        text += " 1\r\n";
        float value = 0;
        const NumberScan s = ReadFloatText(text.data(), text.data() + text.size(), true, value);
        ASSERT_EQ(s.status, NumberScan::Status::Number);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(want));
        CurveSet picture;
        ResizeCurveSet(picture, 1);
        AnnouncedPoints layout;
        layout.counts = {1};
        ASSERT_EQ(ReadAnnouncedPoints(picture, layout, text, 1), 0);
        ASSERT_EQ(picture.curves[0].count, 1);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(picture.curves[0].points[0].x),
                  std::bit_cast<std::uint32_t>(want));
    }
}

TEST(ScanFloatText, AsksForMoreWhenTheTextStopsInsideANumber) {
    const std::string text = "  12.5e";
    NumberScan s = ScanFloatText(text.data(), text.data() + text.size(), false);
    EXPECT_EQ(s.status, NumberScan::Status::NeedMore);
    s = ScanFloatText(text.data(), text.data() + text.size(), true);
    ASSERT_EQ(s.status, NumberScan::Status::Number);
    EXPECT_EQ(s.consumed, text.size());
    EXPECT_EQ(FloatFromScan(text.data() + s.begin, text.data() + s.end), 12.5f);
    // A number followed by its separator needs nothing more.
    const std::string done = "12.5 ";
    s = ScanFloatText(done.data(), done.data() + done.size(), false);
    EXPECT_EQ(s.status, NumberScan::Status::Number);
    EXPECT_EQ(s.consumed, 4u);
}

TEST(ScanStrtodText, EndsWhereStrtodEnds) {
    std::mt19937 rng(3);
    const char alphabet[] = "0123456789.eEpPxX+-naNiIfFtyY \n\t,;(a)_";
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        const int length = static_cast<int>(rng() % 10);
        for (int k = 0; k < length; ++k)
            text.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        const auto want = static_cast<std::size_t>(end - text.c_str());
        const NumberScan s = ScanStrtodText(text.data(), text.data() + text.size(), true);
        ASSERT_EQ(s.status == NumberScan::Status::Number ? s.consumed : 0u, want)
            << "[" << text << "]";
    }
}

TEST(CountLeadingNumbers, CountsNumbersSeparatedByWhiteSpace) {
    struct Case {
        const char* line;
        std::size_t count;
    } cases[] = {
        {"1 2 3 4\r\n", 4}, {"  1.5\t-2e3   7\n", 3}, {"1,2,3,4\r\n", 1}, // a comma ends the run
        {"1 2x 3\n", 2},    {"x 1 2\n", 0},           {"", 0},
        {"\r\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountLeadingNumbers(c.line), c.count) << c.line;
}

// The program runs with the locale the environment gives; a comma locale
// must change neither what is written nor what is read.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const char* fromEnv = std::getenv("QUORBIT_COMMA_LOCALE");
        for (const char* name :
             {fromEnv, "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
            if (name == nullptr || std::setlocale(LC_ALL, name) == nullptr)
                continue;
            if (std::localeconv()->decimal_point[0] == ',')
                return;
        }
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, NumbersKeepTheirPoint) {
    char c[32];
    std::snprintf(c, sizeof c, "%g", 1.5);
    ASSERT_STREQ(c, "1,5") << "the locale is not in force";
    EXPECT_EQ(Format(1.5, 8), "     1.5");
    EXPECT_EQ(Format(-2.5e-7, 0), "-2.5e-07");
    const std::string text = "1.5 0x1.8p1 1e50";
    const char* p = text.data();
    const char* end = p + text.size();
    const float want[] = {1.5f, 3.0f, std::numeric_limits<float>::infinity()};
    for (float w : want) {
        const NumberScan s = ScanFloatText(p, end, true);
        ASSERT_EQ(s.status, NumberScan::Status::Number);
        EXPECT_EQ(FloatFromScan(p + s.begin, p + s.end), w);
        p += s.consumed;
    }
}

} // namespace
} // namespace quorbit
