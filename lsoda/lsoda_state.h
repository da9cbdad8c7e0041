#pragma once
// State of the integrator kept between calls, shared by its source files.
// One problem at a time; vectors and matrix rows are 1-based.
#include <vector>

#include "lsoda/lsoda.h"

namespace enzolt {

constexpr double ETA = 2.220446049250313e-16;       // machine precision
constexpr double SQRTETA = 1.4901161193847656e-08;  // its square root
constexpr int MAXORDN = 12;                         // highest Adams order
constexpr int MAXORDS = 5;                          // highest BDF order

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
    int n = 0;      // equations in use
    int nyh = 0;    // equations at the start of the problem (row length)
    int lenyh = 0;  // history rows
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

namespace integrator {
extern LsodaState ls;  // the one problem being integrated
}
using integrator::ls;
extern int integ_trace;  // 0: the integrator prints nothing

// Coefficients of method meth (1 Adams, 2 BDF) into ls.elco and ls.tesco.
void cfode(int meth);
// Error weights from the tolerances and ycur (not inverted).
void ewset(int n, int itol, const double* rtol, const double* atol, const double* ycur, double* ewt);
// Weighted max-norm: the largest |v[i]|*w[i].
double vmnorm(int n, const double* v, const double* w);
// Matrix norm consistent with vmnorm, for a matrix stored by columns.
double fnorm(int n, const double* const* a, const double* w);
// k-th derivative of the interpolating polynomial at t into dky; iflag 0 ok.
void intdy(double t, int k, double* dky, int* iflag);
// Iteration matrix P = I - h*el0*J by differences, factorised.
void prja(int neq, double* y);
// Corrector solve with the factorised matrix; x in/out.
void solsy(double* x);
// One step of the core integrator (result in ls.kflag).
void stoda(int neq, double* y);
// Test hook: the k-th allocation of the next storage setup fails (0: none).
void lsodaFailAllocationAt(int k);

}  // namespace enzolt
