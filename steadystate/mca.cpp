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
#include "model/model.h"
#include "steadystate/floatbits.h"
#include "steadystate/linalg.h"

namespace enzolt {

namespace {

Matrix45d w1{};      // U elast (nindep x nint); later the product of the flux control
Matrix45d dxv{};     // reduced Jacobian U elast L0 (nindep x nindep), overwritten by its decomposition
Matrix45d dxvinv{};  // its inverse
Matrix45d w2{};      // L0 Dxv^-1 (nint x nindep)

using Row = std::array<double, MAXMET>;

// What the products need to know of a factor's block: whether it is finite
// and, when listed, the non-zero columns of each row, increasing.
struct Pattern {
    bool finite = true;
    bool listed = false;
    std::array<std::array<int, MAXMET>, MAXMET> cols{};
    std::array<int, MAXMET> count{};
};

// Fills p from the block [0, rows) x [0, ncols) of m; list: also the columns.
template <typename M>
void scan(const M& m, int rows, int ncols, bool list, Pattern& p) {
    uint64_t carry = 0;
    for (int i = 0; i < rows; i++) {
        const auto& row = m[i];
        if (!list) {
            for (int j = 0; j < ncols; j++) carry |= exponentCarry(static_cast<double>(row[j]));
            continue;
        }
        int c = 0;
        for (int j = 0; j < ncols; j++) {
            double v = static_cast<double>(row[j]);
            carry |= exponentCarry(v);
            p.cols[i][c] = j;
            c += v != 0.0;
        }
        p.count[i] = c;
    }
    p.finite = (carry & NEGATIVE_ZERO_BITS) == 0;
    p.listed = list;
}

// The pattern of a block of a fixed table (U, L0), scanned again only when the
// counts or the table's rows differ from those it was scanned from.
struct TablePattern {
    Pattern p;
    bool built = false;
    int rows = 0, ncols = 0;
    Matrix45f copy{};

    const Pattern& of(const Matrix45f& m, int r, int c) {
        size_t bytes = sizeof(m[0]) * static_cast<size_t>(r);
        if (!built || rows != r || ncols != c || (bytes > 0 && std::memcmp(copy.data(), m.data(), bytes) != 0)) {
            scan(m, r, c, true, p);
            for (int i = 0; i < r; i++) copy[i] = m[i];
            rows = r;
            ncols = c;
            built = true;
        }
        return p;
    }
};

TablePattern uPattern, l0Pattern;
Pattern elastPattern, w1Pattern, densePattern;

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
double rateSum(int m, int sign) {
    double* xss = model.xss.data();
    double t = 0.0;
    for (int j = 0; j < model.nsteps; j++) {
        int c = model.stoi_an[m][j];
        if ((sign > 0 && c > 0) || (sign < 0 && c < 0)) t += std::fabs(ratefn[j](xss, j));
    }
    return t;
}

}  // namespace

// Transition time of each internal metabolite:
// 1. total rate of the producing steps, or of the consuming ones when that is 0;
// 2. xss over that total; with no rate at all 0 when the metabolite did not move,
//    1e308 when it did;
// 3. 0 for the external positions.
void computeTransitionTimes() {
    for (int m = 0; m < model.nint; m++) {
        double t = rateSum(m, 1);
        if (t == 0.0) t = rateSum(m, -1);
        if (t != 0.0)
            model.tt[m] = model.xss[m] / t;
        else
            model.tt[m] = model.x0[m] == model.xss[m] ? 0.0 : 1e308;
    }
    for (int m = model.nint; m < model.nmetab; m++) model.tt[m] = 0.0;
}

// Derivatives bound to zeroDerivative are 0.0 without a call.
void computeElasticities() {
    double* xss = model.xss.data();
    for (int s = 0; s < model.nsteps; s++) {
        for (int m = 0; m < model.nint; m++) {
            DerivativeFunction f = dratefn[s][m];
            model.elast[s][m] = f == &zeroDerivative ? 0.0 : f(xss, s, m);
        }
        for (int m = model.nint; m < model.nmetab; m++) model.elast[s][m] = 0.0;
    }
}

// Concentration control coefficients C = -L0 (U elast L0)^-1 U:
// 1. W1 = U elast; 2. Dxv = W1 L0; 3. invert Dxv (a zero row: message, stop);
// 4. W2 = L0 Dxv^-1; 5. ccc = 0 - W2 U; 6. zero rows for the external positions.
// Each entry is its sum over k in increasing order, started at 0.0; terms with
// a zero factor are passed over where that changes nothing (product).
int computeConcentrationControl() {
    int r = model.nindep;
    int ni = model.nint;
    int ns = model.nsteps;
    const Matrix45f& u = model.stoi_red;
    const Matrix45f& l0 = model.redinv;
    const Pattern& pu = uPattern.of(u, r, ns);
    const Pattern& pl0 = l0Pattern.of(l0, ni, r);

    scan(model.elast, ns, ni, true, elastPattern);
    product<false>(u, pu, model.elast, elastPattern, w1, r, ns, ni);
    scan(w1, r, ni, true, w1Pattern);
    product<false>(w1, w1Pattern, l0, pl0, dxv, r, ni, r);
    if (invertMatrix(dxv, dxvinv, r) == 2) {
        std::fputs("  * non-invertible Dxv\n", stdout);
        return 1;
    }
    scan(dxvinv, r, r, false, densePattern);
    product<false>(l0, pl0, dxvinv, densePattern, w2, ni, r, r);
    scan(w2, ni, r, false, densePattern);
    product<true>(w2, densePattern, u, pu, model.ccc, ni, r, ns);
    for (int m = ni; m < model.nmetab; m++)
        for (int j = 0; j < ns; j++) model.ccc[m][j] = 0.0;
    return 0;
}

// Flux control coefficients C^J = 1 + elast C: the sum over k in increasing
// order (as in product), then 1 added on the diagonal.
void computeFluxControl() {
    int ns = model.nsteps;
    int ni = model.nint;
    scan(model.elast, ns, ni, true, elastPattern);
    scan(model.ccc, ni, ns, false, densePattern);
    product<false>(model.elast, elastPattern, model.ccc, densePattern, model.fcc, ns, ni, ns);
    for (int i = 0; i < ns; i++) model.fcc[i][i] += 1.0;
}

// Scales the coefficients in place by concentrations and fluxes; a coefficient
// whose divisor (or flux factor) is below ssres in magnitude gets SCALE_UNDEFINED:
// 1. elast[s][m] x[m]/v[s]; 2. ccc[m][j] v[j]/x[m]; 3. fcc[i][j] v[j]/v[i].
void scaleControlAnalysis() {
    const Vector45d& v = model.flux;
    const Vector45d& x = model.xss;
    double res = model.ssres;
    int ns = model.nsteps;
    for (int s = 0; s < ns; s++)
        for (int m = 0; m < model.nmetab; m++)
            model.elast[s][m] = std::fabs(v[s]) >= res ? model.elast[s][m] * x[m] / v[s] : SCALE_UNDEFINED;
    for (int m = 0; m < model.nmetab; m++)
        for (int j = 0; j < ns; j++)
            model.ccc[m][j] = std::fabs(x[m]) >= res ? model.ccc[m][j] * v[j] / x[m] : SCALE_UNDEFINED;
    for (int i = 0; i < ns; i++)
        for (int j = 0; j < ns; j++)
            model.fcc[i][j] =
                std::fabs(v[i]) >= res && std::fabs(v[j]) >= res ? model.fcc[i][j] * v[j] / v[i] : SCALE_UNDEFINED;
}

int isEquilibrium() {
    double* xss = model.xss.data();
    double m = 0.0;
    for (int s = 0; s < model.nsteps; s++)
        if (ratefn[s](xss, s) > m) m = ratefn[s](xss, s);
    return m <= model.ssres ? 1 : 0;
}

}  // namespace enzolt
