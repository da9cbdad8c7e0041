#pragma once
// Metabolic control analysis at the steady state: elasticities, control
// coefficients, transition times and their scaling.

namespace enzolt {

constexpr double SCALE_UNDEFINED = 3.4028234663852886e38;
void computeTransitionTimes();
void computeElasticities();
// Concentration control coefficients ccc at the steady state. Returns 0, or 1
// when U elast L0 cannot be inverted (after its console message).
int computeConcentrationControl();
void computeFluxControl();
void scaleControlAnalysis();
// 1 when no step rate at xss exceeds ssres (negative rates never count), else 0.
int isEquilibrium();

}  // namespace enzolt
