// Rates, mass balances and the Jacobian of the internal metabolites.
//
// The balances are sums of coefficient times rate over the rows of the
// independent metabolites; the dependent rows follow from the conservation
// relationships only. Every step whose column has a non-zero coefficient in an
// independent row is evaluated once per evaluation (once per Jacobian for its
// derivatives) and the value is reused for each of those coefficients; the sums
// run over the steps in increasing order, so the numbers are those of a
// per-coefficient evaluation.

#include "rates/rates.h"

#include <atomic>

#include "kinetics/binding.h"

namespace enzolt {

namespace {

// Rebuilds the index:
// 1. copy the counts;
// 2. list the non-zero entries row by row, steps increasing;
// 3. mark and list the steps that occur in any entry;
// 4. group those of the batch laws, list the others.
void buildIndex(RatesContext& rc) {
    int nindep = rc.model.nindep;
    int nsteps = rc.model.nsteps;
    rc.rix.nindep = nindep;
    rc.rix.nsteps = nsteps;

    std::array<bool, MAXSTEP> occurs{};
    int e = 0;
    for (int i = 0; i < nindep; i++) {
        rc.rix.rowstart[i] = e;
        for (int s = 0; s < nsteps; s++) {
            if (rc.model.stoi[i][s] != 0) {
                rc.rix.entstep[e] = s;
                rc.rix.entcoef[e] = rc.model.stoi[i][s];
                occurs[s] = true;
                e++;
            }
        }
    }
    rc.rix.rowstart[nindep] = e;

    rc.rix.nused = 0;
    for (int s = 0; s < nsteps; s++)
        if (occurs[s]) rc.rix.used[rc.rix.nused++] = s;
    rc.rix.nsingle = groupRateBatches(rc, rc.rix.used.data(), rc.rix.nused, rc.rix.batches, rc.rix.single.data());
    rc.rix.binding = rc.binding;
    rc.rix.built = true;
}

// A model evaluated before any binding of its index gets it on first use, and
// a model whose rate laws were bound again since gets it anew.
void ensureIndex(RatesContext& rc) {
    if (!rc.rix.built || rc.rix.binding != rc.binding) buildIndex(rc);
}

// The batches at x into rc.rate, then the other used steps one by one.
// Returns 1, or 0 when a trap came inside the batches (then nothing was
// evaluated that counts). A function of its own, so that its recovery point
// leaves the code of the callers as it is; nothing that lives across the
// point is changed after it is set.
int batchedRates(RatesContext& rc, double* x) {
    const RateIndex& ix = rc.rix;
    if (sigsetjmp(rc.batchRecovery, 0) != 0) return 0;
    rc.batchArmed = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    evaluateRateBatches(rc, x, ix.batches, rc.rate.data());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    rc.batchArmed = 0;
    for (int u = 0; u < ix.nsingle; u++) {
        int s = ix.single[u];
        rc.rate[s] = rc.ratefn[s](rc, x, s);
    }
    return 1;
}

// The rate of every used step at x into rc.rate: by batchedRates where the
// batches are in use; every step one by one, in step order, where they are
// not or a trap came inside them (the first faulting step then traps again,
// as it would without batches).
void evaluateRates(RatesContext& rc, double* x) {
    const RateIndex& ix = rc.rix;
    if (ix.batches.ngroups > 0 && rateBatchesInUse() && batchedRates(rc, x) == 1) return;
    for (int u = 0; u < ix.nused; u++) {
        int s = ix.used[u];
        rc.rate[s] = rc.ratefn[s](rc, x, s);
    }
}

// Balances at x into out[0..nint-1]:
// 1. evaluate the rate of every used step once (evaluateRates);
// 2. independent rows: sum coefficient x rate over the row's entries;
// 3. dependent rows: 0 minus the conservation-weighted independent derivatives.
void balances(RatesContext& rc, double* x, double* out) {
    ensureIndex(rc);
    evaluateRates(rc, x);
    int nindep = rc.model.nindep;
    for (int i = 0; i < nindep; i++) {
        double sum = 0.0;
        for (int e = rc.rix.rowstart[i]; e < rc.rix.rowstart[i + 1]; e++)
            sum += rc.rix.entcoef[e] * rc.rate[rc.rix.entstep[e]];
        out[i] = sum;
    }
    for (int i = nindep; i < rc.model.nint; i++) {
        double sum = 0.0;
        for (int j = 0; j < nindep; j++) sum -= static_cast<double>(rc.model.conserv[i][j]) * out[j];
        out[i] = sum;
    }
}

}  // namespace

void bindRateIndex(RatesContext& rc) { buildIndex(rc); }

void computeFluxes(RatesContext& rc, double* x) {
    for (int s = 0; s < rc.model.nsteps; s++) rc.model.flux[s] = rc.ratefn[s](rc, x, s);
}

void computeMassBalances(RatesContext& rc, double* x) { balances(rc, x, rc.model.dxdt.data()); }

void integratorRhs(int /*neq*/, double /*t*/, double* y, double* ydot, void* user) {
    balances(*static_cast<RatesContext*>(user), y + 1, ydot + 1);
}

void clearJacobian(RatesContext& rc) {
    for (int i = 0; i < rc.model.nint; i++)
        for (int k = 0; k < rc.model.nint; k++) rc.model.jac[i][k] = 0.0;
}

// Jacobian at x:
// 1. clear it;
// 2. evaluate the derivatives of every used step once, for the internal columns
//    that are not bound to zeroDerivative, and list those columns;
// 3. independent rows: add coefficient x derivative entry by entry, steps
//    increasing, over the listed columns (a zeroDerivative column would add
//    coefficient x 0.0 to a sum that starts at +0.0, which changes nothing);
// 4. dependent rows: 0 minus the conservation-weighted independent rows.
void computeJacobian(RatesContext& rc, double* x) {
    clearJacobian(rc);
    ensureIndex(rc);
    int nint = rc.model.nint;
    int nindep = rc.model.nindep;
    for (int u = 0; u < rc.rix.nused; u++) {
        int s = rc.rix.used[u];
        int n = 0;
        for (int k = 0; k < nint; k++) {
            DerivativeFunction f = rc.dratefn[s][k];
            if (f == &zeroDerivative) continue;
            rc.deriv[s][k] = f(rc, x, s, k);
            rc.dercol[s][n++] = k;
        }
        rc.nder[s] = n;
    }
    for (int i = 0; i < nindep; i++) {
        auto& row = rc.model.jac[i];
        for (int e = rc.rix.rowstart[i]; e < rc.rix.rowstart[i + 1]; e++) {
            double coef = rc.rix.entcoef[e];
            int s = rc.rix.entstep[e];
            const auto& d = rc.deriv[s];
            const auto& cols = rc.dercol[s];
            for (int c = 0; c < rc.nder[s]; c++) row[cols[c]] += coef * d[cols[c]];
        }
    }
    for (int i = nindep; i < nint; i++) {
        for (int k = 0; k < nint; k++) {
            double sum = 0.0;
            for (int j = 0; j < nindep; j++) sum -= static_cast<double>(rc.model.conserv[i][j]) * rc.model.jac[j][k];
            rc.model.jac[i][k] = sum;
        }
    }
}

}  // namespace enzolt
