// The integrator's calling interface: argument checks, the work storage,
// the first step size, the loop of steps up to the output time, output by
// interpolation, and the result codes and messages.
#include "lsoda/lsoda.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "lsoda/lsoda_state.h"

namespace enzolt {

namespace {

void say(LsodaState& ls, const char* text) {
    if (ls.trace) std::fputs(text, stdout);
}

template <typename... Args>
void say(LsodaState& ls, const char* format, Args... args) {
    if (ls.trace) std::printf(format, args...);
}

void publishStats(const LsodaState& ls, IntegratorStats& integ) {
    integ.tcur = ls.tn;
    integ.hu = ls.hu;
    integ.nst = ls.nst;
    integ.nfe = ls.nfe;
    integ.nje = ls.nje;
    integ.mused = ls.mused;
    integ.nqu = ls.nqu;
}

// End of a call on illegal input; the fifth and later consecutive ones also
// report an apparent infinite loop.
void illegalInput(LsodaState& ls, int* istate) {
    if (ls.illin >= 5) {
        say(ls, "\nlsoda -- repeated occurrence of illegal input\n");
        say(ls, "         run aborted.. apparent infinite loop");
    } else {
        ++ls.illin;
    }
    *istate = -3;
}

// One vector of len zero-filled elements; false when memory runs out.
template <typename T>
bool allocate(LsodaState& ls, std::vector<T>& v, int len, int& count) {
    if (ls.failAllocationAt != 0 && ++count == ls.failAllocationAt) {
        ls.failAllocationAt = 0;
        return false;
    }
    try {
        v.assign(static_cast<size_t>(len), T());
    } catch (const std::bad_alloc&) { return false; }
    return true;
}

// A row table of rows+1 entries (entry 0 unused) and its rows of len
// elements each; false when memory runs out.
bool allocateRows(LsodaState& ls, std::vector<double*>& table, std::vector<std::vector<double>>& owner, int rows,
                  int len, int& count) {
    if (!allocate(ls, table, rows + 1, count)) return false;
    try {
        owner.resize(static_cast<size_t>(rows) + 1);
    } catch (const std::bad_alloc&) { return false; }
    for (int j = 1; j <= rows; ++j) {
        if (!allocate(ls, owner[j], len, count)) return false;
        table[j] = owner[j].data();
    }
    return true;
}

template <typename T>
void freeVector(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// Frees the work storage; a later continuation call is refused as not
// initialised instead of reaching freed storage.
void releaseStorage(LsodaState& ls) {
    LsodaStorage& st = ls.st;
    freeVector(st.yh);
    freeVector(st.yhrow);
    freeVector(st.wm);
    freeVector(st.wmrow);
    freeVector(st.ewt);
    freeVector(st.savf);
    freeVector(st.acor);
    freeVector(st.ipvt);
    st.held = false;
    ls.init = 0;
    // A problem that ended on repeated tout = t calls must not make the first
    // call of the next problem illegal as well.
    ls.ntrep = 0;
}

// Work storage for nyh equations and lenyh history rows.
// Steps, in this order: history row table and rows, matrix row table and
// rows, ewt, savf, acor, ipvt; on any failure everything is freed.
bool allocateStorage(LsodaState& ls, int nyh, int lenyh) {
    LsodaStorage& st = ls.st;
    int count = 0;
    const bool ok = allocateRows(ls, st.yh, st.yhrow, lenyh, nyh + 1, count) &&
                    allocateRows(ls, st.wm, st.wmrow, nyh, nyh + 1, count) && allocate(ls, st.ewt, nyh + 1, count) &&
                    allocate(ls, st.savf, nyh + 1, count) && allocate(ls, st.acor, nyh + 1, count) &&
                    allocate(ls, st.ipvt, nyh + 1, count);
    if (!ok) {
        releaseStorage(ls);
        return false;
    }
    st.held = true;
    return true;
}

// First step size, unless given: h0^-2 = 1/(tol*w0^2) + tol*|f0|^2 with
// w0 = max(|t|, |tout|), tol a scalar tolerance between 100*eta and 1e-3
// and |f0| the weighted norm of the initial derivative. Returns false when
// tout is too close to t.
bool firstStepSize(LsodaState& ls, double t, double tout, int itol, const double* rtol, const double* atol,
                   const double* y, double& h0) {
    const int n = ls.n;
    const double tdist = std::fabs(tout - t);
    const double w0 = std::fmax(std::fabs(t), std::fabs(tout));
    if (tdist < 2.0 * ETA * w0) return false;
    double tol = rtol[1];
    if (itol > 2)
        for (int i = 1; i <= n; ++i) tol = std::fmax(tol, rtol[i]);
    if (!(tol > 0.0)) {
        double atoli = atol[1];
        for (int i = 1; i <= n; ++i) {
            if (itol == 2 || itol == 4) atoli = atol[i];
            const double ayi = std::fabs(y[i]);
            if (ayi != 0.0) tol = std::fmax(tol, atoli / ayi);
        }
    }
    tol = std::fmax(tol, 100.0 * ETA);
    tol = std::fmin(tol, 0.001);
    double sum = vmnorm(n, ls.st.yh[2], ls.st.ewt.data());
    sum = 1.0 / (tol * w0 * w0) + tol * (sum * sum);
    h0 = 1.0 / std::sqrt(sum);
    h0 = std::fmin(h0, tdist);
    h0 = std::copysign(h0, tout - t);
    return true;
}

// Loads ewt from the current history and inverts it; the index of the first
// weight that is not positive, or 0.
int loadWeights(LsodaState& ls) {
    double* ewt = ls.st.ewt.data();
    ewset(ls.n, ls.itol, ls.rtol, ls.atol, ls.st.yh[1], ewt);
    for (int i = 1; i <= ls.n; ++i) {
        if (ewt[i] <= 0.0) return i;
        ewt[i] = 1.0 / ewt[i];
    }
    return 0;
}

// Whether tn is at tcrit within roundoff.
bool atTcrit(LsodaState& ls) {
    const double hmx = std::fabs(ls.tn) + std::fabs(ls.h);
    return std::fabs(ls.tn - ls.tcrit) <= 100.0 * ETA * hmx;
}

// Shortens h so that the next step does not pass tcrit (nothing to do when
// it would not reach it); with reset a step core already under way
// (jstart >= 0) is told that h changed (jstart -2).
void boundStepByTcrit(LsodaState& ls, bool reset) {
    const double tnext = ls.tn + ls.h * (1.0 + 4.0 * ETA);
    if ((tnext - ls.tcrit) * ls.h <= 0.0) return;
    ls.h = (ls.tcrit - ls.tn) * (1.0 - 4.0 * ETA);
    if (reset && ls.jstart >= 0) ls.jstart = -2;
}

// Copies the current solution out.
void returnSolution(LsodaState& ls, double* y, double* t) {
    const double* y1 = ls.st.yh[1];
    for (int i = 1; i <= ls.n; ++i) y[i] = y1[i];
    *t = ls.tn;
}

// Checks and storage of a call with istate 1 or 3 (the optional inputs are
// re-read on both). Returns false on illegal input (istate set).
bool checkInputs(LsodaState& ls, int neq, double* t, double tout, int itol, const double* rtol, const double* atol,
                 int* istate, int iopt, int jt, int ml, int mu, int ixpr, int mxstep, int mxhnil, int mxordn,
                 int mxords, double& h0, double hmax, double hmin) {
    if (neq <= 0) {
        say(ls, "\nlsoda -- neq = %d is less than 1", neq);
        return false;
    }
    if (*istate == 3 && neq > ls.n) {
        say(ls, "\nlsoda -- istate = 3 and neq increased");
        return false;
    }
    ls.n = neq;
    if (itol < 1 || itol > 4) {
        say(ls, "\nlsoda -- itol = %d illegal", itol);
        return false;
    }
    if (iopt < 0 || iopt > 1) {
        say(ls, "\nlsoda -- iopt = %d illegal", iopt);
        return false;
    }
    if (jt == 3 || jt < 1 || jt > 5) {
        say(ls, "\nlsoda -- jt = %d illegal", jt);
        return false;
    }
    ls.jtyp = jt;
    if (jt > 2) {
        if (ml < 0 || ml >= neq) {
            say(ls, "\nlsoda -- _ml = %d not between 1 and neq", ml);
            return false;
        }
        if (mu < 0 || mu >= neq) {
            say(ls, "\nlsoda -- mu = %d not between 1 and neq", mu);
            return false;
        }
    }
    if (iopt == 0) {
        ls.ixpr = 0;
        ls.mxstep = 500;
        ls.mxhnil = 10;
        ls.hmxi = 0.0;
        ls.hmin = 0.0;
        if (*istate == 1) {
            h0 = 0.0;
            ls.mxordn = MAXORDN;
            ls.mxords = MAXORDS;
        }
    } else {
        if (ixpr < 0 || ixpr > 2) {
            say(ls, "\nlsoda -- ixpr = %d is illegal", ixpr);
            return false;
        }
        ls.ixpr = ixpr;
        if (mxstep < 0) {
            say(ls, "\nlsoda -- mxstep < 0");
            return false;
        }
        ls.mxstep = mxstep == 0 ? 500 : mxstep;
        if (mxhnil < 0) {
            say(ls, "\nlsoda -- mxhnil < 0");
            return false;
        }
        ls.mxhnil = mxhnil == 0 ? 10 : mxhnil;
        if (*istate == 1) {
            if (mxordn < 0) {
                say(ls, "\nlsoda -- mxordn = %d is less than 0", mxordn);
                return false;
            }
            ls.mxordn = mxordn == 0 ? MAXORDN : (mxordn < MAXORDN ? mxordn : MAXORDN);
            if (mxords < 0) {
                say(ls, "\nlsoda -- mxords = %d is less than 0", mxords);
                return false;
            }
            ls.mxords = mxords == 0 ? MAXORDS : (mxords < MAXORDS ? mxords : MAXORDS);
            if ((tout - *t) * h0 < 0.0) {
                say(ls, "\nlsoda -- tout = %g behind t = %g", tout, *t);
                say(ls, "\n         integration direction is given by %g", h0);
                return false;
            }
        }
        if (hmax < 0.0) {
            say(ls, "\nlsoda -- hmax < 0.");
            return false;
        }
        ls.hmxi = hmax > 0.0 ? 1.0 / hmax : 0.0;
        if (hmin < 0.0) {
            say(ls, "\nlsoda -- hmin < 0.");
            return false;
        }
        ls.hmin = hmin;
    }
    if (*istate == 1) {
        ls.meth = 1;
        ls.nyh = ls.n;
        ls.lenyh = 1 + (ls.mxordn > ls.mxords ? ls.mxordn : ls.mxords);
        if (ls.st.held) releaseStorage(ls);
        if (!allocateStorage(ls, ls.nyh, ls.lenyh)) {
            say(ls, "\nlsoda -- insufficient memory for your problem");
            return false;
        }
    }
    for (int i = 1; i <= ls.n; ++i) {
        const double rtoli = itol >= 3 ? rtol[i] : rtol[1];
        const double atoli = (itol == 2 || itol == 4) ? atol[i] : atol[1];
        if (rtoli < 0.0) {
            say(ls, "\nlsoda -- rtol = %g is less than 0.", rtoli);
            return false;
        }
        if (atoli < 0.0) {
            say(ls, "\nlsoda -- atol = %g is less than 0.", atoli);
            return false;
        }
    }
    return true;
}

// Start of a problem: counters, the first derivative into yh[2], the
// weights, the first step size (bounded by hmax) and yh[2] scaled by it.
// Returns false on illegal input.
bool startProblem(LsodaState& ls, double* y, double* t, double tout, int itask, double tcrit, double h0) {
    ls.tn = *t;
    ls.tsw = *t;
    ls.maxord = ls.mxordn;
    if (itask == 4 || itask == 5) {
        ls.tcrit = tcrit;
        if ((tcrit - tout) * (tout - *t) < 0.0) {
            say(ls, "\nlsoda -- itask = 4 or 5 and tcrit behind tout");
            return false;
        }
        if (h0 != 0.0 && (*t + h0 - tcrit) * h0 > 0.0) h0 = tcrit - *t;
    }
    ls.jstart = 0;
    ls.nhnil = 0;
    ls.nst = 0;
    ls.nje = 0;
    ls.nslast = 0;
    ls.hu = 0.0;
    ls.nqu = 0;
    ls.mused = 0;
    ls.miter = 0;
    ls.ccmax = 0.3;
    ls.maxcor = 3;
    ls.msbp = 20;
    ls.mxncf = 10;
    double* f0 = ls.st.yh[2];
    ls.f(ls.n, *t, y, f0, ls.user);
    ls.nfe = 1;
    double* y1 = ls.st.yh[1];
    for (int i = 1; i <= ls.n; ++i) y1[i] = y[i];
    ls.nq = 1;
    ls.h = 1.0;
    if (const int i = loadWeights(ls)) {
        say(ls, "\nlsoda -- ewt[%d] = %g <= 0.", i, ls.st.ewt[i]);
        return false;
    }
    if (h0 == 0.0 && !firstStepSize(ls, *t, tout, ls.itol, ls.rtol, ls.atol, y, h0)) {
        say(ls, "\nlsoda -- tout too close to t to start integration\n ");
        return false;
    }
    const double rh = std::fabs(h0) * ls.hmxi;
    if (rh > 1.0) h0 = h0 / rh;
    ls.h = h0;
    for (int i = 1; i <= ls.n; ++i) f0[i] = h0 * f0[i];
    return true;
}

// How a call ends after the checks.
enum class Exit { illegal, solution, interpolated, lastPoint };

// Continuation call with tout already passed: the solution at tout by
// interpolation; exit set to interpolated, or to illegal when intdy refuses.
void interpolateAtTout(LsodaState& ls, int itask, double tout, double* y, double* t, Exit& exit) {
    int iflag = 0;
    intdy(ls, tout, 0, y, &iflag);
    if (iflag != 0) {
        say(ls, "\nlsoda -- trouble from intdy, itask = %d, tout = %g", itask, tout);
        exit = Exit::illegal;
        return;
    }
    *t = tout;
    exit = Exit::interpolated;
}

// Continuation call: the stop conditions before any step. Returns true when
// the call ends here (exit set), false to go on stepping.
bool checkBeforeStep(LsodaState& ls, int itask, double tout, double tcrit, int istate, double* y, double* t, bool& hit,
                     Exit& exit) {
    ls.nslast = ls.nst;
    switch (itask) {
        case 1:
            if ((ls.tn - tout) * ls.h < 0.0) return false;
            interpolateAtTout(ls, itask, tout, y, t, exit);
            return true;
        case 2: return false;
        case 3: {
            const double tp = ls.tn - ls.hu * (1.0 + 100.0 * ETA);
            if ((tp - tout) * ls.h > 0.0) {
                say(ls, "\nlsoda -- itask = %d and tout behind tcur - hu", itask);
                exit = Exit::illegal;
                return true;
            }
            if ((ls.tn - tout) * ls.h < 0.0) return false;
            exit = Exit::solution;
            return true;
        }
        default: break;
    }
    ls.tcrit = tcrit;
    if ((ls.tn - tcrit) * ls.h > 0.0) {
        say(ls, "\nlsoda -- itask = 4 or 5 and tcrit behind tcur");
        exit = Exit::illegal;
        return true;
    }
    if (itask == 4) {
        if ((tcrit - tout) * ls.h < 0.0) {
            say(ls, "\nlsoda -- itask = 4 or 5 and tcrit behind tout");
            exit = Exit::illegal;
            return true;
        }
        if ((ls.tn - tout) * ls.h >= 0.0) {
            interpolateAtTout(ls, itask, tout, y, t, exit);
            return true;
        }
    }
    hit = atTcrit(ls);
    if (hit) {
        exit = Exit::solution;
        return true;
    }
    boundStepByTcrit(ls, istate == 2);
    return false;
}

// Steps until the task is done or a step fails.
// Steps of each pass: step limit of this call; weights from the current
// history; too-much-accuracy test; "t + h = t" warning; one core step;
// on success record a method switch, trace, and test the stop condition
// of the task.
Exit stepLoop(LsodaState& ls, double* y, double* t, double tout, int itask, int* istate, bool first, bool& hit) {
    for (;;) {
        if (!first) {
            if (ls.nst - ls.nslast >= ls.mxstep) {
                say(ls, "\nlsoda -- %d steps taken before reaching tout", ls.mxstep);
                *istate = -1;
                return Exit::lastPoint;
            }
            if (const int i = loadWeights(ls)) {
                say(ls, "\nlsoda -- ewt[%d] = %g <= 0.", i, ls.st.ewt[i]);
                *istate = -6;
                return Exit::lastPoint;
            }
        }
        first = false;
        double tolsf = ETA * vmnorm(ls.n, ls.st.yh[1], ls.st.ewt.data());
        if (tolsf > 0.01) {
            tolsf = tolsf * 200.0;
            if (ls.nst == 0) {
                say(ls, "\nlsoda -- at start of problem, too much accuracy");
                say(ls, "\n         requested for precision of machine,");
                say(ls, "\n         suggested scaling factor = %g", tolsf);
                return Exit::illegal;
            }
            say(ls, "\nlsoda -- at t = %g, too much accuracy requested", ls.tn);
            say(ls, "\n         for precision of machine, suggested");
            say(ls, "\n         scaling factor = %g", tolsf);
            *istate = -2;
            return Exit::lastPoint;
        }
        if (ls.tn + ls.h == ls.tn) {
            ++ls.nhnil;
            if (ls.nhnil <= ls.mxhnil) {
                say(ls, "\nlsoda -- warning..internal t = %g and h = %g are", ls.tn, ls.h);
                say(ls, "\n         such that in the machine, t + h = t on the next step");
                say(ls, "\n         solver will continue anyway.");
                if (ls.nhnil == ls.mxhnil) {
                    say(ls, "\nlsoda -- above warning has been issued %d times,", ls.nhnil);
                    say(ls, "\n         it will not be issued again for this problem");
                }
            }
        }
        // f always gets the number of equations in use, never a count that a
        // continuation call passed without the checks of istate 3.
        stoda(ls, ls.n, y);
        if (ls.kflag != 0) {
            say(ls, "\nlsoda -- at t = %g and step size h = %g, the", ls.tn, ls.h);
            if (ls.kflag == -1) {
                say(ls, "\n         error test failed repeatedly or");
                *istate = -4;
            } else {
                say(ls, "\n         corrector convergence failed repeatedly or");
                *istate = -5;
            }
            say(ls, "\n         with fabs(h) = hmin");
            return Exit::lastPoint;
        }
        ls.init = 1;
        if (ls.meth != ls.mused) {
            ls.tsw = ls.tn;
            ls.maxord = ls.meth == 2 ? ls.mxords : ls.mxordn;
            ls.jstart = -1;
            if (ls.ixpr != 0) {
                if (ls.meth == 2)
                    say(ls, "\nlsoda -- a switch to the stiff method has occurred");
                else
                    say(ls, "\nlsoda -- a switch to the nonstiff method has occurred");
                say(ls, "\n         at t = %g, tentative step size h = %g, step nst = %d", ls.tn, ls.h, ls.nst);
            }
        }
        if (ls.ixpr == 2) {
            say(ls, "\nmeth= %d,   order= %d,   nfe= %d,   nje= %d", ls.meth, ls.nq, ls.nfe, ls.nje);
            say(ls, "\nt= %20.15e,   h= %20.15e,   nst=%d", ls.tn, ls.h, ls.nst);
        }
        int iflag = 0;
        switch (itask) {
            case 1:
                if ((ls.tn - tout) * ls.h < 0.0) continue;
                intdy(ls, tout, 0, y, &iflag);
                *t = tout;
                return Exit::interpolated;
            case 2: return Exit::solution;
            case 3:
                if ((ls.tn - tout) * ls.h >= 0.0) return Exit::solution;
                continue;
            case 4:
                if ((ls.tn - tout) * ls.h >= 0.0) {
                    intdy(ls, tout, 0, y, &iflag);
                    *t = tout;
                    return Exit::interpolated;
                }
                hit = atTcrit(ls);
                if (hit) return Exit::solution;
                boundStepByTcrit(ls, true);
                continue;
            default: hit = atTcrit(ls); return Exit::solution;
        }
    }
}

// The whole call; lsoda() publishes the statistics after it.
// Steps: (A) check istate and itask, handle tout = t on a first call and
// calls before initialisation; (B, C) on istate 1 or 3 check the inputs and
// on istate 1 allocate and start the problem; (D) on continuation calls
// test the stop conditions; (E, F) step; (G, H) hand back the result.
void integrate(LsodaState& ls, OdeRhs f, int neq, double* y, double* t, double tout, int itol, const double* rtol,
               const double* atol, int itask, int* istate, int iopt, int jt, int ml, int mu, int ixpr, int mxstep,
               int mxhnil, int mxordn, int mxords, double tcrit, double h0, double hmax, double hmin) {
    if (*istate < 1 || *istate > 3) {
        say(ls, "\nlsoda -- illegal istate = %d", *istate);
        illegalInput(ls, istate);
        return;
    }
    if (itask < 1 || itask > 5) {
        say(ls, "\nlsoda -- illegal itask = %d", itask);
        illegalInput(ls, istate);
        return;
    }
    if (*istate == 1) {
        ls.init = 0;
        if (tout == *t) {
            ++ls.ntrep;
            if (ls.ntrep < 5) return;
            say(ls, "\nlsoda -- repeated calls with istate = 1 and tout = t");
            say(ls, "\n         run aborted.. apparent infinite loop");
            illegalInput(ls, istate);
            return;
        }
    } else if (ls.init == 0) {
        say(ls, "\nlsoda -- istate > 1 but lsoda not initialized");
        illegalInput(ls, istate);
        return;
    }
    ls.f = f;
    ls.itol = itol;
    ls.rtol = rtol;
    ls.atol = atol;
    bool first = false;
    bool hit = false;
    Exit exit = Exit::illegal;
    bool done = false;
    if (*istate != 2) {
        ls.ntrep = 0;
        if (!checkInputs(ls, neq, t, tout, itol, rtol, atol, istate, iopt, jt, ml, mu, ixpr, mxstep, mxhnil, mxordn,
                         mxords, h0, hmax, hmin)) {
            illegalInput(ls, istate);
            return;
        }
        if (*istate == 1) {
            if (!startProblem(ls, y, t, tout, itask, tcrit, h0)) {
                illegalInput(ls, istate);
                return;
            }
            first = true;
        } else {
            ls.jstart = -1;
            if (ls.n < ls.nyh)
                for (int j = ls.l + 1; j <= ls.maxord + 1; ++j)
                    for (int i = 1; i <= ls.nyh; ++i) ls.st.yh[j][i] = 0.0;
        }
    }
    if (!first) done = checkBeforeStep(ls, itask, tout, tcrit, *istate, y, t, hit, exit);
    if (!done) exit = stepLoop(ls, y, t, tout, itask, istate, first, hit);
    switch (exit) {
        case Exit::illegal: illegalInput(ls, istate); return;
        case Exit::solution:
            returnSolution(ls, y, t);
            if ((itask == 4 || itask == 5) && hit) *t = ls.tcrit;
            *istate = 2;
            break;
        case Exit::interpolated: *istate = 2; break;
        case Exit::lastPoint: returnSolution(ls, y, t); break;
    }
    ls.illin = 0;
}

}  // namespace

void lsoda(LsodaContext& c, OdeRhs f, int neq, double* y, double* t, double tout, int itol, const double* rtol,
           const double* atol, int itask, int* istate, int iopt, int jt, int ml, int mu, int ixpr, int mxstep,
           int mxhnil, int mxordn, int mxords, double tcrit, double h0, double hmax, double hmin) {
    c.ls.user = c.user;
    integrate(c.ls, f, neq, y, t, tout, itol, rtol, atol, itask, istate, iopt, jt, ml, mu, ixpr, mxstep, mxhnil, mxordn,
              mxords, tcrit, h0, hmax, hmin);
    publishStats(c.ls, c.integ);
}

void setIntegratorTrace(LsodaContext& c, int flag) { c.ls.trace = flag; }

void setIntegratorStepLimit(LsodaContext& c, int mxstep) { c.ls.mxstep = mxstep < 1 ? 1 : mxstep; }

void releaseIntegratorStorage(LsodaContext& c) { releaseStorage(c.ls); }

void lsodaFailAllocationAt(LsodaContext& c, int k) { c.ls.failAllocationAt = k; }

}  // namespace enzolt
