// Metabolic control analysis at the steady state xss: transition times,
// elasticities, concentration and flux control coefficients, their scaling.
//
// The control coefficients use the reduced stoichiometry U (rows 0..nindep-1 of
// stoi_red) and the link matrix L0 (columns 0..nindep-1 of redinv), N = L0 U.

#include "steadystate/mca.h"

#include <cmath>
#include <cstdio>

#include "kinetics/binding.h"
#include "model/model.h"
#include "steadystate/linalg.h"

namespace {

Matrix45d w1{};      // U elast (nindep x nint); later the product of the flux control
Matrix45d dxv{};     // reduced Jacobian U elast L0 (nindep x nindep), overwritten by its decomposition
Matrix45d dxvinv{};  // its inverse
Matrix45d w2{};      // L0 Dxv^-1 (nint x nindep)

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

void computeElasticities() {
    double* xss = model.xss.data();
    for (int s = 0; s < model.nsteps; s++) {
        for (int m = 0; m < model.nint; m++) model.elast[s][m] = dratefn[s][m](xss, s, m);
        for (int m = model.nint; m < model.nmetab; m++) model.elast[s][m] = 0.0;
    }
}

// Concentration control coefficients C = -L0 (U elast L0)^-1 U:
// 1. W1 = U elast; 2. Dxv = W1 L0; 3. invert Dxv (a zero row: message, 1);
// 4. W2 = L0 Dxv^-1; 5. ccc = 0 - W2 U; 6. zero rows for the external positions.
int computeConcentrationControl() {
    int r = model.nindep;
    int ni = model.nint;
    int ns = model.nsteps;
    const Matrix45f& u = model.stoi_red;
    const Matrix45f& l0 = model.redinv;

    for (int a = 0; a < r; a++)
        for (int b = 0; b < ni; b++) {
            double sum = 0.0;
            for (int k = 0; k < ns; k++) sum += static_cast<double>(u[a][k]) * model.elast[k][b];
            w1[a][b] = sum;
        }
    for (int a = 0; a < r; a++)
        for (int b = 0; b < r; b++) {
            double sum = 0.0;
            for (int k = 0; k < ni; k++) sum += w1[a][k] * static_cast<double>(l0[k][b]);
            dxv[a][b] = sum;
        }
    if (invertMatrix(dxv, dxvinv, r) == 2) {
        std::fputs("  * non-invertible Dxv\n", stdout);
        return 1;
    }
    for (int a = 0; a < ni; a++)
        for (int b = 0; b < r; b++) {
            double sum = 0.0;
            for (int k = 0; k < r; k++) sum += static_cast<double>(l0[a][k]) * dxvinv[k][b];
            w2[a][b] = sum;
        }
    for (int a = 0; a < ni; a++)
        for (int j = 0; j < ns; j++) {
            double sum = 0.0;
            for (int k = 0; k < r; k++) sum -= w2[a][k] * static_cast<double>(u[k][j]);
            model.ccc[a][j] = sum;
        }
    for (int m = ni; m < model.nmetab; m++)
        for (int j = 0; j < ns; j++) model.ccc[m][j] = 0.0;
    return 0;
}

// Flux control coefficients C^J = 1 + elast C.
void computeFluxControl() {
    int ns = model.nsteps;
    for (int i = 0; i < ns; i++)
        for (int j = 0; j < ns; j++) {
            double sum = 0.0;
            for (int k = 0; k < model.nint; k++) sum += model.elast[i][k] * model.ccc[k][j];
            if (i == j) sum += 1.0;
            model.fcc[i][j] = sum;
        }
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
            model.fcc[i][j] = std::fabs(v[i]) >= res && std::fabs(v[j]) >= res
                                  ? model.fcc[i][j] * v[j] / v[i]
                                  : SCALE_UNDEFINED;
}

// 1 when no step rate at xss exceeds ssres (negative rates never count).
int isEquilibrium() {
    double* xss = model.xss.data();
    double m = 0.0;
    for (int s = 0; s < model.nsteps; s++)
        if (ratefn[s](xss, s) > m) m = ratefn[s](xss, s);
    return m <= model.ssres ? 1 : 0;
}
