/*
 * Drives the simulator through its driver entry points and holds devices 3, 4 and 7 to fixed
 * tables of accepted and refused calls, while other device numbers must be refused. The fixture
 * loads a new bench before each test, so registers and the noise sequence start from a known
 * point. Most tests preset an output variable, make one call, then check both the status and
 * whether the output changed. The last test works from outside instead: a probe counts channels
 * and bisects voltage limits, and its findings are compared with the boards the tables describe.
 */
#include "benchsim_library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace {

using BoardsTest = BenchsimTest;

// Preset values for output arguments. None of them is a result expected from a successful call
// here, so finding one intact after a refusal shows that the output was not written. The voltage
// has an exact binary form and can be compared with plain equality.
constexpr int16_t Unwritten16 = 0x5A5A;
constexpr uint32_t Unwritten32 = 0xA5A5A5A5u;
constexpr double UnwrittenVolts = -123.25;

TEST_F(BoardsTest, VersionIsFiveHundredHex) {
    uint32_t version = Unwritten32;
    ASSERT_EQ(Daq().getNiDaqVersion(&version), 0);
    EXPECT_EQ(version, 0x00000500u);
    char text[8];
    // Four digits with a leading zero, so 0x500 becomes "0500"; the mask keeps the text to four
    // digits, which fit the buffer with their terminator.
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(version & 0xFFFFu));
    EXPECT_STREQ(text, "0500");
    EXPECT_NE(Daq().getNiDaqVersion(nullptr), 0);
}

TEST_F(BoardsTest, DeviceInfoAnswersOnlyTheThreeBoards) {
    struct Case {
        int16_t device;
        std::optional<uint32_t> typeCode;
    };
    // An empty type code marks a device number that must be refused. The list surrounds the three
    // boards with their neighbours and adds negative numbers and both ends of the 16-bit range.
    const std::vector<Case> cases = {
        {-1, {}}, {0, {}},     {1, {}}, {2, {}},  {3, 39u}, {4, 15u},    {5, {}},
        {6, {}},  {7, 31234u}, {8, {}}, {16, {}}, {17, {}}, {32767, {}}, {-32768, {}},
    };
    for (const Case& c : cases) {
        uint32_t value = Unwritten32;
        const int16_t status = Daq().getDaqDeviceInfo(c.device, 15300, &value);
        if (c.typeCode) {
            EXPECT_EQ(status, 0) << "device " << c.device;
            EXPECT_EQ(value, *c.typeCode) << "device " << c.device;
        } else {
            EXPECT_EQ(status, -1) << "device " << c.device;
            EXPECT_EQ(value, Unwritten32) << "device " << c.device;
        }
    }
}

TEST_F(BoardsTest, DeviceInfoRefusesEveryOtherInfoType) {
    // 15300 + 65536 has the same low 16 bits as the accepted 15300, so a comparison made after
    // narrowing to 16 bits would wrongly accept it. 15299 and 15301 catch a range test in place of
    // equality.
    for (uint32_t infoType : {0u, 1u, 15299u, 15301u, 15300u + 65536u, 0xFFFFFFFFu}) {
        for (int16_t device : {3, 4, 7}) {
            uint32_t value = Unwritten32;
            EXPECT_EQ(Daq().getDaqDeviceInfo(device, infoType, &value), -1)
                << "device " << device << " info type " << infoType;
            EXPECT_EQ(value, Unwritten32);
        }
    }
    EXPECT_EQ(Daq().getDaqDeviceInfo(3, 15300, nullptr), -1);
}

// The expected counts fit adding half a count to the scaled voltage and then dropping the fraction
// toward zero. On device 3, 1.0 V gives 3276.8 + 0.5 = 3277.3, hence 3277, while -1.0 V gives
// -3276.8 + 0.5 = -3276.3, hence -3276. The same rule turns -10 V into -32767 rather than -32768,
// and tiny negative voltages into 0.
TEST_F(BoardsTest, OutputScalingKeepsEachBoardsBoundsAndTruncatesTowardZero) {
    // The largest double below device 3's exclusive top bound. Using the adjacent double pins the
    // bound exactly, with no gap in which a slightly different limit could pass.
    const double below3 = std::nextafter(9.99969482421875, 0.0);
    // Comparisons with NaN are false, so a check that only rejects values below the minimum or
    // above the maximum would let it through. The table requires a refusal on all three boards.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int16_t device, chan;
        double volts;
        std::optional<int16_t> value;
    };
    const std::vector<Case> cases = {
        // Device 3: 3276.8 counts per volt, -10 V inclusive, top bound exclusive.
        {3, 0, 0.0, 0},
        {3, 1, 0.0, 0},
        {3, 0, 1.0, 3277},
        {3, 0, -1.0, -3276},
        {3, 0, -0.0002, 0},
        {3, 0, -10.0, -32767},
        {3, 0, std::nextafter(-10.0, -20.0), {}},
        {3, 0, below3, 32767},
        {3, 0, 9.99969482421875, {}},
        {3, 0, 10.0, {}},
        {3, 2, 0.0, {}},
        {3, -1, 0.0, {}},
        // Device 4: 409.6 counts per volt, both bounds inclusive.
        {4, 0, 4.99755859375, 2047},
        {4, 5, 4.99755859375, 2047},
        {4, 0, std::nextafter(4.99755859375, 10.0), {}},
        {4, 0, -5.0, -2047},
        {4, 0, std::nextafter(-5.0, -10.0), {}},
        {4, 3, 1.0, 410},
        {4, 3, -1.0, -409},
        {4, 6, 0.0, {}},
        // Device 7: 1024 counts per volt, both bounds inclusive.
        {7, 1, 1.9990234375, 2047},
        {7, 0, -2.0, -2047},
        {7, 0, 2.0, {}},
        {7, 0, -2.0000001, {}},
        {7, 0, -0.001, 0},
        {7, 2, 0.0, {}},
        // No DAC elsewhere, and nothing accepts a missing number.
        {0, 0, 0.0, {}},
        {1, 0, 0.0, {}},
        {5, 0, 0.0, {}},
        {3, 0, nan, {}},
        {4, 0, nan, {}},
        {7, 0, nan, {}},
    };
    for (const Case& c : cases) {
        int16_t value = Unwritten16;
        const int16_t status = Daq().aoVScale(c.device, c.chan, c.volts, &value);
        if (c.value) {
            EXPECT_EQ(status, 0) << "device " << c.device << " chan " << c.chan << " V " << c.volts;
            EXPECT_EQ(value, *c.value) << "device " << c.device << " V " << c.volts;
        } else {
            EXPECT_EQ(status, -1) << "device " << c.device << " chan " << c.chan << " V "
                                  << c.volts;
            EXPECT_EQ(value, Unwritten16) << "device " << c.device << " V " << c.volts;
        }
    }
    EXPECT_EQ(Daq().aoVScale(3, 0, 0.0, nullptr), -1);
}

// Both input boards span 10 V either side of zero. Device 3 spreads this over 16 bits, so 4096
// gives 4096 * 10 / 32768 = 1.25 V; device 7 uses 12 bits, so one count is 10 / 2048 =
// 0.0048828125 V and readings outside -2048 to 2047 are refused. Device 4 has outputs only, so
// even its channel 0 fails.
TEST_F(BoardsTest, InputScalingCoversChannelsAndReadingsOfEachBoard) {
    struct Case {
        int16_t device, chan, reading;
        std::optional<double> volts;
    };
    const std::vector<Case> cases = {
        {3, 0, 0, 0.0},
        {3, 7, 1, 0.00030517578125},
        {3, 0, 4096, 1.25},
        {3, 1, -32768, -10.0},
        {3, 2, 32767, 9.999694824218750},
        {3, 8, 0, {}},
        {3, -1, 0, {}},
        {7, 0, 0, 0.0},
        {7, 15, 2047, 9.9951171875},
        {7, 3, -2048, -10.0},
        {7, 1, 1, 0.0048828125},
        {7, 0, 2048, {}},
        {7, 0, -2049, {}},
        {7, 0, 4096, {}},
        {7, 16, 0, {}},
        {4, 0, 0, {}},
        {0, 0, 0, {}},
        {5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        double volts = UnwrittenVolts;
        // Gain, gain adjustment and offset play no part in the simulated scaling.
        const int16_t status = Daq().aiVScale(c.device, c.chan, 10, 2.0, 0.5, c.reading, &volts);
        if (c.volts) {
            EXPECT_EQ(status, 0) << "device " << c.device << " chan " << c.chan;
            EXPECT_DOUBLE_EQ(volts, *c.volts) << "device " << c.device << " reading " << c.reading;
        } else {
            EXPECT_EQ(status, -1) << "device " << c.device << " chan " << c.chan << " reading "
                                  << c.reading;
            EXPECT_EQ(volts, UnwrittenVolts);
        }
    }
    EXPECT_EQ(Daq().aiVScale(3, 0, 1, 1.0, 0.0, 0, nullptr), -1);
}

TEST_F(BoardsTest, OutputWritesAcceptEachBoardsChannelsAndValues) {
    struct Case {
        int16_t device, chan, value;
        bool ok;
    };
    // Device 3 takes the whole 16-bit range, so its refusals come from the channel number alone.
    // Devices 4 and 7 take only 12-bit values, -2048 to 2047, and are tried on both sides of those
    // limits.
    const std::vector<Case> cases = {
        {3, 0, 32767, true},  {3, 1, -32768, true}, {3, 0, 0, true},      {3, 2, 0, false},
        {3, -1, 0, false},    {4, 0, 2047, true},   {4, 5, -2048, true},  {4, 0, 2048, false},
        {4, 0, -2049, false}, {4, 6, 0, false},     {4, 1, 32767, false}, {7, 1, 2047, true},
        {7, 0, -2048, true},  {7, 0, 2048, false},  {7, 2, 0, false},     {0, 0, 0, false},
        {1, 0, 0, false},     {5, 0, 0, false},     {-1, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Daq().aoWrite(c.device, c.chan, c.value), c.ok ? 0 : -1)
            << "device " << c.device << " chan " << c.chan << " value " << c.value;
}

// Device 3's register keeps 12-bit units, the value divided by 16 toward zero;
// the current read-back channel shows it.
TEST_F(BoardsTest, DeviceThreeStoresValuesDividedBySixteenTowardZero) {
    // Values such as -15 and -17 tell division from an arithmetic shift: division gives 0 and -1,
    // whereas a shift by four would give -1 and -2.
    struct Case {
        int16_t written;
        int stored;
    };
    const std::vector<Case> cases = {
        {0, 0},      {15, 0},       {-15, 0},      {16, 1},         {-17, -1},
        {1600, 100}, {-1616, -101}, {32767, 2047}, {-32768, -2048}, {-32767, -2047},
    };
    // Must start together with the fresh bench and advance once per channel reading. Register
    // writes take no draw, so the two sequences stay in step through the loop.
    NoiseOracle oracle;
    for (const Case& c : cases) {
        ASSERT_EQ(Daq().aoWrite(3, 0, c.written), 0);
        // Noise is added before the 12-bit limit applies, so a stored 2047 with a draw of 3 still
        // reads 2047.
        const int expected = std::clamp(c.stored + oracle.Next(), -2048, 2047);
        EXPECT_EQ(ReadChannel(4), expected) << "written " << c.written;
    }
}

// The registers first get distinct nonzero values, so an overwrite or a reset to zero would show.
// Had 800 reached a device 3 register, it would read back as 800 / 16 = 50 plus noise instead of
// 100 or -40.
TEST_F(BoardsTest, RefusedWriteLeavesTheRegistersAlone) {
    SetCurrent(100);
    SetField(-40);
    EXPECT_EQ(Daq().aoWrite(3, 2, 800), -1);
    EXPECT_EQ(Daq().aoWrite(3, -1, 800), -1);
    EXPECT_EQ(Daq().aoWrite(4, 0, 4000), -1);
    NoiseOracle oracle;
    EXPECT_EQ(ReadChannel(4), 100 + oracle.Next());
    EXPECT_EQ(ReadChannel(6), -40 + oracle.Next());
}

TEST_F(BoardsTest, InputReadsFailWhereNoChannelAnswers) {
    struct Case {
        int16_t device, chan;
    };
    // Device 4 appears with channels it accepts for output, because having a DAC must not make it
    // answer input reads. Devices 3 and 7 are tried just past their last input channel and at -1.
    const std::vector<Case> cases = {
        {4, 0}, {4, 5}, {4, 15}, {3, 8}, {3, -1}, {3, 100}, {7, 16}, {7, -1},
        {0, 0}, {1, 0}, {2, 0},  {5, 0}, {6, 0},  {8, 0},   {-3, 0},
    };
    for (const Case& c : cases) {
        int16_t reading = Unwritten16;
        EXPECT_EQ(Daq().aiRead(c.device, c.chan, 1, &reading), -1)
            << "device " << c.device << " chan " << c.chan;
        EXPECT_EQ(reading, Unwritten16);
    }
}

// No buffered acquisition, waveform generator or SCXI chassis exists on the
// bench: every such call fails and leaves every output as it was.
TEST_F(BoardsTest, AbsentFacilitiesFailWithoutTouchingOutputs) {
    std::vector<int16_t> buffer(16, Unwritten16);
    // A full copy lets one comparison cover all 16 elements after each call, whether the call
    // takes the buffer as input or output.
    const std::vector<int16_t> untouched = buffer;
    std::vector<double> volts(16, 0.25);
    int16_t chans[2] = {0, 1};
    int16_t a = Unwritten16, b = Unwritten16, c = Unwritten16, d = Unwritten16, e = Unwritten16;
    uint32_t interval = Unwritten32;
    int32_t id = static_cast<int32_t>(Unwritten32);

    EXPECT_EQ(Daq().daqOp(3, 1, 1, buffer.data(), 16, 1000.0), -1);
    EXPECT_EQ(buffer, untouched);
    EXPECT_EQ(Daq().wfmScale(3, 0, 16, 1.0, volts.data(), buffer.data()), -1);
    EXPECT_EQ(buffer, untouched);
    EXPECT_EQ(Daq().wfmRate(1000.0, 0, &a, &interval), -1);
    EXPECT_EQ(a, Unwritten16);
    EXPECT_EQ(interval, Unwritten32);
    EXPECT_EQ(Daq().wfmLoad(3, 2, chans, buffer.data(), 16, 0, 1), -1);
    EXPECT_EQ(Daq().wfmLoad(3, 2, chans, buffer.data(), 16, 0, 0), -1);
    EXPECT_EQ(buffer, untouched);
    for (int16_t op : {1, 0})
        EXPECT_EQ(Daq().wfmGroupControl(3, 1, op), -1);
    for (int16_t group : {1, 2})
        EXPECT_EQ(Daq().wfmGroupSetup(3, 2, chans, group), -1);
    EXPECT_EQ(Daq().wfmClockRate(3, 1, 0, -3, 10, 0), -1);

    // The same variables go through all the chassis and slot combinations without being preset
    // again, so a write by an earlier call would still be seen by the later checks.
    for (int16_t chassis = 0; chassis <= 3; ++chassis) {
        EXPECT_EQ(Daq().scxiGetChassisInfo(chassis, &a, &b, &c, &d, &e), -1);
        EXPECT_EQ(a, Unwritten16);
        EXPECT_EQ(b, Unwritten16);
        EXPECT_EQ(c, Unwritten16);
        EXPECT_EQ(d, Unwritten16);
        EXPECT_EQ(e, Unwritten16);
        for (int16_t slot = 1; slot <= 4; ++slot) {
            EXPECT_EQ(Daq().scxiModuleIdRead(chassis, slot, &id), -1);
            EXPECT_EQ(id, static_cast<int32_t>(Unwritten32));
            EXPECT_EQ(Daq().scxiAoWrite(chassis, slot, 0, 2, 6, 0.0, 0, &a), -1);
            EXPECT_EQ(Daq().scxiAoWrite(chassis, slot, 0, 1, 5, 0.0, 100, &a), -1);
            EXPECT_EQ(a, Unwritten16);
        }
    }
}

// The program measures each board by probing: channels are counted while
// scaling succeeds, and the DAC range is found by bisection. The bench must
// answer those probes with the boards it models.
struct ProbedBoard {
    // The defaults describe a device with neither inputs nor outputs. Probing leaves them alone
    // when no channel answers, and an empty initializer in the expected table then matches.
    int adcChannels = 0;
    bool adcSixteenBit = false;
    bool adcReadingTwoThousandFortyNineAccepted = false;
    double adcVoltsMin = 0.0, adcVoltsMax = 0.0;
    int dacChannels = 0;
    double dacVoltsMin = 0.0, dacVoltsMax = 0.0;
    int16_t dacValueAtMax = 0, dacValueAtZero = 0;
};

// Finds the last voltage that channel 0 accepts between a known good and a known bad value, in
// either direction. The caller must supply ends that really are accepted and refused, with a
// single limit between them. On device 3 with 0 and 1000, probes from 500 down to 15.625 are
// refused, 7.8125 is accepted, and the search closes in from there.
double BisectLimit(const BenchsimDriver& daq, int16_t device, double accepted, double rejected) {
    int16_t value = 0;
    double probe = (accepted + rejected) / 2;
    // When the midpoint rounds to one of the ends, no double lies between them. The result is then
    // exact: the bound itself if inclusive, or the double just inside it if exclusive.
    while (probe != accepted && probe != rejected) {
        if (daq.aoVScale(device, 0, probe, &value) == 0)
            accepted = probe;
        else
            rejected = probe;
        probe = (accepted + rejected) / 2;
    }
    return accepted;
}

ProbedBoard Probe(const BenchsimDriver& daq, int16_t device) {
    ProbedBoard board;
    double volts = 0.0;
    // Counting stops at the first refused channel, so channels must be contiguous from 0. The cap
    // of 64 ends the loop even if scaling never refuses.
    while (board.adcChannels < 64 && daq.aiVScale(device, static_cast<int16_t>(board.adcChannels),
                                                  1, 1.0, 0.0, 0, &volts) == 0)
        ++board.adcChannels;
    if (board.adcChannels > 0) {
        // 4096 lies outside the signed 12-bit range but inside the 16-bit one, so accepting it
        // tells the two widths apart and selects the extreme readings converted below.
        board.adcSixteenBit = daq.aiVScale(device, 0, 1, 1.0, 0.0, 4096, &volts) == 0;
        board.adcReadingTwoThousandFortyNineAccepted =
            daq.aiVScale(device, 0, 1, 1.0, 0.0, 2049, &volts) == 0;
        const int16_t low = board.adcSixteenBit ? -32768 : -2048;
        const int16_t high = board.adcSixteenBit ? 32767 : 2047;
        EXPECT_EQ(daq.aiVScale(device, 0, 1, 1.0, 0.0, low, &board.adcVoltsMin), 0);
        EXPECT_EQ(daq.aiVScale(device, 0, 1, 1.0, 0.0, high, &board.adcVoltsMax), 0);
    }
    int16_t value = 0;
    while (board.dacChannels < 64 &&
           daq.aoVScale(device, static_cast<int16_t>(board.dacChannels), 0.0, &value) == 0)
        ++board.dacChannels;
    if (board.dacChannels > 0) {
        // The count above already showed that channel 0 accepts 0 V, which gives the bisection its
        // good end; 1000 V either way is far outside the modelled ranges and gives the bad one.
        board.dacVoltsMin = BisectLimit(daq, device, 0.0, -1000.0);
        board.dacVoltsMax = BisectLimit(daq, device, 0.0, 1000.0);
        EXPECT_EQ(daq.aoVScale(device, 0, board.dacVoltsMax, &board.dacValueAtMax), 0);
        EXPECT_EQ(daq.aoVScale(device, 0, 0.0, &board.dacValueAtZero), 0);
    }
    return board;
}

TEST_F(BoardsTest, BoardProbesFindTheModelledBoards) {
    struct Case {
        int16_t device;
        ProbedBoard expected;
    };
    // The braces fill the fields in declaration order, so reordering ProbedBoard would silently
    // shift these values. Device 3's top voltage is the double just below its exclusive bound; the
    // other boards include theirs.
    const std::vector<Case> cases = {
        {3,
         {8, true, true, -10.0, 9.999694824218750, 2, -10.0, std::nextafter(9.99969482421875, 0.0),
          32767, 0}},
        {4, {0, false, false, 0.0, 0.0, 6, -5.0, 4.99755859375, 2047, 0}},
        {7, {16, false, false, -10.0, 9.9951171875, 2, -2.0, 1.9990234375, 2047, 0}},
        {1, {}},
        {5, {}},
    };
    for (const Case& c : cases) {
        const ProbedBoard got = Probe(Daq(), c.device);
        const ProbedBoard& want = c.expected;
        SCOPED_TRACE(testing::Message() << "device " << c.device);
        EXPECT_EQ(got.adcChannels, want.adcChannels);
        EXPECT_EQ(got.adcSixteenBit, want.adcSixteenBit);
        EXPECT_EQ(got.adcReadingTwoThousandFortyNineAccepted,
                  want.adcReadingTwoThousandFortyNineAccepted);
        EXPECT_EQ(got.adcVoltsMin, want.adcVoltsMin);
        EXPECT_EQ(got.adcVoltsMax, want.adcVoltsMax);
        EXPECT_EQ(got.dacChannels, want.dacChannels);
        EXPECT_EQ(got.dacVoltsMin, want.dacVoltsMin);
        EXPECT_EQ(got.dacVoltsMax, want.dacVoltsMax);
        EXPECT_EQ(got.dacValueAtMax, want.dacValueAtMax);
        EXPECT_EQ(got.dacValueAtZero, want.dacValueAtZero);
    }
    // Device 3 is bipolar: its most negative reading converts below zero volts.
    double volts = 1.0;
    // The output starts at 1.0, so a successful status without a written voltage would fail the
    // check below.
    ASSERT_EQ(Daq().aiVScale(3, 0, 1, 1.0, 0.0, -32767, &volts), 0);
    EXPECT_LE(volts, 0.0);
}

} // namespace
