#pragma once
// Chart axes: the range shown, tick positions and their labels, linear or
// logarithmic.

#include <string>
#include <vector>

struct Axis {
    bool log = false;
    double lo = 0.0, hi = 1.0;        // range shown (values, not logarithms)
    std::vector<double> ticks;        // labelled ticks
    std::vector<std::string> labels;  // one per tick
    std::vector<double> minor;        // unlabelled ticks (logarithmic axes)
};

// An axis that holds every value from min to max (both finite, min <= max;
// positive for a logarithmic axis), widened to round tick values.
Axis makeAxis(double min, double max, bool log);

// Position of value v along the axis, 0 at lo and 1 at hi.
double axisFraction(const Axis& axis, double v);
