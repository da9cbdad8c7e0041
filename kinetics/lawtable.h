#pragma once
// The rate law and the position derivatives of each built-in code, as the
// binding reads them. Filled by the rate-law families (massaction.cpp,
// enzymelaws.cpp); looked up through builtinRate and builtinDerivative.
#include <array>

#include "kinetics/ratelaws.h"
#include "model/model.h"

namespace enzolt {

constexpr int MAXLAWPOS = 6;  // participant positions of the largest built-in type

struct RateLaw {
    RateFunction rate = nullptr;
    // Derivative with respect to participant position p; nullptr where the
    // rate does not depend on that position.
    std::array<DerivativeFunction, MAXLAWPOS> deriv{};
};

using RateLawTable = std::array<RateLaw, NBUILTIN_TYPES>;

// Codes 1..20: constant rate and mass action.
void addMassActionLaws(RateLawTable& table);
// Codes 21..32 and 34: enzyme kinetics.
void addEnzymeLaws(RateLawTable& table);

}  // namespace enzolt
