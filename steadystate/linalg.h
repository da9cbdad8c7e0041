#pragma once
#include <array>
#include "model/model.h"

using PivotRecord = std::array<int, MAXMET>;

int invertMatrix(Matrix45d& a, Matrix45d& y, int n);
int luDecompose(Matrix45d& a, int n, PivotRecord& indx, double& d);
void luBackSubstitute(const Matrix45d& a, int n, const PivotRecord& indx, double* b);
void vectorAddScaled(const double* a, const double* b, double s, double* c, int n);
void matrixTimesVector(const Matrix45d& A, const double* v, double* y, int m, int n);
