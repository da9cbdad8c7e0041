#pragma once
// Binding of every step to its rate law and partial derivatives.
#include "kinetics/context.h"

namespace enzolt {

// Builds every step's participant list, fills ratefn and dratefn and raises
// the binding count.
void bindKinetics(KineticsContext& c);

}  // namespace enzolt
