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

namespace {

constexpr int MAX_TRIALS = 32;  // damping trials per iteration, divisors 1 .. 2^31

// Euclidean norm of dxdt over positions 0..n-1.
double residualNorm(const Model& model, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; i++) sum += model.dxdt[i] * model.dxdt[i];
    return std::sqrt(sum);
}

void trace(const Model& model, const char* text) {
    if (model.opt_trace) std::fputs(text, stdout);
}

}  // namespace

void computeDependentConcentrations(const Model& model, double* x) {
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
int newton(SteadyContext& sc) {
    Model& model = sc.model;
    NewtonWork& w = sc.newton;
    int nmetab = model.nmetab;
    int nint = model.nint;
    int nindep = model.nindep;
    double* xss = model.xss.data();

    for (int k = 0; k < nmetab; k++) w.xn[k] = xss[k] = model.x[k];
    computeMassBalances(sc, w.xn.data());
    w.norm = residualNorm(model, nint);
    if (w.norm < model.ssres) return 0;

    for (int it = 0; it < sc.newton_maxit; it++) {
        if (model.opt_trace) std::printf("\nnewton() - iteration %2d, ", it);

        computeJacobian(sc, w.xn.data());
        w.jwork = model.jac;
        if (invertMatrix(w.jwork, w.jinv, nindep) == 2) return 3;
        matrixTimesVector(w.jinv, model.dxdt.data(), w.dx.data(), nindep, nindep);

        w.trialNorm = 2.0 * w.norm;
        w.divisor = 1;
        int trials = 0;
        while (trials < MAX_TRIALS && w.trialNorm > w.norm) {
            trace(model, ".");
            if (trials > 0) w.divisor *= 2;
            for (int i = 0; i < nindep; i++) w.damped[i] = w.dx[i] / w.divisor;
            vectorAddScaled(w.xn.data(), w.damped.data(), -1.0, xss, nindep);
            computeDependentConcentrations(model, xss);
            computeMassBalances(sc, xss);
            w.trialNorm = residualNorm(model, nindep);
            trials++;
        }
        w.norm = w.trialNorm;

        if (trials == MAX_TRIALS) {
            if (w.norm < model.ssres) return 0;
            trace(model, " local minima ");
            return 1;
        }
        if (model.opt_trace) std::printf(" re=% .4le", w.norm);
        for (int k = 0; k < nint; k++) w.xn[k] = xss[k];
        if (w.norm < model.ssres) return 0;
    }
    trace(model, " no solution ");
    return 2;
}

}  // namespace enzolt
