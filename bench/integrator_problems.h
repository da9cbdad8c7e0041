#pragma once
// The three integrations of the integrator benchmarks, each called as the
// program's time-course driver calls the integrator (storage released at the
// end). The functions are not inlined: the instruction profile counts their
// calls. Each returns the last component of the final state.
//   - the 45-equation reversible Michaelis-Menten chain of the tests (Vf = 10,
//     Vr = 1, Kms = Kmp = 1, X0 = 10, end product 0, internal metabolites 0,
//     rtol 1e-6, atol 1e-12, output times 0, 1, ..., 100);
//   - a stiff chain of 45 reversible first-order steps whose constants span
//     four decades (same tolerances and output times);
//   - Robertson's kinetics to t = 4e8 (rtol 1e-4, atol 1e-6, output times
//     0.4, 4, ..., 4e8).
// Integrator options are the defaults of LsodaOptions (itol 1, jt 2, mxstep
// 1000, mxordn 12, mxords 5, h0 = hmax = hmin = 0).
#include <algorithm>
#include <vector>

#include "lsoda/lsoda.h"
#include "tests/lsoda/lsoda_problems.h"

namespace enzolt::bench {

constexpr int NPOINTS = 100;

inline __attribute__((noinline)) double integrateChain(std::vector<double>& y, const std::vector<double>& rtol,
                                                       const std::vector<double>& atol) {
    std::fill(y.begin(), y.end(), 0.0);
    double t = 0.0;
    double tout = 0.0;
    const double step = 100.0 / NPOINTS;
    int istate = 1;
    LsodaOptions options;
    options.rtol = rtol.data();
    options.atol = atol.data();
    for (int k = 0; k <= NPOINTS; ++k) {
        lsoda(testIntegrator(), mmChainRhs, MMCHAIN_NEQ, y.data(), &t, tout, &istate, options);
        tout = tout + step;
    }
    releaseIntegratorStorage(testIntegrator());
    return y[MMCHAIN_NEQ];
}

// X0 = 1 -> S1 -> ... -> S45 -> P = 0, step j forward k = 10^(j mod 5),
// backward a tenth of it: eigenvalues from about -1e-2 to -2e4.
inline void stiffChainRhs(int, double, double* y, double* ydot, void*) {
    double v[MMCHAIN_NEQ + 1];
    for (int j = 0; j <= MMCHAIN_NEQ; ++j) {
        const double s = j == 0 ? 1.0 : y[j];
        const double p = j == MMCHAIN_NEQ ? 0.0 : y[j + 1];
        const double k = j % 5 == 0 ? 1.0 : j % 5 == 1 ? 10.0 : j % 5 == 2 ? 100.0 : j % 5 == 3 ? 1000.0 : 10000.0;
        v[j] = k * s - 0.1 * k * p;
    }
    for (int i = 1; i <= MMCHAIN_NEQ; ++i) ydot[i] = (0.0 + v[i - 1]) + -1.0 * v[i];
}

inline __attribute__((noinline)) double integrateStiffChain(std::vector<double>& y, const std::vector<double>& rtol,
                                                            const std::vector<double>& atol) {
    std::fill(y.begin(), y.end(), 0.0);
    double t = 0.0;
    int istate = 1;
    LsodaOptions options;
    options.rtol = rtol.data();
    options.atol = atol.data();
    for (int k = 0; k <= NPOINTS; ++k)
        lsoda(testIntegrator(), stiffChainRhs, MMCHAIN_NEQ, y.data(), &t, k * (100.0 / NPOINTS), &istate, options);
    releaseIntegratorStorage(testIntegrator());
    return y[MMCHAIN_NEQ];
}

inline __attribute__((noinline)) double integrateRobertson(std::vector<double>& y) {
    y = {0.0, 1.0, 0.0, 0.0};
    const double rtol[2] = {0.0, 1e-4}, atol[2] = {0.0, 1e-6};
    double t = 0.0;
    int istate = 1;
    LsodaOptions options;
    options.rtol = rtol;
    options.atol = atol;
    double tout = 0.4;
    for (int k = 0; k < 10; ++k, tout *= 10.0)
        lsoda(testIntegrator(), robertsonRhs, 3, y.data(), &t, tout, &istate, options);
    releaseIntegratorStorage(testIntegrator());
    return y[3];
}

}  // namespace enzolt::bench
