#pragma once
// What the rates layer keeps for one engine context: the index of the
// stoichiometry that the balances use and the work arrays of one evaluation.
#include <setjmp.h>

#include <array>

#include "kinetics/context.h"
#include "kinetics/ratebatch.h"

namespace enzolt {

// Sparse view of the independent rows of stoi, built when the model is bound
// (bindRateIndex) and used as it stands by every evaluation.
struct RateIndex {
    bool built = false;
    unsigned binding = 0;  // the binding count of the rate laws it was built with
    int nindep = 0;
    int nsteps = 0;
    int nused = 0;                                   // steps with a coefficient in an independent row
    std::array<int, MAXSTEP> used{};                 // those steps, increasing
    std::array<int, MAXMET + 1> rowstart{};          // entries of row i: rowstart[i]..rowstart[i+1]-1
    std::array<int, MAXMET * MAXSTEP> entstep{};     // step of each entry, increasing within a row
    std::array<double, MAXMET * MAXSTEP> entcoef{};  // its coefficient
    RateBatches batches;                             // the used steps of the batch laws, by law
    int nsingle = 0;                                 // the other used steps, evaluated one by one
    std::array<int, MAXSTEP> single{};               // those steps, increasing
};

struct RatesContext : KineticsContext {
    RateIndex rix;
    Vector45d rate{};   // rate of each used step in the current evaluation
    Matrix45d deriv{};  // [step][metabolite] derivatives of the current Jacobian
    // Per used step of the current Jacobian: the internal columns whose
    // derivative is not bound to zeroDerivative, increasing.
    std::array<std::array<int, MAXMET>, MAXSTEP> dercol{};
    std::array<int, MAXSTEP> nder{};
    // While the batches of rate laws are evaluated (batchArmed = 1), a
    // floating-point trap returns here instead of to the run's recovery point,
    // with the traps armed as before and SIGFPE unblocked; the rates are then
    // evaluated one by one in step order (rates.cpp, engine/fprecovery.cpp).
    sigjmp_buf batchRecovery{};
    int batchArmed = 0;
};

}  // namespace enzolt
