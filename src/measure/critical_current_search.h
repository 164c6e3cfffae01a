// The search for the switching point of a junction's bias, shared by the
// measurements that track a critical current along a field or temperature
// sweep. The bias current s (the Sweep/Define Ic current) is moved to a
// position, the system is given its decay time, and the voltage less its
// zero tells the state of the sample: zero voltage (superconducting), on a
// resonant step, or beyond it.
//
// Positions are DAC readings of s given in the polarity of a positive
// member ("oriented"), so a "-Sweep/Define Ic" current searches the same way
// as a "+" one. Per voltmeter two positions are tracked: the search position,
// where the last switching point was found, and the reset position, where the
// sample is brought back to its zero-voltage (or reset) state before each
// new attempt. Both persist from one sweep point to the next.
#pragma once

#include <cstdint>

#include "measure/ich_settings.h"
#include "measure/measurement.h"

namespace quorbit::measure {

// The messages of a failed search, all titled "Error in Ic<H>".
enum class IcHMessage { NonZero, Zero, Step, Reset };
extern const char* const kIcHErrorTitle;
const char* IcHMessageText(IcHMessage which);

// The state of the sample against the resonant step.
enum StepStateValue : int { BelowStep = 0, OnStep = 1, BeyondStep = 2 };

// One search context per run: the bias current, its board's limits and the
// settings. Every test sets the bias, waits SystemDecayTime and reads one
// averaged voltage of the virtual voltage j.
//
// Subtractions and additions of positions stop at 0 and 65535 instead of
// wrapping: the following SetCurrent clamps to the board's range, where
// BiasInRange fails, so a search that runs off the board always ends with
// its message and never jumps to the opposite end of the range.
class CriticalCurrentSearch {
public:
    // s must name a current (FindDefineIcCurrent >= 0).
    CriticalCurrentSearch(MeasureContext& context, int s, const IcHSettings& settings);

    MeasureContext& context;
    const int s;
    const IcHSettings& settings;
    std::uint16_t readingMin = 0; // of s's DAC board
    std::uint16_t readingMax = 0;

    // The present reading of s, oriented: where a reset position starts.
    std::uint16_t PresentPosition() const;

    // Sets the bias, waits, and reads voltage j less its zero.
    double VoltageAt(std::uint16_t b, int j);
    // |V| < Criterion.
    bool IsZeroVoltage(std::uint16_t b, int j);
    // V below ResetVoltage for a step above it, above ResetVoltage otherwise.
    bool IsReset(std::uint16_t b, int j);
    // BelowStep, OnStep (within Criterion of StepVoltage) or BeyondStep (past
    // it on the far side from ResetVoltage).
    int StepState(std::uint16_t b, int j);
    // The present reading of s lies strictly inside its board's range.
    bool BiasInRange() const;

    // Lowers r by ZeroStep until the sample shows zero voltage. 1 on
    // success; 0 after the zero-voltage message when the bias left the board.
    int FindZeroVoltage(std::uint16_t& r, int j);
    // Raises r by ResetStabStep (at most to readingMax), then lowers it by
    // ZeroStep until the sample is reset. 1, or 0 after the reset message.
    int FindReset(std::uint16_t& r, int j);

    // Bringing the search position below the switching point: while the
    // sample is switched at S, S drops by BackwardStep (never below R) and
    // the sample is returned to zero voltage at R. 1, or 0 after a message.
    int BackOff(std::uint16_t& S, std::uint16_t& R, int j);
    // Raising S by ForwardStep while the sample stays at zero voltage: S ends
    // at the first position that switched. 1, or 0 after the non-zero
    // message when the bias left the board.
    int Climb(std::uint16_t& S, int j);
    // The confirmations of Ic(H): NumberOfTimes - 1 more passes, each
    // starting from zero voltage at R and climbing on from S. 1, or 0 after a
    // message.
    int ConfirmIcH(std::uint16_t& S, std::uint16_t& R, int j);

    // The same three for the resonant step. BackOffStep leaves in *state the
    // state at S where it stopped; ClimbStep updates *last with the state of
    // each position it passes below the switching point (L), and so does
    // ConfirmStep (1 when it meets the step).
    int BackOffStep(std::uint16_t& S, std::uint16_t& R, int j, int* state);
    int ClimbStep(std::uint16_t& S, int j, int* last);
    int ConfirmStep(std::uint16_t& S, std::uint16_t& R, int j, int* last);

    // How many times in a row the step confirmation retests a position where
    // the sample is below the step before it moves on as from the step.
    static constexpr int kBelowStepRetests = 16;

    // Shows one of the four messages (error icon, no owner window).
    void Show(IcHMessage which) const;

    // Position arithmetic that stops at the ends of 0..65535.
    static std::uint16_t Lower(std::uint16_t p, std::uint16_t by);
    static std::uint16_t Raise(std::uint16_t p, std::uint16_t by);
};

} // namespace quorbit::measure
