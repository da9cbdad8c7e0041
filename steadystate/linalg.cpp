// Dense matrix routines on the leading n x n block of 45 x 45 matrices:
// inversion through an LU decomposition (implicit scaled partial pivoting,
// Crout's arithmetic in a column-by-column elimination) and two vector
// operations.
//
// Zero entries are passed over wherever that leaves every result bit for bit
// as the full sums give it. A left-out term is (+-0.0) x f; with f finite it
// is +-0.0, and s - (+-0.0) == s for every s but -0.0. The sums passed over
// never hold -0.0: in round-to-nearest a sum or difference is -0.0 only when
// an operand already is, and these sums start from +0.0, from 1.0 or from
// entries that were checked not to be -0.0.

#include "steadystate/linalg.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

using Row = std::array<double, MAXMET>;

constexpr uint64_t EXPONENT_BITS = 0x7ff0000000000000u;
constexpr uint64_t NEGATIVE_ZERO_BITS = 0x8000000000000000u;

uint64_t bitsOf(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// True when entries 0..n-1 of row are finite. A test of the bits, which
// raises no floating-point exception even for NaN: the exponent field plus
// one carries into the top bit only when the field is all ones (infinite or
// NaN).
bool finiteRow(const Row& row, int n) {
    constexpr uint64_t EXPONENT_ONE = 0x0010000000000000u;
    uint64_t carry0 = 0, carry1 = 0;
    int j = 0;
    for (; j + 1 < n; j += 2) {
        carry0 |= (bitsOf(row[j]) & EXPONENT_BITS) + EXPONENT_ONE;
        carry1 |= (bitsOf(row[j + 1]) & EXPONENT_BITS) + EXPONENT_ONE;
    }
    if (j < n) carry0 |= (bitsOf(row[j]) & EXPONENT_BITS) + EXPONENT_ONE;
    return ((carry0 | carry1) & NEGATIVE_ZERO_BITS) == 0;
}

// a[k] -= l * b[k] for k = first..n-1, two entries per pass (the rows do not
// overlap, so each pair can go into one vector instruction).
void rowSubtractScaled(Row& __restrict a, double l, const Row& __restrict b, int first, int n) {
    int k = first;
    for (; k + 1 < n; k += 2) {
        a[k] = a[k] - l * b[k];
        a[k + 1] = a[k + 1] - l * b[k + 1];
    }
    if (k < n) a[k] = a[k] - l * b[k];
}

// a[k] /= v for k = 0..n-1, two entries per pass; true when the results are
// all finite.
bool rowDivide(Row& a, double v, int n) {
    int k = 0;
    for (; k + 1 < n; k += 2) {
        a[k] = a[k] / v;
        a[k + 1] = a[k + 1] / v;
    }
    if (k < n) a[k] = a[k] / v;
    return finiteRow(a, n);
}

// Steps 2 to 4 of luDecompose on a with the row scales vv; passZeros lets a
// zero multiplier leave its row as it is.
void eliminate(Matrix45d& a, int n, Vector45d vv, PivotRecord& indx, double& d, bool passZeros) {
    d = 1.0;
    for (int j = 0; j < n; j++) {
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; i++) {
            double dum = vv[i] * std::fabs(a[i][j]);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < n; k++) std::swap(a[imax][k], a[j][k]);
            d = -d;
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (a[j][j] == 0.0) a[j][j] = 1e-20;
        if (j == n - 1) break;
        const double dum = 1.0 / a[j][j];
        const Row& pivotRow = a[j];
        for (int i = j + 1; i < n; i++) {
            double l = a[i][j] * dum;
            a[i][j] = l;
            if (l == 0.0 && passZeros) continue;
            rowSubtractScaled(a[i], l, pivotRow, j + 1, n);
        }
    }
}

// luDecompose; finite tells whether the decomposition came out finite.
//
// Passing over a zero multiplier l leaves out l x (the pivot row's tail) from
// the rows below. That is exact when the matrix held no infinite, NaN or -0.0
// entry and the tail is finite. The tail of pivot row j is final once step j
// is done, so a decomposition that comes out finite had finite tails all
// along; one that does not is done again, from the saved matrix, with every
// term.
Matrix45d saved{};

int decompose(Matrix45d& a, int n, PivotRecord& indx, double& d, bool& finite) {
    Vector45d vv{};
    d = 1.0;
    bool negativeZero = false;
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++) {
            double t = std::fabs(a[i][j]);
            if (t > big) big = t;
            negativeZero |= bitsOf(a[i][j]) == NEGATIVE_ZERO_BITS;
        }
        if (big == 0.0) return 2;
        vv[i] = 1.0 / big;
    }
    bool plain = !negativeZero;
    for (int i = 0; i < n && plain; i++) plain = finiteRow(a[i], n);
    if (plain) {
        for (int i = 0; i < n; i++) saved[i] = a[i];
        eliminate(a, n, vv, indx, d, true);
        finite = true;
        for (int i = 0; i < n; i++) finite &= finiteRow(a[i], n);
        if (finite) return 0;
        for (int i = 0; i < n; i++) a[i] = saved[i];
    }
    eliminate(a, n, vv, indx, d, false);
    finite = true;
    for (int i = 0; i < n; i++) finite &= finiteRow(a[i], n);
    return 0;
}

// Solves for all unit vectors at once, the solution of e_c in column c of y,
// with the arithmetic of luBackSubstitute for each column: the row exchanges
// of the forward substitution become exchanges of whole rows of y, and row i
// takes away multiple l of row j for every non-zero l of L (U) in increasing
// j. luBackSubstitute leaves out the terms before the first non-zero of the
// exchanged e_c; those are l x (+0.0) here, nothing when a is finite (the
// caller's condition). A zero l is left out, nothing while the column's values
// are finite: a column that comes out with an infinite or NaN value must be
// solved again with luBackSubstitute. Returns one flag per column, true for
// those.
std::array<bool, MAXMET> solveUnitVectors(const Matrix45d& a, int n, const PivotRecord& indx,
                                          Matrix45d& y) {
    for (int i = 0; i < n; i++) {
        for (int c = 0; c < n; c++) y[i][c] = 0.0;
        y[i][i] = 1.0;
    }
    for (int i = 0; i < n; i++) {
        int p = indx[i];
        if (p != i)
            for (int c = 0; c < n; c++) std::swap(y[p][c], y[i][c]);
        for (int j = 0; j < i; j++) {
            double l = a[i][j];
            if (l != 0.0) rowSubtractScaled(y[i], l, y[j], 0, n);
        }
    }
    bool finite = true;
    for (int i = n - 1; i >= 0; i--) {
        for (int j = i + 1; j < n; j++) {
            double u = a[i][j];
            if (u != 0.0) rowSubtractScaled(y[i], u, y[j], 0, n);
        }
        finite &= rowDivide(y[i], a[i][i], n);
    }
    std::array<bool, MAXMET> again{};
    if (!finite)
        for (int i = 0; i < n; i++)
            for (int c = 0; c < n; c++) again[c] = again[c] || !std::isfinite(y[i][c]);
    return again;
}

}  // namespace

// Decomposes a in place into L (unit diagonal, below) and U (on and above),
// eliminating column by column; every entry receives its products in
// increasing k, as in Crout's order, so the numbers are the same:
// 1. row scales 1/(largest magnitude); a zero row gives 2;
// 2. per column j: the candidates on and below the diagonal with the largest
//    scaled magnitude as pivot (ties to the later row);
// 3. exchange the pivot row into place, record it, replace an exact zero pivot
//    by 1e-20;
// 4. divide each entry below the pivot by it and subtract that multiplier x
//    the pivot row from its row, passing over zero multipliers where that
//    changes nothing (see decompose).
int luDecompose(Matrix45d& a, int n, PivotRecord& indx, double& d) {
    bool finite = true;
    return decompose(a, n, indx, d, finite);
}

// Solves (LU) x = b in place:
// 1. forward substitution, undoing the row exchanges and skipping the leading
//    zeros of b;
// 2. back substitution.
void luBackSubstitute(const Matrix45d& a, int n, const PivotRecord& indx, double* b) {
    int first = -1;
    for (int i = 0; i < n; i++) {
        int p = indx[i];
        double sum = b[p];
        b[p] = b[i];
        if (first != -1) {
            for (int j = first; j < i; j++) sum -= a[i][j] * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; i--) {
        double sum = b[i];
        for (int j = i + 1; j < n; j++) sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

// Inverts the leading n x n block of a into y:
// 1. decompose a; a row without a finite non-zero entry (a zero row, or e.g.
//    all NaN) gives 2 and leaves a and y as they are;
// 2. a finite decomposition: solve for all unit vectors at once
//    (solveUnitVectors); otherwise, and for each column it hands back, solve
//    for the unit vector with luBackSubstitute and store the solution as that
//    column of y.
int invertMatrix(Matrix45d& a, Matrix45d& y, int n) {
    PivotRecord indx{};
    double d = 1.0;
    bool finite = true;
    if (decompose(a, n, indx, d, finite) != 0) return 2;
    std::array<bool, MAXMET> again{};
    if (finite)
        again = solveUnitVectors(a, n, indx, y);
    else
        again.fill(true);
    Vector45d col{};
    for (int j = 0; j < n; j++) {
        if (!again[j]) continue;
        for (int i = 0; i < n; i++) col[i] = 0.0;
        col[j] = 1.0;
        luBackSubstitute(a, n, indx, col.data());
        for (int i = 0; i < n; i++) y[i][j] = col[i];
    }
    return 0;
}

void vectorAddScaled(const double* a, const double* b, double s, double* c, int n) {
    for (int i = 0; i < n; i++) c[i] = a[i] + s * b[i];
}

void matrixTimesVector(const Matrix45d& A, const double* v, double* y, int m, int n) {
    for (int i = 0; i < m; i++) {
        double sum = 0.0;
        for (int j = 0; j < n; j++) sum += A[i][j] * v[j];
        y[i] = sum;
    }
}
