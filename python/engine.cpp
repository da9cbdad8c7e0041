#include "python/engine.h"

#include "python/forksafe.h"

#include <fenv.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <algorithm>
#include <array>
#include <atomic>

#include "engine/core.h"
#include "engine/fprecovery.h"
#include "engine/random.h"
#include "model/analysis.h"
#include "model/loadrecord.h"
#include "model/loader.h"
#include "model/model.h"

namespace enzolt::python {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The name the runs give their outputs; every output goes through the
// session's sink, which writes none of them.
const char* const SIMFILE = "enzolt-python.sim";

std::atomic<bool> verbose{false};
std::FILE* nowhere = nullptr;  // where the engines' console messages go when quiet

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

// A stream that takes every byte and keeps none, without a file or a system
// call, so that engines on several threads write their discarded output
// without meeting in the kernel or on one stream's lock.
std::FILE* discardStream() {
    cookie_io_functions_t io{};
    io.write = [](void*, const char*, std::size_t n) { return static_cast<ssize_t>(n); };
    return fopencookie(nullptr, "w", io);
}

// What every engine of the process shares while any of them computes: the
// trap handler in place of the caller's SIGFPE action, and standard output
// and error sent nowhere unless verbose. The first call that enters puts
// them in place, the last one that leaves gives the caller's back, so calls
// on several threads overlap freely.
class ProcessHold {
  public:
    ProcessHold() {
        ForkSafeLock lock(state().mutex);
        Shared& sh = state();
        if (lock.renewed()) forgetHolders(sh);
        if (sh.holders++ > 0) return;
        sigaction(SIGFPE, nullptr, &sh.action);
        installFpErrorHandler();
        if (!verbose && nowhere) {
            std::fflush(stdout);
            std::fflush(stderr);
            sh.out = stdout;
            sh.err = stderr;
            stdout = nowhere;
            stderr = nowhere;
        }
    }
    ~ProcessHold() {
        ForkSafeLock lock(state().mutex);
        Shared& sh = state();
        if (lock.renewed()) forgetHolders(sh);
        if (sh.holders == 0 || --sh.holders > 0) return;
        if (sh.out) {
            std::fflush(nowhere);
            stdout = sh.out;
            stderr = sh.err;
            sh.out = sh.err = nullptr;
        } else {
            std::fflush(stdout);
            std::fflush(stderr);
        }
        sigaction(SIGFPE, &sh.action, nullptr);
    }
    ProcessHold(const ProcessHold&) = delete;
    ProcessHold& operator=(const ProcessHold&) = delete;

    // In a child made by fork(): the holds of the parent's other threads,
    // which the child does not have, are given up (the caller's console and
    // SIGFPE action back in place).
    static void afterFork() {
        ForkSafeLock lock(state().mutex);
        forgetHolders(state());
    }

  private:
    struct Shared {
        ForkSafeMutex mutex;
        int holders = 0;
        struct sigaction action {};
        std::FILE* out = nullptr;
        std::FILE* err = nullptr;
    };
    static Shared& state() {
        static Shared shared;
        return shared;
    }
    static void forgetHolders(Shared& sh) {
        if (sh.holders == 0) return;
        if (sh.out) {
            stdout = sh.out;
            stderr = sh.err;
            sh.out = sh.err = nullptr;
        }
        sigaction(SIGFPE, &sh.action, nullptr);
        sh.holders = 0;
    }
};

// One call's hold on an engine: the process's hold; the calling thread's
// floating-point environment, given back when the call ends; the engine's
// console quiet unless verbose. The engine arms its traps only inside a run,
// below this frame, and its recovery point lies below it too, so a trap never
// skips this object.
class Session {
  public:
    explicit Session(Engine& e) : e_(e) {
        fegetenv(&env_);
        e_.console.quiet = !verbose;
    }
    ~Session() {
        e_.console.quiet = false;
        fesetenv(&env_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

  private:
    ProcessHold process_;
    Engine& e_;
    fenv_t env_{};
};

// The sink of the module's runs: files go to /dev/null through the run-file
// registry (so that a trap closes them as it closes the program's), and the
// time points and run ends are handed to whoever listens.
class CaptureSink : public RunSink {
  public:
    explicit CaptureSink(Engine& e) : e_(e) {}
    TimeCourse* course = nullptr;  // output times are recorded here when set
    RunOutcome last;
    // The last run's unscaled elasticities and control coefficients, when
    // its steady-state search ended (analysed).
    bool analysed = false;
    Matrix45d elast{}, ccc{}, fcc{};
    // Called at a run's start and end (scans).
    void (*onStart)(void*) = nullptr;
    void (*onEnd)(void*, const RunOutcome&) = nullptr;
    void* listener = nullptr;

    ~CaptureSink() override { abandon(); }
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    // The run's files go nowhere, through streams of the sink's own that no
    // other engine shares (no file is opened).
    std::FILE* open(OutputFile, const char*, const char*) override {
        std::FILE* f = discardStream();
        if (f) open_.push_back(f);
        return f;
    }
    void close(OutputFile, std::FILE* f) override {
        if (!f) return;
        std::fclose(f);
        open_.erase(std::remove(open_.begin(), open_.end(), f), open_.end());
    }
    // After a trap: the streams the interrupted writers held.
    void abandon() override {
        for (std::FILE* f : open_) std::fclose(f);
        open_.clear();
    }
    void discard(OutputFile, const char*) override {}
    // Steps: the time; every concentration by position; each step's rate at
    // them, as the time-course line has just written it.
    void timePoint(double t, const double*, int) override {
        if (!course) return;
        const Model& model = e_.model;
        course->t.push_back(t);
        for (int m = 0; m < model.nmetab; ++m) course->x.push_back(model.x[Idx(m)]);
        for (int s = 0; s < model.nsteps; ++s) course->flux.push_back(e_.ratefn[Idx(s)](e_, e_.model.x.data(), s));
    }
    void outputTimeMoved(double, double) override {
        if (course) course->moved.push_back(static_cast<long>(course->t.size()));
    }
    void runStart() override {
        analysed = false;
        if (onStart) onStart(listener);
    }
    // The unscaled coefficients, kept before the data file's scaling (which
    // the run does in place, as the program's run does) replaces them.
    void steadyStateAnalysed() override {
        analysed = true;
        elast = e_.model.elast;
        ccc = e_.model.ccc;
        fcc = e_.model.fcc;
    }
    void runEnd(const RunOutcome& outcome) override {
        last = outcome;
        if (onEnd) onEnd(listener, outcome);
    }

  private:
    Engine& e_;
    std::vector<std::FILE*> open_;
};

// Makes sink current for the scope.
class SinkScope {
  public:
    SinkScope(Engine& e, RunSink& sink) : e_(e) { setRunSink(e_, &sink); }
    ~SinkScope() { setRunSink(e_, nullptr); }
    SinkScope(const SinkScope&) = delete;
    SinkScope& operator=(const SinkScope&) = delete;

  private:
    Engine& e_;
    std::vector<std::FILE*> open_;
};

int paramCount(const Model& model) { return model.nmetab + model.nconst + 4; }

// Sets parameter p as a changed file would: the initial concentration with
// its working value, the end time with the end time in use.
void applyChange(Model& model, const Change& c) {
    if (c.param < 0 || c.param >= paramCount(model)) return;
    *model.param[Idx(c.param)].value = c.value;
    if (c.param < model.nmetab) model.x[Idx(c.param)] = c.value;
    if (c.param == model.nmetab + model.nconst) model.endtime = c.value;
}

void copyStatistics(const Engine& e, IntegratorStatistics& s) {
    const Model& model = e.model;
    s.nst = model.stat_nst;
    s.nfe = model.stat_nfe;
    s.nje = model.stat_nje;
    s.hu = e.integ.hu;
    s.method = e.integ.mused;
    s.order = e.integ.nqu;
}

template <class Matrix>
void copyBlock(const Matrix& a, int rows, int cols, int row0, int col0, std::vector<double>& out) {
    out.clear();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) out.push_back(static_cast<double>(a[Idx(row0 + r)][Idx(col0 + c)]));
}

// Where the number of each parameter stands in the record's text: the first
// number read at or after the start of its line (concentrations, options),
// or the number at its recorded place (kinetic constants).
void locateParameters(const Model& model, const LoadRecord& rec, Description& d) {
    const int np = d.nmetab + d.nconst + 4;
    d.paramStart.assign(Idx(np), 0);
    d.paramEnd.assign(Idx(np), 0);
    auto numberAt = [&](std::size_t from, int skip, int p) {
        for (const TextSpan& span : rec.numbers) {
            if (span.start < from) continue;
            if (skip-- > 0) continue;
            d.paramStart[Idx(p)] = span.start;
            d.paramEnd[Idx(p)] = span.end;
            return;
        }
    };
    for (int m = 0; m < d.nmetab; ++m) numberAt(rec.concLine[Idx(model.metorder[Idx(m)])], 0, m);
    for (const LoadRecord::Constant& c : rec.constants) {
        if (c.step < 0 || c.step >= d.nsteps) continue;
        const int p = d.nmetab + d.constantStart[Idx(c.step)] + c.index;
        numberAt(c.at, 0, p);
    }
    // Option line A: trace, dyn, npoints, endtime, reltol, abstol, ssres, ...
    const int base = d.nmetab + d.nconst;
    for (int k = 0; k < 4; ++k) numberAt(rec.optionLine[0], 3 + k, base + k);
}

void describeModel(Model& model, Description& d) {
    d.title = model.title;
    d.concUnit = model.conc_unit;
    d.timeUnit = model.time_unit;
    d.nmetab = model.nmetab;
    d.nint = model.nint;
    d.nindep = model.nindep;
    d.nsteps = model.nsteps;
    d.nconst = model.nconst;
    d.metabolites.assign(model.metname.begin(), model.metname.begin() + model.nmetab);
    d.steps.assign(model.stepname.begin(), model.stepname.begin() + model.nsteps);
    d.kineticTypes.clear();
    d.kineticCodes.clear();
    d.constantStart.clear();
    d.constantNames.clear();
    for (int s = 0; s < model.nsteps; ++s) {
        const int code = model.ktype[Idx(s)];
        const KineticType& type = model.ktype_table[Idx(code)];
        d.kineticTypes.emplace_back(type.name ? type.name : "");
        d.kineticCodes.push_back(code);
        d.constantStart.push_back(static_cast<int>(model.kconst[Idx(s)] - model.kconst_block.data()));
        for (int j = 0; j < type.nconstants; ++j) d.constantNames.emplace_back(constantName(type, j));
    }
    d.constants.assign(model.kconst_block.begin(), model.kconst_block.begin() + model.nconst);
    d.x0.assign(model.x0.begin(), model.x0.begin() + model.nmetab);
    copyBlock(model.stoi_an, model.nmetab, model.nsteps, 0, 0, d.stoichiometry);
    copyBlock(model.stoi_red, model.nindep, model.nsteps, 0, 0, d.reducedStoichiometry);
    copyBlock(model.redinv, model.nint, model.nindep, 0, 0, d.linkMatrix);
    copyBlock(model.conserv, model.nint - model.nindep, model.nint, model.nindep, 0, d.conservation);
    computeConservedTotals(model);
    d.totals.assign(model.contotal.begin() + model.nindep, model.contotal.begin() + model.nint);
    d.endTime = model.endtime;
    d.rtol = model.reltol;
    d.atol = model.abstol;
    d.ssTolerance = model.ssres;
    d.points = model.npoints;
    d.timeCourse = model.opt_dyn != 0;
    d.steadyState = model.opt_ss != 0;
    d.scanMode = model.scan_mode;
    d.scanSamples = model.scan_samples;
    d.scanParams.assign(model.scanidx.begin(), model.scanidx.begin() + std::max<int>(0, model.nscan));
}

// The scaled coefficients as scaleControlAnalysis forms them from the
// unscaled ones the sink kept, NaN where it writes SCALE_UNDEFINED.
double scaledElasticity(const Model& model, const CaptureSink& k, int s, int m) {
    const double v = model.flux[Idx(s)];
    return std::fabs(v) >= model.ssres ? k.elast[Idx(s)][Idx(m)] * model.xss[Idx(m)] / v : NaN;
}
double scaledCcc(const Model& model, const CaptureSink& k, int m, int j) {
    const double x = model.xss[Idx(m)];
    return std::fabs(x) >= model.ssres ? k.ccc[Idx(m)][Idx(j)] * model.flux[Idx(j)] / x : NaN;
}
double scaledFcc(const Model& model, const CaptureSink& k, int i, int j) {
    const double vi = model.flux[Idx(i)], vj = model.flux[Idx(j)];
    return std::fabs(vi) >= model.ssres && std::fabs(vj) >= model.ssres ? k.fcc[Idx(i)][Idx(j)] * vj / vi : NaN;
}

// Runs one point of the task as the program's single run does: outputs
// started, the run, outputs finished. Returns the trap's code or 0.
int runOnePoint(Engine& e, CaptureSink& sink) {
    SinkScope scope(e, sink);
    startFileOutputs(e, SIMFILE);
    const int code = runPoint(e, SIMFILE, 1);
    finishFileOutputs(e);
    return code;
}

// Which group of the quantity table a quantity number falls in.
enum class VarGroup { parameter, state, flux, elast, ccc, fcc, statistic };

VarGroup groupOf(const Model& model, int q) {
    const int M = model.nmetab, S = model.nsteps, NC = model.nconst;
    if (q < M) return VarGroup::parameter;
    if (q < 2 * M) return VarGroup::state;
    if (q < 2 * M + S) return VarGroup::flux;
    if (q < 2 * M + S + NC) return VarGroup::parameter;
    if (q < 2 * M + S + NC + S * M) return VarGroup::elast;
    if (q < 2 * M + S + NC + 2 * S * M) return VarGroup::ccc;
    if (q < 2 * M + S + NC + 2 * S * M + S * S) return VarGroup::fcc;
    return VarGroup::statistic;
}

// Quantity q of the coefficient groups (elast, ccc, fcc), unscaled, from
// the sink's copy.
double unscaledCoefficient(const Model& model, const CaptureSink& k, VarGroup g, int q) {
    const int M = model.nmetab, S = model.nsteps, at = q - (2 * M + S + model.nconst);
    if (g == VarGroup::elast) return k.elast[Idx(at / M)][Idx(at % M)];
    if (g == VarGroup::ccc) return k.ccc[Idx((at - S * M) / S)][Idx((at - S * M) % S)];
    return k.fcc[Idx((at - 2 * S * M) / S)][Idx((at - 2 * S * M) % S)];
}

// A scan in progress: the scanned parameters' values at each run's start and
// the quantities at its end.
struct ScanCollector {
    const Model* engineModel = nullptr;
    const ScanRequest* request = nullptr;
    ScanResult* result = nullptr;
    const CaptureSink* sink = nullptr;
    std::vector<double> started;

    // Thrown at a point's start, before anything of it runs, when the caller
    // stops the scan: it leaves runTask there.
    struct Stopped {};

    static void onStart(void* self) {
        auto* c = static_cast<ScanCollector*>(self);
        if (c->request->stopRequested && c->request->stopRequested()) throw Stopped{};
        c->started.clear();
        for (int p : c->result->params) c->started.push_back(*c->engineModel->param[Idx(p)].value);
    }
    static void onEnd(void* self, const RunOutcome& o) { static_cast<ScanCollector*>(self)->record(o); }

    // Steps: the values the run started with; each quantity, NaN when the run
    // was abandoned, when it depends on a steady state that was not found or
    // a control analysis that did not finish, or when it is not defined.
    void record(const RunOutcome& o) {
        const Model& model = *engineModel;
        ScanResult& r = *result;
        r.values.insert(r.values.end(), started.begin(), started.end());
        r.fpError.push_back(o.fpError);
        r.steadyState.push_back(o.steadyState);
        ++r.points;
        const bool ran = o.fpError == 0;
        const bool found = ran && model.opt_ss && o.steadyState == 0;
        const bool stateOk = ran && (!model.opt_ss || found);
        const bool control = found && o.control == 0;
        for (const Quantity& q : request->quantities)
            r.quantities.push_back(ran ? value(q, stateOk, found, control) : NaN);
    }

    double value(const Quantity& q, bool stateOk, bool found, bool control) const {
        const Model& model = *engineModel;
        const CaptureSink& k = *sink;
        switch (static_cast<QuantityKind>(q.kind)) {
            case QuantityKind::var: {
                if (q.i < 0 || q.i >= model.nvar) return NaN;
                const double v = *model.vartab[Idx(q.i)];
                switch (groupOf(model, q.i)) {
                    case VarGroup::state:
                    case VarGroup::flux: return stateOk ? v : NaN;
                    case VarGroup::elast: return found ? unscaledCoefficient(model, k, VarGroup::elast, q.i) : NaN;
                    case VarGroup::ccc:
                    case VarGroup::fcc: return control ? unscaledCoefficient(model, k, groupOf(model, q.i), q.i) : NaN;
                    default: return v;
                }
            }
            case QuantityKind::scaledElast: return found ? scaledElasticity(model, k, q.i, q.j) : NaN;
            case QuantityKind::scaledCcc: return control ? scaledCcc(model, k, q.i, q.j) : NaN;
            case QuantityKind::scaledFcc: return control ? scaledFcc(model, k, q.i, q.j) : NaN;
            case QuantityKind::transitionTime: return found ? model.tt[Idx(q.i)] : NaN;
        }
        return NaN;
    }
};

// The request's scan written into the model as the loader writes a file's:
// mode, samples, and each dimension through the core's scan-line setter
// (its checks and span). Returns 0, or the setter's problem, with "D:WORDS"
// in problem (D the dimension, WORDS the core's).
int setScan(Model& model, const ScanRequest& request, std::string& problem) {
    problem.clear();
    for (std::size_t d = 0; d < request.dims.size(); ++d) {
        const ScanDimension& dim = request.dims[d];
        for (std::size_t before = 0; before < d; ++before) {
            if (request.dims[before].param != dim.param) continue;
            problem =
                std::to_string(d) + ":the parameter is scanned already (dimension " + std::to_string(before) + ")";
            return SCAN_NO_PARAMETER;
        }
        constexpr int top = std::numeric_limits<int16_t>::max();
        if (dim.param < 0 || dim.param > top || dim.intervals > top) {
            problem =
                std::to_string(d) + ":" + (dim.intervals > top ? "more than 32767 intervals" : "no such parameter");
            return SCAN_NO_PARAMETER;
        }
        const int code = setScanLine(model, static_cast<int>(d), static_cast<int16_t>(dim.param), dim.min, dim.max,
                                     static_cast<int16_t>(dim.intervals), dim.log ? 1 : 0);
        if (code != 0) {
            problem =
                std::to_string(d) + ":" +
                scanLineProblem(model, code, static_cast<int16_t>(dim.param), static_cast<int16_t>(dim.intervals));
            return code;
        }
    }
    model.scan_mode = static_cast<int16_t>(request.mode);
    model.scan_samples = static_cast<int16_t>(request.samples);
    model.nscan = static_cast<int16_t>(request.dims.size());
    return 0;
}

// The events section of the model.
void describeEvents(const Model& model, std::vector<EventInfo>& out) {
    out.clear();
    for (const EventDefinition& e : model.events.events) {
        EventInfo i{e.name, e.when, {}, e.priority, e.delay, e.atExecution, e.transient, e.fireAtStart};
        for (const EventAssignment& a : e.sets) i.sets.emplace_back(a.target, a.text);
        out.push_back(std::move(i));
    }
}

// The executions of the last time course.
void collectExecutions(const Model& model, std::vector<std::pair<double, std::string>>& out) {
    out.clear();
    for (const auto& [t, e] : model.events.run.executed) out.emplace_back(t, model.events.events[Idx(e)].name);
}

// What a loaded model's parameters, options and working state are just
// after its load: a call on the same text starts from here instead of
// loading it again. It holds everything a run or a call changes: the
// parameters (set by changes, links and scans), the scan's ranges, the
// options that calls set, the working concentrations, the results and the
// events' run state.
struct LoadedState {
    std::vector<double> values;        // every parameter's value
    std::vector<ScanParameter> param;  // ranges and links (the pointers into the model stay valid)
    std::vector<int16_t> scanidx;
    double endtime = 0.0, tend = 0.0;
    int32_t npoints = 0;
    int16_t opt_trace = 0, opt_dyn = 0, opt_ss = 0, scan_mode = 0, scan_samples = 0, nscan = 0;
    int16_t keep_output_times = 0;
    Vector45d x{}, flux{}, dxdt{}, xss{}, tt{}, contotal{};
    Matrix45d jac{}, elast{}, ccc{}, fcc{};
    double stat_nst = 0.0, stat_nfe = 0.0, stat_nje = 0.0;
    EventRun eventRun;

    void take(const Model& m) {
        values.resize(m.param.size());
        for (std::size_t i = 0; i < m.param.size(); ++i) values[i] = m.param[i].value ? *m.param[i].value : 0.0;
        param = m.param;
        scanidx = m.scanidx;
        copyFields(m, *this);
        eventRun = m.events.run;
    }
    void give(Model& m) const {
        m.param = param;
        for (std::size_t i = 0; i < m.param.size() && i < values.size(); ++i)
            if (m.param[i].value) *m.param[i].value = values[i];
        m.scanidx = scanidx;
        copyFields(*this, m);
        m.events.run = eventRun;
    }

  private:
    template <typename From, typename To>
    static void copyFields(const From& f, To& t) {
        t.endtime = f.endtime;
        t.tend = f.tend;
        t.npoints = f.npoints;
        t.opt_trace = f.opt_trace;
        t.opt_dyn = f.opt_dyn;
        t.opt_ss = f.opt_ss;
        t.scan_mode = f.scan_mode;
        t.scan_samples = f.scan_samples;
        t.nscan = f.nscan;
        t.keep_output_times = f.keep_output_times;
        t.x = f.x;
        t.flux = f.flux;
        t.dxdt = f.dxdt;
        t.xss = f.xss;
        t.tt = f.tt;
        t.contotal = f.contotal;
        t.jac = f.jac;
        t.elast = f.elast;
        t.ccc = f.ccc;
        t.fcc = f.fcc;
        t.stat_nst = f.stat_nst;
        t.stat_nfe = f.stat_nfe;
        t.stat_nje = f.stat_nje;
    }
};

// The generator of the random scans that every model continues (seeded from
// the clock when the module is imported, as the program seeds its own at
// start): a scan takes it over while it runs and hands it back at its end.
struct SharedRandom {
    ForkSafeMutex mutex;
    RandomState state;
};
SharedRandom& sharedRandom() {
    static SharedRandom shared;
    return shared;
}

}  // namespace

struct Context::State {
    ForkSafeMutex mutex;  // one call at a time on this context
    std::unique_ptr<Engine> engine;
    int started = 0;      // startEngine's result
    bool loaded = false;  // text was loaded (successfully or not)
    std::string text;
    int code = 0;  // the load's result
    LoadDiagnostic diag;
    LoadRecord record;
    std::unique_ptr<LoadedState> base;  // the state after a successful load
};

namespace {

// A fresh engine for s, the caller's SIGFPE action kept.
void makeEngine(Context::State& s) {
    s.engine = newEngine();
    if (!s.engine) {
        s.started = START_NO_MEMORY;
        return;
    }
    struct sigaction saved {};
    sigaction(SIGFPE, nullptr, &saved);
    s.started = startEngine(*s.engine);
    sigaction(SIGFPE, &saved, nullptr);
}

// One call's hold on a context. In a child made by fork() while another
// thread of the parent was inside this context, the engine that thread left
// half-way is given up unread (its memory is left as it is) and a fresh one
// made, with nothing loaded.
class ContextLock {
  public:
    explicit ContextLock(Context::State& s) : lock_(s.mutex) {
        if (!lock_.renewed()) return;
        static_cast<void>(s.engine.release());
        static_cast<void>(s.base.release());
        s.loaded = false;
        makeEngine(s);
    }

  private:
    ForkSafeLock lock_;
};

// Steps: the text loaded, analysed and bound unless it is the text the
// engine holds (then its state after that load is put back in place: no
// text is read again); the changes applied; the integrator's statistics and
// the drivers' output time as at the start; the trace option kept only when
// messages are asked for (or the model is read, not run: keepTrace). The file's outputs stay asked for, so that a run
// computes all that the program's run computes (the data file's scaling of
// the coefficients included) with the traps armed; the sink writes them
// nowhere.
int prepare(Context::State& s, const std::string& text, const std::vector<Change>& changes, LoadDiagnostic& diag,
            bool keepTrace = false) {
    Engine& e = *s.engine;
    if (s.started != 0) {
        diag = LoadDiagnostic{};
        diag.code = ERR_MEMORY;
        return ERR_MEMORY;
    }
    e.integ = IntegratorStats{};
    e.tout = 0.0;
    if (!s.loaded || text != s.text) {
        s.loaded = false;
        s.base.reset();
        s.code = resetModel(e) != 0 ? ERR_MEMORY : 0;
        if (s.code == 0) {
            s.diag = LoadDiagnostic{};
            s.code = loadModelText(e, text, s.diag, &s.record);
        } else {
            s.diag = LoadDiagnostic{};
            s.diag.code = ERR_MEMORY;
        }
        if (s.code == 0) {
            s.base = std::make_unique<LoadedState>();
            s.base->take(e.model);
        }
        s.text = text;
        s.loaded = true;
    } else if (s.code == 0) {
        s.base->give(e.model);
    }
    diag = s.diag;
    if (s.code != 0) return s.code;
    for (const Change& c : changes) applyChange(e.model, c);
    if (!verbose && !keepTrace) e.model.opt_trace = 0;
    return 0;
}

}  // namespace

Context::Context() : s_(std::make_unique<State>()) { makeEngine(*s_); }

Context::~Context() = default;

int start() {
    if (!nowhere) nowhere = discardStream();
    return 0;
}

void setVerbose(bool on) { verbose = on; }

void seedRandom(int seed) {
    SharedRandom& r = sharedRandom();
    ForkSafeLock lock(r.mutex);
    randomSeed(r.state, static_cast<uint16_t>(seed));
}

int Context::describe(const std::string& text, const std::vector<Change>& changes, Description& out,
                      LoadDiagnostic& diag) {
    ContextLock lock(*s_);
    Engine& e = *s_->engine;
    Session session(e);
    const int code = prepare(*s_, text, changes, diag);
    if (code != 0) return code;
    describeModel(e.model, out);
    locateParameters(e.model, s_->record, out);
    describeEvents(e.model, out.events);
    return 0;
}

int Context::simulate(const std::string& text, const std::vector<Change>& changes, double endTime, long points,
                      TimeCourse& out, LoadDiagnostic& diag, int& fpError, bool requestedTimes) {
    ContextLock lock(*s_);
    Engine& e = *s_->engine;
    Model& model = e.model;
    Session session(e);
    const int code = prepare(*s_, text, changes, diag);
    if (code != 0) return code;
    if (!std::isnan(endTime)) model.endtime = model.tend = endTime;
    if (points > 0) model.npoints = static_cast<int32_t>(points);
    model.opt_dyn = 1;
    model.opt_ss = 0;
    model.keep_output_times = requestedTimes ? 1 : 0;
    CaptureSink sink(e);
    out = TimeCourse{};
    out.moved.reserve(16);
    out.endTime = model.endtime;
    out.points = model.npoints;
    out.t.reserve(Idx(model.npoints) + 2);
    out.x.reserve((Idx(model.npoints) + 2) * Idx(model.nmetab));
    out.flux.reserve((Idx(model.npoints) + 2) * Idx(model.nsteps));
    sink.course = &out;
    fpError = runOnePoint(e, sink);
    copyStatistics(e, out.stats);
    out.movedText = movedOutputTimeText(e);
    collectExecutions(model, out.events);
    return fpError ? -1 : 0;
}

int Context::steadyState(const std::string& text, const std::vector<Change>& changes, SteadyState& out,
                         LoadDiagnostic& diag, int& fpError) {
    ContextLock lock(*s_);
    Engine& e = *s_->engine;
    Model& model = e.model;
    Session session(e);
    const int code = prepare(*s_, text, changes, diag);
    if (code != 0) return code;
    model.opt_ss = 1;
    CaptureSink sink(e);
    fpError = runOnePoint(e, sink);
    if (fpError) return -1;
    out = SteadyState{};
    out.outcome = sink.last;
    out.timeCourse = model.opt_dyn != 0;
    out.endTime = model.tend;
    copyStatistics(e, out.stats);
    const int M = model.nmetab, S = model.nsteps;
    out.x.assign(model.xss.begin(), model.xss.begin() + M);
    out.flux.assign(model.flux.begin(), model.flux.begin() + S);
    out.tt.assign(model.tt.begin(), model.tt.begin() + M);
    out.residual.assign(model.dxdt.begin(), model.dxdt.begin() + model.nint);
    if (out.outcome.steadyState == 0) internalJacobian(e, out.x, out.jacobian);
    copyBlock(sink.elast, S, M, 0, 0, out.elast);
    copyBlock(sink.ccc, M, S, 0, 0, out.ccc);
    copyBlock(sink.fcc, S, S, 0, 0, out.fcc);
    for (int s = 0; s < S; ++s)
        for (int m = 0; m < M; ++m) out.scaledElast.push_back(scaledElasticity(model, sink, s, m));
    for (int m = 0; m < M; ++m)
        for (int j = 0; j < S; ++j) out.scaledCcc.push_back(scaledCcc(model, sink, m, j));
    for (int i = 0; i < S; ++i)
        for (int j = 0; j < S; ++j) out.scaledFcc.push_back(scaledFcc(model, sink, i, j));
    return 0;
}

int Context::scan(const std::string& text, const std::vector<Change>& changes, const ScanRequest& request,
                  ScanResult& out, LoadDiagnostic& diag, std::string& problem) {
    ContextLock lock(*s_);
    Engine& e = *s_->engine;
    Model& model = e.model;
    Session session(e);
    const int code = prepare(*s_, text, changes, diag);
    if (code != 0) return code;
    if (request.mode != 0 && setScan(model, request, problem) != 0) return -1;
    SharedRandom& shared = sharedRandom();
    {
        ForkSafeLock hold(shared.mutex);
        e.random = shared.state;
    }
    if (request.seed >= 0) randomSeed(e.random, static_cast<uint16_t>(request.seed));
    out = ScanResult{};
    out.params.assign(model.scanidx.begin(), model.scanidx.begin() + std::max<int>(0, model.nscan));
    ScanCollector collector;
    collector.engineModel = &model;
    collector.request = &request;
    collector.result = &out;
    CaptureSink sink(e);
    collector.sink = &sink;
    sink.listener = &collector;
    sink.onStart = ScanCollector::onStart;
    sink.onEnd = ScanCollector::onEnd;
    bool stopped = false;
    try {
        SinkScope scope(e, sink);
        runTask(e, SIMFILE);
    } catch (const ScanCollector::Stopped&) { stopped = true; }
    ForkSafeLock hold(shared.mutex);
    shared.state = e.random;
    return stopped ? SCAN_STOPPED : 0;
}

int Context::checkScan(const std::string& text, const std::vector<Change>& changes, const ScanRequest& request,
                       LoadDiagnostic& diag, std::string& problem) {
    ContextLock lock(*s_);
    Engine& e = *s_->engine;
    Session session(e);
    const int code = prepare(*s_, text, changes, diag);
    if (code != 0) return code;
    return setScan(e.model, request, problem) != 0 ? -1 : 0;
}

int Context::withModel(const std::string& text, const std::vector<Change>& changes, LoadDiagnostic& diag,
                       const std::function<void(const Model&)>& use) {
    ContextLock lock(*s_);
    Engine& e = *s_->engine;
    Session session(e);
    const int code = prepare(*s_, text, changes, diag, true);
    if (code == 0) use(e.model);
    return code;
}

std::string loadErrorText(int code) { return errorText(code); }

std::string fpErrorText(int code) { return fpErrorTextFor(code); }

int enabledTraps() { return fegetexcept(); }

void afterForkInChild() {
    ProcessHold::afterFork();
    ForkSafeLock lock(sharedRandom().mutex);
}

}  // namespace enzolt::python
