// Dense matrix routines on the leading n x n block of 45 x 45 matrices:
// inversion through an LU decomposition (Crout's method with implicit scaled
// partial pivoting) and two vector operations.

#include "steadystate/linalg.h"

#include <cmath>

namespace {

// True when row i of a is zero over columns 0..n-1.
bool zeroRow(const Matrix45d& a, int i, int n) {
    for (int j = 0; j < n; j++)
        if (a[i][j] != 0.0) return false;
    return true;
}

}  // namespace

// Decomposes a in place into L (unit diagonal, below) and U (on and above):
// 1. row scales 1/(largest magnitude); a zero row gives 2;
// 2. per column j: the U entries above the diagonal, then the candidates on and
//    below it with the largest scaled magnitude as pivot (ties to the later row);
// 3. exchange the pivot row into place, record it, replace an exact zero pivot
//    by 1e-20 and divide the entries below it by the pivot.
int luDecompose(Matrix45d& a, int n, PivotRecord& indx, double& d) {
    Vector45d vv{};
    d = 1.0;
    for (int i = 0; i < n; i++) {
        double big = 0.0;
        for (int j = 0; j < n; j++) {
            double t = std::fabs(a[i][j]);
            if (t > big) big = t;
        }
        if (big == 0.0) return 2;
        vv[i] = 1.0 / big;
    }
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < j; i++) {
            double sum = a[i][j];
            for (int k = 0; k < i; k++) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; i++) {
            double sum = a[i][j];
            for (int k = 0; k < j; k++) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            double dum = vv[i] * std::fabs(sum);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < n; k++) {
                double t = a[imax][k];
                a[imax][k] = a[j][k];
                a[j][k] = t;
            }
            d = -d;
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (a[j][j] == 0.0) a[j][j] = 1e-20;
        if (j < n - 1) {
            double dum = 1.0 / a[j][j];
            for (int i = j + 1; i < n; i++) a[i][j] *= dum;
        }
    }
    return 0;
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
// 1. a zero row gives 2 and leaves a and y as they are;
// 2. decompose a (a row without a finite non-zero entry, e.g. all NaN, also
//    gives 2 there, before a is changed);
// 3. solve for each unit vector and store the solution as a column of y.
int invertMatrix(Matrix45d& a, Matrix45d& y, int n) {
    for (int i = 0; i < n; i++)
        if (zeroRow(a, i, n)) return 2;
    PivotRecord indx{};
    double d = 1.0;
    if (luDecompose(a, n, indx, d) != 0) return 2;
    Vector45d col{};
    for (int j = 0; j < n; j++) {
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
