#pragma once
// What the kinetics layer keeps for one engine context: the rate laws bound
// to the steps of its model.
#include <array>

#include "kinetics/lawtable.h"
#include "kinetics/ratelaws.h"
#include "model/context.h"

namespace enzolt {

struct KineticsContext : ModelContext {
    std::array<RateFunction, MAXSTEP> ratefn{};                             // rate law of each step
    std::array<std::array<DerivativeFunction, MAXMET>, MAXSTEP> dratefn{};  // [step][metabolite] dv/dx
    // For a step in which one metabolite fills several positions that have
    // analytic derivatives: the derivative of every position (zeroDerivative
    // where the rate does not depend on it) and the number of positions.
    std::array<std::array<DerivativeFunction, MAXLAWPOS>, MAXSTEP> positionDerivative{};
    std::array<int, MAXSTEP> npositions{};
    // Raised by every bindKinetics, so that what is built from a binding (the
    // rate index) can tell that it was bound again.
    unsigned binding = 0;
};

}  // namespace enzolt
