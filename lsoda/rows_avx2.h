#pragma once
// The AVX2 form of the integrator's element-wise loops (see vector_path.h):
// each function does what its baseline namesake without the suffix does, on
// 1-based vectors (elements 1..n), four elements per instruction and the
// rest one by one, every element getting exactly the same operations in the
// same order. Call them only when avx2Path() is true.

namespace enzolt {

void rowAddAvx2(double* a, const double* b, int n);                                          // a = a + b
void rowSubAvx2(double* a, const double* b, int n);                                          // a = a - b
void rowAddScaledAvx2(double* a, double e, const double* b, int n);                          // a = a + e*b
void rowSumScaledAvx2(double* d, const double* b, double e, const double* c, int n);         // d = b + e*c
void rowScaleAvx2(double* a, double r, int n);                                               // a = a*r
void rowAxpbyAvx2(double* d, double c, const double* y, double s, int n);                    // d = c*y + s*d
void rowScaledDifferenceAvx2(double* d, const double* f, const double* g, double r, int n);  // d = (f - g)*r
void rowWeightsAvx2(double* w, double rtol, const double* y, double atol, int n);            // w = rtol*|y| + atol
// s = h*s - p, then d = s - c
void rowFunctionalCorrectionAvx2(double* s, double h, const double* p, double* d, const double* c, int n);
void rowChordResidualAvx2(double* d, double h, const double* s, const double* p, const double* c,
                          int n);  // d = h*s - (p + c)
// Largest |v[i]|*w[i], 0 for none; a NaN product never wins (as in vmnorm).
double vmnormAvx2(int n, const double* v, const double* w);
// Unit-stride daxpy, dscal and ddot (the sum still taken element by element
// in index order).
void daxpyUnitAvx2(int n, double da, const double* dx, double* dy);
void dscalUnitAvx2(int n, double da, double* dx);
double ddotUnitAvx2(int n, const double* dx, const double* dy);

}  // namespace enzolt
