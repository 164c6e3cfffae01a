#include "plot/axis_scaling.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace quorbit {

namespace {

// Smallest step an axis may have; it keeps a range of zero width from
// dividing by zero further on.
constexpr double kMinStep = 1e-32;

double PowerOfTenBelow(double step) {
    return std::pow(10.0, std::floor(std::log10(step)));
}

} // namespace

void RoundAxisRange(double& min, double& max, std::uint16_t n) {
    n = AxisIntervals(n);
    double step = std::max((max - min) / n, kMinStep);

    // Up to a 1-2-5 value: r in [1, 2] gives 2, (2, 5] gives 5, above 5 10.
    // A step of exactly a power of ten is doubled; one of exactly 2 or 5
    // stays (unless rounding noise puts r just above). This is the rule the
    // axes were always drawn with; the shorthand "every 1-2-5 step moves up
    // one value" (2 to 5, 5 to 10) is not, and plots would change scale if
    // it were followed.
    double p = PowerOfTenBelow(step);
    double r = step / p;
    if (r > 5)
        step = p * 10;
    else if (r > 2)
        step = p * 5;
    else
        step = p * 2;

    // n steps from the multiple of the step below min still fall short of
    // max: one step size more. The thresholds sit between the 1-2-5 values,
    // so rounding noise in r cannot pick the wrong one.
    if ((std::floor(min / step) + n) * step < max) {
        p = PowerOfTenBelow(step);
        r = step / p;
        if (r > 4)
            step = p * 10;
        else if (r > 1.5)
            step = p * 5;
        else
            step = p * 2;
    }

    const double centre = std::floor((max + min) / (2 * step) + 0.5) * step;
    min = centre - step * (n / 2);
    max = centre + step * (n - n / 2);
}

void RoundZoomRange(double& min, double& max, std::uint16_t n) {
    n = AxisIntervals(n);
    const double extent = max - min;
    if (!std::isfinite(min) || !std::isfinite(max) || !(extent > 0) ||
        extent / n < 1e3 * kMinStep) {
        RoundAxisRange(min, max, n);
        return;
    }
    static constexpr double kMantissas[] = {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8};
    const double base = extent / n;
    double p = PowerOfTenBelow(base);
    for (int decade = 0; decade < 3; ++decade, p *= 10) {
        for (double m : kMantissas) {
            const double step = m * p;
            // A hair of tolerance: a box of exactly n steps keeps that step.
            const double eps = step * 1e-9;
            if (step * n + eps < extent)
                continue;
            // Window [j, j + n] steps: j * step <= min and (j + n) * step >= max.
            const double jHigh = std::floor((min + eps) / step);
            const double jLow = std::ceil((max - eps) / step) - n;
            if (jLow > jHigh)
                continue;
            const double centred = std::floor((min + max) / (2 * step) - n / 2.0 + 0.5);
            const double j = std::clamp(centred, jLow, jHigh);
            min = j * step;
            max = (j + n) * step;
            return;
        }
    }
    RoundAxisRange(min, max, n);
}

AxisPrefix ChooseAxisPrefix(double min, double max) {
    const double m = std::fabs(max) >= std::fabs(min) ? std::fabs(max) : std::fabs(min);
    // Later tests override earlier ones, so the smallest (or largest)
    // threshold the magnitude passes wins.
    AxisPrefix p;
    if (m < 1)
        p = {'m', 1e-3};
    if (m < 1e-3)
        p = {'u', 1e-6};
    if (m < 1e-6)
        p = {'n', 1e-9};
    if (m < 1e-9)
        p = {'p', 1e-12};
    if (m > 1e3)
        p = {'k', 1e3};
    if (m > 1e6)
        p = {'M', 1e6};
    if (m > 1e9)
        p = {'G', 1e9};
    if (m > 1e12)
        p = {'T', 1e12};
    return p;
}

double TickValue(double min, double max, std::uint16_t n, unsigned i) {
    const double interval = (max - min) / AxisIntervals(n);
    const double value = min + interval * i;
    if (interval > std::fabs(2 * value))
        return 0.0;
    return value;
}

std::string FormatTickLabel(double value, const AxisPrefix& prefix) {
    // to_chars in general format with a precision writes what printf's %.8g
    // writes, but never with the decimal comma of a user's locale.
    char buf[48];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, value / prefix.factor, std::chars_format::general, 8);
    std::string text(buf, result.ptr);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string AxisCaption(const AxisPrefix& prefix, std::string_view unit) {
    std::string text = "(";
    text += prefix.prefix;
    text += unit;
    text += ')';
    return text;
}

} // namespace quorbit
