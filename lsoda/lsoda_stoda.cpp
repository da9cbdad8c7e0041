// The step core of the integrator: one step of the variable-order,
// variable-step Nordsieck method, Adams (functional iteration) or BDF (chord
// iteration with the finite-difference iteration matrix), with error and
// step-size control, order selection, stiffness detection and switching.
#include <cmath>

#include "lsoda/lsoda_rows.h"
#include "lsoda/lsoda_state.h"

namespace enzolt {

// Stability limits of the Adams formulas by order (h times the Lipschitz
// estimate), used to restrict the step size and to detect stiffness.
static const double sm1[13] = {0.0, 0.5, 0.575, 0.55, 0.45, 0.35, 0.25, 0.2, 0.15, 0.1, 0.075, 0.05, 0.025};

namespace {

// Results of the corrector iteration.
enum class Corrector { converged, failed };

// The local quantities of one step that pass between its phases.
struct StepWork {
    double pnorm = 0.0;  // norm of the predicted y
    double del = 0.0;    // norm of the last correction
    double delp = 0.0;   // norm of the previous correction
    double rate = 0.0;   // largest convergence rate seen in this step
    double pdh = 0.0;    // |h| times the Lipschitz estimate (order selection)
    int m = 0;           // corrector iterations done
};

double minv(double a, double b) { return a < b ? a : b; }
double maxv(double a, double b) { return a > b ? a : b; }

// el[1..l] and the constants that depend on the order.
void setCoefficients(LsodaState& ls) {
    for (int i = 1; i <= ls.l; ++i) ls.el[i] = ls.elco[ls.nq][i];
    ls.rc = ls.rc * ls.el[1] / ls.el0;
    ls.el0 = ls.el[1];
    ls.conit = 0.5 / (ls.nq + 2);
}

// Rescale the history for the step size h*rh.
// Steps: bound rh by rmax and hmax; with Adams also by the stability region
// (irflag records whether it bound); multiply row j of yh by rh^(j-1);
// update h, rc and ialth.
void rescale(LsodaState& ls, double rh) {
    rh = minv(rh, ls.rmax);
    rh = rh / maxv(1.0, std::fabs(ls.h) * ls.hmxi * rh);
    if (ls.meth == 1) {
        ls.irflag = 0;
        const double pdh = maxv(std::fabs(ls.h) * ls.pdlast, 0.000001);
        if (!(rh * pdh * 1.00001 < sm1[ls.nq])) {
            rh = sm1[ls.nq] / pdh;
            ls.irflag = 1;
        }
    }
    double r = 1.0;
    for (int j = 2; j <= ls.l; ++j) {
        r = r * rh;
        rowScale(ls.st.yh[j], r, ls.n);
    }
    ls.h = ls.h * rh;
    ls.rc = ls.rc * rh;
    ls.ialth = ls.l;
}

// rescale with rh first raised to at least hmin/|h|.
void rescaleAtLeastHmin(LsodaState& ls, double rh) { rescale(ls, maxv(rh, ls.hmin / std::fabs(ls.h))); }

// Multiply the history by the Pascal triangle matrix (predict) or by its
// inverse (undo a prediction): row j gets row j+1 added (subtracted), for
// j from nq down, each pass one row further.
template <bool undo>
void shiftHistory(LsodaState& ls) {
    double* const* yh = ls.st.yh.data();
    const int n = ls.n;
    for (int jb = 1; jb <= ls.nq; ++jb)
        for (int j = ls.nq + 1 - jb; j <= ls.nq; ++j) {
            if (undo)
                rowSub(yh[j], yh[j + 1], n);
            else
                rowAdd(yh[j], yh[j + 1], n);
        }
}

void predict(LsodaState& ls) { shiftHistory<false>(ls); }
void unpredict(LsodaState& ls) { shiftHistory<true>(ls); }

// Corrector iteration from the predicted history.
// Steps: evaluate f at the prediction; rebuild and factorise the iteration
// matrix when due; iterate (functional for Adams, chord with the matrix for
// BDF) up to maxcor times, testing convergence with the rate estimate and
// forming the Lipschitz estimate pdest on convergence; on a diverging or
// exhausted iteration with an old matrix, take a new one and start again.
Corrector correct(LsodaState& ls, int neq, double* y, StepWork& w) {
    const int n = ls.n;
    double* const* yh = ls.st.yh.data();
    const double* ewt = ls.st.ewt.data();
    double* savf = ls.st.savf.data();
    double* acor = ls.st.acor.data();
    for (;;) {
        w.m = 0;
        w.rate = 0.0;
        w.del = 0.0;
        rowCopy(y, yh[1], n);
        ls.f(neq, ls.tn, y, savf, ls.user);
        ++ls.nfe;
        if (ls.ipup > 0) {
            prja(ls, neq, y);
            ls.ipup = 0;
            ls.rc = 1.0;
            ls.nslp = ls.nst;
            ls.crate = 0.7;
            if (ls.ierpj != 0) return Corrector::failed;
        }
        for (int i = 1; i <= n; ++i) acor[i] = 0.0;
        for (;;) {
            if (ls.miter == 0) {
                rowFunctionalCorrection(savf, ls.h, yh[2], y, acor, n);
                w.del = vmnorm(n, y, ewt);
                rowSumScaled(y, yh[1], ls.el[1], savf, n);
                rowCopy(acor, savf, n);
            } else {
                rowChordResidual(y, ls.h, savf, yh[2], acor, n);
                solsy(ls, y);
                if (ls.iersl < 0) return Corrector::failed;
                if (ls.iersl > 0) break;
                w.del = vmnorm(n, y, ewt);
                rowAdd(acor, y, n);
                rowSumScaled(y, yh[1], ls.el[1], acor, n);
            }
            // A change of the size of roundoff has converged; Adams always
            // takes a second iteration for the Lipschitz estimate.
            if (w.del <= 100.0 * w.pnorm * ETA) return Corrector::converged;
            if (!(w.m == 0 && ls.meth == 1)) {
                if (w.m != 0) {
                    double rm = 1024.0;
                    if (w.del <= 1024.0 * w.delp) rm = w.del / w.delp;
                    w.rate = maxv(w.rate, rm);
                    ls.crate = maxv(0.2 * ls.crate, rm);
                }
                const double dcon = w.del * minv(1.0, 1.5 * ls.crate) / (ls.tesco[ls.nq][2] * ls.conit);
                if (dcon <= 1.0) {
                    ls.pdest = maxv(ls.pdest, w.rate / std::fabs(ls.h * ls.el[1]));
                    if (ls.pdest != 0.0) ls.pdlast = ls.pdest;
                    return Corrector::converged;
                }
            }
            ++w.m;
            if (w.m == ls.maxcor) break;
            if (w.m >= 2 && w.del > 2.0 * w.delp) break;
            w.delp = w.del;
            ls.f(neq, ls.tn, y, savf, ls.user);
            ++ls.nfe;
        }
        if (ls.miter == 0 || ls.jcur == 1) return Corrector::failed;
        ls.icf = 1;
        ls.ipup = ls.miter;
    }
}

// Stiffness test after a successful step; switches the method when the
// other one promises a sufficiently larger step.
// Steps (Adams, order <= 5): compare the step allowed by accuracy and
// stability at the current order with the BDF step at the same order (or
// at mxords); (BDF): compare with the Adams step at the same order (or at
// mxordn), limited by the stability region through the matrix norm. On a
// switch set the new method, order and step ratio; returns true then.
bool methodSwitch(LsodaState& ls, double dsm, const StepWork& w, double& rh) {
    const int n = ls.n;
    const double* ewt = ls.st.ewt.data();
    if (ls.meth == 1) {
        if (ls.nq > 5) return false;
        double rh2;
        int nqm2;
        if (dsm > 100.0 * w.pnorm * ETA && ls.pdest != 0.0) {
            const double exsm = 1.0 / ls.l;
            double rh1 = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
            double rh1it = 2.0 * rh1;
            const double pdh = ls.pdlast * std::fabs(ls.h);
            if (pdh * rh1 > 0.00001) rh1it = sm1[ls.nq] / pdh;
            rh1 = minv(rh1, rh1it);
            if (ls.nq > ls.mxords) {
                nqm2 = ls.mxords;
                const int lm2 = ls.mxords + 1;
                const double exm2 = 1.0 / lm2;
                const double dm2 = vmnorm(n, ls.st.yh[lm2 + 1], ewt) / ls.cm2[ls.mxords];
                rh2 = 1.0 / (1.2 * std::pow(dm2, exm2) + 0.0000012);
            } else {
                const double dm2 = dsm * (ls.cm1[ls.nq] / ls.cm2[ls.nq]);
                rh2 = 1.0 / (1.2 * std::pow(dm2, exsm) + 0.0000012);
                nqm2 = ls.nq;
            }
            if (rh2 < ls.ratio * rh1) return false;
        } else {
            if (ls.irflag == 0) return false;
            rh2 = 2.0;
            nqm2 = ls.nq < ls.mxords ? ls.nq : ls.mxords;
        }
        rh = rh2;
        ls.icount = 20;
        ls.meth = 2;
        ls.miter = ls.jtyp;
        ls.pdlast = 0.0;
        ls.nq = nqm2;
        ls.l = ls.nq + 1;
        return true;
    }
    const double exsm = 1.0 / ls.l;
    double rh1, dm1, exm1;
    int nqm1;
    if (ls.mxordn >= ls.nq) {
        dm1 = dsm * (ls.cm2[ls.nq] / ls.cm1[ls.nq]);
        rh1 = 1.0 / (1.2 * std::pow(dm1, exsm) + 0.0000012);
        nqm1 = ls.nq;
        exm1 = exsm;
    } else {
        nqm1 = ls.mxordn;
        const int lm1 = ls.mxordn + 1;
        exm1 = 1.0 / lm1;
        dm1 = vmnorm(n, ls.st.yh[lm1 + 1], ewt) / ls.cm1[ls.mxordn];
        rh1 = 1.0 / (1.2 * std::pow(dm1, exm1) + 0.0000012);
    }
    double rh1it = 2.0 * rh1;
    const double pdh = ls.pdnorm * std::fabs(ls.h);
    if (pdh * rh1 > 0.00001) rh1it = sm1[nqm1] / pdh;
    rh1 = minv(rh1, rh1it);
    const double rh2 = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
    if (rh1 * ls.ratio < 5.0 * rh2) return false;
    const double alpha = maxv(0.001, rh1);
    dm1 = std::pow(alpha, exm1) * dm1;
    if (dm1 <= 1000.0 * ETA * w.pnorm) return false;
    rh = rh1;
    ls.icount = 20;
    ls.meth = 1;
    ls.miter = 0;
    ls.pdlast = 0.0;
    ls.nq = nqm1;
    ls.l = ls.nq + 1;
    return true;
}

// Step size factors at orders nq-1, nq and nq+1 and the choice among them.
// Steps: rhsm from dsm, rhdn from the last history row, rhup given (0 after
// a failure); with Adams bound all three by the stability region; take the
// largest (ties favour nq, then nq-1); an order increase first forms the
// new history row from acor. Returns false when the step is to stay as it
// is (gain below 10 %), else the new order in newq and the factor in rh.
bool chooseOrder(LsodaState& ls, double dsm, double rhup, StepWork& w, int& newq, double& rh) {
    const int n = ls.n;
    const double* ewt = ls.st.ewt.data();
    const double exsm = 1.0 / ls.l;
    double rhsm = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
    double rhdn = 0.0;
    if (ls.nq != 1) {
        const double ddn = vmnorm(n, ls.st.yh[ls.l], ewt) / ls.tesco[ls.nq][1];
        const double exdn = 1.0 / ls.nq;
        rhdn = 1.0 / (1.3 * std::pow(ddn, exdn) + 0.0000013);
    }
    if (ls.meth == 1) {
        w.pdh = maxv(std::fabs(ls.h) * ls.pdlast, 0.000001);
        if (ls.l < ls.lmax) rhup = minv(rhup, sm1[ls.l] / w.pdh);
        rhsm = minv(rhsm, sm1[ls.nq] / w.pdh);
        if (ls.nq > 1) rhdn = minv(rhdn, sm1[ls.nq - 1] / w.pdh);
        ls.pdest = 0.0;
    }
    if (rhsm >= rhup) {
        if (rhsm < rhdn) {
            newq = ls.nq - 1;
            rh = rhdn;
            if (ls.kflag < 0 && rh > 1.0) rh = 1.0;
        } else {
            newq = ls.nq;
            rh = rhsm;
        }
    } else if (rhup > rhdn) {
        newq = ls.l;
        rh = rhup;
        if (rh < 1.1) {
            ls.ialth = 3;
            return false;
        }
        const double r = ls.el[ls.l] / ls.l;
        double* ynew = ls.st.yh[newq + 1];
        const double* acor = ls.st.acor.data();
        for (int i = 1; i <= n; ++i) ynew[i] = acor[i] * r;
        return true;
    } else {
        newq = ls.nq - 1;
        rh = rhdn;
        if (ls.kflag < 0 && rh > 1.0) rh = 1.0;
    }
    // With Adams and h bound by stability the 10 % test is bypassed.
    const bool stabilityBound = ls.meth == 1 && rh * w.pdh * 1.00001 >= sm1[newq];
    if (!stabilityBound && ls.kflag == 0 && rh < 1.1) {
        ls.ialth = 3;
        return false;
    }
    if (ls.kflag <= -2) rh = minv(rh, 0.2);
    return true;
}

// Exits of the step: hold keeps h so that the caller may change it.
void finish(LsodaState& ls) {
    ls.hold = ls.h;
    ls.jstart = 1;
}

// Successful exit: acor becomes the estimated local error.
void finishSuccess(LsodaState& ls) {
    rowScale(ls.st.acor.data(), 1.0 / ls.tesco[ls.nqu][2], ls.n);
    finish(ls);
}

// Successful exit after a change of h: the growth bound returns to 10.
void finishRescaled(LsodaState& ls) {
    ls.rmax = 10.0;
    finishSuccess(ls);
}

// Start of a problem: counters, switching parameters and both coefficient
// sets (the error constants cm1, cm2 of both methods), Adams first.
void startProblem(LsodaState& ls) {
    ls.lmax = ls.maxord + 1;
    ls.nq = 1;
    ls.l = 2;
    ls.ialth = 2;
    ls.rmax = 10000.0;
    ls.rc = 0.0;
    ls.el0 = 1.0;
    ls.crate = 0.7;
    ls.hold = ls.h;
    ls.nslp = 0;
    ls.ipup = ls.miter;
    ls.icount = 20;
    ls.irflag = 0;
    ls.pdest = 0.0;
    ls.pdlast = 0.0;
    ls.ratio = 5.0;
    cfode(ls, 2);
    for (int i = 1; i <= 5; ++i) ls.cm2[i] = ls.tesco[i][2] * ls.elco[i][i + 1];
    cfode(ls, 1);
    for (int i = 1; i <= 12; ++i) ls.cm1[i] = ls.tesco[i][2] * ls.elco[i][i + 1];
    setCoefficients(ls);
}

}  // namespace

// One step of the core integrator. ls.kflag on return: 0 success, -1 error
// test failed repeatedly or with |h| = hmin, -2 corrector failed repeatedly
// or with |h| = hmin, -3 fatal failure of the matrix routines.
// Steps: (1) on the first step initialise; after a method switch or an
// istate 3 call take the new coefficients; rescale for a step size changed
// from outside. (2) Predict; correct; on corrector failure undo and retry
// with h/4. (3) Error test; on failure undo, choose a smaller step (and
// maybe order) and retry; after three failures restart at order 1 with a
// fresh derivative and h/10. (4) On success update the history, test for a
// method switch, and every ialth steps choose a new order and step size.
void stoda(LsodaState& ls, int neq, double* y) {
    ls.kflag = 0;
    ls.told = ls.tn;
    int ncf = 0;
    ls.ierpj = 0;
    ls.iersl = 0;
    ls.jcur = 0;
    ls.icf = 0;
    StepWork w;
    const int n = ls.n;
    double* const* yh = ls.st.yh.data();
    const double* ewt = ls.st.ewt.data();
    double* savf = ls.st.savf.data();
    double* acor = ls.st.acor.data();

    bool newStepSize = false;  // h differs from hold: rescale first
    if (ls.jstart == 0) {
        startProblem(ls);
    } else if (ls.jstart == -1) {
        ls.ipup = ls.miter;
        ls.lmax = ls.maxord + 1;
        if (ls.ialth == 1) ls.ialth = 2;
        if (ls.meth != ls.mused) {
            cfode(ls, ls.meth);
            ls.ialth = ls.l;
            setCoefficients(ls);
        }
        newStepSize = ls.h != ls.hold;
    } else if (ls.jstart == -2) {
        newStepSize = ls.h != ls.hold;
    }
    if (newStepSize) {
        const double rh = ls.h / ls.hold;
        ls.h = ls.hold;
        rescale(ls, rh);
    }

    for (;;) {
        if (std::fabs(ls.rc - 1.0) > ls.ccmax) ls.ipup = ls.miter;
        if (ls.nst >= ls.nslp + ls.msbp) ls.ipup = ls.miter;
        ls.tn = ls.tn + ls.h;
        predict(ls);
        w.pnorm = vmnorm(n, yh[1], ewt);

        if (correct(ls, neq, y, w) == Corrector::failed) {
            ls.icf = 2;
            ++ncf;
            ls.rmax = 2.0;
            ls.tn = ls.told;
            unpredict(ls);
            if (ls.ierpj < 0 || ls.iersl < 0) {
                ls.kflag = -3;
                finish(ls);
                return;
            }
            if (std::fabs(ls.h) <= ls.hmin * 1.00001 || ncf == ls.mxncf) {
                ls.kflag = -2;
                finish(ls);
                return;
            }
            ls.ipup = ls.miter;
            rescaleAtLeastHmin(ls, 0.25);
            continue;
        }

        ls.jcur = 0;
        const double dsm = w.m == 0 ? w.del / ls.tesco[ls.nq][2] : vmnorm(n, acor, ewt) / ls.tesco[ls.nq][2];
        double rhup = 0.0;
        if (dsm <= 1.0) {
            ls.kflag = 0;
            ++ls.nst;
            ls.hu = ls.h;
            ls.nqu = ls.nq;
            ls.mused = ls.meth;
            for (int j = 1; j <= ls.l; ++j) rowAddScaled(yh[j], ls.el[j], acor, n);
            --ls.icount;
            double rh = 0.0;
            if (ls.icount < 0 && methodSwitch(ls, dsm, w, rh)) {
                rescaleAtLeastHmin(ls, rh);
                finishRescaled(ls);
                return;
            }
            --ls.ialth;
            if (ls.ialth != 0) {
                if (ls.ialth == 1 && ls.l != ls.lmax) { rowCopy(yh[ls.lmax], acor, n); }
                finishSuccess(ls);
                return;
            }
            if (ls.l != ls.lmax) {
                const double* ylast = yh[ls.lmax];
                for (int i = 1; i <= n; ++i) savf[i] = acor[i] - ylast[i];
                const double dup = vmnorm(n, savf, ewt) / ls.tesco[ls.nq][3];
                const double exup = 1.0 / (ls.l + 1);
                rhup = 1.0 / (1.4 * std::pow(dup, exup) + 0.0000014);
            }
        } else {
            --ls.kflag;
            ls.tn = ls.told;
            unpredict(ls);
            ls.rmax = 2.0;
            if (std::fabs(ls.h) <= ls.hmin * 1.00001) {
                ls.kflag = -1;
                finish(ls);
                return;
            }
            if (ls.kflag <= -3) {
                // Repeated failures: restart at order 1 from a fresh
                // derivative with h/10, until success or hmin.
                if (ls.kflag == -10) {
                    ls.kflag = -1;
                    finish(ls);
                    return;
                }
                double rh = 0.1;
                rh = maxv(ls.hmin / std::fabs(ls.h), rh);
                ls.h = ls.h * rh;
                rowCopy(y, yh[1], n);
                ls.f(neq, ls.tn, y, savf, ls.user);
                ++ls.nfe;
                for (int i = 1; i <= n; ++i) yh[2][i] = ls.h * savf[i];
                ls.ipup = ls.miter;
                ls.ialth = 5;
                if (ls.nq != 1) {
                    ls.nq = 1;
                    ls.l = 2;
                    setCoefficients(ls);
                }
                continue;
            }
        }

        int newq = ls.nq;
        double rh = 0.0;
        if (!chooseOrder(ls, dsm, rhup, w, newq, rh)) {
            finishSuccess(ls);
            return;
        }
        if (newq != ls.nq) {
            ls.nq = newq;
            ls.l = ls.nq + 1;
            setCoefficients(ls);
        }
        rescaleAtLeastHmin(ls, rh);
        if (ls.kflag == 0) {
            finishRescaled(ls);
            return;
        }
    }
}

}  // namespace enzolt
