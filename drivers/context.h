#pragma once
// What the drivers keep for one engine context: the integrator's vectors,
// the next output time and the step bound of the integration towards a
// steady state.
#include <vector>

#include "columns/linebuffer.h"
#include "steadystate/context.h"

namespace enzolt {

// Total step bound of int_to_ss; 0 or less leaves it unbounded. The default
// is several hundred times the most that any model of the examples and tests
// needs (116 steps).
constexpr long DEFAULT_FALLBACK_STEPS = 100000;

// The driver's state vector and tolerances (1-based). They live in the
// context so that a run abandoned by a floating-point trap leaves nothing
// unreachable; the next driver call takes them over.
struct DriverVectors {
    std::vector<double> y, rtol, atol;
};

struct DriversContext : SteadyContext {
    DriverVectors vec;
    double tout = 0.0;  // next output time, shared by both drivers
    long fallbackStepLimit = DEFAULT_FALLBACK_STEPS;
    LineBuffer dynLine;  // the time-course line being written; a trap's partial line is written out from it
};

}  // namespace enzolt
