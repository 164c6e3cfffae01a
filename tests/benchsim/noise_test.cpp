/*
 * Compares noise drawn from the library with a reference generator, NoiseOracle, stepped alongside
 * it. TakeNoise uses up one draw and Next gives the value expected at that position, so the two
 * must advance in lockstep: a read that took no draw, or two, would shift the later comparisons.
 * Each test counts on starting from a freshly seeded library. Between them they pin down which
 * calls take a draw and what restarts the sequence.
 */
#include "benchsim_library.h"

#include <array>
#include <set>

namespace {

using NoiseTest = BenchsimTest;

// The generator is the classic 214013/2531011 congruence seeded with 1; its
// outputs 41, 18467, 6334, 26500, ... give these draws.
TEST_F(NoiseTest, FirstDrawsAfterLoadFollowSeedOne) {
    // A draw is the output modulo 10, less 5: 41 gives 1 - 5 = -4, 18467 gives 2 and 26500 gives
    // -5.
    constexpr std::array<int, 20> expected = {-4, 2, -1, -5, 4,  -1, 3, 3,  -3, -1,
                                              0,  0, -4, 2,  -4, -4, 0, -3, 2,  1};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(TakeNoise(), expected[i]) << "draw " << i;
}

TEST_F(NoiseTest, LongRunStaysOnTheGeneratorAndCoversMinusFiveToFour) {
    NoiseOracle oracle;
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
        const int draw = TakeNoise();
        ASSERT_EQ(draw, oracle.Next()) << "draw " << i;
        seen.insert(draw);
    }
    // Comparing whole sets fails both on a value outside the range and on one that never came up.
    EXPECT_EQ(seen, (std::set<int>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}));
}

TEST_F(NoiseTest, EveryDeviceSevenChannelTakesOneDrawAndGainIsIgnored) {
    NoiseOracle oracle;
    for (int16_t gain : {1, -1, 100}) {
        for (int16_t chan = 0; chan < 16; ++chan) {
            // 23130 lies far outside the noise, so a reading left unwritten cannot pass.
            int16_t reading = 0x5A5A;
            ASSERT_EQ(Daq().aiRead(7, chan, gain, &reading), 0) << "channel " << chan;
            EXPECT_EQ(reading, oracle.Next()) << "channel " << chan << " gain " << gain;
        }
    }
}

// Device 3 and device 7 draw from the one generator; a channel without a
// signal reads the bare noise, 16 counts per unit.
TEST_F(NoiseTest, DeviceThreeEmptyChannelsShareTheGenerator) {
    NoiseOracle oracle;
    for (int round = 0; round < 5; ++round) {
        for (int chan : {2, 3, 5, 7}) {
            EXPECT_EQ(ReadChannel(chan), oracle.Next()) << "channel " << chan;
            // Separate generators would already disagree here in the first round, with -4 where 2
            // is due.
            EXPECT_EQ(TakeNoise(), oracle.Next());
        }
    }
}

TEST_F(NoiseTest, FailingAndNonReadingCallsTakeNoDraw) {
    int16_t reading = 0;
    double volts = 0.0;
    uint32_t info = 0;
    EXPECT_NE(Daq().aiRead(4, 0, 1, &reading), 0);
    EXPECT_NE(Daq().aiRead(3, 8, 1, &reading), 0);
    EXPECT_NE(Daq().aiRead(3, -1, 1, &reading), 0);
    EXPECT_NE(Daq().aiRead(7, 16, 1, &reading), 0);
    EXPECT_NE(Daq().aiRead(1, 0, 1, &reading), 0);
    EXPECT_NE(Daq().aiRead(3, 1, 1, nullptr), 0);
    EXPECT_NE(Daq().aiRead(7, 0, 1, nullptr), 0);
    EXPECT_EQ(Daq().aoWrite(3, 0, 1600), 0);
    EXPECT_EQ(Daq().aoVScale(3, 0, 1.0, &reading), 0);
    EXPECT_EQ(Daq().aiVScale(3, 1, 1, 1.0, 0.0, 100, &volts), 0);
    EXPECT_EQ(Daq().getDaqDeviceInfo(3, 15300, &info), 0);
    EXPECT_EQ(Daq().getNiDaqVersion(&info), 0);
    EXPECT_EQ(Daq().libMain(), 1);
    // The first draw, -4, must still be due; a single draw taken above would give 2.
    EXPECT_EQ(TakeNoise(), NoiseOracle().Next());
}

TEST_F(NoiseTest, InitialisationCallKeepsTheGeneratorRunning) {
    NoiseOracle oracle;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TakeNoise(), oracle.Next());
    // A reseed here would bring back -4 as the eighth draw, where 3 is due.
    EXPECT_EQ(Daq().libMain(), 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TakeNoise(), oracle.Next());
}

TEST_F(NoiseTest, ReloadingTheLibraryReseedsTheGenerator) {
    for (int i = 0; i < 9; ++i)
        TakeNoise();
    // Without a reseed the next draw would be the tenth, -1, instead of -4.
    Reload();
    NoiseOracle oracle;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TakeNoise(), oracle.Next());
}

} // namespace
