#pragma once
// Integrator for stiff and non-stiff systems with automatic method switching.
// Vectors are 1-based (element 0 unused). Statistics are in `integ` (model.h).

using OdeRhs = void (*)(int neq, double t, double* y, double* ydot);

void lsoda(OdeRhs f, int neq, double* y, double* t, double tout, int itol, const double* rtol, const double* atol,
           int itask, int* istate, int iopt, int jt, int ml, int mu, int ixpr, int mxstep, int mxhnil, int mxordn,
           int mxords, double tcrit, double h0, double hmax, double hmin);
void setIntegratorTrace(int flag);
void releaseIntegratorStorage();
