/* The three problems of the integrator benchmark for a Fortran-convention
 * integrator (every argument by reference, 0-based arrays here), and a driver
 * that integrates one of them through such an integrator, given its entry
 * point, as bench/integrator_problems.h integrates it: the same initial
 * state, tolerances, options and sequence of output times. Each right-hand
 * side performs the same floating-point operations in the same order as its
 * twin in tests/lsoda/lsoda_problems.h and bench/integrator_problems.h.
 * Built at run time by bench/reference_integrator.py (cc -O2
 * -ffp-contract=off -shared -fPIC). */
#include <string.h>
#include <time.h>

#define NEQ_CHAIN 45

/* Calls of the right-hand sides and Jacobians since the last reset: the
 * proof that the integrator called these functions itself. */
static long rhs_calls, jac_calls;

void reset_calls(void) { rhs_calls = 0; jac_calls = 0; }
long rhs_call_count(void) { return rhs_calls; }
long jac_call_count(void) { return jac_calls; }

/* X0 = 10 -> S1 -> ... -> S45 -> P = 0, 46 reversible Michaelis-Menten steps. */
void mm_rhs(int *n, double *t, double *y, double *ydot) {
    const double vf = 10.0, vr = 1.0, kms = 1.0, kmp = 1.0;
    double v[NEQ_CHAIN + 1];
    (void)n;
    (void)t;
    ++rhs_calls;
    for (int j = 0; j <= NEQ_CHAIN; ++j) {
        const double s = j == 0 ? 10.0 : y[j - 1];
        const double p = j == NEQ_CHAIN ? 0.0 : y[j];
        v[j] = (s / kms * vf - p / kmp * vr) / (1.0 + s / kms + p / kmp);
    }
    for (int i = 0; i < NEQ_CHAIN; ++i) ydot[i] = (0.0 + v[i]) + -1.0 * v[i + 1];
}

/* Full Jacobian, column-major with leading dimension nrowpd. */
void mm_jac(int *n, double *t, double *y, int *ml, int *mu, double *pd, int *nrowpd) {
    const double vf = 10.0, vr = 1.0;
    double ds[NEQ_CHAIN + 1], dp[NEQ_CHAIN + 1]; /* dv_j/dS_j, dv_j/dP_j */
    const int ld = *nrowpd;
    (void)t;
    (void)ml;
    (void)mu;
    ++jac_calls;
    for (int j = 0; j <= NEQ_CHAIN; ++j) {
        const double s = j == 0 ? 10.0 : y[j - 1];
        const double p = j == NEQ_CHAIN ? 0.0 : y[j];
        const double d = 1.0 + s + p;
        ds[j] = (vf * (1.0 + p) + vr * p) / (d * d);
        dp[j] = -(vr * (1.0 + s) + vf * s) / (d * d);
    }
    for (int c = 0; c < *n; ++c)
        for (int r = 0; r < *n; ++r) pd[r + c * ld] = 0.0;
    /* ydot_i = v_i - v_{i+1}; y_i is the product of step i and the substrate of step i+1 */
    for (int i = 0; i < NEQ_CHAIN; ++i) {
        pd[i + i * ld] = dp[i] - ds[i + 1];
        if (i > 0) pd[i + (i - 1) * ld] = ds[i];
        if (i + 1 < NEQ_CHAIN) pd[i + (i + 1) * ld] = -dp[i + 1];
    }
}

static double stiff_k(int j) {
    return j % 5 == 0 ? 1.0 : j % 5 == 1 ? 10.0 : j % 5 == 2 ? 100.0 : j % 5 == 3 ? 1000.0 : 10000.0;
}

/* X0 = 1 -> S1 -> ... -> S45 -> P = 0, step j forward 10^(j mod 5), backward a tenth of it. */
void stiff_rhs(int *n, double *t, double *y, double *ydot) {
    double v[NEQ_CHAIN + 1];
    (void)n;
    (void)t;
    ++rhs_calls;
    for (int j = 0; j <= NEQ_CHAIN; ++j) {
        const double s = j == 0 ? 1.0 : y[j - 1];
        const double p = j == NEQ_CHAIN ? 0.0 : y[j];
        const double k = stiff_k(j);
        v[j] = k * s - 0.1 * k * p;
    }
    for (int i = 0; i < NEQ_CHAIN; ++i) ydot[i] = (0.0 + v[i]) + -1.0 * v[i + 1];
}

void stiff_jac(int *n, double *t, double *y, int *ml, int *mu, double *pd, int *nrowpd) {
    const int ld = *nrowpd;
    (void)t;
    (void)y;
    (void)ml;
    (void)mu;
    ++jac_calls;
    for (int c = 0; c < *n; ++c)
        for (int r = 0; r < *n; ++r) pd[r + c * ld] = 0.0;
    for (int i = 0; i < NEQ_CHAIN; ++i) {
        pd[i + i * ld] = -0.1 * stiff_k(i) - stiff_k(i + 1);
        if (i > 0) pd[i + (i - 1) * ld] = stiff_k(i);
        if (i + 1 < NEQ_CHAIN) pd[i + (i + 1) * ld] = 0.1 * stiff_k(i + 1);
    }
}

void robertson_rhs(int *n, double *t, double *y, double *ydot) {
    (void)n;
    (void)t;
    ++rhs_calls;
    ydot[0] = -0.04 * y[0] + 1.0e4 * y[1] * y[2];
    ydot[1] = 0.04 * y[0] - 1.0e4 * y[1] * y[2] - 3.0e7 * y[1] * y[1];
    ydot[2] = 3.0e7 * y[1] * y[1];
}

void robertson_jac(int *n, double *t, double *y, int *ml, int *mu, double *pd, int *nrowpd) {
    const int ld = *nrowpd;
    (void)n;
    (void)t;
    (void)ml;
    (void)mu;
    ++jac_calls;
    pd[0] = -0.04;
    pd[1] = 0.04;
    pd[2] = 0.0;
    pd[0 + ld] = 1.0e4 * y[2];
    pd[1 + ld] = -1.0e4 * y[2] - 6.0e7 * y[1];
    pd[2 + ld] = 6.0e7 * y[1];
    pd[0 + 2 * ld] = 1.0e4 * y[1];
    pd[1 + 2 * ld] = -1.0e4 * y[1];
    pd[2 + 2 * ld] = 0.0;
}

typedef void (*rhs_fn)(int *, double *, double *, double *);
typedef void (*jac_fn)(int *, double *, double *, int *, int *, double *, int *);
typedef void (*integrator_fn)(rhs_fn f, int *neq, double *y, double *t, double *tout, int *itol, double *rtol,
                              double *atol, int *itask, int *istate, int *iopt, double *rwork, int *lrw, int *iwork,
                              int *liw, jac_fn jac, int *jt);

#define LRW (22 + NEQ_CHAIN * (NEQ_CHAIN + 9))
#define LIW (20 + NEQ_CHAIN)

/* One integration of problem 0 (the Michaelis-Menten chain), 1 (the stiff
 * chain) or 2 (Robertson) through the integrator at entry; the final state
 * goes to y (neq values), the counts of steps, right-hand sides and Jacobians
 * and the last istate to counts[0..3]. */
static void integrate(integrator_fn entry, int problem, double *y, int *counts) {
    static double rwork[LRW];
    static int iwork[LIW];
    int neq = problem == 2 ? 3 : NEQ_CHAIN;
    rhs_fn f = problem == 0 ? mm_rhs : problem == 1 ? stiff_rhs : robertson_rhs;
    jac_fn jac = problem == 0 ? mm_jac : problem == 1 ? stiff_jac : robertson_jac;
    double rtol = problem == 2 ? 1e-4 : 1e-6, atol = problem == 2 ? 1e-6 : 1e-12;
    int itol = 1, itask = 1, istate = 1, iopt = 1, jt = 2, lrw = LRW, liw = LIW;
    double t = 0.0;
    memset(rwork, 0, sizeof rwork);
    memset(iwork, 0, sizeof iwork);
    iwork[5] = 1000; /* mxstep */
    iwork[7] = 12;   /* mxordn */
    iwork[8] = 5;    /* mxords; h0 = hmax = hmin = 0, ixpr = mxhnil = 0 */
    if (problem == 2) {
        double tout = 0.4;
        y[0] = 1.0;
        y[1] = 0.0;
        y[2] = 0.0;
        for (int k = 0; k < 10; ++k, tout *= 10.0)
            entry(f, &neq, y, &t, &tout, &itol, &rtol, &atol, &itask, &istate, &iopt, rwork, &lrw, iwork, &liw, jac,
                  &jt);
    } else {
        for (int i = 0; i < neq; ++i) y[i] = 0.0;
        double tout = 0.0;
        const double step = 100.0 / 100;
        for (int k = 0; k <= 100; ++k) {
            double tk = problem == 0 ? tout : k * step;
            entry(f, &neq, y, &t, &tk, &itol, &rtol, &atol, &itask, &istate, &iopt, rwork, &lrw, iwork, &liw, jac,
                  &jt);
            tout = tout + step;
        }
    }
    counts[0] = iwork[10];
    counts[1] = iwork[11];
    counts[2] = iwork[12];
    counts[3] = istate;
}

/* runs integrations of the problem, each timed (microseconds into micros);
 * the last one's state and counts are left in y and counts. */
void time_integrations(void *entry, int problem, int runs, double *micros, double *y, int *counts) {
    for (int r = 0; r < runs; ++r) {
        struct timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        integrate((integrator_fn)entry, problem, y, counts);
        clock_gettime(CLOCK_MONOTONIC, &b);
        micros[r] = (double)(b.tv_sec - a.tv_sec) * 1e6 + (double)(b.tv_nsec - a.tv_nsec) * 1e-3;
    }
}
