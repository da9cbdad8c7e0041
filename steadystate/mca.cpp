// Metabolic control analysis at the steady state xss: transition times,
// elasticities, concentration and flux control coefficients, their scaling.
//
// The control coefficients use the reduced stoichiometry U (rows 0..nindep-1 of
// stoi_red) and the link matrix L0 (columns 0..nindep-1 of redinv), N = L0 U.

#include "steadystate/mca.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kinetics/binding.h"
#include "steadystate/floatbits.h"
#include "steadystate/linalg.h"

namespace enzolt {

namespace {

using Row = std::array<double, MAXMET>;

// out[j] += f * b[j] (SUBTRACT: -=) for j = 0..n-1, two entries per pass.
template <bool SUBTRACT, typename B>
void addRow(Row& __restrict out, double f, const B& __restrict b, int n) {
    int j = 0;
    for (; j + 1 < n; j += 2) {
        double t0 = f * static_cast<double>(b[j]), t1 = f * static_cast<double>(b[j + 1]);
        out[j] = SUBTRACT ? out[j] - t0 : out[j] + t0;
        out[j + 1] = SUBTRACT ? out[j + 1] - t1 : out[j + 1] + t1;
    }
    if (j < n) {
        double t = f * static_cast<double>(b[j]);
        out[j] = SUBTRACT ? out[j] - t : out[j] + t;
    }
}

// c = 0.0 + a b (SUBTRACT: 0.0 - a b) over [0, rows) x [0, cols), each entry
// summed over k = 0..inner-1 in increasing order. A term with a zero entry of
// a is left out when b is finite, one with a zero entry of b when a is finite:
// it would add +-0.0 to a sum that started at +0.0 and so never holds -0.0,
// which leaves the sum's bits as they are.
template <bool SUBTRACT, typename A, typename B>
void product(const A& a, const Pattern& pa, const B& b, const Pattern& pb, Matrix45d& c, int rows, int inner,
             int cols) {
    const bool passA = pb.finite && pa.listed;
    const bool passB = pa.finite && pb.listed;
    for (int i = 0; i < rows; i++) {
        Row& out = c[i];
        for (int j = 0; j < cols; j++) out[j] = 0.0;
        const int nk = passA ? pa.count[i] : inner;
        for (int e = 0; e < nk; e++) {
            const int k = passA ? pa.cols[i][e] : e;
            const double f = static_cast<double>(a[i][k]);
            const auto& bk = b[k];
            if (!passB) {
                addRow<SUBTRACT>(out, f, bk, cols);
                continue;
            }
            const auto& list = pb.cols[k];
            for (int x = 0; x < pb.count[k]; x++) {
                const int j = list[x];
                const double t = f * static_cast<double>(bk[j]);
                out[j] = SUBTRACT ? out[j] - t : out[j] + t;
            }
        }
    }
}

// Sum of |rate| over the steps whose coefficient in row m has the sign of sign.
double rateSum(SteadyContext& sc, int m, int sign) {
    double* xss = sc.model.xss.data();
    double t = 0.0;
    for (int j = 0; j < sc.model.nsteps; j++) {
        int c = sc.model.stoi_an[m][j];
        if ((sign > 0 && c > 0) || (sign < 0 && c < 0)) t += std::fabs(sc.ratefn[j](sc, xss, j));
    }
    return t;
}

}  // namespace

// Transition time of each internal metabolite:
// 1. total rate of the producing steps, or of the consuming ones when that is 0;
// 2. xss over that total; with no rate at all 0 when the metabolite did not move,
//    1e308 when it did;
// 3. 0 for the external positions.
void computeTransitionTimes(SteadyContext& sc) {
    for (int m = 0; m < sc.model.nint; m++) {
        double t = rateSum(sc, m, 1);
        if (t == 0.0) t = rateSum(sc, m, -1);
        if (t != 0.0)
            sc.model.tt[m] = sc.model.xss[m] / t;
        else
            sc.model.tt[m] = sc.model.x0[m] == sc.model.xss[m] ? 0.0 : 1e308;
    }
    for (int m = sc.model.nint; m < sc.model.nmetab; m++) sc.model.tt[m] = 0.0;
}

// Derivatives bound to zeroDerivative are 0.0 without a call.
void computeElasticities(SteadyContext& sc) {
    double* xss = sc.model.xss.data();
    for (int s = 0; s < sc.model.nsteps; s++) {
        for (int m = 0; m < sc.model.nint; m++) {
            DerivativeFunction f = sc.dratefn[s][m];
            sc.model.elast[s][m] = f == &zeroDerivative ? 0.0 : f(sc, xss, s, m);
        }
        for (int m = sc.model.nint; m < sc.model.nmetab; m++) sc.model.elast[s][m] = 0.0;
    }
}

// Concentration control coefficients C = -L0 (U elast L0)^-1 U:
// 1. W1 = U elast; 2. Dxv = W1 L0; 3. invert Dxv (a zero row: message, stop);
// 4. W2 = L0 Dxv^-1; 5. ccc = 0 - W2 U; 6. zero rows for the external positions.
// Each entry is its sum over k in increasing order, started at 0.0; terms with
// a zero factor are passed over where that changes nothing (product).
int computeConcentrationControl(SteadyContext& sc) {
    int r = sc.model.nindep;
    int ni = sc.model.nint;
    int ns = sc.model.nsteps;
    const Matrix45f& u = sc.model.stoi_red;
    const Matrix45f& l0 = sc.model.redinv;
    const Pattern& pu = sc.mca.uPattern.of(u, r, ns);
    const Pattern& pl0 = sc.mca.l0Pattern.of(l0, ni, r);

    scan(sc.model.elast, ns, ni, true, sc.mca.elastPattern);
    product<false>(u, pu, sc.model.elast, sc.mca.elastPattern, sc.mca.w1, r, ns, ni);
    scan(sc.mca.w1, r, ni, true, sc.mca.w1Pattern);
    product<false>(sc.mca.w1, sc.mca.w1Pattern, l0, pl0, sc.mca.dxv, r, ni, r);
    if (invertMatrix(sc.mca.dxv, sc.mca.dxvinv, r) == 2) {
        std::fputs("  * non-invertible Dxv\n", stdout);
        return 1;
    }
    scan(sc.mca.dxvinv, r, r, false, sc.mca.densePattern);
    product<false>(l0, pl0, sc.mca.dxvinv, sc.mca.densePattern, sc.mca.w2, ni, r, r);
    scan(sc.mca.w2, ni, r, false, sc.mca.densePattern);
    product<true>(sc.mca.w2, sc.mca.densePattern, u, pu, sc.model.ccc, ni, r, ns);
    for (int m = ni; m < sc.model.nmetab; m++)
        for (int j = 0; j < ns; j++) sc.model.ccc[m][j] = 0.0;
    return 0;
}

// Flux control coefficients C^J = 1 + elast C: the sum over k in increasing
// order (as in product), then 1 added on the diagonal.
void computeFluxControl(SteadyContext& sc) {
    int ns = sc.model.nsteps;
    int ni = sc.model.nint;
    scan(sc.model.elast, ns, ni, true, sc.mca.elastPattern);
    scan(sc.model.ccc, ni, ns, false, sc.mca.densePattern);
    product<false>(sc.model.elast, sc.mca.elastPattern, sc.model.ccc, sc.mca.densePattern, sc.model.fcc, ns, ni, ns);
    for (int i = 0; i < ns; i++) sc.model.fcc[i][i] += 1.0;
}

// Scales the coefficients in place by concentrations and fluxes; a coefficient
// whose divisor (or flux factor) is below ssres in magnitude gets SCALE_UNDEFINED:
// 1. elast[s][m] x[m]/v[s]; 2. ccc[m][j] v[j]/x[m]; 3. fcc[i][j] v[j]/v[i].
void scaleControlAnalysis(SteadyContext& sc) {
    const Vector45d& v = sc.model.flux;
    const Vector45d& x = sc.model.xss;
    double res = sc.model.ssres;
    int ns = sc.model.nsteps;
    for (int s = 0; s < ns; s++)
        for (int m = 0; m < sc.model.nmetab; m++)
            sc.model.elast[s][m] = std::fabs(v[s]) >= res ? sc.model.elast[s][m] * x[m] / v[s] : SCALE_UNDEFINED;
    for (int m = 0; m < sc.model.nmetab; m++)
        for (int j = 0; j < ns; j++)
            sc.model.ccc[m][j] = std::fabs(x[m]) >= res ? sc.model.ccc[m][j] * v[j] / x[m] : SCALE_UNDEFINED;
    for (int i = 0; i < ns; i++)
        for (int j = 0; j < ns; j++)
            sc.model.fcc[i][j] =
                std::fabs(v[i]) >= res && std::fabs(v[j]) >= res ? sc.model.fcc[i][j] * v[j] / v[i] : SCALE_UNDEFINED;
}

int isEquilibrium(SteadyContext& sc) {
    double* xss = sc.model.xss.data();
    double m = 0.0;
    for (int s = 0; s < sc.model.nsteps; s++)
        if (sc.ratefn[s](sc, xss, s) > m) m = sc.ratefn[s](sc, xss, s);
    return m <= sc.model.ssres ? 1 : 0;
}

}  // namespace enzolt
