#pragma once
// Integrator for stiff and non-stiff systems with automatic method switching.
// Vectors are 1-based (element 0 unused). Statistics are in `integ`.

namespace enzolt {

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

// The arguments of lsoda after istate, by name. The defaults are the call of
// the time-course drivers: scalar tolerances (itol 1), normal output (itask
// 1), the optional inputs below in use (iopt 1), an internally generated full
// Jacobian (jt 2), 1000 steps per call, no repeated-time warnings, the largest
// method orders (12 Adams, 5 BDF), no critical time and the integrator's own
// first, largest and smallest step sizes (0).
struct LsodaOptions {
    int itol = 1;
    const double* rtol = nullptr;  // 1-based, as lsoda takes it
    const double* atol = nullptr;  // 1-based, as lsoda takes it
    int itask = 1;
    int iopt = 1, jt = 2, ml = 0, mu = 0, ixpr = 0, mxstep = 1000, mxhnil = 0;
    int mxordn = 12, mxords = 5;
    double tcrit = 0.0, h0 = 0.0, hmax = 0.0, hmin = 0.0;
};

// lsoda with the options by name; the same call as the positional form.
inline void lsoda(OdeRhs f, int neq, double* y, double* t, double tout, int* istate, const LsodaOptions& o) {
    lsoda(f, neq, y, t, tout, o.itol, o.rtol, o.atol, o.itask, istate, o.iopt, o.jt, o.ml, o.mu, o.ixpr, o.mxstep,
          o.mxhnil, o.mxordn, o.mxords, o.tcrit, o.h0, o.hmax, o.hmin);
}

void setIntegratorTrace(int flag);
// Sets the step limit of the following continuation calls (istate 2), which
// otherwise keep the limit read when the problem was started (istate 1) or
// its inputs were last changed (istate 3); a value below 1 counts as 1. It
// changes nothing else: the integration goes on bit for bit as before.
void setIntegratorStepLimit(int mxstep);
void releaseIntegratorStorage();

}  // namespace enzolt
