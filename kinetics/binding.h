#pragma once
// Binding of every step to its rate law and partial derivatives.
#include <array>
#include "kinetics/ratelaws.h"
#include "model/model.h"

namespace enzolt {

extern std::array<RateFunction, MAXSTEP> ratefn;
extern std::array<std::array<DerivativeFunction, MAXMET>, MAXSTEP> dratefn;

// Builds every step's participant list and fills ratefn and dratefn.
void bindKinetics();

}  // namespace enzolt
