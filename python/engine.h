#pragma once
// The engine as the Python module uses it: a Context is one engine of its
// own (engine/engine.h), made for one Python Model. Each call names the
// simulation file's text and the list of parameter changes; the context loads
// the text when it is not the one it holds, and otherwise puts the state it
// had just after that load back in place and applies the changes, so that
// numbers alone change nothing but numbers. It computes and hands back plain
// values.
//
// Contexts share nothing: calls on different contexts run at the same time
// on different threads; calls on one context take its lock and run one after
// another. While calls compute, the console of their engines is quiet and its
// messages go nowhere (unless setVerbose asked for them), the output files go
// nowhere, and the caller's SIGFPE action is replaced by the trap handler
// (from the first call that enters to the last that leaves) and each calling
// thread's floating-point environment is saved and put back, whether the run
// ended normally or after a trap. Nothing here takes or needs the Python
// interpreter.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "model/loaddiag.h"

namespace enzolt {
struct Model;
}

namespace enzolt::python {

// Once, before any other call. Returns 0.
int start();

// With on, the engine's console messages reach standard output and error as
// in the program, with the file's trace option; off (the default) they are
// dropped.
void setVerbose(bool on);

// Seeds the random scans' generator, the one that every context's random
// scans continue (as the program seeds its own once at start).
void seedRandom(int seed);

// A parameter of the model's parameter table set to a value after loading:
// 0..M-1 the initial concentrations, then the kinetic constants, then the
// end time, the relative and absolute tolerance and the steady-state
// resolution (the program's parameter numbering).
struct Change {
    int param = 0;
    double value = 0.0;
};

// An event as the file gives it.
struct EventInfo {
    std::string name, when;
    std::vector<std::pair<std::string, std::string>> sets;  // target, value as written
    double priority = 0.0, delay = 0.0;
    bool atExecution = false, transient = false, fireAtStart = false;
};

// What a model is, after its changes: names, kinetics, structure, options.
struct Description {
    std::string title, concUnit, timeUnit;
    int nmetab = 0, nint = 0, nindep = 0, nsteps = 0, nconst = 0;
    std::vector<std::string> metabolites, steps, kineticTypes;  // analysed order
    std::vector<int> kineticCodes;
    std::vector<int> constantStart;            // per step: its first constant in the block
    std::vector<std::string> constantNames;    // the block's constants, step after step
    std::vector<double> constants;             // and their values
    std::vector<double> x0;                    // initial concentrations by position
    std::vector<double> stoichiometry;         // nmetab x nsteps, analysed order
    std::vector<double> reducedStoichiometry;  // nindep x nsteps
    std::vector<double> linkMatrix;            // nint x nindep
    std::vector<double> conservation;          // (nint - nindep) x nint
    std::vector<double> totals;                // nint - nindep, from the initial concentrations
    double endTime = 0.0, rtol = 0.0, atol = 0.0, ssTolerance = 0.0;
    long points = 0;
    bool timeCourse = false, steadyState = false;
    int scanMode = 0, scanSamples = 0;
    std::vector<int> scanParams;  // the file's scanned parameters
    // Per parameter (numbered as in Change): where its number stands in the
    // text, [start, end); start == end when it has no number of its own.
    std::vector<std::size_t> paramStart, paramEnd;
    std::vector<EventInfo> events;  // the events section, in file order
};

// The integrator's statistics of the last integration.
struct IntegratorStatistics {
    double nst = 0.0, nfe = 0.0, nje = 0.0, hu = 0.0;
    int method = 0, order = 0;
};

struct TimeCourse {
    std::vector<double> t;     // output times
    std::vector<double> x;     // per time: nmetab concentrations by position
    std::vector<double> flux;  // per time: nsteps rates
    IntegratorStatistics stats;
    double endTime = 0.0;
    long points = 0;
    std::vector<long> moved;  // rows whose output time the driver moved (the later ones follow from each)
    std::string movedText;    // the first move in words, empty when none
    std::vector<std::pair<double, std::string>> events;  // (time, event) of every execution
};

// One run with the steady state searched, and its control analysis.
struct SteadyState {
    RunOutcome outcome;
    std::vector<double> x, flux, tt, residual;  // nmetab, nsteps, nmetab, nint
    std::vector<double> elast, ccc, fcc;        // nsteps x nmetab, nmetab x nsteps, nsteps x nsteps
    std::vector<double> scaledElast, scaledCcc, scaledFcc;
    std::vector<double> jacobian;  // nint x nint at x when the search converged, else empty
    IntegratorStatistics stats;    // of the fall-back integration when there was one, else of the time course
    double endTime = 0.0;          // the end time the run left (1e10 after the fall-back)
    bool timeCourse = false;
};

// A quantity read when a scan point's run ends.
enum class QuantityKind { var = 0, scaledElast = 1, scaledCcc = 2, scaledFcc = 3, transitionTime = 4 };
struct Quantity {
    int kind = 0;  // a QuantityKind
    int i = 0;     // var: the quantity number; else the row (step or metabolite position)
    int j = 0;     // the column, for the matrices
};

struct ScanDimension {
    int param = 0;
    double min = 0.0, max = 0.0;
    int intervals = 0;
    bool log = false;
};

struct ScanRequest {
    int mode = 0;  // 0: the file's own scan; 1 grid; 2 random
    std::vector<ScanDimension> dims;
    int samples = 0;
    long seed = -1;  // 0..65535 reseeds the random generator; -1 keeps it going
    std::vector<Quantity> quantities;
    // Asked before each point when set: true stops the scan there (scan then
    // returns SCAN_STOPPED, the points so far in the result).
    std::function<bool()> stopRequested;
};

// scan's result when stopRequested stopped it.
constexpr int SCAN_STOPPED = -2;

struct ScanResult {
    std::vector<int> params;         // the scanned parameters
    std::vector<double> values;      // per point: the scanned parameters' values as the run took them
    std::vector<double> quantities;  // per point: the quantities asked for, NaN where undefined
    std::vector<int> fpError;        // per point: the trap's code, 0 when none
    std::vector<int> steadyState;    // per point: newton's result, -1 when no search ended
    int points = 0;
};

// One engine and what it holds of the last text it loaded.
class Context {
  public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Each returns 0, or the loader's code with diag filled in. simulate and
    // steadyState return -1 with fpError set when a trap abandoned the run;
    // scan returns -1 when a dimension of the request is not one a scan line
    // may give, with "DIMENSION:WORDS" in problem (the core's words), and
    // SCAN_STOPPED when the request's stopRequested stopped it.
    int describe(const std::string& text, const std::vector<Change>& changes, Description& out, LoadDiagnostic& diag);
    // An endTime that is NaN and points <= 0 keep the model's. With
    // requestedTimes every row is at the output time asked for: a call of the
    // integrator that runs out of steps goes on to it instead of moving it.
    int simulate(const std::string& text, const std::vector<Change>& changes, double endTime, long points,
                 TimeCourse& out, LoadDiagnostic& diag, int& fpError, bool requestedTimes = false);
    int steadyState(const std::string& text, const std::vector<Change>& changes, SteadyState& out, LoadDiagnostic& diag,
                    int& fpError);
    int scan(const std::string& text, const std::vector<Change>& changes, const ScanRequest& request, ScanResult& out,
             LoadDiagnostic& diag, std::string& problem);

    // Whether the request's dimensions are scan lines the core takes: 0, -1
    // with problem as for scan, or the loader's code. Nothing runs.
    int checkScan(const std::string& text, const std::vector<Change>& changes, const ScanRequest& request,
                  LoadDiagnostic& diag, std::string& problem);

    // Prepares the model from its text and changes as every call does and
    // hands it to `use` while the context's lock is held (companions that
    // read a loaded model, such as the SBML export). Returns 0, or the load's
    // error code.
    int withModel(const std::string& text, const std::vector<Change>& changes, LoadDiagnostic& diag,
                  const std::function<void(const Model&)>& use);

    struct State;

  private:
    std::unique_ptr<State> s_;
};

// The program's text for a loader code and for a floating-point error code.
std::string loadErrorText(int code);
std::string fpErrorText(int code);

// In a child made by fork(), at once: the process-wide state that threads
// of the parent held while inside an engine (the console sent nowhere, the
// trap handler in place, the locks) is given back. Each context's own lock is
// made afresh at its first use in the child.
void afterForkInChild();

// The floating-point environment of the calling thread: the traps enabled
// and the exception flags raised (for tests that check it is left alone).
int enabledTraps();

}  // namespace enzolt::python
