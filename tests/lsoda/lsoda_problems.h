#pragma once
// Right-hand sides of the integrator's reference problems (1-based vectors).
// Each performs the same floating-point operations in the same order as its
// twin in tools/reference/lsoda_reference.py.
#include <string>

#include "lsoda/lsoda.h"

// The integrator of the test program and the names by which the tests read
// its statistics and state.
inline enzolt::LsodaContext& testIntegrator() {
    static enzolt::LsodaContext c;
    return c;
}
inline enzolt::IntegratorStats& integ = testIntegrator().integ;
inline enzolt::LsodaState& ls = testIntegrator().ls;

// Robertson's chemical kinetics, stiff.
inline void robertsonRhs(int, double, double* y, double* ydot, void*) {
    ydot[1] = -0.04 * y[1] + 1.0e4 * y[2] * y[3];
    ydot[2] = 0.04 * y[1] - 1.0e4 * y[2] * y[3] - 3.0e7 * y[2] * y[2];
    ydot[3] = 3.0e7 * y[2] * y[2];
}

// Euler's equations of a rigid body without external forces, non-stiff.
inline void rigidBodyRhs(int, double, double* y, double* ydot, void*) {
    ydot[1] = y[2] * y[3];
    ydot[2] = -y[1] * y[3];
    ydot[3] = -0.51 * y[1] * y[2];
}

// Van der Pol oscillator with mu = 10: stiff on the slow branches, not in
// the fast transitions.
inline void vanDerPolRhs(int, double, double* y, double* ydot, void*) {
    ydot[1] = y[2];
    ydot[2] = 10.0 * (1.0 - y[1] * y[1]) * y[2] - y[1];
}

// Harmonic oscillator with angular frequency 20.
inline void oscillatorRhs(int, double, double* y, double* ydot, void*) {
    ydot[1] = y[2];
    ydot[2] = -400.0 * y[1];
}

// Chain X0 -> S1 -> ... -> S45 -> P of 46 reversible Michaelis-Menten steps
// (Vf = 10, Vr = 1, Kms = Kmp = 1), X0 = 10 and P = 0 held constant. Each
// rate is evaluated once; each balance sums its two steps in step order.
constexpr int MMCHAIN_NEQ = 45;
inline void mmChainRhs(int, double, double* y, double* ydot, void*) {
    const double vf = 10.0, vr = 1.0, kms = 1.0, kmp = 1.0;
    double v[MMCHAIN_NEQ + 1];
    for (int j = 0; j <= MMCHAIN_NEQ; ++j) {
        const double s = j == 0 ? 10.0 : y[j];
        const double p = j == MMCHAIN_NEQ ? 0.0 : y[j + 1];
        v[j] = (s / kms * vf - p / kmp * vr) / (1.0 + s / kms + p / kmp);
    }
    for (int i = 1; i <= MMCHAIN_NEQ; ++i) ydot[i] = (0.0 + v[i - 1]) + -1.0 * v[i];
}

using ProblemRhs = void (*)(int, double, double*, double*, void*);

// The right-hand side of a reference fixture by its problem name.
inline ProblemRhs problemRhs(const std::string& name) {
    if (name.rfind("robertson", 0) == 0) return robertsonRhs;
    if (name.rfind("rigid_body", 0) == 0) return rigidBodyRhs;
    if (name.rfind("van_der_pol", 0) == 0) return vanDerPolRhs;
    if (name.rfind("oscillator", 0) == 0) return oscillatorRhs;
    if (name.rfind("mm_chain", 0) == 0) return mmChainRhs;
    return nullptr;
}
