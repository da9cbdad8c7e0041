// LU factorisation and solve for the integrator's iteration matrix, with the
// level-1 vector kernels they use. Matrices are tables of row pointers with
// a[i][1..n] holding row i; vectors are addressed so that element 1 is the
// first one used. The elimination runs along stored rows, so dgefa + dgesl
// (job 0) solve a*x = b for the matrix as stored.
#include "lsoda/linpack.h"

#include <cmath>

#include "lsoda/rows_avx2.h"
#include "lsoda/vector_path.h"

namespace enzolt {

// Start index of a strided walk over n elements: the far end for a negative
// stride, so that the walk visits the elements in the same logical order.
static int strideStart(int n, int inc) { return inc < 0 ? (1 - n) * inc + 1 : 1; }

// Unit-stride body of daxpy: n mod 4 elements, then groups of four. The
// vectors do not overlap (as the routine requires), which lets the compiler
// treat each group with vector instructions; every element still gets
// dy + da*dx exactly.
static void daxpyScalar(int n, double da, const double* __restrict dx, double* __restrict dy) {
    const int m = n % 4;
    for (int i = 1; i <= m; ++i) dy[i] = dy[i] + da * dx[i];
    for (int i = m + 1; i <= n; i += 4) {
        dy[i] = dy[i] + da * dx[i];
        dy[i + 1] = dy[i + 1] + da * dx[i + 1];
        dy[i + 2] = dy[i + 2] + da * dx[i + 2];
        dy[i + 3] = dy[i + 3] + da * dx[i + 3];
    }
}

// The unit-stride body in the form in use (vector_path.h).
static void daxpyUnit(int n, double da, const double* dx, double* dy) {
    if (avx2Path(n))
        daxpyUnitAvx2(n, da, dx, dy);
    else
        daxpyScalar(n, da, dx, dy);
}

// daxpy with unit strides, for the factorisation and the solve; wide is
// whether the AVX2 form is in use, asked once per factorisation or solve.
template <bool wide>
inline void axpyUnit(int n, double da, const double* dx, double* dy) {
    if (n <= 0 || da == 0.0) return;
    if (wide && n >= AVX2_MIN_LENGTH)
        daxpyUnitAvx2(n, da, dx, dy);
    else
        daxpyScalar(n, da, dx, dy);
}

// dy += da*dx.
// Steps: unit strides handle n mod 4 elements, then groups of four;
// other strides walk both vectors element by element.
void daxpy(int n, double da, const double* dx, int incx, double* dy, int incy) {
    if (n <= 0 || da == 0.0) return;
    if (incx == 1 && incy == 1) {
        daxpyUnit(n, da, dx, dy);
        return;
    }
    int ix = strideStart(n, incx);
    int iy = strideStart(n, incy);
    for (int i = 1; i <= n; ++i) {
        dy[iy] = dy[iy] + da * dx[ix];
        ix += incx;
        iy += incy;
    }
}

// Dot product of dx and dy.
// Steps: unit strides handle n mod 5 elements, then groups of five summed
// left to right; other strides walk element by element.
double ddot(int n, const double* dx, int incx, const double* dy, int incy) {
    double dtemp = 0.0;
    if (n <= 0) return dtemp;
    if (incx == 1 && incy == 1) {
        if (avx2Path(n)) return ddotUnitAvx2(n, dx, dy);
        const int m = n % 5;
        for (int i = 1; i <= m; ++i) dtemp = dtemp + dx[i] * dy[i];
        for (int i = m + 1; i <= n; i += 5)
            dtemp = dtemp + dx[i] * dy[i] + dx[i + 1] * dy[i + 1] + dx[i + 2] * dy[i + 2] + dx[i + 3] * dy[i + 3] +
                    dx[i + 4] * dy[i + 4];
        return dtemp;
    }
    int ix = strideStart(n, incx);
    int iy = strideStart(n, incy);
    for (int i = 1; i <= n; ++i) {
        dtemp = dtemp + dx[ix] * dy[iy];
        ix += incx;
        iy += incy;
    }
    return dtemp;
}

// dx *= da.
// Steps: unit stride handles n mod 5 elements, then groups of five;
// other strides walk element by element.
void dscal(int n, double da, double* dx, int incx) {
    if (n <= 0) return;
    if (incx == 1) {
        if (avx2Path(n)) {
            dscalUnitAvx2(n, da, dx);
            return;
        }
        const int m = n % 5;
        for (int i = 1; i <= m; ++i) dx[i] = da * dx[i];
        for (int i = m + 1; i <= n; i += 5) {
            dx[i] = da * dx[i];
            dx[i + 1] = da * dx[i + 1];
            dx[i + 2] = da * dx[i + 2];
            dx[i + 3] = da * dx[i + 3];
            dx[i + 4] = da * dx[i + 4];
        }
        return;
    }
    int ix = strideStart(n, incx);
    for (int i = 1; i <= n; ++i) {
        dx[ix] = da * dx[ix];
        ix += incx;
    }
}

// Index (from 1) of the first element of largest magnitude.
// Steps: 0 for an empty vector, 1 for a single element or a non-positive
// stride; otherwise a scan that replaces the candidate only on a strictly
// larger magnitude.
int idamax(int n, const double* dx, int incx) {
    if (n < 1) return 0;
    if (n == 1 || incx <= 0) return 1;
    int best = 1;
    double dmax = std::fabs(dx[1]);
    int ix = 1 + incx;
    for (int i = 2; i <= n; ++i) {
        const double v = std::fabs(dx[ix]);
        if (v > dmax) {
            best = i;
            dmax = v;
        }
        ix += incx;
    }
    return best;
}

// LU factorisation with partial pivoting along stored rows.
// Steps, for each k < n: find the pivot in row k from column k on; record a
// zero pivot in info and go on; swap the pivot to the diagonal; scale the
// rest of row k by -1/pivot; eliminate in every later row (swapping its two
// entries first). Finally ipvt[n] = n and a zero last pivot sets info = n.
template <bool wide>
static void factorise(double* const* a, int n, int* ipvt, int* info) {
    *info = 0;
    for (int k = 1; k <= n - 1; ++k) {
        double* ak = a[k];
        const int l = idamax(n - k + 1, ak + k - 1, 1) + k - 1;
        ipvt[k] = l;
        if (ak[l] == 0.0) {
            *info = k;
            continue;
        }
        if (l != k) {
            const double t = ak[l];
            ak[l] = ak[k];
            ak[k] = t;
        }
        const double t = -1.0 / ak[k];
        dscal(n - k, t, ak + k, 1);
        for (int i = k + 1; i <= n; ++i) {
            double* ai = a[i];
            const double ti = ai[l];
            if (l != k) {
                ai[l] = ai[k];
                ai[k] = ti;
            }
            axpyUnit<wide>(n - k, ti, ak + k, ai + k);
        }
    }
    ipvt[n] = n;
    if (a[n][n] == 0.0) *info = n;
}

void dgefa(double* const* a, int n, int* ipvt, int* info) {
    if (avx2Path(n))
        factorise<true>(a, n, ipvt, info);
    else
        factorise<false>(a, n, ipvt, info);
}

// Solve with the factors of dgefa; b is replaced by the solution.
// Steps for job 0 (a*x = b): forward substitution over the stored rows'
// leading parts with division by the diagonal, then back substitution with
// the pivot exchanges undone in reverse order. Any other job solves the
// transposed system: pivoted forward elimination, then division by the
// diagonal with updates of the leading part.
template <bool wide>
static void solve(double* const* a, int n, const int* ipvt, double* b, int job) {
    if (job == 0) {
        for (int k = 1; k <= n; ++k) {
            const double t = ddot(k - 1, a[k], 1, b, 1);
            b[k] = (b[k] - t) / a[k][k];
        }
        for (int k = n - 1; k >= 1; --k) {
            b[k] = b[k] + ddot(n - k, a[k] + k, 1, b + k, 1);
            const int l = ipvt[k];
            if (l != k) {
                const double t = b[l];
                b[l] = b[k];
                b[k] = t;
            }
        }
        return;
    }
    for (int k = 1; k <= n - 1; ++k) {
        const int l = ipvt[k];
        const double t = b[l];
        if (l != k) {
            b[l] = b[k];
            b[k] = t;
        }
        axpyUnit<wide>(n - k, t, a[k] + k, b + k);
    }
    for (int k = n; k >= 1; --k) {
        b[k] = b[k] / a[k][k];
        const double t = -b[k];
        axpyUnit<wide>(k - 1, t, a[k], b);
    }
}

void dgesl(double* const* a, int n, const int* ipvt, double* b, int job) {
    if (avx2Path(n))
        solve<true>(a, n, ipvt, b, job);
    else
        solve<false>(a, n, ipvt, b, job);
}

}  // namespace enzolt
