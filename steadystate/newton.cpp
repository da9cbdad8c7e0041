// Damped Newton iteration for the steady state of the independent internal
// metabolites; the dependent ones follow from the conserved totals.

#include "steadystate/newton.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "rates/rates.h"
#include "model/model.h"
#include "steadystate/linalg.h"

namespace enzolt {

int newton_maxit = 50;

namespace {

constexpr int MAX_TRIALS = 32;  // damping trials per iteration, divisors 1 .. 2^31

Vector45d xn{};          // current iterate
Matrix45d jwork{};       // copy of the Jacobian (overwritten by its decomposition)
Matrix45d jinv{};        // inverse of its independent block
Vector45d dx{};          // full Newton step
Vector45d damped{};      // damped step of the current trial
double norm = 0.0;       // residual norm of the current iterate
double trialNorm = 0.0;  // residual norm of the trial point
uint32_t divisor = 1;    // damping divisor

// Euclidean norm of dxdt over positions 0..n-1.
double residualNorm(int n) {
    double sum = 0.0;
    for (int i = 0; i < n; i++) sum += model.dxdt[i] * model.dxdt[i];
    return std::sqrt(sum);
}

void trace(const char* text) {
    if (model.opt_trace) std::fputs(text, stdout);
}

}  // namespace

void computeDependentConcentrations(double* x) {
    for (int i = model.nindep; i < model.nint; i++) {
        double sum = 0.0;
        for (int j = 0; j < model.nindep; j++) sum += static_cast<double>(model.conserv[i][j]) * x[j];
        x[i] = model.contotal[i] - sum;
    }
}

// Steady-state search from x; the answer is left in xss:
// 1. start at x; converged when the norm over all internal positions is below ssres;
// 2. per iteration: Jacobian at the iterate, inverse of its independent block
//    (a zero row ends the search), full Newton step;
// 3. damping: halve the step until the trial norm over the independent
//    positions does not exceed the current one, at most 32 trials;
//    the dependent concentrations of each trial come from the conserved totals;
// 4. all trials used: converged or stuck; otherwise accept the trial point
//    and stop when its norm is below ssres;
// 5. after newton_maxit iterations: no convergence.
int newton() {
    int nmetab = model.nmetab;
    int nint = model.nint;
    int nindep = model.nindep;
    double* xss = model.xss.data();

    for (int k = 0; k < nmetab; k++) xn[k] = xss[k] = model.x[k];
    computeMassBalances(xn.data());
    norm = residualNorm(nint);
    if (norm < model.ssres) return 0;

    for (int it = 0; it < newton_maxit; it++) {
        if (model.opt_trace) std::printf("\nnewton() - iteration %2d, ", it);

        computeJacobian(xn.data());
        jwork = model.jac;
        if (invertMatrix(jwork, jinv, nindep) == 2) return 3;
        matrixTimesVector(jinv, model.dxdt.data(), dx.data(), nindep, nindep);

        trialNorm = 2.0 * norm;
        divisor = 1;
        int trials = 0;
        while (trials < MAX_TRIALS && trialNorm > norm) {
            trace(".");
            if (trials > 0) divisor *= 2;
            for (int i = 0; i < nindep; i++) damped[i] = dx[i] / divisor;
            vectorAddScaled(xn.data(), damped.data(), -1.0, xss, nindep);
            computeDependentConcentrations(xss);
            computeMassBalances(xss);
            trialNorm = residualNorm(nindep);
            trials++;
        }
        norm = trialNorm;

        if (trials == MAX_TRIALS) {
            if (norm < model.ssres) return 0;
            trace(" local minima ");
            return 1;
        }
        if (model.opt_trace) std::printf(" re=% .4le", norm);
        for (int k = 0; k < nint; k++) xn[k] = xss[k];
        if (norm < model.ssres) return 0;
    }
    trace(" no solution ");
    return 2;
}

}  // namespace enzolt
