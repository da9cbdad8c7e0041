#pragma once
// Linear algebra of the steady-state search and the control analysis.
#include <array>
#include "model/model.h"

namespace enzolt {

using PivotRecord = std::array<int, MAXMET>;

// Inverts the leading n x n block of a into y (a is decomposed in place).
// Returns 0, or 2 when a row of a has no finite non-zero entry (a zero row,
// or e.g. all NaN); then a and y are left as they were.
int invertMatrix(Matrix45d& a, Matrix45d& y, int n);
// Decomposes the leading n x n block of a in place into L (unit diagonal,
// below) and U (on and above), with the row exchanges in indx and their sign
// in d. Returns 0, or 2 when a row has no finite non-zero entry.
int luDecompose(Matrix45d& a, int n, PivotRecord& indx, double& d);
// Solves (LU) x = b in place with a and indx from luDecompose.
void luBackSubstitute(const Matrix45d& a, int n, const PivotRecord& indx, double* b);
void vectorAddScaled(const double* a, const double* b, double s, double* c, int n);
void matrixTimesVector(const Matrix45d& A, const double* v, double* y, int m, int n);

}  // namespace enzolt
