#pragma once
// 1-based linear algebra on row-pointer matrices: a[i] is row i, a[i][1..n].

namespace enzolt {

void dgefa(double* const* a, int n, int* ipvt, int* info);
void dgesl(double* const* a, int n, const int* ipvt, double* b, int job);
void daxpy(int n, double da, const double* dx, int incx, double* dy, int incy);
double ddot(int n, const double* dx, int incx, const double* dy, int incy);
void dscal(int n, double da, double* dx, int incx);
int idamax(int n, const double* dx, int incx);

}  // namespace enzolt
