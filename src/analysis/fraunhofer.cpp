#include "analysis/fraunhofer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_fft_real.h>

namespace quorbit::analysis {

namespace {

constexpr double kPi = std::numbers::pi;

// The pattern sorted by field, one value per field.
struct Pattern {
    std::vector<double> h, ic;

    double At(double field) const {
        if (field <= h.front())
            return ic.front();
        if (field >= h.back())
            return ic.back();
        const auto it = std::upper_bound(h.begin(), h.end(), field);
        const std::size_t i = static_cast<std::size_t>(it - h.begin());
        const double t = (field - h[i - 1]) / (h[i] - h[i - 1]);
        return ic[i - 1] + t * (ic[i] - ic[i - 1]);
    }
    // Half the field step around point i.
    double HalfStep(std::size_t i) const {
        const std::size_t lo = i == 0 ? 0 : i - 1, hi = i + 1 < h.size() ? i + 1 : i;
        return 0.5 * (h[hi] - h[lo]) / static_cast<double>(hi - lo);
    }
};

Pattern SortedPattern(const std::vector<std::pair<double, double>>& points) {
    std::vector<std::pair<double, double>> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Pattern p;
    std::size_t i = 0;
    while (i < sorted.size()) {
        std::size_t j = i;
        double sum = 0;
        while (j < sorted.size() && sorted[j].first == sorted[i].first)
            sum += sorted[j++].second;
        p.h.push_back(sorted[i].first);
        p.ic.push_back(sum / static_cast<double>(j - i));
        i = j;
    }
    return p;
}

struct Extremum {
    std::size_t index;
    double field;
    double resolution;
};

// The centre of the bottom of a minimum: the middle of the run of points
// around it that stay within `band` of its value, so that a flat, noisy
// bottom is not judged by its single lowest point.
Extremum BottomOf(const Pattern& p, std::size_t at, double band) {
    std::size_t lo = at, hi = at;
    while (lo > 0 && p.ic[lo - 1] <= p.ic[at] + band)
        --lo;
    while (hi + 1 < p.h.size() && p.ic[hi + 1] <= p.ic[at] + band)
        ++hi;
    return {at, 0.5 * (p.h[lo] + p.h[hi]), p.HalfStep(at)};
}

// Walks from the central maximum outward (step +1 or -1) and notes the
// minima and the lobe maxima. An extremum counts once the pattern has moved
// away from it by `rise`; one at the end of the data does not count.
void WalkOutward(const Pattern& p, std::size_t peak, int step, double rise,
                 std::vector<Extremum>& minima, std::vector<Extremum>& maxima) {
    bool seekingMinimum = true;
    std::size_t best = peak;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(peak) + step;
         i >= 0 && i < static_cast<std::ptrdiff_t>(p.h.size()); i += step) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (seekingMinimum) {
            if (p.ic[k] < p.ic[best]) {
                best = k;
            } else if (p.ic[k] > p.ic[best] + rise) {
                minima.push_back(BottomOf(p, best, 0.25 * rise));
                seekingMinimum = false;
                best = k;
            }
        } else {
            if (p.ic[k] > p.ic[best]) {
                best = k;
            } else if (p.ic[k] < p.ic[best] - rise) {
                maxima.push_back({best, p.h[best], p.HalfStep(best)});
                seekingMinimum = true;
                best = k;
            }
        }
    }
}

double Sinc(double u) {
    return u == 0 ? 1.0 : std::sin(u) / u;
}

// d sinc / du
double SincSlope(double u) {
    return std::fabs(u) < 1e-8 ? -u / 3.0 : (u * std::cos(u) - std::sin(u)) / (u * u);
}

double ModelAt(double h, std::span<const double> p, std::span<double> d) {
    const double ic0 = p[0], h0 = p[1], period = p[2], ib = p[3];
    const double u = kPi * (h - h0) / period;
    const double s = Sinc(u);
    const double sign = s < 0 ? -1.0 : 1.0;
    const double slope = sign * ic0 * SincSlope(u);
    d[0] = std::fabs(s);
    d[1] = slope * (-kPi / period);
    d[2] = slope * (-u / period);
    d[3] = 1.0;
    return ic0 * std::fabs(s) + ib;
}

std::size_t PowerOfTwoAtLeast(std::size_t n) {
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// J(x) from the signed, symmetrised pattern s[k] at beta = k dBeta: the
// pattern of a symmetric junction is the real transform
//   Ic(beta) = integral J(x) cos(beta x) dx,
// so J(x) = (1 / 2 pi) integral Ic(beta) cos(beta x) dbeta, computed as
// the real FFT of the even extension, zero-padded for a fine x grid.
std::vector<CurvePoint> DynesFulton(const std::vector<double>& s, double dBeta) {
    if (!(dBeta > 0 && std::isfinite(dBeta)))
        return {};
    const std::size_t n = PowerOfTwoAtLeast(std::max<std::size_t>(4096, 8 * s.size()));
    std::vector<double> data(2 * n, 0.0);
    for (std::size_t k = 0; k < s.size() && k < n; ++k) {
        data[k] = s[k];
        if (k > 0)
            data[2 * n - k] = s[k];
    }
    if (gsl_fft_real_radix2_transform(data.data(), 1, 2 * n) != GSL_SUCCESS)
        return {};
    // Half-complex order: the real part of term m (0 < m < n) is data[m].
    const double dx = kPi / (static_cast<double>(n) * dBeta);
    // Out to x = 1, and no more points than a curve holds.
    const double reach = std::min(1.0 / dx, 32766.0);
    const std::size_t last = std::min<std::size_t>(n - 1, static_cast<std::size_t>(reach));
    std::vector<CurvePoint> profile;
    profile.reserve(2 * last + 1);
    const double scale = dBeta / (2 * kPi);
    for (std::size_t m = last; m >= 1; --m)
        profile.push_back({static_cast<float>(-dx * m), static_cast<float>(scale * data[m])});
    for (std::size_t m = 0; m <= last; ++m)
        profile.push_back({static_cast<float>(dx * m), static_cast<float>(scale * data[m])});
    return profile;
}

} // namespace

double FraunhoferModel(const FraunhoferFit& fit, double h) {
    const double u = kPi * (h - fit.offset.value) / fit.period.value;
    return fit.ic0.value * std::fabs(Sinc(u)) + fit.background.value;
}

FraunhoferResult AnalyseFraunhofer(const Curve& curve, const FraunhoferOptions& options) {
    gsl_set_error_handler_off(); // bad data is reported per curve, never aborts
    FraunhoferResult r;
    const bool ranged = options.fieldFrom != 0 || options.fieldTo != 0;
    std::vector<std::pair<double, double>> points;
    for (const CurvePoint& point : FinitePoints(curve)) {
        const double h = point.x;
        if (ranged && (h < options.fieldFrom || h > options.fieldTo))
            continue;
        points.emplace_back(h, std::fabs(static_cast<double>(point.y)));
    }
    const Pattern p = SortedPattern(points);
    if (static_cast<int>(p.h.size()) < kMinimumFraunhoferPoints) {
        r.failure = "too few points (" + std::to_string(p.h.size()) + " fields; at least " +
                    std::to_string(kMinimumFraunhoferPoints) + " are needed)";
        return r;
    }

    const auto [lowest, highest] = std::minmax_element(p.ic.begin(), p.ic.end());
    const std::size_t peak = static_cast<std::size_t>(highest - p.ic.begin());
    // A minimum must be confirmed by a rise of 2 % of the pattern's height,
    // well above the noise of a search and below the tenth side lobe.
    const double rise = 0.02 * (*highest - *lowest);
    std::vector<Extremum> minLeft, minRight, maxLeft, maxRight;
    if (rise > 0) {
        WalkOutward(p, peak, -1, rise, minLeft, maxLeft);
        WalkOutward(p, peak, 1, rise, minRight, maxRight);
    }
    if (minLeft.empty() || minRight.empty()) {
        r.failure = "no two minima: the pattern needs a minimum on either side of its maximum";
        return r;
    }
    const Extremum& left = minLeft.front();
    const Extremum& right = minRight.front();
    r.offsetFromMinima = {0.5 * (left.field + right.field),
                          0.5 * (left.resolution + right.resolution)};
    const double periodFromMinima = 0.5 * (right.field - left.field);
    for (auto it = minLeft.rbegin(); it != minLeft.rend(); ++it)
        r.minima.push_back(it->field);
    for (const Extremum& m : minRight)
        r.minima.push_back(m.field);

    // The fit, from the estimates of the minima.
    double ib = 0.5 * (p.ic[left.index] + p.ic[right.index]);
    double ic0 = *highest - ib;
    double h0 = r.offsetFromMinima.value;
    double period = periodFromMinima;
    {
        std::vector<double> x, y;
        for (const auto& [h, ic] : points) {
            x.push_back(h);
            y.push_back(ic);
        }
        const double start[] = {ic0, h0, period, ib};
        const auto fit = FitNonlinear(ModelAt, x, y, start, r.fitFailure, options.fitIterations);
        if (fit && fit->parameters[2].value != 0) {
            FraunhoferFit f;
            f.ic0 = fit->parameters[0];
            f.offset = fit->parameters[1];
            f.period = {std::fabs(fit->parameters[2].value), fit->parameters[2].error};
            f.background = fit->parameters[3];
            f.chiSquared = fit->chiSquared;
            r.fit = f;
            ic0 = f.ic0.value;
            h0 = f.offset.value;
            period = f.period.value;
            ib = f.background.value;
        } else if (fit) {
            r.fitFailure = "the fit did not converge";
        }
    }
    if (options.fieldCalibration > 0) {
        const Estimate dh = r.fit ? r.fit->period : Estimate{periodFromMinima, left.resolution};
        const double area = kFluxQuantum / (dh.value * options.fieldCalibration);
        r.effectiveArea = Estimate{area, area * dh.error / dh.value};
    }

    int order = 0;
    for (auto it = maxLeft.rbegin(); it != maxLeft.rend(); ++it) {
        const int n = -static_cast<int>(maxLeft.size()) + order++;
        r.lobes.push_back({n, it->field, ic0 != 0 ? (p.ic[it->index] - ib) / ic0 : 0.0,
                           1.0 / ((std::abs(n) + 0.5) * kPi)});
    }
    order = 1;
    for (const Extremum& m : maxRight) {
        const int n = order++;
        r.lobes.push_back(
            {n, m.field, ic0 != 0 ? (p.ic[m.index] - ib) / ic0 : 0.0, 1.0 / ((n + 0.5) * kPi)});
    }

    // The symmetrised pattern over the field range both sides cover, at the
    // mean field step.
    const double reach = std::min(h0 - p.h.front(), p.h.back() - h0);
    const double dh = (p.h.back() - p.h.front()) / static_cast<double>(p.h.size() - 1);
    if (!(reach > 0 && dh > 0 && std::isfinite(reach) && std::isfinite(dh)))
        return r;
    const std::size_t steps = static_cast<std::size_t>(reach / dh);
    double differences = 0, sums = 0;
    std::vector<double> symmetric;
    for (std::size_t k = 0; k <= steps; ++k) {
        const double h = dh * static_cast<double>(k);
        const double up = p.At(h0 + h), down = p.At(h0 - h);
        differences += std::fabs(up - down);
        sums += up + down;
        symmetric.push_back(0.5 * (up + down));
        r.symmetrised.push_back({static_cast<float>(h), static_cast<float>(0.5 * (up + down))});
    }
    r.asymmetry = sums > 0 ? differences / sums : 0.0;

    // Dynes-Fulton: the sign flips at every minimum of the symmetric
    // pattern; the level at the minima is taken off as background.
    std::vector<double> flips;
    for (std::size_t j = 0; j < minLeft.size() && j < minRight.size(); ++j)
        flips.push_back(0.5 * (minRight[j].field - minLeft[j].field));
    double background = 0;
    for (double f : flips)
        background += 0.5 * (p.At(h0 + f) + p.At(h0 - f));
    background /= static_cast<double>(flips.size());
    const double profilePeriod = options.profilePeriod > 0 ? options.profilePeriod : period;
    std::vector<double> signedPattern;
    for (std::size_t k = 0; k < symmetric.size(); ++k) {
        const double h = dh * static_cast<double>(k);
        const auto passed =
            std::count_if(flips.begin(), flips.end(), [&](double f) { return f < h; });
        signedPattern.push_back((passed % 2 ? -1.0 : 1.0) * (symmetric[k] - background));
    }
    r.profile = DynesFulton(signedPattern, 2 * kPi * dh / profilePeriod);
    return r;
}

} // namespace quorbit::analysis
