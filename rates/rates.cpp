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

#include "kinetics/binding.h"
#include "model/model.h"

namespace enzolt {

namespace {

// Sparse view of the independent rows of stoi, built when the model is bound
// (bindRateIndex) and used as it stands by every evaluation.
struct RateIndex {
    bool built = false;
    int nindep = 0;
    int nsteps = 0;
    int nused = 0;                                   // steps with a coefficient in an independent row
    std::array<int, MAXSTEP> used{};                 // those steps, increasing
    std::array<int, MAXMET + 1> rowstart{};          // entries of row i: rowstart[i]..rowstart[i+1]-1
    std::array<int, MAXMET * MAXSTEP> entstep{};     // step of each entry, increasing within a row
    std::array<double, MAXMET * MAXSTEP> entcoef{};  // its coefficient
};

RateIndex rix;
Vector45d rate{};   // rate of each used step in the current evaluation
Matrix45d deriv{};  // [step][metabolite] derivatives of the current Jacobian
// Per used step of the current Jacobian: the internal columns whose derivative
// is not bound to zeroDerivative, increasing.
std::array<std::array<int, MAXMET>, MAXSTEP> dercol{};
std::array<int, MAXSTEP> nder{};

// Rebuilds the index:
// 1. copy the counts;
// 2. list the non-zero entries row by row, steps increasing;
// 3. mark and list the steps that occur in any entry.
void buildIndex() {
    int nindep = model.nindep;
    int nsteps = model.nsteps;
    rix.nindep = nindep;
    rix.nsteps = nsteps;

    std::array<bool, MAXSTEP> occurs{};
    int e = 0;
    for (int i = 0; i < nindep; i++) {
        rix.rowstart[i] = e;
        for (int s = 0; s < nsteps; s++) {
            if (model.stoi[i][s] != 0) {
                rix.entstep[e] = s;
                rix.entcoef[e] = model.stoi[i][s];
                occurs[s] = true;
                e++;
            }
        }
    }
    rix.rowstart[nindep] = e;

    rix.nused = 0;
    for (int s = 0; s < nsteps; s++)
        if (occurs[s]) rix.used[rix.nused++] = s;
    rix.built = true;
}

// A model evaluated before any binding gets its index on first use.
void ensureIndex() {
    if (!rix.built) buildIndex();
}

// Balances at x into out[0..nint-1]:
// 1. evaluate the rate of every used step once;
// 2. independent rows: sum coefficient x rate over the row's entries;
// 3. dependent rows: 0 minus the conservation-weighted independent derivatives.
void balances(double* x, double* out) {
    ensureIndex();
    for (int u = 0; u < rix.nused; u++) {
        int s = rix.used[u];
        rate[s] = ratefn[s](x, s);
    }
    int nindep = model.nindep;
    for (int i = 0; i < nindep; i++) {
        double sum = 0.0;
        for (int e = rix.rowstart[i]; e < rix.rowstart[i + 1]; e++) sum += rix.entcoef[e] * rate[rix.entstep[e]];
        out[i] = sum;
    }
    for (int i = nindep; i < model.nint; i++) {
        double sum = 0.0;
        for (int j = 0; j < nindep; j++) sum -= static_cast<double>(model.conserv[i][j]) * out[j];
        out[i] = sum;
    }
}

}  // namespace

void bindRateIndex() { buildIndex(); }

void computeFluxes(double* x) {
    for (int s = 0; s < model.nsteps; s++) model.flux[s] = ratefn[s](x, s);
}

void computeMassBalances(double* x) { balances(x, model.dxdt.data()); }

void integratorRhs(int /*neq*/, double /*t*/, double* y, double* ydot) { balances(y + 1, ydot + 1); }

void clearJacobian() {
    for (int i = 0; i < model.nint; i++)
        for (int k = 0; k < model.nint; k++) model.jac[i][k] = 0.0;
}

// Jacobian at x:
// 1. clear it;
// 2. evaluate the derivatives of every used step once, for the internal columns
//    that are not bound to zeroDerivative, and list those columns;
// 3. independent rows: add coefficient x derivative entry by entry, steps
//    increasing, over the listed columns (a zeroDerivative column would add
//    coefficient x 0.0 to a sum that starts at +0.0, which changes nothing);
// 4. dependent rows: 0 minus the conservation-weighted independent rows.
void computeJacobian(double* x) {
    clearJacobian();
    ensureIndex();
    int nint = model.nint;
    int nindep = model.nindep;
    for (int u = 0; u < rix.nused; u++) {
        int s = rix.used[u];
        int n = 0;
        for (int k = 0; k < nint; k++) {
            DerivativeFunction f = dratefn[s][k];
            if (f == &zeroDerivative) continue;
            deriv[s][k] = f(x, s, k);
            dercol[s][n++] = k;
        }
        nder[s] = n;
    }
    for (int i = 0; i < nindep; i++) {
        auto& row = model.jac[i];
        for (int e = rix.rowstart[i]; e < rix.rowstart[i + 1]; e++) {
            double coef = rix.entcoef[e];
            int s = rix.entstep[e];
            const auto& d = deriv[s];
            const auto& cols = dercol[s];
            for (int c = 0; c < nder[s]; c++) row[cols[c]] += coef * d[cols[c]];
        }
    }
    for (int i = nindep; i < nint; i++) {
        for (int k = 0; k < nint; k++) {
            double sum = 0.0;
            for (int j = 0; j < nindep; j++) sum -= static_cast<double>(model.conserv[i][j]) * model.jac[j][k];
            model.jac[i][k] = sum;
        }
    }
}

}  // namespace enzolt
