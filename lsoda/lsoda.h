#pragma once
// Integrator for stiff and non-stiff systems with automatic method switching.
// Vectors are 1-based (element 0 unused). Statistics are in `integ`.

// Statistics that the integrator exposes after every call.
struct IntegratorStats {
    double tcur = 0.0;  // current internal time reached
    double hu = 0.0;    // last step size used
    int nst = 0;        // steps taken in the problem
    int nfe = 0;        // right-hand-side evaluations
    int nje = 0;        // Jacobian evaluations
    int mused = 0;      // method last used: 1 Adams, 2 BDF
    int nqu = 0;        // order last used
};

extern IntegratorStats integ;

using OdeRhs = void (*)(int neq, double t, double* y, double* ydot);

void lsoda(OdeRhs f, int neq, double* y, double* t, double tout, int itol, const double* rtol, const double* atol,
           int itask, int* istate, int iopt, int jt, int ml, int mu, int ixpr, int mxstep, int mxhnil, int mxordn,
           int mxords, double tcrit, double h0, double hmax, double hmin);
void setIntegratorTrace(int flag);
void releaseIntegratorStorage();
