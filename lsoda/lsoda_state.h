#pragma once
// State of the integrator kept between calls, shared by its source files.
// One problem at a time; vectors and matrix rows are 1-based.
#include "lsoda/lsoda.h"

namespace enzolt {

constexpr double ETA = 2.220446049250313e-16;       // machine precision
constexpr double SQRTETA = 1.4901161193847656e-08;  // its square root
constexpr int MAXORDN = 12;                         // highest Adams order
constexpr int MAXORDS = 5;                          // highest BDF order

// Coefficients of method meth (1 Adams, 2 BDF) into ls.elco and ls.tesco.
void cfode(LsodaState& ls, int meth);
// Error weights from the tolerances and ycur (not inverted).
void ewset(int n, int itol, const double* rtol, const double* atol, const double* ycur, double* ewt);
// Weighted max-norm: the largest |v[i]|*w[i].
double vmnorm(int n, const double* v, const double* w);
// Matrix norm consistent with vmnorm, for a matrix stored by columns.
double fnorm(int n, const double* const* a, const double* w);
// k-th derivative of the interpolating polynomial at t into dky; iflag 0 ok.
void intdy(LsodaState& ls, double t, int k, double* dky, int* iflag);
// Iteration matrix P = I - h*el0*J by differences, factorised.
void prja(LsodaState& ls, int neq, double* y);
// Corrector solve with the factorised matrix; x in/out.
void solsy(LsodaState& ls, double* x);
// One step of the core integrator (result in ls.kflag).
void stoda(LsodaState& ls, int neq, double* y);
// Test hook: the k-th allocation of the next storage setup fails (0: none).
void lsodaFailAllocationAt(LsodaContext& c, int k);

}  // namespace enzolt
