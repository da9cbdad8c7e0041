#pragma once
// The damped Newton search for the steady state.
#include "steadystate/context.h"

namespace enzolt {

// Steady-state search from x by damped Newton iterations; the answer is left
// in xss. Returns 0 when converged (the norm over the internal positions below
// ssres), 1 when the damping used all its trials without convergence, 2 when
// sc.newton_maxit iterations did not converge, 3 when the Jacobian's
// independent block cannot be inverted. Works in sc.newton; allocates nothing.
int newton(SteadyContext& sc);
// x[i] = contotal[i] - sum over j < nindep of conserv[i][j] * x[j] for the
// dependent positions nindep..nint-1 (the sum accumulated from 0.0).
void computeDependentConcentrations(const Model& model, double* x);

}  // namespace enzolt
