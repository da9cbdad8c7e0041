// Helpers of the integrator's step core: method coefficients, error weights
// and norms, interpolation, the iteration matrix and its solve.
#include <cmath>
#include <cstdio>

#include "lsoda/linpack.h"
#include "lsoda/lsoda_rows.h"
#include "lsoda/lsoda_state.h"

namespace enzolt {

// Coefficients of the Adams (meth 1) or BDF (meth 2) formulas of every order.
// elco[q][1..q+1] are the Nordsieck corrector coefficients of order q;
// tesco[q][1..3] are the error-test constants for orders q-1, q and q+1.
// Steps (Adams): build the coefficients of p(x) = (x+1)...(x+q-1) one factor
// at a time and integrate p and x*p over [-1, 0]. Steps (BDF): build
// (x+1)...(x+q) and normalise by its linear coefficient.
void cfode(LsodaState& ls, int meth) {
    double pc[13];
    if (meth == 1) {
        ls.elco[1][1] = 1.0;
        ls.elco[1][2] = 1.0;
        ls.tesco[1][1] = 0.0;
        ls.tesco[1][2] = 2.0;
        ls.tesco[2][1] = 1.0;
        ls.tesco[12][3] = 0.0;
        pc[1] = 1.0;
        double rqfac = 1.0;
        for (int nq = 2; nq <= MAXORDN; ++nq) {
            const double rq1fac = rqfac;
            rqfac = rqfac / nq;
            const int nqm1 = nq - 1;
            const double fnqm1 = nqm1;
            const int nqp1 = nq + 1;
            pc[nq] = 0.0;
            for (int ib = 1; ib <= nqm1; ++ib) {
                const int i = nqp1 - ib;
                pc[i] = pc[i - 1] + fnqm1 * pc[i];
            }
            pc[1] = fnqm1 * pc[1];
            double pint = pc[1];
            double xpin = pc[1] / 2.0;
            double tsign = 1.0;
            for (int i = 2; i <= nq; ++i) {
                tsign = -tsign;
                pint = pint + tsign * pc[i] / i;
                xpin = xpin + tsign * pc[i] / (i + 1);
            }
            ls.elco[nq][1] = pint * rq1fac;
            ls.elco[nq][2] = 1.0;
            for (int i = 2; i <= nq; ++i) ls.elco[nq][i + 1] = rq1fac * pc[i] / i;
            const double agamq = rqfac * xpin;
            const double ragq = 1.0 / agamq;
            ls.tesco[nq][2] = ragq;
            if (nq < MAXORDN) ls.tesco[nqp1][1] = ragq * rqfac / nqp1;
            ls.tesco[nqm1][3] = ragq;
        }
        return;
    }
    pc[1] = 1.0;
    double rq1fac = 1.0;
    for (int nq = 1; nq <= MAXORDS; ++nq) {
        const double fnq = nq;
        const int nqp1 = nq + 1;
        pc[nqp1] = 0.0;
        for (int ib = 1; ib <= nq; ++ib) {
            const int i = nq + 2 - ib;
            pc[i] = pc[i - 1] + fnq * pc[i];
        }
        pc[1] = fnq * pc[1];
        for (int i = 1; i <= nqp1; ++i) ls.elco[nq][i] = pc[i] / pc[2];
        ls.elco[nq][2] = 1.0;
        ls.tesco[nq][1] = rq1fac;
        ls.tesco[nq][2] = nqp1 / ls.elco[nq][1];
        ls.tesco[nq][3] = (nq + 2) / ls.elco[nq][1];
        rq1fac = rq1fac / fnq;
    }
}

// ewt[i] = rtol*|ycur[i]| + atol, with scalar or vector tolerances by itol.
void ewset(int n, int itol, const double* rtol, const double* atol, const double* ycur, double* ewt) {
    if (itol == 1) {
        const double rtoli = rtol[1], atoli = atol[1];
        rowWeights(ewt, rtoli, ycur, atoli, n);
        return;
    }
    for (int i = 1; i <= n; ++i) {
        const double rtoli = itol >= 3 ? rtol[i] : rtol[1];
        const double atoli = (itol == 2 || itol == 4) ? atol[i] : atol[1];
        ewt[i] = rtoli * std::fabs(ycur[i]) + atoli;
    }
}

// The running maximum keeps its value against a NaN term, as fmax does,
// without a library call in this hot loop. Odd and even elements are
// scanned apart and the two maxima combined: the same value as one scan.
double vmnorm(int n, const double* v, const double* w) {
    if (avx2Path(n)) return vmnormAvx2(n, v, w);
    double odd = 0.0, even = 0.0;
    int i = 1;
    for (; i < n; i += 2) {
        const double x = std::fabs(v[i]) * w[i];
        const double y = std::fabs(v[i + 1]) * w[i + 1];
        odd = x > odd ? x : odd;
        even = y > even ? y : even;
    }
    if (i == n) {
        const double x = std::fabs(v[i]) * w[i];
        odd = x > odd ? x : odd;
    }
    return even > odd ? even : odd;
}

// Matrix norm consistent with vmnorm: the largest over rows i of
// w[i] * sum_j |A(i, j)| / w[j], for A stored by columns (a[j][i] = A(i, j)).
double fnorm(int n, const double* const* a, const double* w) {
    double an = 0.0;
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= n; ++j) sum = sum + std::fabs(a[j][i]) / w[j];
        const double x = sum * w[i];
        an = x > an ? x : an;
    }
    return an;
}

// Interpolation from the history array: the k-th derivative of the
// polynomial through the last step, at t.
// Steps: check k and that t lies within the last step (with a small margin);
// evaluate the Nordsieck polynomial by Horner's rule from the highest row,
// each row weighted by the factorial factor of the derivative; scale by h^-k.
void intdy(LsodaState& ls, double t, int k, double* dky, int* iflag) {
    *iflag = 0;
    if (k < 0 || k > ls.nq) {
        if (ls.trace) std::printf("\nintdy -- k = %d illegal", k);
        *iflag = -1;
        return;
    }
    const double tp = ls.tn - ls.hu - 100.0 * ETA * (ls.tn + ls.hu);
    if ((t - tp) * (t - ls.tn) > 0.0) {
        if (ls.trace) {
            std::printf("\nintdy -- t = %g illegal", t);
            std::printf("\n         t not in interval tcur - hu to tcur");
        }
        *iflag = -2;
        return;
    }
    const int n = ls.n;
    double* const* yh = ls.st.yh.data();
    const double s = (t - ls.tn) / ls.h;
    int ic = 1;
    for (int jj = ls.l - k; jj <= ls.nq; ++jj) ic *= jj;
    double c = ic;
    for (int i = 1; i <= n; ++i) dky[i] = c * yh[ls.l][i];
    for (int j = ls.nq - 1; j >= k; --j) {
        const int jp1 = j + 1;
        ic = 1;
        for (int jj = jp1 - k; jj <= j; ++jj) ic *= jj;
        c = ic;
        const double* yj = yh[jp1];
        rowAxpby(dky, c, yj, s, n);
    }
    if (k == 0) return;
    double hk = 1.0;
    for (int j = 1; j <= k; ++j) hk *= ls.h;
    const double r = 1.0 / hk;
    for (int i = 1; i <= n; ++i) dky[i] = r * dky[i];
}

// Iteration matrix P = I - h*el0*J with J by forward differences (jt 2).
// wm holds P by columns: row j of wm is column j of P, element i the
// equation. The factorisation, which eliminates along stored rows, is then
// the column elimination with row pivoting of P itself, operation for
// operation, and solsy solves P*x = b with the transposed-storage solve.
// (Storing P by rows would factorise its transpose: the same solution, but
// rounded differently, which is enough to change step decisions.)
// Only the full difference matrix (miter 2) is built; for any other
// iteration method the evaluation is counted and nothing else is done, so
// that the corrector fails and the step is retried with a smaller h.
// Steps: count the evaluation; r0 from the weighted norm of savf; for each
// column j perturb y[j] by max(sqrt(eta)|y[j]|, r0/ewt[j]), evaluate f into
// acor and store (f - savf)*(-h*el0/r) as column j; restore y[j]; record the
// matrix norm for the stiffness test; add the identity and factorise.
void prja(LsodaState& ls, int neq, double* y) {
    ++ls.nje;
    ls.ierpj = 0;
    ls.jcur = 1;
    if (ls.miter != 2) {
        if (ls.trace) std::printf("\nprja -- miter != 2");
        return;
    }
    const double hl0 = ls.h * ls.el0;
    const int n = ls.n;
    double* const* wm = ls.st.wm.data();
    const double* ewt = ls.st.ewt.data();
    const double* savf = ls.st.savf.data();
    double* ftem = ls.st.acor.data();
    double fac = vmnorm(n, savf, ewt);
    double r0 = 1000.0 * std::fabs(ls.h) * ETA * n * fac;
    if (r0 == 0.0) r0 = 1.0;
    for (int j = 1; j <= n; ++j) {
        const double yj = y[j];
        const double r = std::fmax(SQRTETA * std::fabs(yj), r0 / ewt[j]);
        y[j] = y[j] + r;
        fac = -hl0 / r;
        ls.f(neq, ls.tn, y, ftem, ls.user);
        double* column = wm[j];
        rowScaledDifference(column, ftem, savf, fac, n);
        y[j] = yj;
    }
    ls.nfe += n;
    ls.pdnorm = fnorm(n, wm, ewt) / std::fabs(hl0);
    for (int i = 1; i <= n; ++i) wm[i][i] = wm[i][i] + 1.0;
    int info = 0;
    dgefa(wm, n, ls.st.ipvt.data(), &info);
    if (info != 0) ls.ierpj = 1;
}

void solsy(LsodaState& ls, double* x) {
    ls.iersl = 0;
    if (ls.miter != 2) {
        if (ls.trace) std::printf("\nsolsy -- miter != 2");
        return;
    }
    // wm holds the factors of P stored by columns (see prja): job 1.
    dgesl(ls.st.wm.data(), ls.n, ls.st.ipvt.data(), x, 1);
}

}  // namespace enzolt
