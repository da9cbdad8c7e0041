#pragma once
// Metabolic control analysis at the steady state: elasticities, control
// coefficients, transition times and their scaling.

#include "steadystate/context.h"

namespace enzolt {

constexpr double SCALE_UNDEFINED = 3.4028234663852886e38;
void computeTransitionTimes(SteadyContext& sc);
void computeElasticities(SteadyContext& sc);
// Concentration control coefficients ccc at the steady state. Returns 0, or 1
// when U elast L0 cannot be inverted (after its console message).
int computeConcentrationControl(SteadyContext& sc);
void computeFluxControl(SteadyContext& sc);
void scaleControlAnalysis(SteadyContext& sc);
// 1 when no step rate at xss exceeds ssres (negative rates never count), else 0.
int isEquilibrium(SteadyContext& sc);

}  // namespace enzolt
