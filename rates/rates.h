#pragma once
// Fluxes, mass balances and the Jacobian of the model at given concentrations.

namespace enzolt {

void computeFluxes(double* x);
void computeMassBalances(double* x);
// Integrator form: y and ydot are 1-based.
void integratorRhs(int neq, double t, double* y, double* ydot);
void clearJacobian();
void computeJacobian(double* x);

}  // namespace enzolt
