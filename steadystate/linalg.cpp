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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "steadystate/floatbits.h"

namespace enzolt {

namespace {

using Row = std::array<double, MAXMET>;

// True when entries first..n-1 of row are finite.
bool finiteTail(const Row& row, int first, int n) {
    uint64_t carry0 = 0, carry1 = 0;
    int j = first;
    for (; j + 1 < n; j += 2) {
        carry0 |= exponentCarry(row[j]);
        carry1 |= exponentCarry(row[j + 1]);
    }
    if (j < n) carry0 |= exponentCarry(row[j]);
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
    return finiteTail(a, 0, n);
}

bool isFinite(double v) { return (exponentCarry(v) & NEGATIVE_ZERO_BITS) == 0; }

// luDecompose.
//
// Passing over a zero multiplier l leaves out l x (the pivot row's tail) from
// the rows below. That is exact when the tail is finite and no entry below is
// -0.0. The entries are checked first: when none is infinite, NaN or -0.0, the
// elimination never makes a -0.0 (see the top of the file), and each pivot
// row's tail is checked before it is used.
//
// For such a matrix the elimination also follows its pattern: lastRow[k]
// bounds the rows that may hold a non-zero in column k and lastCol[i] the
// columns of row i (from the entries, then raised by every row exchange and
// every row a pivot row's non-zero span is subtracted from). Below that bound the column holds +0.0, so the pivot
// search stops there (all of them tying at zero, the last row wins, as the
// full search picks it), their multipliers are the one product 0.0 x dum and
// no row update starts from them; a finite multiplier takes the pivot row's
// non-zero span only. An infinite multiplier, a pivot row that is not finite
// or an infinite reciprocal of the pivot updates the full rows and lifts every
// bound to the last row.
int decompose(Matrix45d& a, int n, PivotRecord& indx, double& d) {
    Vector45d vv{};
    std::array<int, MAXMET> lastRow{}, lastCol{};
    lastRow.fill(-1);
    lastCol.fill(-1);
    d = 1.0;
    bool negativeZero = false;
    uint64_t carry = 0;
    for (int i = 0; i < n; i++) {
        const Row& row = a[i];
        double big = 0.0;
        for (int j = 0; j < n; j++) {
            double t = std::fabs(row[j]);
            if (t > big) big = t;
            negativeZero |= bitsOf(row[j]) == NEGATIVE_ZERO_BITS;
            carry |= exponentCarry(row[j]);
            if (row[j] != 0.0) {
                lastRow[j] = i;
                lastCol[i] = j;
            }
        }
        if (big == 0.0) return 2;
        vv[i] = 1.0 / big;
    }
    const bool plain = !negativeZero && (carry & NEGATIVE_ZERO_BITS) == 0;
    if (!plain) {
        lastRow.fill(n - 1);
        lastCol.fill(n - 1);
    }
    auto liftAll = [&](int from, int row) {
        for (int k = from; k < n; k++) lastRow[k] = std::max(lastRow[k], row);
    };
    for (int j = 0; j < n; j++) {
        double big = 0.0;
        int imax = j;
        const int last = lastRow[j];
        for (int i = j; i <= last; i++) {
            double dum = vv[i] * std::fabs(a[i][j]);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (big == 0.0 && last < n - 1) imax = n - 1;
        if (imax != j) {
            for (int k = 0; k < n; k++) std::swap(a[imax][k], a[j][k]);
            d = -d;
            vv[imax] = vv[j];
            std::swap(lastCol[imax], lastCol[j]);
            if (plain)
                for (int k = j + 1; k < n; k++)
                    if (a[imax][k] != 0.0) lastRow[k] = std::max(lastRow[k], imax);
        }
        indx[j] = imax;
        if (a[j][j] == 0.0) a[j][j] = 1e-20;
        if (j == n - 1) break;
        const double dum = 1.0 / a[j][j];
        const Row& pivotRow = a[j];
        // The pivot row's tail past its last non-zero holds zeros.
        const int first = j + 1, end = std::max(first, std::min(n, lastCol[j] + 1));
        const bool passZeros = plain && finiteTail(pivotRow, first, end);
        if (!passZeros || !isFinite(dum)) {  // an infinite dum makes 0 x dum NaN
            for (int i = j + 1; i < n; i++) {
                double l = a[i][j] * dum;
                a[i][j] = l;
                if (l == 0.0 && passZeros) continue;
                rowSubtractScaled(a[i], l, pivotRow, j + 1, n);
                lastCol[i] = n - 1;
            }
            liftAll(j + 1, n - 1);
            continue;
        }
        const int below = std::max(last, imax);  // column j's non-zeros under the pivot
        int touched = -1;
        for (int i = j + 1; i <= below; i++) {
            double l = a[i][j] * dum;
            a[i][j] = l;
            if (l == 0.0) continue;
            if (isFinite(l)) {
                rowSubtractScaled(a[i], l, pivotRow, first, end);
                lastCol[i] = std::max(lastCol[i], end - 1);
                touched = i;
            } else {
                rowSubtractScaled(a[i], l, pivotRow, j + 1, n);
                lastCol[i] = n - 1;
                liftAll(j + 1, i);
            }
        }
        for (int k = first; k < end; k++) lastRow[k] = std::max(lastRow[k], touched);
        const double zero = 0.0 * dum;
        for (int i = std::max(below, j) + 1; i < n; i++) a[i][j] = zero;
    }
    return 0;
}

// Solves for all unit vectors at once, the solution of e_c in column c of y,
// with the arithmetic of luBackSubstitute for each column: the row exchanges
// of the forward substitution become exchanges of whole rows of y, and row i
// takes away multiple l of row j for every non-zero l of L (U) in increasing
// j. Two kinds of term differ from luBackSubstitute's: those it leaves out
// before the first non-zero of the exchanged e_c are l x (+0.0) here, and the
// terms of a zero l are left out here. Both change nothing while l and the
// column's values are finite. Where they are not, a NaN or infinity is in the
// column's values and stays there to the end (subtracting from it or dividing
// it never gives a finite value). Returns one flag per column, true for a
// column with a value that is not finite: it must be solved again with
// luBackSubstitute.
std::array<bool, MAXMET> solveUnitVectors(const Matrix45d& a, int n, const PivotRecord& indx, Matrix45d& y) {
    // In the forward substitution columns [lo[r], hi[r]) of row r hold all
    // its non-zeros. With L finite, the terms l x (+0.0) left out past them
    // are +-0.0 and change no value (y holds no -0.0 here: it starts from
    // +0.0 and 1.0); otherwise every row spans all columns.
    bool lowerFinite = true;
    for (int i = 1; i < n; i++) lowerFinite = lowerFinite && finiteTail(a[i], 0, i);
    std::array<int, MAXMET> lo{}, hi{};
    for (int i = 0; i < n; i++) {
        for (int c = 0; c < n; c++) y[i][c] = 0.0;
        y[i][i] = 1.0;
        lo[i] = lowerFinite ? i : 0;
        hi[i] = lowerFinite ? i + 1 : n;
    }
    for (int i = 0; i < n; i++) {
        int p = indx[i];
        if (p != i) {
            const int from = std::min(lo[p], lo[i]), to = std::max(hi[p], hi[i]);
            for (int c = from; c < to; c++) std::swap(y[p][c], y[i][c]);
            std::swap(lo[p], lo[i]);
            std::swap(hi[p], hi[i]);
        }
        for (int j = 0; j < i; j++) {
            double l = a[i][j];
            if (l == 0.0) continue;
            rowSubtractScaled(y[i], l, y[j], lo[j], hi[j]);
            lo[i] = std::min(lo[i], lo[j]);
            hi[i] = std::max(hi[i], hi[j]);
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
// 1. row scales 1/(largest magnitude); a zero row ends it;
// 2. per column j: the candidates on and below the diagonal with the largest
//    scaled magnitude as pivot (ties to the later row);
// 3. exchange the pivot row into place, record it, replace an exact zero pivot
//    by 1e-20;
// 4. divide each entry below the pivot by it and subtract that multiplier x
//    the pivot row from its row, passing over zero multipliers where that
//    changes nothing (see decompose).
int luDecompose(Matrix45d& a, int n, PivotRecord& indx, double& d) { return decompose(a, n, indx, d); }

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
// 1. decompose a (a failed decomposition leaves a and y as they are);
// 2. solve for all unit vectors at once (solveUnitVectors);
// 3. solve each column it hands back for its unit vector with
//    luBackSubstitute and store the solution as that column of y.
int invertMatrix(Matrix45d& a, Matrix45d& y, int n) {
    PivotRecord indx{};
    double d = 1.0;
    if (decompose(a, n, indx, d) != 0) return 2;
    const std::array<bool, MAXMET> again = solveUnitVectors(a, n, indx, y);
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

}  // namespace enzolt
