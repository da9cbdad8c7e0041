#pragma once
// Element-wise operations on the integrator's 1-based vectors (elements
// 1..n), the inner loops of its step. Each element gets exactly the
// operations written, in that order; the loops take two elements per pass
// over vectors that do not overlap, which lets the compiler do the pair in
// one vector instruction without changing any result. Where the AVX2 form is
// in use (vector_path.h) each hands the work to its AVX2 namesake.

#include <cmath>

#include "lsoda/rows_avx2.h"
#include "lsoda/vector_path.h"

namespace enzolt {

// a = a + b
inline void rowAdd(double* __restrict a, const double* __restrict b, int n) {
    if (avx2Path(n)) {
        rowAddAvx2(a, b, n);
        return;
    }
    int i = 1;
    for (; i < n; i += 2) {
        a[i] = a[i] + b[i];
        a[i + 1] = a[i + 1] + b[i + 1];
    }
    if (i == n) a[i] = a[i] + b[i];
}

// a = a - b
inline void rowSub(double* __restrict a, const double* __restrict b, int n) {
    if (avx2Path(n)) {
        rowSubAvx2(a, b, n);
        return;
    }
    int i = 1;
    for (; i < n; i += 2) {
        a[i] = a[i] - b[i];
        a[i + 1] = a[i + 1] - b[i + 1];
    }
    if (i == n) a[i] = a[i] - b[i];
}

// a = a + e*b
inline void rowAddScaled(double* __restrict a, double e, const double* __restrict b, int n) {
    if (avx2Path(n)) {
        rowAddScaledAvx2(a, e, b, n);
        return;
    }
    int i = 1;
    for (; i < n; i += 2) {
        a[i] = a[i] + e * b[i];
        a[i + 1] = a[i + 1] + e * b[i + 1];
    }
    if (i == n) a[i] = a[i] + e * b[i];
}

// d = b + e*c
inline void rowSumScaled(double* __restrict d, const double* __restrict b, double e, const double* __restrict c,
                         int n) {
    if (avx2Path(n)) {
        rowSumScaledAvx2(d, b, e, c, n);
        return;
    }
    int i = 1;
    for (; i < n; i += 2) {
        d[i] = b[i] + e * c[i];
        d[i + 1] = b[i + 1] + e * c[i + 1];
    }
    if (i == n) d[i] = b[i] + e * c[i];
}

// a = a*r
inline void rowScale(double* __restrict a, double r, int n) {
    if (avx2Path(n)) {
        rowScaleAvx2(a, r, n);
        return;
    }
    int i = 1;
    for (; i < n; i += 2) {
        a[i] = a[i] * r;
        a[i + 1] = a[i + 1] * r;
    }
    if (i == n) a[i] = a[i] * r;
}

// d = b
inline void rowCopy(double* __restrict d, const double* __restrict b, int n) {
    for (int i = 1; i <= n; ++i) d[i] = b[i];
}

// Functional iteration: s = h*s - p (s the derivative, p the scaled first
// derivative of the history), then d = s - c.
inline void rowFunctionalCorrection(double* __restrict s, double h, const double* __restrict p, double* __restrict d,
                                    const double* __restrict c, int n) {
    if (avx2Path(n)) {
        rowFunctionalCorrectionAvx2(s, h, p, d, c, n);
        return;
    }
    int i = 1;
    for (; i < n; i += 2) {
        s[i] = h * s[i] - p[i];
        s[i + 1] = h * s[i + 1] - p[i + 1];
    }
    if (i == n) s[i] = h * s[i] - p[i];
    for (i = 1; i < n; i += 2) {
        d[i] = s[i] - c[i];
        d[i + 1] = s[i + 1] - c[i + 1];
    }
    if (i == n) d[i] = s[i] - c[i];
}

// Chord iteration residual: d = h*s - (p + c).
inline void rowChordResidual(double* __restrict d, double h, const double* __restrict s, const double* __restrict p,
                             const double* __restrict c, int n) {
    if (avx2Path(n)) {
        rowChordResidualAvx2(d, h, s, p, c, n);
        return;
    }
    int i = 1;
    for (; i < n; i += 2) {
        d[i] = h * s[i] - (p[i] + c[i]);
        d[i + 1] = h * s[i + 1] - (p[i + 1] + c[i + 1]);
    }
    if (i == n) d[i] = h * s[i] - (p[i] + c[i]);
}

// d = c*y + s*d (a pass of the interpolation's Horner scheme)
inline void rowAxpby(double* __restrict d, double c, const double* __restrict y, double s, int n) {
    if (avx2Path(n)) {
        rowAxpbyAvx2(d, c, y, s, n);
        return;
    }
    for (int i = 1; i <= n; ++i) d[i] = c * y[i] + s * d[i];
}

// d = (f - g)*r (a column of the difference Jacobian)
inline void rowScaledDifference(double* __restrict d, const double* __restrict f, const double* __restrict g, double r,
                                int n) {
    if (avx2Path(n)) {
        rowScaledDifferenceAvx2(d, f, g, r, n);
        return;
    }
    for (int i = 1; i <= n; ++i) d[i] = (f[i] - g[i]) * r;
}

// w = rtol*|y| + atol (error weights with scalar tolerances)
inline void rowWeights(double* __restrict w, double rtol, const double* __restrict y, double atol, int n) {
    if (avx2Path(n)) {
        rowWeightsAvx2(w, rtol, y, atol, n);
        return;
    }
    for (int i = 1; i <= n; ++i) w[i] = rtol * std::fabs(y[i]) + atol;
}

}  // namespace enzolt
