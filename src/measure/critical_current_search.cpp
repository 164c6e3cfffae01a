/*
 * Finds the bias at which a sample switches by setting a position, waiting, reading one voltage
 * and sorting the result into a state. For each voltmeter the caller runs back-off, climb and
 * confirmation in that order, passing the same S and R by reference, so each stage starts where
 * the previous one ended. The stages also share the output itself: a state test leaves the current
 * at the tested bias, and the range check reads that present reading, not S or R. A range check
 * therefore speaks about the last bias set, and the order of test and check matters.
 */
#include "measure/critical_current_search.h"

#include <algorithm>
#include <cmath>

#include "daq/analog_io.h"
#include "daq/virtual_channels.h"
#include "shell/message.h"

namespace quorbit::measure {

const char* const kIcHErrorTitle = "Error in Ic<H>";

const char* IcHMessageText(IcHMessage which) {
    switch (which) {
    case IcHMessage::NonZero:
        return "Can not reach the state with non zero Voltage\nConsider the following "
               "reasons:\n\n1. Too big criteria\n2. 'Define Ic' current too small or not "
               "connected\n3. Voltage not connected or small gain factor\n";
    case IcHMessage::Zero:
        return "Can not reach the state with zero Voltage\nConsider the following "
               "reasons:\n\n1. Too small criteria\n2. Starting bias point is on the wrong side "
               "of IVC\n3. Big shift of zero voltage -- use 'Auto Zero'\n4. Voltage is not "
               "connected physically\n5. Too big voltage gain factor which causes overload of "
               "amplifier\n6. 'BackStep' too big -- zero voltage region overstepped\n7. IVC "
               "shifted to far from origin by external current(s)\n";
    case IcHMessage::Step:
        return "Can not reach the state where V>Vstep\nConsider the following reasons:\n\n1. "
               "May be too big criteria\n2. Reset Voltage has starange value\n3. 'Define Ic' "
               "current too small or not connected\n4. Voltage not connected or small gain "
               "factor\n";
    case IcHMessage::Reset:
        return "Can not reset Voltage -- state with V<Vreset\nConsider the following "
               "reasons:\n\n1. Initial point is on the oposite side of IVC\n2. ResetVoltage "
               "value is contradictory\n3. Voltage not connected or huge gain factor";
    }
    return "";
}

CriticalCurrentSearch::CriticalCurrentSearch(MeasureContext& c, int bias, const IcHSettings& set)
    : context(c), s(bias), settings(set) {
    // Without a valid index or a board both limits stay 0. BiasInRange then asks for a reading of
    // at least 1 and at most -1, which no reading meets.
    if (s >= 0 && s < daq::kVirtualChannelCount) {
        const daq::BoardInfo* board = daq::DacBoardOf(
            c.daq.boards, c.daq.channels.VirtualCurrents[static_cast<std::size_t>(s)]);
        if (board != nullptr) {
            readingMin = board->readingMin;
            readingMax = board->readingMax;
        }
    }
}

std::uint16_t CriticalCurrentSearch::Lower(std::uint16_t p, std::uint16_t by) {
    return static_cast<std::uint16_t>(p > by ? p - by : 0);
}

// The sum is formed as int before the cap: 65500 raised by 100 gives 65600, stored as 65535
// instead of wrapping to 64.
std::uint16_t CriticalCurrentSearch::Raise(std::uint16_t p, std::uint16_t by) {
    return static_cast<std::uint16_t>(std::min<int>(int{p} + by, 65535));
}

std::uint16_t CriticalCurrentSearch::PresentPosition() const {
    // Mirroring is its own inverse: the oriented position of a "-" member is
    // the mirror of its reading.
    return daq::OutputReading(context.daq.channels, s,
                              context.daq.CurrentReadings[static_cast<std::size_t>(s)]);
}

// The bias stays at b afterwards; callers rely on this when they check the range next.
double CriticalCurrentSearch::VoltageAt(std::uint16_t b, int j) {
    daq::DaqState& daq = context.daq;
    daq::SetCurrent(daq, static_cast<std::int16_t>(s), b);
    daq::Delay(daq, context.options.delays.SystemDecayTime);
    return daq::GetVoltage(daq, static_cast<std::int16_t>(j)).volts -
           daq.VoltageZeros[static_cast<std::size_t>(j)].volts;
}

bool CriticalCurrentSearch::IsZeroVoltage(std::uint16_t b, int j) {
    return std::fabs(VoltageAt(b, j)) < settings.Criterion;
}

// The side of the comparison follows the sign of the step: with StepVoltage -1 and ResetVoltage
// -0.2, a reading of -0.1 is reset and -0.5 is not. Equal settings take the second branch.
bool CriticalCurrentSearch::IsReset(std::uint16_t b, int j) {
    const double v = VoltageAt(b, j);
    return settings.StepVoltage > settings.ResetVoltage ? v < settings.ResetVoltage
                                                        : v > settings.ResetVoltage;
}

// With StepVoltage 1, ResetVoltage 0.2 and Criterion 0.1, 0.95 is on the step, 1.2 beyond it and
// 0.5 below it. A reading exactly on the edge of the band counts as below. If StepVoltage equals
// ResetVoltage, no reading is beyond.
int CriticalCurrentSearch::StepState(std::uint16_t b, int j) {
    const double v = VoltageAt(b, j);
    const double step = settings.StepVoltage, band = settings.Criterion;
    if (step - band < v && v < step + band)
        return OnStep;
    if (settings.StepVoltage > settings.ResetVoltage && v > step + band)
        return BeyondStep;
    if (settings.StepVoltage < settings.ResetVoltage && v < step - band)
        return BeyondStep;
    return BelowStep;
}

// The end readings count as outside, because a position clamped to the board lands on them: limits
// 0 and 4095 accept 1 to 4094.
bool CriticalCurrentSearch::BiasInRange() const {
    const std::uint16_t r = context.daq.CurrentReadings[static_cast<std::size_t>(s)];
    return int{readingMin} + 1 <= r && int{r} <= int{readingMax} - 1;
}

void CriticalCurrentSearch::Show(IcHMessage which) const {
    ShowMessage(context.ui.host, platform::NoWindow, IcHMessageText(which), kIcHErrorTitle,
                platform::mb::Ok | platform::mb::IconHand);
}

int CriticalCurrentSearch::FindZeroVoltage(std::uint16_t& r, int j) {
    // The voltage test must come first, since it sets the bias that BiasInRange then looks at.
    while (!IsZeroVoltage(r, j) && BiasInRange())
        r = Lower(r, settings.ZeroStep);
    // Zero voltage found on an end reading of the board is still a failure.
    if (BiasInRange())
        return 1;
    Show(IcHMessage::Zero);
    return 0;
}

int CriticalCurrentSearch::FindReset(std::uint16_t& r, int j) {
    // A little more bias first, so that a sample sitting just below its reset
    // level is not taken as reset by a noisy reading.
    if (int{readingMax} - settings.ResetStabStep < int{r})
        r = readingMax;
    else
        r = static_cast<std::uint16_t>(r + settings.ResetStabStep);
    while (!IsReset(r, j) && BiasInRange())
        r = Lower(r, settings.ZeroStep);
    if (BiasInRange())
        return 1;
    Show(IcHMessage::Reset);
    return 0;
}

int CriticalCurrentSearch::BackOff(std::uint16_t& S, std::uint16_t& R, int j) {
    while (!IsZeroVoltage(S, j)) {
        // With S 2000, BackwardStep 50 and R 1980, S becomes 1980, not 1950. R may then move lower
        // in the call below.
        S = std::max(Lower(S, settings.BackwardStep), R);
        if (FindZeroVoltage(R, j) == 0)
            return 0;
        if (!BiasInRange()) {
            Show(IcHMessage::Zero);
            return 0;
        }
    }
    return 1;
}

int CriticalCurrentSearch::Climb(std::uint16_t& S, int j) {
    while (IsZeroVoltage(S, j)) {
        // S is raised before the check, but the check still concerns the position just tested. If
        // 110 is zero and 120 is not, S ends at 120, and the caller steps back once to record 110.
        S = Raise(S, settings.ForwardStep);
        if (!BiasInRange()) {
            Show(IcHMessage::NonZero);
            return 0;
        }
    }
    return 1;
}

int CriticalCurrentSearch::ConfirmIcH(std::uint16_t& S, std::uint16_t& R, int j) {
    // One step below the maximum, so a raise from here cannot pass the board: 4095 with
    // ForwardStep 10 gives 4085.
    const int top = int{readingMax} - settings.ForwardStep;
    // NumberOfTimes 3 makes two passes; 1 or less makes none. S is not lowered between passes, so
    // it ends at the highest switching position met.
    for (int attempt = 1; attempt < settings.NumberOfTimes; ++attempt) {
        if (FindZeroVoltage(R, j) == 0)
            return 0;
        while (int{S} <= top && IsZeroVoltage(S, j))
            S = Raise(S, settings.ForwardStep);
        if (int{S} > top) {
            Show(IcHMessage::NonZero);
            return 0;
        }
    }
    return 1;
}

int CriticalCurrentSearch::BackOffStep(std::uint16_t& S, std::uint16_t& R, int j, int* state) {
    int e = BelowStep;
    // Being on the step is as good a start as being below it; only a sample beyond it is backed
    // off.
    while ((e = StepState(S, j)) == BeyondStep) {
        S = std::max(Lower(S, settings.BackwardStep), R);
        if (FindReset(R, j) == 0)
            return 0;
        if (!BiasInRange()) {
            Show(IcHMessage::Reset);
            return 0;
        }
    }
    if (state != nullptr)
        *state = e;
    return 1;
}

int CriticalCurrentSearch::ClimbStep(std::uint16_t& S, int j, int* last) {
    int e = BelowStep;
    while ((e = StepState(S, j)) != BeyondStep) {
        S = Raise(S, settings.ForwardStep);
        if (!BiasInRange()) {
            Show(IcHMessage::Step);
            return 0;
        }
        // Written only for positions that did not switch. If the first test is already beyond the
        // step, the value left by BackOffStep stands.
        if (last != nullptr)
            *last = e;
    }
    return 1;
}

int CriticalCurrentSearch::ConfirmStep(std::uint16_t& S, std::uint16_t& R, int j, int* last) {
    // Stops at the board's maximum rather than 65535, so the loop below can end on it: 4090 plus
    // 10 on a 4095 board gives 4095.
    const auto advance = [this, &S] {
        S = int{readingMax} - settings.ForwardStep < int{S}
                ? readingMax
                : static_cast<std::uint16_t>(S + settings.ForwardStep);
    };
    for (int attempt = 1; attempt < settings.NumberOfTimes; ++attempt) {
        if (FindReset(R, j) == 0)
            return 0;
        // A sample below the step at S is tested again where it is: after a
        // reset it may need a moment (or a noisy reading) to reach the step.
        // After kBelowStepRetests such tests in a row the position moves on
        // as from the step, and at the top of the board the search gives
        // up, so the confirmation always ends.
        int belowInARow = 0;
        while (int{S} < int{readingMax}) {
            const int e = StepState(S, j);
            if (e == BeyondStep)
                break;
            if (e == OnStep) {
                advance();
                belowInARow = 0;
                // Only OnStep is stored here, so one sight of the step in any pass outlasts later
                // readings below it.
                if (last != nullptr)
                    *last = OnStep;
            } else if (++belowInARow >= kBelowStepRetests) {
                advance();
                belowInARow = 0;
            }
        }
        // Tells the two exits of the loop apart: a break on BeyondStep leaves S under the maximum.
        if (S >= readingMax) {
            Show(IcHMessage::Step);
            return 0;
        }
    }
    return 1;
}

} // namespace quorbit::measure
