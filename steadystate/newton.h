#pragma once
extern int newton_maxit;
int newton();
// x[i] = contotal[i] - sum over j < nindep of conserv[i][j] * x[j] for the
// dependent positions nindep..nint-1 (the sum accumulated from 0.0).
void computeDependentConcentrations(double* x);
