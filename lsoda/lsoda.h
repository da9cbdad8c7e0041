#pragma once
// Integrator for stiff and non-stiff systems with automatic method switching.
// Vectors are 1-based (element 0 unused).
//
// Everything the integrator keeps between calls lives in an LsodaContext that
// the caller owns and passes to every call: the problem's state and work
// storage (`ls`) and the statistics of the last call (`integ`). Contexts are
// independent: two threads may integrate two problems at once, each with its
// own. The right-hand side reaches its caller's data through the context's
// `user` pointer, which the integrator hands to every evaluation of f.
#include <vector>

namespace enzolt {

// The right-hand side: ydot[1..neq] = f(t, y[1..neq]); user is the calling
// context's `user` pointer.
using OdeRhs = void (*)(int neq, double t, double* y, double* ydot, void* user);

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

// Work storage of one problem, allocated by the istate 1 call.
struct LsodaStorage {
    std::vector<std::vector<double>> yhrow;  // history rows 1..lenyh
    std::vector<double*> yh;                 // row table of the history (lenyh+1)
    std::vector<std::vector<double>> wmrow;  // iteration matrix, row j = column j of P
    std::vector<double*> wm;                 // row table of the matrix (nyh+1)
    std::vector<double> ewt;                 // reciprocal error weights
    std::vector<double> savf;                // saved derivative / work vector
    std::vector<double> acor;                // accumulated corrections
    std::vector<int> ipvt;                   // pivots of the factorised matrix
    bool held = false;
};

struct LsodaState {
    // ---- problem settings
    OdeRhs f = nullptr;
    void* user = nullptr;      // given to f with every evaluation
    int trace = 1;             // 0: the integrator prints nothing
    int failAllocationAt = 0;  // test hook: which allocation of the next setup fails (0: none)
    int n = 0;                 // equations in use
    int nyh = 0;               // equations at the start of the problem (row length)
    int lenyh = 0;             // history rows
    int itol = 1;
    const double* rtol = nullptr;
    const double* atol = nullptr;
    int ixpr = 0, mxstep = 0, mxhnil = 0, mxordn = 0, mxords = 0, jtyp = 0;
    double hmin = 0.0, hmxi = 0.0, tcrit = 0.0;

    // ---- call bookkeeping
    int init = 0;    // problem initialised (a first step succeeded)
    int illin = 0;   // consecutive illegal inputs
    int ntrep = 0;   // consecutive first calls with tout = t
    int nhnil = 0;   // "t + h = t" warnings issued
    int nslast = 0;  // nst at the start of the current call

    // ---- step core
    double h = 0.0, hold = 0.0, tn = 0.0, told = 0.0, hu = 0.0, tsw = 0.0;
    double rc = 0.0, el0 = 0.0, conit = 0.0, crate = 0.0, rmax = 0.0, ccmax = 0.0;
    double el[14] = {};        // el[1..l] of the current method and order
    double elco[13][14] = {};  // elco[q][1..q+1]: coefficients of order q
    double tesco[13][4] = {};  // tesco[q][1..3]: error test constants of order q
    int jstart = 0, kflag = 0, meth = 0, miter = 0, maxord = 0, maxcor = 0;
    int msbp = 0, mxncf = 0, nq = 0, l = 0, lmax = 0, ialth = 0, ipup = 0;
    int nslp = 0, icf = 0, ierpj = 0, iersl = 0, jcur = 0;
    int nst = 0, nfe = 0, nje = 0, nqu = 0, mused = 0;

    // ---- stiffness detection and method switching
    double pdest = 0.0, pdlast = 0.0, pdnorm = 0.0, ratio = 0.0;
    double cm1[13] = {};  // Adams error constants by order
    double cm2[6] = {};   // BDF error constants by order
    int icount = 0, irflag = 0;

    LsodaStorage st;
};

// One integrator: its problem, its statistics, the pointer it gives the
// right-hand side. Not copyable while a problem is under way (the storage
// rows are addressed through tables).
struct LsodaContext {
    LsodaState ls;          // the problem being integrated
    IntegratorStats integ;  // statistics after every call
    void* user = nullptr;   // handed to f at every evaluation
};

// The integrator with the 23 arguments of its classical form, after the
// context it works in.
void lsoda(LsodaContext& c, OdeRhs f, int neq, double* y, double* t, double tout, int itol, const double* rtol,
           const double* atol, int itask, int* istate, int iopt, int jt, int ml, int mu, int ixpr, int mxstep,
           int mxhnil, int mxordn, int mxords, double tcrit, double h0, double hmax, double hmin);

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
inline void lsoda(LsodaContext& c, OdeRhs f, int neq, double* y, double* t, double tout, int* istate,
                  const LsodaOptions& o) {
    lsoda(c, f, neq, y, t, tout, o.itol, o.rtol, o.atol, o.itask, istate, o.iopt, o.jt, o.ml, o.mu, o.ixpr, o.mxstep,
          o.mxhnil, o.mxordn, o.mxords, o.tcrit, o.h0, o.hmax, o.hmin);
}

// 0: the integrator prints nothing; otherwise it prints its messages.
void setIntegratorTrace(LsodaContext& c, int flag);
// Sets the step limit of the following continuation calls (istate 2), which
// otherwise keep the limit read when the problem was started (istate 1) or
// its inputs were last changed (istate 3); a value below 1 counts as 1. It
// changes nothing else: the integration goes on bit for bit as before.
void setIntegratorStepLimit(LsodaContext& c, int mxstep);
void releaseIntegratorStorage(LsodaContext& c);

}  // namespace enzolt
