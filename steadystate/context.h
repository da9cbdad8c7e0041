#pragma once
// What the steady-state layer keeps for one engine context: the work of the
// Newton search and of the control analysis.
#include <cstdint>

#include "rates/context.h"
#include "steadystate/pattern.h"

namespace enzolt {

// Newton's iterate and steps (newton.cpp).
struct NewtonWork {
    Vector45d xn{};          // current iterate
    Matrix45d jwork{};       // copy of the Jacobian (overwritten by its decomposition)
    Matrix45d jinv{};        // inverse of its independent block
    Vector45d dx{};          // full Newton step
    Vector45d damped{};      // damped step of the current trial
    double norm = 0.0;       // residual norm of the current iterate
    double trialNorm = 0.0;  // residual norm of the trial point
    uint32_t divisor = 1;    // damping divisor
};

// The control analysis's products and the patterns of their factors (mca.cpp).
struct McaWork {
    Matrix45d w1{};      // U elast (nindep x nint); later the product of the flux control
    Matrix45d dxv{};     // reduced Jacobian U elast L0 (nindep x nindep), overwritten by its decomposition
    Matrix45d dxvinv{};  // its inverse
    Matrix45d w2{};      // L0 Dxv^-1 (nint x nindep)
    TablePattern uPattern, l0Pattern;
    Pattern elastPattern, w1Pattern, densePattern;
};

struct SteadyContext : RatesContext {
    NewtonWork newton;
    McaWork mca;
    int newton_maxit = 50;  // iterations of one Newton search
};

}  // namespace enzolt
