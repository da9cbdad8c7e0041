// The two integration drivers: the time course (dynamic) and the integration
// towards a steady state (int_to_ss). Both run the integrator the same way.
#include "drivers/dynamic.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "base/console.h"
#include "base/runstate.h"
#include "base/sink.h"
#include "lsoda/lsoda.h"
#include "rates/rates.h"
#include "model/model.h"
#include "columns/datafile.h"
#include "drivers/eventdriver.h"
#include "drivers/methodtext.h"

namespace enzolt {

namespace {

constexpr int NVEC = MAXMET + 1;  // 1-based vectors of the integrator

// Frees the vectors.
void freeVectors(DriversContext& dc) { dc.vec = DriverVectors{}; }

// Creates the vectors and sets the tolerances of positions 1..nint.
// false when memory runs out.
bool allocateVectors(DriversContext& dc) {
    try {
        dc.vec.y.assign(NVEC, 0.0);
        dc.vec.rtol.assign(NVEC, 0.0);
        dc.vec.atol.assign(NVEC, 0.0);
    } catch (const std::bad_alloc&) {
        freeVectors(dc);
        return false;
    }
    for (int k = 1; k <= dc.model.nint; ++k) {
        dc.vec.rtol[static_cast<size_t>(k)] = dc.model.reltol;
        dc.vec.atol[static_cast<size_t>(k)] = dc.model.abstol;
    }
    return true;
}

// Fixed texts of one driver's failure messages (characters, not pointers: the
// records need no relocation and stay read-only).
struct DriverTexts {
    char accuracy[72];       // "too much accuracy" first line
    char precision[72];      // and its second line
    char illegal[72];        // integrator result -3
    char istate[72];         // any other negative result
    char concentration[72];  // one concentration after "illegal data" under tracing
    bool named;              // the concentration line carries the metabolite name
};

const DriverTexts dynamicTexts = {
    "\n  * dynamic() - fatal error: too much accuracy requested for",
    "\n                             this computer's precision\n",
    "\n  * dynamic() - fatal error: illegal data\n",
    "\n  * dynamic() - fatal error: istate = %d\n",
    "\n%-.8le",
    false,
};

const DriverTexts intToSsTexts = {
    "\n  * int_to_ss() - fatal error: too much accuracy requested for",
    "\n                               this computer's precision\n",
    "\n  * int_to_ss() - fatal error: illegal data\n",
    "\n  * int_to_ss() - fatal error: istate = %d\n",
    "\nx[%s] = %-.8le",
    true,
};

// The integrator's progress after a call that reached its output time.
void printProgressLine(DriversContext& dc, double t) {
    std::printf("\n%1d%s %s, hu=%.2le, t=%.2le, tcur=%.2le, s %-4d, f %-4d, j %-4d", dc.integ.nqu,
                orderSuffix(dc.integ.nqu), methodName(dc.integ.mused), dc.integ.hu, t, dc.integ.tcur, dc.integ.nst,
                dc.integ.nfe, dc.integ.nje);
}

// Integrator loop state of one driver call.
struct Advance {
    int istate = 1;          // 1 until a call returns 2; 3 after a -1 result
    int mxstep = 1000;       // 2000 once a call has run out of steps
    double tlast = 0.0;      // time of the last successful return
    double step = 0.0;       // dynamic: output interval added to tout
    bool geometric = false;  // int_to_ss: tout is multiplied by 10
    long stepBound = 0;      // total steps of the driver call; 0 unbounded
    bool events = false;     // dynamic: the model's events run with it
    const DriverTexts* texts = nullptr;
};

// Prints the messages of a failed integrator call; returns the driver result.
int reportIntegratorFailure(DriversContext& dc, const Advance& a, double t) {
    const DriverTexts& m = *a.texts;
    switch (a.istate) {
        case -2:
            std::printf("%s", m.accuracy);
            std::printf("%s", m.precision);
            return 3;
        case -3:
            std::printf("%s", m.illegal);
            if (dc.model.opt_trace) {
                printProgressLine(dc, t);
                for (int k = 0; k < dc.model.nint; ++k) {
                    if (m.named)
                        std::printf(m.concentration, dc.model.metname[k].c_str(), dc.model.x[k]);
                    else
                        std::printf(m.concentration, dc.model.x[k]);
                }
            }
            return 4;
        default: std::printf(m.istate, a.istate); return 5;
    }
}

// The step limit of the next integrator call: mxstep, or fewer when the
// driver's total bound leaves fewer; 0 when the bound is spent. A continuation
// call keeps the limit it was started with unless it is told otherwise, so
// a lowered limit is passed on before such a call.
int callStepLimit(DriversContext& dc, const Advance& a) {
    if (a.stepBound <= 0) return a.mxstep;
    const long used = a.istate == 1 ? 0 : dc.integ.nst;
    const long left = a.stepBound - used;
    if (left <= 0) return 0;
    if (left >= a.mxstep) return a.mxstep;
    if (a.istate == 2) setIntegratorStepLimit(dc, static_cast<int>(left));
    return static_cast<int>(left);
}

}  // namespace

void movedTimeText(const Model& model, std::array<char, MOVED_TIME_TEXT>& out) {
    std::snprintf(
        out.data(), out.size(),
        "output time %g moved to %g: more than %d integrator steps were needed; later times follow from there",
        model.moved_first_from, model.moved_first_to, model.moved_first_steps);
}

namespace {

// A time-course output time moved from requested to reached: counted, the
// first one kept with the step limit of the call, the sink told.
void noteMovedTime(DriversContext& dc, const Advance& a, double requested, double reached) {
    Model& model = dc.model;
    if (model.moved_times++ == 0) {
        model.moved_first_from = requested;
        model.moved_first_to = reached;
        model.moved_first_steps = a.mxstep;
    }
    runSink(dc).outputTimeMoved(requested, reached);
}

// Runs the integrator until it returns 2 (the output time reached).
//   1. call with istate 1 (first call, or while calls return 1), 3 after a
//      -1 result, else 2;
//   2. on 1 or 2: remember t, progress line under tracing, move tout on
//      (end on 2);
//   3. on -1: go back to the point reached (tout = tcur; the time course
//      counts the moved output time), continue with istate 3 and 2000 steps;
//      when the point reached is less than a millionth of the way to tout,
//      fail as on any other result;
//   4. on any other result: print the failure; return 3, 4 or 5.
// Before each call: the step limit left by the driver's total bound; when it
// is spent, fail as on a -1 result (return 5).
// Returns 0 when the output time was reached.
int advance(DriversContext& dc, Advance& a, double& t) {
    double* y = dc.vec.y.data();
    dc.user = static_cast<RatesContext*>(&dc);  // what integratorRhs takes it for
    LsodaOptions o;
    o.rtol = dc.vec.rtol.data();
    o.atol = dc.vec.atol.data();
    o.mxordn = dc.model.adams_maxord;
    o.mxords = dc.model.bdf_maxord;
    for (;;) {
        o.mxstep = callStepLimit(dc, a);
        if (o.mxstep == 0) {
            a.istate = -1;
            return reportIntegratorFailure(dc, a, t);
        }
        if (a.events)
            lsodaWithEvents(dc, integratorRhs, dc.model.nint, y, &t, dc.tout, &a.istate, o);
        else
            lsoda(dc, integratorRhs, dc.model.nint, y, &t, dc.tout, &a.istate, o);
        if (a.istate == 1 || a.istate == 2) {
            a.tlast = t;
            if (dc.model.opt_trace) printProgressLine(dc, t);
            dc.tout = a.geometric ? 10.0 * dc.tout : dc.tout + a.step;
            if (a.istate == 2) return 0;
        } else if (a.istate == -1) {
            // A call that spent all its steps on less than a millionth of the
            // way to its output time is creeping towards a singularity: the
            // recovery would go on without end, so the integration fails.
            if (!(dc.integ.tcur - a.tlast > 1e-6 * std::fabs(dc.tout - a.tlast)))
                return reportIntegratorFailure(dc, a, t);
            if (!a.geometric && dc.model.keep_output_times == 0) noteMovedTime(dc, a, dc.tout, dc.integ.tcur);
            if (a.geometric || dc.model.keep_output_times == 0) dc.tout = dc.integ.tcur;
            t = a.tlast;
            a.istate = 3;
            a.mxstep = 2000;
        } else {
            return reportIntegratorFailure(dc, a, t);
        }
    }
}

// Loads y[1..nmetab] from the concentrations c[0..nmetab-1].
void loadState(DriversContext& dc, const Vector45d& c) {
    for (int k = 0; k < dc.model.nmetab; ++k) dc.vec.y[static_cast<size_t>(k) + 1] = c[k];
}

// Copies the integrated internal concentrations back into x.
void takeState(DriversContext& dc) {
    for (int k = 0; k < dc.model.nint; ++k) dc.model.x[k] = dc.vec.y[static_cast<size_t>(k) + 1];
}

// Statistics of the finished integration.
void keepStatistics(DriversContext& dc) {
    dc.model.stat_nst = dc.integ.nst;
    dc.model.stat_nfe = dc.integ.nfe;
    dc.model.stat_nje = dc.integ.nje;
}

// The running time counter of a time course. It is drawn only when standard
// error is a terminal, and at most once in every 50 ms there: a time that
// comes sooner is kept and drawn before the counter is cleared, so the last
// output time is always the last one shown.
class TimeCounter {
  public:
    explicit TimeCounter(const DriversContext& c) : dc(c), on_(!dc.model.opt_trace && errorIsTerminal(dc.console)) {}

    // Output time t reached.
    void show(double t) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && now - last_ < redrawInterval) {
            pending_ = t;
            hasPending_ = true;
            return;
        }
        draw(t);
        last_ = now;
    }

    // The time course ended: the last output time, then 13 blanks over it,
    // the cursor back at the saved position.
    void clear() {
        if (!on_) return;
        if (hasPending_) draw(pending_);
        setCursor(dc.console, dc.run.savedCursorColumn, dc.run.savedCursorRow);
        std::fprintf(stderr, "%13s", "");
        setCursor(dc.console, dc.run.savedCursorColumn, dc.run.savedCursorRow);
    }

  private:
    static constexpr std::chrono::milliseconds redrawInterval{50};

    void draw(double t) {
        setCursor(dc.console, dc.run.savedCursorColumn, dc.run.savedCursorRow);
        std::fprintf(stderr, "%-.2le s", t);
        drawn_ = true;
        hasPending_ = false;
    }

    const DriversContext& dc;
    bool on_;
    bool drawn_ = false;
    bool hasPending_ = false;
    double pending_ = 0.0;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

// Steps: vectors; tolerances, t = tout = 0, output interval tend/npoints;
// open the time-course file for appending; leading titles; load y from x,
// save the cursor; per output time while t <= tend: data line, the time
// counter (on a terminal), advance, state back into x; then the final data
// line one interval past tend, trailing titles, the empty line of scans,
// close; clear the counter; statistics.
int dynamic(DriversContext& dc) {
    if (!allocateVectors(dc)) {
        std::printf("\n  * dynamic - fatal error: out of memory\n");
        return 1;
    }
    Advance a;
    a.step = dc.model.tend / dc.model.npoints;
    a.texts = &dynamicTexts;
    dc.model.moved_times = 0;
    double t = 0.0;
    dc.tout = 0.0;
    enzolt::RunSink& sink = runSink(dc);
    std::FILE* f = sink.open(enzolt::OutputFile::timeCourse, dc.run.dynfile.c_str(), "a");
    if (!f) {
        std::printf("\n  * dynamic() - fatal error: couldn't open file %s\n", dc.run.dynfile.c_str());
        freeVectors(dc);
        return 2;
    }
    if (dc.model.dat_titles == 0) writeDynTitles(dc.model, f);
    loadState(dc, dc.model.x);
    a.events = dc.model.events.present;
    if (a.events && startEventRun(dc, dc.vec.y.data()) != 0) {
        std::printf("\n  * dynamic - fatal error: out of memory\n");
        freeVectors(dc);
        sink.close(enzolt::OutputFile::timeCourse, f);
        return 1;
    }
    getCursor(dc.console, dc.run.savedCursorColumn, dc.run.savedCursorRow);
    setIntegratorTrace(dc, dc.model.opt_trace);
    TimeCounter counter(dc);
    while (t <= dc.model.tend) {
        writeDynLine(dc, dc.dynLine, f, t, dc.model.x.data());
        sink.timePoint(t, dc.model.x.data(), dc.model.nint);
        counter.show(t);
        const int r = std::ferror(f) ? 6 : advance(dc, a, t);
        if (r != 0) {
            freeVectors(dc);
            releaseIntegratorStorage(dc);
            sink.close(enzolt::OutputFile::timeCourse, f);
            return r;
        }
        takeState(dc);
    }
    releaseIntegratorStorage(dc);
    writeDynLine(dc, dc.dynLine, f, t, dc.model.x.data());
    sink.timePoint(t, dc.model.x.data(), dc.model.nint);
    if (dc.model.dat_titles == 1) writeDynTitles(dc.model, f);
    if (dc.model.scan_mode != 0) std::fputc('\n', f);
    sink.close(enzolt::OutputFile::timeCourse, f);
    counter.clear();
    freeVectors(dc);
    keepStatistics(dc);
    return 0;
}

// Steps: vectors; tolerances, t = 0; start from x0 at tout = 1e-4 when no
// time course ran, else from x with the tout the time course left; while the
// largest internal derivative is above ssres and t <= tend: advance
// (tout x 10), state back into x, mass balances, their maximum norm; then
// release the integrator, statistics.
int int_to_ss(DriversContext& dc) {
    if (!allocateVectors(dc)) {
        std::printf("\n  * int_to_ss() - fatal error: out of memory\n");
        return 1;
    }
    Advance a;
    a.geometric = true;
    a.stepBound = dc.fallbackStepLimit;
    a.texts = &intToSsTexts;
    double t = 0.0;
    if (dc.model.opt_dyn == 0) {
        dc.tout = 1e-4;
        loadState(dc, dc.model.x0);
    } else {
        loadState(dc, dc.model.x);
    }
    setIntegratorTrace(dc, dc.model.opt_trace);
    double err = 1e308;
    while (err > dc.model.ssres && t <= dc.model.tend) {
        const int r = advance(dc, a, t);
        if (r != 0) {
            freeVectors(dc);
            releaseIntegratorStorage(dc);
            return r;
        }
        takeState(dc);
        computeMassBalances(dc, dc.model.x.data());
        err = 0.0;
        for (int i = 0; i < dc.model.nint; ++i) err = std::max(err, std::fabs(dc.model.dxdt[i]));
    }
    releaseIntegratorStorage(dc);
    freeVectors(dc);
    keepStatistics(dc);
    return 0;
}

}  // namespace enzolt
