#pragma once
// Fluxes, mass balances and the Jacobian of the model at given concentrations.

namespace enzolt {

// Builds the index of the independent rows of the stoichiometry that the
// balances and the Jacobian use. The evaluations do not check it against the
// model: call it whenever the model is bound after loading, and again after
// any change of stoi, nindep or nsteps.
void bindRateIndex();
void computeFluxes(double* x);
void computeMassBalances(double* x);
// Integrator form: y and ydot are 1-based.
void integratorRhs(int neq, double t, double* y, double* ydot);
void clearJacobian();
void computeJacobian(double* x);

}  // namespace enzolt
