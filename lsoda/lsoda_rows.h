#pragma once
// Element-wise operations on the integrator's 1-based vectors (elements
// 1..n), the inner loops of its step. Each element gets exactly the
// operations written, in that order; the loops take two elements per pass
// over vectors that do not overlap, which lets the compiler do the pair in
// one vector instruction without changing any result.

namespace enzolt {

// a = a + b
inline void rowAdd(double* __restrict a, const double* __restrict b, int n) {
    int i = 1;
    for (; i < n; i += 2) {
        a[i] = a[i] + b[i];
        a[i + 1] = a[i + 1] + b[i + 1];
    }
    if (i == n) a[i] = a[i] + b[i];
}

// a = a - b
inline void rowSub(double* __restrict a, const double* __restrict b, int n) {
    int i = 1;
    for (; i < n; i += 2) {
        a[i] = a[i] - b[i];
        a[i + 1] = a[i + 1] - b[i + 1];
    }
    if (i == n) a[i] = a[i] - b[i];
}

// a = a + e*b
inline void rowAddScaled(double* __restrict a, double e, const double* __restrict b, int n) {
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
    int i = 1;
    for (; i < n; i += 2) {
        d[i] = b[i] + e * c[i];
        d[i + 1] = b[i + 1] + e * c[i + 1];
    }
    if (i == n) d[i] = b[i] + e * c[i];
}

// a = a*r
inline void rowScale(double* __restrict a, double r, int n) {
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
    int i = 1;
    for (; i < n; i += 2) {
        d[i] = h * s[i] - (p[i] + c[i]);
        d[i + 1] = h * s[i + 1] - (p[i + 1] + c[i + 1]);
    }
    if (i == n) d[i] = h * s[i] - (p[i] + c[i]);
}

}  // namespace enzolt
