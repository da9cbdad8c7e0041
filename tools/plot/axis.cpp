// Tick placement: linear axes step by 1, 2 or 5 times a power of ten, about
// eight steps over the range; logarithmic axes tick at whole decades.

#include "tools/plot/axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int MAX_LABELLED_DECADES = 10;
constexpr double MARGIN = 0.02;                     // share of the range added at each end
constexpr int MIN_DECADE = -307, MAX_DECADE = 308;  // decades of normal doubles

std::string linearLabel(double v, double step, double largest) {
    if (std::fabs(v) < step * 1e-9) v = 0.0;
    int digits = 6;
    if (largest > 0 && step > 0) digits = std::max(6, static_cast<int>(std::ceil(std::log10(largest / step))) + 2);
    char text[48];
    std::snprintf(text, sizeof text, "%.*g", std::min(digits, 15), v);
    return text;
}

std::string decadeLabel(int e) {
    char text[24];
    if (e >= -4 && e <= 5)
        std::snprintf(text, sizeof text, "%g", std::pow(10.0, e));
    else
        std::snprintf(text, sizeof text, "1e%d", e);
    return text;
}

// Four equal parts from min to max, for ranges that whole steps cannot
// cover in double precision.
Axis evenAxis(double min, double max) {
    Axis a;
    a.lo = min;
    a.hi = max;
    for (int k = 0; k <= 4; ++k) {
        a.ticks.push_back(min * (1.0 - k / 4.0) + max * (k / 4.0));
        a.labels.push_back(linearLabel(a.ticks.back(), 0.0, 0.0));
    }
    return a;
}

// Steps: widen an empty range; choose the step; round the ends out to
// whole steps; list the ticks.
Axis linearAxis(double min, double max) {
    if (!(max > min)) {
        double d = std::fabs(min) * 0.1;
        if (!(max + d > max)) d = 1.0;  // zero or too small to widen by a tenth
        min -= d;
        max += d;
    }
    const double range = max - min;
    if (!std::isfinite(range)) return evenAxis(min, max);
    const double raw = range / 8.0;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    const double step = (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0) * mag;
    const double first = std::floor(min / step), last = std::ceil(max / step);
    if (!(std::fabs(first) < 1e15 && std::fabs(last) < 1e15 && last - first >= 1 && last - first <= 20))
        return evenAxis(min, max);
    Axis a;
    a.lo = first * step;
    a.hi = last * step;
    const double largest = std::max(std::fabs(a.lo), std::fabs(a.hi));
    const int n = static_cast<int>(last - first);
    for (int k = 0; k <= n; ++k) {
        a.ticks.push_back((first + k) * step);
        a.labels.push_back(linearLabel(a.ticks.back(), step, largest));
    }
    return a;
}

// Steps: whole decades around the values (at least one); label every
// decade, or every n-th when there are many; minor ticks at 2..9 when few.
Axis logAxis(double min, double max) {
    Axis a;
    a.log = true;
    const int elo = std::min(MAX_DECADE - 1, std::max(MIN_DECADE, static_cast<int>(std::floor(std::log10(min)))));
    int ehi = std::min(MAX_DECADE, static_cast<int>(std::ceil(std::log10(max))));
    if (ehi <= elo) ehi = elo + 1;
    a.lo = std::pow(10.0, elo);
    a.hi = std::pow(10.0, ehi);
    const int every = (ehi - elo + MAX_LABELLED_DECADES - 1) / MAX_LABELLED_DECADES;
    for (int e = elo; e <= ehi; ++e) {
        if ((e - elo) % every != 0) continue;
        a.ticks.push_back(std::pow(10.0, e));
        a.labels.push_back(decadeLabel(e));
    }
    if (ehi - elo <= 4)
        for (int e = elo; e < ehi; ++e)
            for (int m = 2; m <= 9; ++m) a.minor.push_back(m * std::pow(10.0, e));
    return a;
}

}  // namespace

// Steps: the ticks; then a margin of 2 % of the range at both ends, so that
// lines at the outermost ticks stay clear of the frame.
Axis makeAxis(double min, double max, bool log) {
    Axis a = log ? logAxis(min, max) : linearAxis(min, max);
    if (log) {
        const double f = std::pow(a.hi / a.lo, MARGIN);
        if (std::isfinite(f) && a.lo / f > 0.0 && std::isfinite(a.hi * f)) {
            a.lo /= f;
            a.hi *= f;
        }
    } else {
        const double d = (a.hi - a.lo) * MARGIN;
        if (std::isfinite(d) && std::isfinite(a.lo - d) && std::isfinite(a.hi + d)) {
            a.lo -= d;
            a.hi += d;
        }
    }
    return a;
}

// Linear positions are worked out on halved values, which cannot overflow.
double axisFraction(const Axis& a, double v) {
    const double f = a.log ? (std::log10(v) - std::log10(a.lo)) / (std::log10(a.hi) - std::log10(a.lo))
                           : (0.5 * v - 0.5 * a.lo) / (0.5 * a.hi - 0.5 * a.lo);
    return std::isfinite(f) ? f : 0.5;
}
