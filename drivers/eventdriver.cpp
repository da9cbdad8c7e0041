// The event driver. Each integrator step is searched for the instants where a
// trigger changes: the comparisons of the triggers (left side minus right
// side) are evaluated at the step's end from the integrator's interpolation,
// and a comparison whose truth changed over the step is bracketed by the
// Illinois variant of the secant method down to 100 u (|t| + |h|); the
// instant is the right end of the bracket, just past the crossing, where
// every comparison that changed within it is seen together. Output times and
// the due times of delayed executions split the searched stretches, so an
// event at an output time is executed before that line is written.

#include "drivers/eventdriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "model/events.h"
#include "model/model.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

constexpr double UNIT_ROUNDOFF = 2.220446049250313e-16;
constexpr int MAX_SECANT_STEPS = 60;   // then halving only
constexpr int DELAYED_PER_EVENT = 64;  // room in the queue of delayed executions
constexpr int EVENT_FAILED = -8;       // istate of a call ended by the events

// The integrator of one call, for interpolation and steps.
struct Integrator {
    OdeRhs f;
    int neq;
    const LsodaOptions* o;
};

EventSection& section(DriversContext& dc) { return dc.model.events; }
EventRun& run(DriversContext& dc) { return dc.model.events.run; }

int leafCount(DriversContext& dc) { return static_cast<int>(section(dc).leaves.size()); }
int eventCount(DriversContext& dc) { return static_cast<int>(section(dc).events.size()); }
std::size_t maxSets(DriversContext& dc) {
    std::size_t n = 1;
    for (const EventDefinition& e : section(dc).events) n = std::max(n, e.sets.size());
    return n;
}

void keepSegmentStats(DriversContext& dc) {
    EventRun& r = run(dc);
    r.segNst = dc.integ.nst;
    r.segNfe = dc.integ.nfe;
    r.segNje = dc.integ.nje;
}

// integ gets the statistics of the finished segments added to the current one.
void publishSums(DriversContext& dc) {
    const EventRun& r = run(dc);
    dc.integ.nst = static_cast<int>(r.segNst + r.nst);
    dc.integ.nfe = static_cast<int>(r.segNfe + r.nfe);
    dc.integ.nje = static_cast<int>(r.segNje + r.nje);
}

void callIntegrator(DriversContext& dc, const Integrator& in, double* y, double* t, double tout, int* istate,
                    int itask) {
    LsodaOptions o = *in.o;
    o.itask = itask;
    lsoda(dc, in.f, in.neq, y, t, tout, istate, o);
    keepSegmentStats(dc);
}

// The external metabolites of conc (1-based) from the model.
void fillExternal(DriversContext& dc, std::vector<double>& conc) {
    for (int m = dc.model.nint; m < dc.model.nmetab; ++m) conc[Idx(m) + 1] = dc.model.x[Idx(m)];
}

// The state at t (within the last step) into conc.
void interpolate(DriversContext& dc, const Integrator& in, double t, std::vector<double>& conc) {
    int istate = 2;
    double tt = t;
    callIntegrator(dc, in, conc.data(), &tt, t, &istate, 1);
    fillExternal(dc, conc);
}

// The state at the end of the last step, which y holds since that step, into conc.
void stepSolution(DriversContext& dc, const double* y, std::vector<double>& conc) {
    for (int k = 1; k <= dc.model.nint; ++k) conc[Idx(k)] = y[k];
    fillExternal(dc, conc);
}

// ---- triggers and leaves

bool triggerAt(DriversContext& dc, int e, const EventPoint& p) {
    const EventSection& s = section(dc);
    return evaluateEventNode(s.nodes, s.events[Idx(e)].trigger, p) != 0.0;
}

// Leaf functions and truths of the searched leaves at point p.
void leavesAt(DriversContext& dc, const EventPoint& p, std::vector<double>& g, std::vector<char>& truth) {
    const EventSection& s = section(dc);
    for (int i = 0; i < leafCount(dc); ++i) {
        const EventLeaf& l = s.leaves[Idx(i)];
        if (!l.searched) continue;
        g[Idx(i)] = eventLeafValue(s.nodes, l.node, p);
        truth[Idx(i)] = eventLeafTruth(s.nodes, l.node, g[Idx(i)]) ? 1 : 0;
    }
}

// After a restart at p: the leaves' start values; a leaf at zero waits.
void startLeaves(DriversContext& dc, const EventPoint& p) {
    EventRun& r = run(dc);
    leavesAt(dc, p, r.g0, r.s0);
    for (int i = 0; i < leafCount(dc); ++i) r.active[Idx(i)] = r.g0[Idx(i)] != 0.0 ? 1 : 0;
}

// Whether an active searched leaf changed its truth between the points of (s0) and (s).
bool changedLeaf(DriversContext& dc, const std::vector<char>& s) {
    const EventRun& r = run(dc);
    for (int i = 0; i < leafCount(dc); ++i)
        if (section(dc).leaves[Idx(i)].searched && r.active[Idx(i)] && s[Idx(i)] != r.s0[Idx(i)]) return true;
    return false;
}

// A waiting leaf that has left zero at the point of g is searched from now
// on: its truth at zero stands at the left end of the bracket.
void activateLeftZero(DriversContext& dc, const std::vector<double>& g) {
    EventRun& r = run(dc);
    for (int i = 0; i < leafCount(dc); ++i)
        if (g[Idx(i)] != 0.0) r.active[Idx(i)] = 1;
}

// The secant point of the bracket [x0, x1] over the changed leaf whose root
// estimate lies furthest left, the left value weighted by alpha; the middle
// when no leaf gives one.
double secantPoint(DriversContext& dc, double x0, double x1, double alpha) {
    const EventRun& r = run(dc);
    double best = -1.0, x2 = 0.5 * (x0 + x1);
    for (int i = 0; i < leafCount(dc); ++i) {
        if (!section(dc).leaves[Idx(i)].searched || !r.active[Idx(i)] || r.s1[Idx(i)] == r.s0[Idx(i)]) continue;
        const double g0 = alpha * r.g0[Idx(i)], g1 = r.g1[Idx(i)];
        if (g0 == g1 || std::signbit(g0) == std::signbit(g1)) continue;
        const double frac = std::fabs(g1 / (g1 - g0));
        if (frac > best) {
            best = frac;
            x2 = x1 - (x1 - x0) * frac;
        }
    }
    return x2;
}

// The Illinois search of [x0, x1] (the leaves at x0 in g0/s0, at x1 in g1/s1,
// some truth changed between them). Returns the right end of the final
// bracket, with the leaves there in g1/s1.
double illinois(DriversContext& dc, const Integrator& in, double x0, double x1, double h) {
    EventRun& r = run(dc);
    const double tol = 100.0 * UNIT_ROUNDOFF * (std::fabs(x1) + std::fabs(h));
    double alpha = 1.0;
    int last = 0;
    for (int k = 0; x1 - x0 > tol; ++k) {
        double x2 = k < MAX_SECANT_STEPS ? secantPoint(dc, x0, x1, alpha) : 0.5 * (x0 + x1);
        x2 = std::min(std::max(x2, x0 + 0.5 * tol), x1 - 0.5 * tol);
        interpolate(dc, in, x2, r.conc2);
        leavesAt(dc, EventPoint{x2, r.conc2.data()}, r.g2, r.s2);
        if (changedLeaf(dc, r.s2)) {
            x1 = x2;
            r.g1.swap(r.g2);
            r.s1.swap(r.s2);
            alpha = last == 1 ? 0.5 * alpha : 1.0;
            last = 1;
        } else {
            x0 = x2;
            r.g0.swap(r.g2);
            r.s0.swap(r.s2);
            alpha = last == 2 ? 2.0 * alpha : 1.0;
            last = 2;
        }
    }
    return x1;
}

// ---- executions

// The values of event e's assignments at p into out.
void assignmentValues(DriversContext& dc, int e, const EventPoint& p, double* out) {
    const EventSection& s = section(dc);
    const EventDefinition& d = s.events[Idx(e)];
    for (std::size_t j = 0; j < d.sets.size(); ++j) out[j] = evaluateEventNode(s.nodes, d.sets[j].value, p);
}

// A free slot of the queue, -1 when it is full.
int freeSlot(DriversContext& dc) {
    const EventRun& r = run(dc);
    for (std::size_t k = 0; k < r.queue.size(); ++k)
        if (r.queue[k].event < 0) return static_cast<int>(k);
    return -1;
}

// Event e triggered at p: its execution queued at p.t + delay, with its
// values unless they are computed when it executes.
void triggered(DriversContext& dc, int e, const EventPoint& p) {
    EventRun& r = run(dc);
    const EventDefinition& d = section(dc).events[Idx(e)];
    const int k = freeSlot(dc);
    if (k < 0) {
        r.error = 2;
        return;
    }
    PendingEvent& q = r.queue[Idx(k)];
    q.time = p.t + d.delay;
    q.event = e;
    q.order = r.order++;
    q.values = d.atExecution ? -1 : static_cast<int>(Idx(k) * maxSets(dc));
    if (q.values >= 0) assignmentValues(dc, e, p, &r.pool[Idx(q.values)]);
}

// Transient executions of e still waiting are dropped.
void dropTransient(DriversContext& dc, int e) {
    if (!section(dc).events[Idx(e)].transient) return;
    for (PendingEvent& q : run(dc).queue)
        if (q.event == e) q.event = -1;
}

// The triggers at p against their last values: false to true queues an
// execution, true to false drops a transient one.
void updateTriggers(DriversContext& dc, const EventPoint& p) {
    EventRun& r = run(dc);
    for (int e = 0; e < eventCount(dc); ++e) {
        const bool now = triggerAt(dc, e, p);
        if (now && !r.trigger[Idx(e)]) triggered(dc, e, p);
        if (!now && r.trigger[Idx(e)]) dropTransient(dc, e);
        r.trigger[Idx(e)] = now ? 1 : 0;
    }
}

// The execution due at t to run next: highest priority, then file order,
// then queue order; -1 when none is due.
int nextDue(DriversContext& dc, double t) {
    const EventRun& r = run(dc);
    const EventSection& s = section(dc);
    int best = -1;
    for (std::size_t k = 0; k < r.queue.size(); ++k) {
        const PendingEvent& q = r.queue[k];
        if (q.event < 0 || q.time > t) continue;
        if (best < 0) {
            best = static_cast<int>(k);
            continue;
        }
        const PendingEvent& b = r.queue[Idx(best)];
        const double pq = s.events[Idx(q.event)].priority, pb = s.events[Idx(b.event)].priority;
        if (pq > pb || (pq == pb && (q.event < b.event || (q.event == b.event && q.order < b.order))))
            best = static_cast<int>(k);
    }
    return best;
}

// Executes queue slot k at p: all values first, then the assignments.
void execute(DriversContext& dc, int k, double* conc, double t) {
    EventRun& r = run(dc);
    PendingEvent& q = r.queue[Idx(k)];
    const EventDefinition& d = section(dc).events[Idx(q.event)];
    double* v = r.values.data();
    if (q.values >= 0) {
        for (std::size_t j = 0; j < d.sets.size(); ++j) v[j] = r.pool[Idx(q.values) + j];
    } else {
        assignmentValues(dc, q.event, EventPoint{t, conc}, v);
    }
    for (std::size_t j = 0; j < d.sets.size(); ++j) {
        const EventAssignment& a = d.sets[j];
        if (a.met >= 0) {
            conc[Idx(a.met) + 1] = v[j];
            if (a.met >= dc.model.nint) dc.model.x[Idx(a.met)] = v[j];
        } else {
            *a.constant = v[j];
        }
    }
    r.executed.emplace_back(t, q.event);
    q.event = -1;
    r.changed = true;
}

// One event instant at t with the state conc: triggers, then the due
// executions one at a time until none is left, the triggers taken again
// after each. Returns whether the state changed.
bool instant(DriversContext& dc, double t, std::vector<double>& conc) {
    EventRun& r = run(dc);
    r.changed = false;
    const EventPoint p{t, conc.data()};
    updateTriggers(dc, p);
    for (int rounds = 0; r.error == 0; ++rounds) {
        const int k = nextDue(dc, t);
        if (k < 0) break;
        if (rounds >= EVENT_MAX_ROUNDS) {
            r.error = 1;
            break;
        }
        execute(dc, k, conc.data(), t);
        updateTriggers(dc, p);
    }
    return r.changed;
}

// The earliest due time of a delayed execution, or +infinity.
double nextQueued(DriversContext& dc) {
    double t = HUGE_VAL;
    for (const PendingEvent& q : run(dc).queue)
        if (q.event >= 0) t = std::min(t, q.time);
    return t;
}

// The message of an instant that ended the course; istate := EVENT_FAILED.
void reportEventFailure(DriversContext& dc, double t, int* istate) {
    if (run(dc).error == 1)
        std::printf("\n  * dynamic() - fatal error: the events at t = %.6le did not settle in %d rounds\n", t,
                    EVENT_MAX_ROUNDS);
    else if (run(dc).error == 3)
        std::printf(
            "\n  * dynamic() - fatal error: the events at t = %.6le follow each other %d times without the "
            "time advancing\n",
            t, EVENT_MAX_ROUNDS);
    else
        std::printf("\n  * dynamic() - fatal error: more than %d delayed executions of an event are waiting\n",
                    DELAYED_PER_EVENT);
    *istate = EVENT_FAILED;
}

// Restart from the state in conc at t: y gets it, the integration starts anew.
// Restarts that follow each other without the time advancing beyond the
// search's resolution (events that undo what lets them trigger at once)
// end the course after EVENT_MAX_ROUNDS of them.
void restartAt(DriversContext& dc, double t, const std::vector<double>& conc, double* y) {
    EventRun& r = run(dc);
    const double still = 1000.0 * 100.0 * UNIT_ROUNDOFF * (std::fabs(t) + std::fabs(dc.integ.hu));
    r.stalled = r.restarted && t - r.te <= still ? r.stalled + 1 : 0;
    r.restarted = true;
    if (r.stalled >= EVENT_MAX_ROUNDS) r.error = 3;
    for (int k = 1; k <= dc.model.nint; ++k) y[k] = conc[Idx(k)];
    r.ySolution = false;
    r.nst += r.segNst;
    r.nfe += r.segNfe;
    r.nje += r.segNje;
    r.segNst = r.segNfe = r.segNje = 0.0;
    r.restart = true;
    r.te = t;
    r.ta = t;
    startLeaves(dc, EventPoint{t, conc.data()});
}

// Searches [r.ta, tstop] of the last step; an instant that changes the
// state restarts the integration. Returns the instant's time when one
// changed the state, else tstop (the stretch searched without change).
double searchStretch(DriversContext& dc, const Integrator& in, double tstop, double* y) {
    EventRun& r = run(dc);
    const double h = dc.integ.hu;
    while (r.ta < tstop) {
        if (tstop == dc.integ.tcur && r.ySolution)
            stepSolution(dc, y, r.conc);
        else
            interpolate(dc, in, tstop, r.conc);
        leavesAt(dc, EventPoint{tstop, r.conc.data()}, r.g1, r.s1);
        activateLeftZero(dc, r.g1);
        if (!changedLeaf(dc, r.s1)) {
            r.g0.swap(r.g1);
            r.s0.swap(r.s1);
            r.ta = tstop;
            break;
        }
        const double te = illinois(dc, in, r.ta, tstop, h);
        interpolate(dc, in, te, r.conc);
        if (instant(dc, te, r.conc) || r.error != 0) {
            if (r.error == 0) restartAt(dc, te, r.conc, y);
            return te;
        }
        leavesAt(dc, EventPoint{te, r.conc.data()}, r.g0, r.s0);
        r.ta = te;
    }
    if (r.ta >= tstop && nextQueued(dc) <= tstop) {
        interpolate(dc, in, tstop, r.conc);
        if (instant(dc, tstop, r.conc) && r.error == 0) restartAt(dc, tstop, r.conc, y);
        return tstop;
    }
    return tstop;
}

// Sizes the run state; false when memory runs out.
bool sizeRun(DriversContext& dc) {
    EventRun& r = run(dc);
    const Idx nl = Idx(leafCount(dc)), ne = Idx(eventCount(dc)), slots = ne * DELAYED_PER_EVENT;
    try {
        r = EventRun();
        r.trigger.assign(ne, 0);
        for (auto* v : {&r.g0, &r.g1, &r.g2}) v->assign(nl, 0.0);
        for (auto* v : {&r.s0, &r.s1, &r.s2, &r.active}) v->assign(nl, 0);
        r.conc.assign(Idx(MAXMET) + 1, 0.0);
        r.conc2.assign(Idx(MAXMET) + 1, 0.0);
        r.queue.assign(slots, PendingEvent());
        r.pool.assign(slots * maxSets(dc), 0.0);
        r.values.assign(maxSets(dc), 0.0);
        r.executed.reserve(64);
        for (const EventDefinition& d : section(dc).events)
            for (const EventAssignment& a : d.sets)
                if (a.constant != nullptr) r.savedConstants.emplace_back(a.constant, *a.constant);
    } catch (const std::bad_alloc&) {
        r = EventRun();
        return false;
    }
    for (PendingEvent& q : r.queue) q.event = -1;
    return true;
}

}  // namespace

int startEventRun(DriversContext& dc, double* y) {
    if (!sizeRun(dc)) return 1;
    EventRun& r = run(dc);
    for (int k = 1; k <= dc.model.nint; ++k) r.conc[Idx(k)] = y[k];
    fillExternal(dc, r.conc);
    for (int e = 0; e < eventCount(dc); ++e) r.trigger[Idx(e)] = section(dc).events[Idx(e)].fireAtStart ? 0 : 1;
    if (instant(dc, 0.0, r.conc))
        for (int k = 1; k <= dc.model.nint; ++k) y[k] = dc.model.x[Idx(k) - 1] = r.conc[Idx(k)];
    startLeaves(dc, EventPoint{0.0, r.conc.data()});
    return 0;
}

// Steps of a call: (1) the first call at tout = t as lsoda takes it; (2)
// then, in turn: the part of the last step up to min(tcur, tout, next due
// time) searched; an instant that changed the state at tout ends the call
// there (the restart waits for the next call); tout reached: the solution
// there by interpolation; the step limit of the call spent: istate -1 at the
// last step; else one step (after a restart with istate 1 from the instant).
void lsodaWithEvents(DriversContext& dc, OdeRhs f, int neq, double* y, double* t, double tout, int* istate,
                     const LsodaOptions& o) {
    EventRun& r = run(dc);
    const Integrator in{f, neq, &o};
    if (r.error != 0) return reportEventFailure(dc, *t, istate);
    if (*istate == 1 && tout == *t) {
        callIntegrator(dc, in, y, t, tout, istate, 1);
        r.ySolution = false;
        return publishSums(dc);
    }
    if (*istate != 2) r.mxstep = o.mxstep == 0 ? 500 : o.mxstep;
    bool first = *istate == 1;
    int steps = 0;
    for (;;) {
        if (!r.restart && r.stepped) {
            const double tstop = std::min({dc.integ.tcur, tout, nextQueued(dc)});
            const double te = searchStretch(dc, in, tstop, y);
            if (r.error != 0) return reportEventFailure(dc, te, istate);
            if (r.restart && te >= tout) {
                *t = tout;
                *istate = 2;
                return publishSums(dc);
            }
        }
        if (!r.restart && r.stepped && dc.integ.tcur >= tout) {
            callIntegrator(dc, in, y, t, tout, istate, 1);
            r.ySolution = false;
            return publishSums(dc);
        }
        if (r.restart) {
            first = true;
            steps = 0;
        }
        if (!first && steps >= r.mxstep) {
            if (dc.model.opt_trace) std::printf("\nlsoda -- %d steps taken before reaching tout", r.mxstep);
            *t = dc.integ.tcur;
            *istate = -1;
            return publishSums(dc);
        }
        int is = r.restart ? 1 : *istate;
        double ts = r.restart ? r.te : *t;
        const double horizon = tout - ts > 1e-9 * std::fabs(tout) ? tout : tout + dc.model.tend / dc.model.npoints;
        if (r.restart) r.mxstep = o.mxstep == 0 ? 500 : o.mxstep;
        callIntegrator(dc, in, y, &ts, r.restart ? horizon : tout, &is, 2);
        r.restart = false;
        *istate = is;
        if (is < 0) {
            *t = ts;
            return publishSums(dc);
        }
        *istate = 2;
        r.stepped = r.ySolution = true;
        first = false;
        ++steps;
    }
}

bool finishEventRun(DriversContext& dc) {
    EventRun& r = run(dc);
    for (const auto& c : r.savedConstants) *c.first = c.second;
    return !r.executed.empty();
}

}  // namespace enzolt
