/*
 * Checks the simulated junction, a state machine with a zero-voltage state, an ohmic branch and a
 * return branch. Tests write current and field to registers, then read the voltage channel; that
 * reading compares noisy copies of the registers with the thresholds, may change the state, and
 * yields the voltage. The state outlives register writes, so the order of writes and readings
 * matters and cases reload the bench when they need a junction at rest. Some tests accept the full
 * noise band, while others follow an independent noise generator and demand exact values and draw
 * counts.
 */
#include "benchsim_library.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Bounds of one junction-voltage reading in 12-bit units: the zero-voltage
// state reads 1 plus one draw, the ohmic branch the current plus two draws
// (a noisy current read, then the channel's own noise).
constexpr int ZeroVoltageLow = 1 - 5;
// One draw lies between -5 and 4, so the zero-voltage state reads from -4 to 5.
constexpr int ZeroVoltageHigh = 1 + 4;

bool InZeroVoltageState(int volts) {
    return volts >= ZeroVoltageLow && volts <= ZeroVoltageHigh;
}

// Two draws add between -10 and 8, and the result is held to the 12-bit range. For 1700 the band
// is 1690 to 1708; for 2047 it is 2037 to 2047.
bool OnOhmicBranch(int volts, int current) {
    return volts >= std::max(current - 10, -2048) && volts <= std::min(current + 8, 2047);
}

// Return branch: 100 units of gap voltage plus a tenth of a noisy current,
// then the channel's noise.
bool OnReturnBranch(int volts, int current) {
    // The sign comes from the commanded current, so the band is meaningful only when noise cannot
    // flip it, that is, for magnitudes above 5.
    const double sign = current > 0 ? 1.0 : -1.0;
    int low = 1 << 30, high = -(1 << 30);
    // Tries each possible noisy current because the fraction is dropped before the channel noise
    // is added. For 150, the noisy values 145 to 154 give 114 or 115, so the accepted band is 109
    // to 119.
    for (int noisy = current - 5; noisy <= current + 4; ++noisy) {
        const int v = static_cast<int>(sign * 100.0 + 0.1 * noisy);
        low = std::min(low, v - 5);
        high = std::max(high, v + 4);
    }
    return volts >= low && volts <= high;
}

// Both helpers take a voltage reading as well as writing registers, since a write alone does not
// move the junction to another state. They return void because the fatal assertions inside them
// require it.
class JunctionTest : public BenchsimTest {
protected:
    // Drives the junction into the ohmic state from rest, at zero field.
    void SwitchToOhmic() {
        // At zero field the critical current is 1560, so 1700 passes it whatever the draw.
        SetField(0);
        SetCurrent(1700);
        ASSERT_TRUE(OnOhmicBranch(JunctionVoltage(), 1700));
    }
    // From the ohmic state, lowers the current onto the return branch.
    void DropToReturnBranch(int current) {
        // Must be below 200 even after noise, or the ohmic branch holds: 190 reads as 194 at most
        // and therefore drops. Calling this from rest would not reach the return branch.
        SetCurrent(current);
        ASSERT_TRUE(OnReturnBranch(JunctionVoltage(), current));
    }
};

TEST_F(JunctionTest, AtRestReadsOneUnitPlusNoise) {
    std::vector<int> seen;
    // The generator repeats the same sequence after each load, so the demand below that both
    // extremes turn up within 300 readings gives the same answer on each run.
    for (int i = 0; i < 300; ++i) {
        int16_t reading = 0;
        ASSERT_EQ(Daq().aiRead(3, 1, 1, &reading), 0);
        EXPECT_EQ(reading % 16, 0);
        EXPECT_GE(reading, 16 * -4);
        EXPECT_LE(reading, 16 * 5);
        seen.push_back(reading);
    }
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 16 * -4);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 16 * 5);
}

TEST_F(JunctionTest, ZeroFieldSwitchesAboveFifteenSixty) {
    struct Case {
        int current;
        bool switches;
    };
    const std::vector<Case> cases = {
        {0, false},   {1000, false}, {1500, false}, {1549, false}, {-1549, false},
        {1570, true}, {-1570, true}, {1800, true},  {2047, true},  {-2048, true},
    };
    for (const Case& c : cases) {
        // A switched junction stays ohmic at lower currents, so without a fresh start one case
        // would decide the next.
        Reload();
        // The currents nearest 1560 keep clear of it after noise: 1549 reads at most 1553, and
        // 1570 at least 1565. Forty readings give the draws a chance to trip a misplaced
        // threshold.
        SetCurrent(c.current);
        for (int i = 0; i < 40; ++i) {
            const int volts = JunctionVoltage();
            if (c.switches)
                EXPECT_TRUE(OnOhmicBranch(volts, c.current)) << c.current << ": " << volts;
            else
                EXPECT_TRUE(InZeroVoltageState(volts)) << c.current << ": " << volts;
        }
    }
}

TEST_F(JunctionTest, OhmicBranchFollowsTheCurrentDownToTwoHundred) {
    SwitchToOhmic();
    // The jumps from 260 to -260 and from -2048 to 300 show that the branch holds by magnitude:
    // passing to the other sign between readings does not count as a visit to low current.
    for (int current : {2047, 1200, 600, 260, -260, -900, -2048, 300}) {
        SetCurrent(current);
        for (int i = 0; i < 10; ++i) {
            const int volts = JunctionVoltage();
            EXPECT_TRUE(OnOhmicBranch(volts, current)) << current << ": " << volts;
        }
    }
}

TEST_F(JunctionTest, ReturnBranchHoldsFromFiftyToEightHundred) {
    struct Case {
        int entry;                // current that leaves the ohmic branch
        std::vector<int> follows; // currents visited on the return branch
    };
    // The visited currents stay between the reset at 50 and the jump at 800 with noise included:
    // 780 reads at most 784. The 55 case can read exactly 50, which still holds the branch.
    const std::vector<Case> cases = {
        {150, {150, 100, 60, 400, 700, 780}},
        {-150, {-150, -100, -60, -700}},
        {190, {55}},
    };
    for (const Case& c : cases) {
        Reload();
        SwitchToOhmic();
        DropToReturnBranch(c.entry);
        for (int current : c.follows) {
            SetCurrent(current);
            for (int i = 0; i < 10; ++i) {
                const int volts = JunctionVoltage();
                EXPECT_TRUE(OnReturnBranch(volts, current)) << current << ": " << volts;
            }
        }
    }
}

TEST_F(JunctionTest, ReturnBranchJumpsBackToOhmicAboveEightHundred) {
    // All three magnitudes are below the critical 1560, so a junction at rest would give no
    // voltage. An ohmic reading therefore proves that the jump started from the return branch.
    for (int current : {900, -900, 1500}) {
        Reload();
        SwitchToOhmic();
        DropToReturnBranch(120);
        SetCurrent(current);
        EXPECT_TRUE(OnOhmicBranch(JunctionVoltage(), current)) << current;
        // Back on the ohmic branch the hysteresis holds it down to 200.
        SetCurrent(current > 0 ? 300 : -300);
        EXPECT_TRUE(OnOhmicBranch(JunctionVoltage(), current > 0 ? 300 : -300)) << current;
    }
}

TEST_F(JunctionTest, CurrentBelowFiftyResetsToZeroVoltage) {
    for (int current : {40, -40, 0}) {
        Reload();
        SwitchToOhmic();
        DropToReturnBranch(150);
        // Noise cannot lift 40 to the limit of 50. One reading is enough to reset from the return
        // branch, whereas from the ohmic branch the first reading would only drop to the return
        // branch.
        SetCurrent(current);
        EXPECT_TRUE(InZeroVoltageState(JunctionVoltage())) << current;
        // Truly superconducting again: a current that kept the return branch or
        // the ohmic branch alive now gives no voltage until the critical current.
        SetCurrent(1000);
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(InZeroVoltageState(JunctionVoltage())) << current;
        SetCurrent(1700);
        EXPECT_TRUE(OnOhmicBranch(JunctionVoltage(), 1700)) << current;
    }
}

// Critical current 1500 |sin(x)/x| + 60 with x = H/100: it falls to its 60-unit
// floor at H = 314 (x = pi) and 628, with side lobes between. The field read is
// noisy too, so the cases keep clear of the edge the noise can reach.
TEST_F(JunctionTest, CriticalCurrentFollowsTheFraunhoferPattern) {
    struct Case {
        int field, current;
        bool switches;
    };
    // At H = 157, x is 1.57 and the threshold about 1500 * 0.637 + 60 = 1015, which separates 900
    // from 1100. At 471 it is about 378, between 300 and 450, and at 2047 about 133, between 120
    // and 150.
    const std::vector<Case> cases = {
        {314, 50, false},    {314, 100, true},   {-314, 50, false}, {-314, -100, true},
        {628, 50, false},    {628, 100, true},   {157, 900, false}, {157, 1100, true},
        {-157, -900, false}, {471, 300, false},  {471, 450, true},  {50, 1400, false},
        {50, 1530, true},    {2047, 120, false}, {2047, 150, true},
    };
    for (const Case& c : cases) {
        Reload();
        SetField(c.field);
        SetCurrent(c.current);
        // The branch expected for a switched case depends on the reading number. The limit of 210
        // allows for noise: 210 - 5 = 205 still holds the ohmic branch, while the cases at 100 and
        // 150 drop after their first reading.
        for (int i = 0; i < 30; ++i) {
            const int volts = JunctionVoltage();
            // Once switched, a current below 200 cannot hold the ohmic branch:
            // from the next reading on the junction sits on the return branch.
            if (!c.switches)
                EXPECT_TRUE(InZeroVoltageState(volts))
                    << "H " << c.field << " I " << c.current << ": " << volts;
            else if (i == 0 || std::abs(c.current) >= 210)
                EXPECT_TRUE(OnOhmicBranch(volts, c.current))
                    << "H " << c.field << " I " << c.current << ": " << volts;
            else
                EXPECT_TRUE(OnReturnBranch(volts, c.current))
                    << "H " << c.field << " I " << c.current << ": " << volts;
        }
    }
}

// The return branch re-switches at 600 |sin(x)/x| + 200 with x = H/150: near
// H = 471 that is barely above 200, so 300 units jump back to the ohmic branch.
TEST_F(JunctionTest, ReturnSwitchingCurrentDropsWithField) {
    struct Case {
        int field, current;
        bool backToOhmic;
    };
    // At H = 235, x is about 1.57 and the threshold about 600 * 0.638 + 200 = 583, so 450 stays
    // and 650 jumps. The 180 case stays even at the dip, because the threshold never goes below
    // 200.
    const std::vector<Case> cases = {
        {0, 300, false},   {0, 700, false},   {471, 300, true}, {-471, 300, true},
        {471, 180, false}, {235, 450, false}, {235, 650, true},
    };
    for (const Case& c : cases) {
        Reload();
        SetField(c.field);
        // Above the critical current at any field, whose peak is 1560, so each case reaches the
        // ohmic branch first.
        SetCurrent(1900);
        ASSERT_TRUE(OnOhmicBranch(JunctionVoltage(), 1900));
        DropToReturnBranch(120);
        SetCurrent(c.current);
        const int volts = JunctionVoltage();
        if (c.backToOhmic)
            EXPECT_TRUE(OnOhmicBranch(volts, c.current)) << "H " << c.field << ": " << volts;
        else
            EXPECT_TRUE(OnReturnBranch(volts, c.current)) << "H " << c.field << ": " << volts;
    }
}

// One sweep through all three states with the exact noise draws: every mention
// of I or H is its own noisy read, taken in the order the model names them.
TEST_F(JunctionTest, EveryReadOfCurrentAndFieldTakesItsOwnDraw) {
    struct Step {
        std::string what;
        int current;
        std::function<int(NoiseOracle&)> volts;
    };
    // Takes a current that already includes its draw, and drops the fraction toward zero: 150
    // gives 115 and -150 gives -115. The channel noise is added afterwards as an integer.
    const auto onReturn = [](int current) {
        return static_cast<int>((current > 0 ? 100.0 : -100.0) + 0.1 * current);
    };
    // The steps share one bench and are not reloaded, so each starts in the state the previous one
    // left; reordering them changes both voltages and draw counts. Skipped draws are those used
    // only in comparisons.
    const std::vector<Step> steps = {
        {"rest: H, I, then the output noise", 0,
         [](NoiseOracle& n) {
             n.Skip(2);
             return 1 + n.Next();
         }},
        {"switching: H, I, then a fresh I for the output", 1700,
         [](NoiseOracle& n) {
             // The output uses a new current read, not the one that passed the threshold, so a
             // switching reading takes four draws where a reading at rest takes three.
             n.Skip(2);
             const int i = 1700 + n.Next();
             return i + n.Next();
         }},
        {"ohmic: I for the check, I for the output", 1700,
         [](NoiseOracle& n) {
             n.Skip(1);
             const int i = 1700 + n.Next();
             return i + n.Next();
         }},
        {"leaving ohmic: I, then the return-branch I", 150,
         [&](NoiseOracle& n) {
             n.Skip(1);
             const int v = onReturn(150 + n.Next());
             return v + n.Next();
         }},
        {"return branch: H, I, I for the switch check, I for the output", 150,
         [&](NoiseOracle& n) {
             n.Skip(3);
             const int v = onReturn(150 + n.Next());
             return v + n.Next();
         }},
        {"return to ohmic: H, I, I, then the ohmic output", 1000,
         [](NoiseOracle& n) {
             n.Skip(3);
             const int i = 1000 + n.Next();
             return i + n.Next();
         }},
        {"negative return branch", -150,
         [&](NoiseOracle& n) {
             n.Skip(1);
             const int v = onReturn(-150 + n.Next());
             return v + n.Next();
         }},
        {"reset: H, I below 50", 30,
         [](NoiseOracle& n) {
             n.Skip(2);
             return 1 + n.Next();
         }},
        {"superconducting again", 1000,
         [](NoiseOracle& n) {
             n.Skip(2);
             return 1 + n.Next();
         }},
    };
    NoiseOracle oracle;
    for (const Step& step : steps) {
        SetCurrent(step.current);
        const int expected = step.volts(oracle);
        EXPECT_EQ(JunctionVoltage(), expected) << step.what;
        // Takes one more draw on both sides. If the reading used too many or too few, the
        // sequences differ here and the failure names the step responsible.
        EXPECT_EQ(TakeNoise(), oracle.Next()) << "draw count after: " << step.what;
    }
}

// The thresholds apply to the noisy reads themselves. Knowing the coming draws,
// each step sets the registers so that a read lands exactly on a threshold.
TEST_F(JunctionTest, ThresholdsApplyStrictlyToTheNoisyReads) {
    using Draws = std::array<int, 8>;
    const auto onReturn = [](int current) {
        return static_cast<int>((current > 0 ? 100.0 : -100.0) + 0.1 * current);
    };
    struct Step {
        std::string what;
        // Used to move the oracle past the reading, and so must match the path taken: three at
        // rest, on reset or from the ohmic branch, four when switching from rest, five on the
        // return branch.
        int draws; // taken by the one voltage reading
        std::function<int(const Draws&)> field, current, volts;
    };
    // Subtracting a coming draw from the register makes the noisy read exact: with current 1560 -
    // d[1], the read that adds d[1] sees 1560. Which index applies depends on the state. At rest,
    // d[0] belongs to the field and d[1] to the current; on the ohmic branch d[0] is already the
    // current check; on the return branch d[1] serves the reset check and d[2] the switch check.
    // As before, each step relies on the state left by its predecessor.
    const std::vector<Step> steps = {
        {"H reads 0, I reads 1560: not above the critical current", 3,
         [](const Draws& d) { return -d[0]; }, [](const Draws& d) { return 1560 - d[1]; },
         [](const Draws& d) { return 1 + d[2]; }},
        {"H reads 0, I reads 1561: switches", 4, [](const Draws& d) { return -d[0]; },
         [](const Draws& d) { return 1561 - d[1]; },
         [](const Draws& d) { return 1561 - d[1] + d[2] + d[3]; }},
        {"ohmic, I reads 200: stays", 3, [](const Draws&) { return 0; },
         [](const Draws& d) { return 200 - d[0]; },
         [](const Draws& d) { return 200 - d[0] + d[1] + d[2]; }},
        {"ohmic, I reads 199: drops to the return branch", 3, [](const Draws&) { return 0; },
         [](const Draws& d) { return 199 - d[0]; },
         [&](const Draws& d) { return onReturn(199 - d[0] + d[1]) + d[2]; }},
        {"return, H reads 0, I reads 800: stays", 5, [](const Draws& d) { return -d[0]; },
         [](const Draws& d) { return 800 - d[2]; },
         [&](const Draws& d) { return onReturn(800 - d[2] + d[3]) + d[4]; }},
        {"return, H reads 0, I reads 801: back to ohmic", 5, [](const Draws& d) { return -d[0]; },
         [](const Draws& d) { return 801 - d[2]; },
         [](const Draws& d) { return 801 - d[2] + d[3] + d[4]; }},
        {"ohmic, I reads -199: drops to the return branch", 3, [](const Draws&) { return 0; },
         [](const Draws& d) { return -199 - d[0]; },
         [&](const Draws& d) { return onReturn(-199 - d[0] + d[1]) + d[2]; }},
        {"return, I reads -50: stays", 5, [](const Draws&) { return 0; },
         [](const Draws& d) { return -50 - d[1]; },
         [&](const Draws& d) { return onReturn(-50 - d[1] + d[3]) + d[4]; }},
        {"return, I reads 49: resets", 3, [](const Draws&) { return 0; },
         [](const Draws& d) { return 49 - d[1]; }, [](const Draws& d) { return 1 + d[2]; }},
        {"H reads 314, I reads 60: below the dip's 60.76", 3,
         [](const Draws& d) { return 314 - d[0]; }, [](const Draws& d) { return 60 - d[1]; },
         [](const Draws& d) { return 1 + d[2]; }},
        {"H reads 314, I reads 61: switches", 4, [](const Draws& d) { return 314 - d[0]; },
         [](const Draws& d) { return 61 - d[1]; },
         [](const Draws& d) { return 61 - d[1] + d[2] + d[3]; }},
    };
    NoiseOracle oracle;
    for (const Step& step : steps) {
        // Looks ahead on a copy, so the main oracle stays level with the library until the reading
        // is done. Eight draws cover the longest path, which takes five.
        NoiseOracle peek = oracle;
        Draws d{};
        for (int& draw : d)
            draw = peek.Next();
        // Register writes take no draw, so d[0] is still the first one used by the voltage
        // reading.
        SetField(step.field(d));
        SetCurrent(step.current(d));
        EXPECT_EQ(JunctionVoltage(), step.volts(d)) << step.what;
        oracle.Skip(step.draws);
        EXPECT_EQ(TakeNoise(), oracle.Next()) << "draw count after: " << step.what;
    }
}

TEST_F(JunctionTest, ReadBackChannelsShowCurrentAndField) {
    struct Case {
        int current, field, channel, value;
    };
    // Channel 0 shows nine tenths of the current with the fraction dropped toward zero: -101 gives
    // -90.9, hence -90. Channels 2, 3, 5 and 7 carry only noise, whatever the registers hold.
    const std::vector<Case> cases = {
        {100, 0, 4, 100},   {100, 0, 0, 90},      {-101, 0, 0, -90}, {-101, 0, 4, -101},
        {2047, 0, 0, 1842}, {-2048, 0, 0, -1843}, {0, 314, 6, 314},  {0, -2048, 6, -2048},
        {500, 300, 2, 0},   {500, 300, 3, 0},     {500, 300, 5, 0},  {500, 300, 7, 0},
        {-7, 13, 0, -6},
    };
    NoiseOracle oracle;
    for (const Case& c : cases) {
        SetCurrent(c.current);
        SetField(c.field);
        const int expected = std::clamp(c.value + oracle.Next(), -2048, 2047);
        EXPECT_EQ(ReadChannel(c.channel), expected)
            << "I " << c.current << " H " << c.field << " channel " << c.channel;
    }
}

TEST_F(JunctionTest, ReadingsClampAtTheTwelveBitRange) {
    SetCurrent(2047);
    SetField(-2048);
    NoiseOracle oracle;
    for (int i = 0; i < 40; ++i) {
        // A limit on one side is enough for each channel, as a draw of at most 5 in magnitude
        // cannot carry an extreme value to the opposite end.
        EXPECT_EQ(ReadChannel(4), std::min(2047 + oracle.Next(), 2047));
        EXPECT_EQ(ReadChannel(6), std::max(-2048 + oracle.Next(), -2048));
    }
}

TEST_F(JunctionTest, InitialisationClearsRegistersButKeepsTheJunctionState) {
    SwitchToOhmic();
    SetField(100);
    EXPECT_EQ(Daq().libMain(), 1);
    // The earlier switching consumed draws, so a noise bound is used here instead of a new oracle.
    // These two channels leave the junction state alone; a voltage reading at zero current would
    // take it off the ohmic branch.
    EXPECT_TRUE(std::abs(ReadChannel(4)) <= 5);
    EXPECT_TRUE(std::abs(ReadChannel(6)) <= 5);
    // Still ohmic: at rest 1000 units would give no voltage.
    SetCurrent(1000);
    EXPECT_TRUE(OnOhmicBranch(JunctionVoltage(), 1000));
}

TEST_F(JunctionTest, ReloadingStartsFromRest) {
    SwitchToOhmic();
    SetField(200);
    Reload();
    // Matching from the first draw shows that the noise sequence restarted too, along with the
    // cleared registers. The 1000 units below would read as ohmic if the old state had survived.
    NoiseOracle oracle;
    EXPECT_EQ(ReadChannel(4), oracle.Next());
    EXPECT_EQ(ReadChannel(6), oracle.Next());
    SetCurrent(1000);
    EXPECT_TRUE(InZeroVoltageState(JunctionVoltage()));
}

TEST_F(JunctionTest, EveryHandleSharesTheOneBench) {
    // Opening a library that is already loaded yields the same mapping with its reference count
    // raised, so both handles reach the same registers and junction state.
    BenchsimLibrary second;
    std::string error;
    ASSERT_TRUE(second.Open(error)) << error;
    // Written in raw counts: 1700 * 16 = 27200, which fits 16 bits. The reading through the
    // fixture's handle then switches the junction, and the second handle sees it ohmic.
    ASSERT_EQ(second.Driver().aoWrite(3, 0, 1700 * 16), 0);
    EXPECT_TRUE(OnOhmicBranch(JunctionVoltage(), 1700));
    int16_t reading = 0;
    ASSERT_EQ(second.Driver().aiRead(3, 1, 1, &reading), 0);
    EXPECT_TRUE(OnOhmicBranch(reading / 16, 1700));
}

} // namespace
