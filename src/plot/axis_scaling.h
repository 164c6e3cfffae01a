// Axis limits on a 1-2-5 step, the SI prefix of an axis and the texts of its
// tick labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorbit {

// The number of intervals an axis is divided into: the setting, but at
// least one, since a hand-edited settings file can hold 0 and every
// position along the axis is a fraction of the intervals.
constexpr std::uint16_t AxisIntervals(std::uint16_t n) {
    return n == 0 ? 1 : n;
}

// Replaces the data range [min, max] by limits exactly n steps apart, the
// step 1, 2 or 5 times a power of ten and at least the data range divided
// by n, centred on the multiple of the step nearest to the middle of the
// data. A range of zero width gets the step 2e-32, which leaves any value
// much larger than that unchanged: such an axis keeps zero width. NaN or
// infinite limits come out as NaN.
void RoundAxisRange(double& min, double& max, std::uint16_t n);

// The limits of a view the user chose (a mouse zoom): n steps that hold
// [min, max], the step the smallest of 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 and 8
// times a power of ten that lets n of its multiples cover the range, placed
// so that the range sits in their middle. The labels stay on multiples of
// the step, and the view is at most about a third larger than the box
// chosen, where the 1-2-5 steps of RoundAxisRange could double it. A range
// that is not finite or of zero width is rounded as RoundAxisRange does.
void RoundZoomRange(double& min, double& max, std::uint16_t n);

// The prefix the labels of an axis are written with: 'm' and 1e-3 show
// milli-units. ' ' and 1 when the axis needs none.
struct AxisPrefix {
    char prefix = ' ';
    double factor = 1.0;
    friend bool operator==(const AxisPrefix&, const AxisPrefix&) = default;
};

// From the rounded limits, by the larger magnitude of the two: below 1 it
// is milli, below 1e-3 micro ('u'), below 1e-6 nano, below 1e-9 pico (so an
// axis at 0 is pico); above 1e3 kilo, 1e6 mega, 1e9 giga, 1e12 tera.
AxisPrefix ChooseAxisPrefix(double min, double max);

// The value at tick i of an axis from min to max in n intervals. A value
// smaller than half an interval is the zero tick with rounding noise on it
// and is returned as exactly 0.
double TickValue(double min, double max, std::uint16_t n, unsigned i);

// A tick label: value / prefix factor written as "%.8G" does, in any locale.
std::string FormatTickLabel(double value, const AxisPrefix& prefix);

// The caption at the far end of an axis, in place of its last number:
// "(mV)", or "( V)" with the blank of no prefix.
std::string AxisCaption(const AxisPrefix& prefix, std::string_view unit);

} // namespace quorbit
