#pragma once
// Fluxes, mass balances and the Jacobian of the model at given concentrations.
#include "rates/context.h"

namespace enzolt {

// Builds the index of the independent rows of the stoichiometry that the
// balances and the Jacobian use, and the groups of the steps of the batch
// laws (by their bound ratefn). The evaluations rebuild it when the rate laws
// were bound again (bindKinetics) and do not check it against the model
// otherwise: call it whenever the model is bound after loading, and again
// after any change of stoi, nindep, nsteps, ratefn or the participant lists.
void bindRateIndex(RatesContext& rc);
void computeFluxes(RatesContext& rc, double* x);
void computeMassBalances(RatesContext& rc, double* x);
// Integrator form: y and ydot are 1-based; user is the RatesContext* whose
// model is integrated (the integrator context's `user`, set by the caller).
void integratorRhs(int neq, double t, double* y, double* ydot, void* user);
void clearJacobian(RatesContext& rc);
void computeJacobian(RatesContext& rc, double* x);

}  // namespace enzolt
