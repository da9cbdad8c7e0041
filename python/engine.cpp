#include "python/engine.h"

#include <fenv.h>
#include <signal.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

#include "base/console.h"
#include "base/errors.h"
#include "batch/core.h"
#include "batch/fprecovery.h"
#include "batch/random.h"
#include "drivers/dynamic.h"
#include "kinetics/binding.h"
#include "kinetics/registry.h"
#include "lsoda/lsoda.h"
#include "model/analysis.h"
#include "model/loadrecord.h"
#include "model/model.h"

namespace enzolt::python {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The name the runs give their outputs; every output goes through the
// session's sink, which writes none of them.
const char* const SIMFILE = "enzolt-python.sim";

std::mutex engineMutex;
bool verbose = false;
std::FILE* nowhere = nullptr;  // where the engine's console messages go when quiet

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

// One call's hold on the engine: the lock; the caller's floating-point
// environment and SIGFPE action, replaced by the engine's trap handler; the
// console quiet and its messages dropped unless verbose. All of it is put
// back when the session ends. The engine arms its traps only inside a run,
// below this frame, and its recovery point lies below it too, so a trap never
// skips this object.
class Session {
  public:
    Session() : lock_(engineMutex) {
        fegetenv(&env_);
        sigaction(SIGFPE, nullptr, &action_);
        installFpErrorHandler();
        setConsoleQuiet(!verbose);
        if (!verbose && nowhere) {
            std::fflush(stdout);
            std::fflush(stderr);
            out_ = stdout;
            err_ = stderr;
            stdout = nowhere;
            stderr = nowhere;
        }
    }
    ~Session() {
        if (out_) {
            std::fflush(nowhere);
            stdout = out_;
            stderr = err_;
        } else {
            std::fflush(stdout);
            std::fflush(stderr);
        }
        setConsoleQuiet(false);
        sigaction(SIGFPE, &action_, nullptr);
        fesetenv(&env_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

  private:
    std::lock_guard<std::mutex> lock_;
    fenv_t env_{};
    struct sigaction action_ {};
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};

// The sink of the module's runs: files go to /dev/null through the run-file
// registry (so that a trap closes them as it closes the program's), and the
// time points and run ends are handed to whoever listens.
class CaptureSink : public RunSink {
  public:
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

    std::FILE* open(OutputFile file, const char*, const char* mode) override {
        return RunSink::open(file, "/dev/null", mode);
    }
    void discard(OutputFile, const char*) override {}
    // Steps: the time; every concentration by position; each step's rate at
    // them, as the time-course line has just written it.
    void timePoint(double t, const double*, int) override {
        if (!course) return;
        course->t.push_back(t);
        for (int m = 0; m < model.nmetab; ++m) course->x.push_back(model.x[Idx(m)]);
        for (int s = 0; s < model.nsteps; ++s) course->flux.push_back(ratefn[Idx(s)](model.x.data(), s));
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
        elast = model.elast;
        ccc = model.ccc;
        fcc = model.fcc;
    }
    void runEnd(const RunOutcome& outcome) override {
        last = outcome;
        if (onEnd) onEnd(listener, outcome);
    }
};

// Makes sink current for the scope.
class SinkScope {
  public:
    explicit SinkScope(RunSink& sink) { setRunSink(&sink); }
    ~SinkScope() { setRunSink(nullptr); }
    SinkScope(const SinkScope&) = delete;
    SinkScope& operator=(const SinkScope&) = delete;
};

// A model as at program start, to reset the one model from.
const Model& blankModel() {
    static const std::unique_ptr<const Model> blank = std::make_unique<const Model>();
    return *blank;
}

int paramCount() { return model.nmetab + model.nconst + 4; }

// Sets parameter p as a changed file would: the initial concentration with
// its working value, the end time with the end time in use.
void applyChange(const Change& c) {
    if (c.param < 0 || c.param >= paramCount()) return;
    *model.param[Idx(c.param)].value = c.value;
    if (c.param < model.nmetab) model.x[Idx(c.param)] = c.value;
    if (c.param == model.nmetab + model.nconst) model.endtime = c.value;
}

// Steps: the model, the integrator's statistics and the drivers' output time
// reset to their state at program start; the text loaded, analysed and bound;
// the changes applied; the trace option kept only when messages are asked
// for (or the model is read, not run: keepTrace). The file's outputs stay asked for, so that a run computes all that the
// program's run computes (the data file's scaling of the coefficients
// included) with the traps armed; the sink writes them nowhere.
int rebuild(const std::string& text, const std::vector<Change>& changes, LoadDiagnostic& diag,
            LoadRecord* record = nullptr, bool keepTrace = false) {
    model = blankModel();
    integ = IntegratorStats{};
    tout = 0.0;
    if (allocateModelStorage() != 0) {
        diag = LoadDiagnostic{};
        diag.code = 4;
        return 4;
    }
    initKineticTypes();
    diag = LoadDiagnostic{};
    const int code = loadModelText(text, diag, record);
    if (code != 0) return code;
    for (const Change& c : changes) applyChange(c);
    if (!verbose && !keepTrace) model.opt_trace = 0;
    return 0;
}

void copyStatistics(IntegratorStatistics& s) {
    s.nst = model.stat_nst;
    s.nfe = model.stat_nfe;
    s.nje = model.stat_nje;
    s.hu = integ.hu;
    s.method = integ.mused;
    s.order = integ.nqu;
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
void locateParameters(const LoadRecord& rec, Description& d) {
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

void describeModel(Description& d) {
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
    computeConservedTotals();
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
double scaledElasticity(const CaptureSink& k, int s, int m) {
    const double v = model.flux[Idx(s)];
    return std::fabs(v) >= model.ssres ? k.elast[Idx(s)][Idx(m)] * model.xss[Idx(m)] / v : NaN;
}
double scaledCcc(const CaptureSink& k, int m, int j) {
    const double x = model.xss[Idx(m)];
    return std::fabs(x) >= model.ssres ? k.ccc[Idx(m)][Idx(j)] * model.flux[Idx(j)] / x : NaN;
}
double scaledFcc(const CaptureSink& k, int i, int j) {
    const double vi = model.flux[Idx(i)], vj = model.flux[Idx(j)];
    return std::fabs(vi) >= model.ssres && std::fabs(vj) >= model.ssres ? k.fcc[Idx(i)][Idx(j)] * vj / vi : NaN;
}

// Runs one point of the task as the program's single run does: outputs
// started, the run, outputs finished. Returns the trap's code or 0.
int runOnePoint(CaptureSink& sink) {
    SinkScope scope(sink);
    startFileOutputs(SIMFILE);
    const int code = runPoint(SIMFILE, 1);
    finishFileOutputs();
    return code;
}

// Which group of the quantity table a quantity number falls in.
enum class VarGroup { parameter, state, flux, elast, ccc, fcc, statistic };

VarGroup groupOf(int q) {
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
double unscaledCoefficient(const CaptureSink& k, VarGroup g, int q) {
    const int M = model.nmetab, S = model.nsteps, at = q - (2 * M + S + model.nconst);
    if (g == VarGroup::elast) return k.elast[Idx(at / M)][Idx(at % M)];
    if (g == VarGroup::ccc) return k.ccc[Idx((at - S * M) / S)][Idx((at - S * M) % S)];
    return k.fcc[Idx((at - 2 * S * M) / S)][Idx((at - 2 * S * M) % S)];
}

// A scan in progress: the scanned parameters' values at each run's start and
// the quantities at its end.
struct ScanCollector {
    const ScanRequest* request = nullptr;
    ScanResult* result = nullptr;
    const CaptureSink* sink = nullptr;
    std::vector<double> started;

    static void onStart(void* self) {
        auto* c = static_cast<ScanCollector*>(self);
        c->started.clear();
        for (int p : c->result->params) c->started.push_back(*model.param[Idx(p)].value);
    }
    static void onEnd(void* self, const RunOutcome& o) { static_cast<ScanCollector*>(self)->record(o); }

    // Steps: the values the run started with; each quantity, NaN when the run
    // was abandoned, when it depends on a steady state that was not found or
    // a control analysis that did not finish, or when it is not defined.
    void record(const RunOutcome& o) {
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
        const CaptureSink& k = *sink;
        switch (static_cast<QuantityKind>(q.kind)) {
            case QuantityKind::var: {
                if (q.i < 0 || q.i >= model.nvar) return NaN;
                const double v = *model.vartab[Idx(q.i)];
                switch (groupOf(q.i)) {
                    case VarGroup::state:
                    case VarGroup::flux: return stateOk ? v : NaN;
                    case VarGroup::elast: return found ? unscaledCoefficient(k, VarGroup::elast, q.i) : NaN;
                    case VarGroup::ccc:
                    case VarGroup::fcc: return control ? unscaledCoefficient(k, groupOf(q.i), q.i) : NaN;
                    default: return v;
                }
            }
            case QuantityKind::scaledElast: return found ? scaledElasticity(k, q.i, q.j) : NaN;
            case QuantityKind::scaledCcc: return control ? scaledCcc(k, q.i, q.j) : NaN;
            case QuantityKind::scaledFcc: return control ? scaledFcc(k, q.i, q.j) : NaN;
            case QuantityKind::transitionTime: return found ? model.tt[Idx(q.i)] : NaN;
        }
        return NaN;
    }
};

// The request's scan written into the model as the loader writes a file's:
// mode, samples, the scanned parameters with their ranges and spans.
void setScan(const ScanRequest& request) {
    model.scan_mode = static_cast<int16_t>(request.mode);
    model.scan_samples = static_cast<int16_t>(request.samples);
    model.nscan = static_cast<int16_t>(request.dims.size());
    for (std::size_t d = 0; d < request.dims.size(); ++d) {
        const ScanDimension& dim = request.dims[d];
        model.scanidx[d] = static_cast<int16_t>(dim.param);
        ScanParameter& p = model.param[Idx(dim.param)];
        p.min = dim.min;
        p.max = dim.max;
        p.intervals = static_cast<int16_t>(dim.intervals);
        p.logscan = dim.log ? 1 : 0;
        p.span = dim.log ? std::log10(dim.max) - std::log10(dim.min) : dim.max - dim.min;
    }
}

// The events section of the model.
void describeEvents(std::vector<EventInfo>& out) {
    out.clear();
    for (const EventDefinition& e : model.events.events) {
        EventInfo i{e.name, e.when, {}, e.priority, e.delay, e.atExecution, e.transient, e.fireAtStart};
        for (const EventAssignment& a : e.sets) i.sets.emplace_back(a.target, a.text);
        out.push_back(std::move(i));
    }
}

// The executions of the last time course.
void collectExecutions(std::vector<std::pair<double, std::string>>& out) {
    out.clear();
    for (const auto& [t, e] : model.events.run.executed) out.emplace_back(t, model.events.events[Idx(e)].name);
}

}  // namespace

int start() {
    struct sigaction saved {};
    sigaction(SIGFPE, nullptr, &saved);
    const int code = startEngine();
    sigaction(SIGFPE, &saved, nullptr);
    if (!nowhere) nowhere = std::fopen("/dev/null", "w");
    return code;
}

void withEngineLock(const std::function<void()>& f) {
    std::lock_guard<std::mutex> lock(engineMutex);
    f();
}

void setVerbose(bool on) {
    std::lock_guard<std::mutex> lock(engineMutex);
    verbose = on;
}

void seedRandom(int seed) {
    std::lock_guard<std::mutex> lock(engineMutex);
    randomSeed(static_cast<uint16_t>(seed));
}

int withModel(const std::string& text, const std::vector<Change>& changes, LoadDiagnostic& diag,
              const std::function<void(const Model&)>& use) {
    Session session;
    const int code = rebuild(text, changes, diag, nullptr, true);
    if (code == 0) use(model);
    return code;
}

int describe(const std::string& text, const std::vector<Change>& changes, Description& out, LoadDiagnostic& diag) {
    Session session;
    LoadRecord record;
    const int code = rebuild(text, changes, diag, &record);
    if (code != 0) return code;
    describeModel(out);
    locateParameters(record, out);
    describeEvents(out.events);
    return 0;
}

int simulate(const std::string& text, const std::vector<Change>& changes, double endTime, long points, TimeCourse& out,
             LoadDiagnostic& diag, int& fpError, bool requestedTimes) {
    Session session;
    const int code = rebuild(text, changes, diag);
    if (code != 0) return code;
    if (!std::isnan(endTime)) model.endtime = model.tend = endTime;
    if (points > 0) model.npoints = static_cast<int32_t>(points);
    model.opt_dyn = 1;
    model.opt_ss = 0;
    model.keep_output_times = requestedTimes ? 1 : 0;
    CaptureSink sink;
    out = TimeCourse{};
    out.moved.reserve(16);
    out.endTime = model.endtime;
    out.points = model.npoints;
    out.t.reserve(Idx(model.npoints) + 2);
    out.x.reserve((Idx(model.npoints) + 2) * Idx(model.nmetab));
    out.flux.reserve((Idx(model.npoints) + 2) * Idx(model.nsteps));
    sink.course = &out;
    fpError = runOnePoint(sink);
    copyStatistics(out.stats);
    if (model.moved_times > 0) {
        std::array<char, MOVED_TIME_TEXT> moved{};
        movedTimeText(moved);
        out.movedText = moved.data();
    }
    collectExecutions(out.events);
    return fpError ? -1 : 0;
}

int steadyState(const std::string& text, const std::vector<Change>& changes, SteadyState& out, LoadDiagnostic& diag,
                int& fpError) {
    Session session;
    const int code = rebuild(text, changes, diag);
    if (code != 0) return code;
    model.opt_ss = 1;
    CaptureSink sink;
    fpError = runOnePoint(sink);
    if (fpError) return -1;
    out = SteadyState{};
    out.outcome = sink.last;
    out.timeCourse = model.opt_dyn != 0;
    out.endTime = model.tend;
    copyStatistics(out.stats);
    const int M = model.nmetab, S = model.nsteps;
    out.x.assign(model.xss.begin(), model.xss.begin() + M);
    out.flux.assign(model.flux.begin(), model.flux.begin() + S);
    out.tt.assign(model.tt.begin(), model.tt.begin() + M);
    out.residual.assign(model.dxdt.begin(), model.dxdt.begin() + model.nint);
    copyBlock(sink.elast, S, M, 0, 0, out.elast);
    copyBlock(sink.ccc, M, S, 0, 0, out.ccc);
    copyBlock(sink.fcc, S, S, 0, 0, out.fcc);
    for (int s = 0; s < S; ++s)
        for (int m = 0; m < M; ++m) out.scaledElast.push_back(scaledElasticity(sink, s, m));
    for (int m = 0; m < M; ++m)
        for (int j = 0; j < S; ++j) out.scaledCcc.push_back(scaledCcc(sink, m, j));
    for (int i = 0; i < S; ++i)
        for (int j = 0; j < S; ++j) out.scaledFcc.push_back(scaledFcc(sink, i, j));
    return 0;
}

int scan(const std::string& text, const std::vector<Change>& changes, const ScanRequest& request, ScanResult& out,
         LoadDiagnostic& diag) {
    Session session;
    const int code = rebuild(text, changes, diag);
    if (code != 0) return code;
    if (request.mode != 0) setScan(request);
    if (request.seed >= 0) randomSeed(static_cast<uint16_t>(request.seed));
    out = ScanResult{};
    out.params.assign(model.scanidx.begin(), model.scanidx.begin() + std::max<int>(0, model.nscan));
    ScanCollector collector;
    collector.request = &request;
    collector.result = &out;
    CaptureSink sink;
    collector.sink = &sink;
    sink.listener = &collector;
    sink.onStart = ScanCollector::onStart;
    sink.onEnd = ScanCollector::onEnd;
    SinkScope scope(sink);
    runTask(SIMFILE);
    return 0;
}

std::string loadErrorText(int code) {
    if (code < 0 || code >= NERRORS) code = 6;
    return errorMessages[Idx(code)];
}

std::string fpErrorText(int code) { return fpErrorTextFor(code); }

int enabledTraps() { return fegetexcept(); }

}  // namespace enzolt::python
