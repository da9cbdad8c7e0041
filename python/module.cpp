// enzolt._engine: the engine contexts of python/engine.h for the Python
// package enzolt, results as dictionaries of numpy arrays. Each call lets go
// of the interpreter while its engine computes; a context's lock serialises
// the calls on that context only.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "python/engine.h"
#include "python/kinetictypes.h"
#include "python/sbml.h"
#ifdef ENZOLT_SBML_EXPORT
#include "tools/export/sbmlexport.h"
#endif

namespace py = pybind11;
using namespace enzolt;
using namespace enzolt::python;

namespace {

// A row-major array of the given shape holding v (copied).
py::array_t<double> array(const std::vector<double>& v, std::vector<py::ssize_t> shape) {
    // The new array's memory is not initialised, so v has to hold as many values as the shape asks
    // for; elements past the end of v would keep whatever the memory held.
    py::array_t<double> a(shape);
    double* p = a.mutable_data();
    // The loop stops at the shorter of v and the array, so a v longer than the shape is cut
    // instead of written past the buffer.
    for (std::size_t i = 0; i < v.size() && static_cast<py::ssize_t>(i) < a.size(); ++i) p[i] = v[i];
    return a;
}

py::array_t<double> vector1(const std::vector<double>& v) { return array(v, {static_cast<py::ssize_t>(v.size())}); }

// Texts of the model as str; bytes that are not UTF-8 are kept as surrogates.
py::str text(const std::string& s) {
    PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<py::ssize_t>(s.size()), "surrogateescape");
    // On failure Python has already set its own exception; error_already_set takes it over and
    // carries it to the caller.
    if (!o) throw py::error_already_set();
    // PyUnicode_DecodeUTF8 hands back a new reference, so it is stolen here; borrowing would add a
    // second count and leak the string.
    return py::reinterpret_steal<py::str>(o);
}

// Goes through text() item by item because pybind11's own std::string conversion throws on bytes
// that are not UTF-8.
py::list texts(const std::vector<std::string>& v) {
    py::list l;
    for (const std::string& s : v) l.append(text(s));
    return l;
}

py::ssize_t n(int k) { return static_cast<py::ssize_t>(k); }

// Order and duplicates are kept, so a parameter listed twice reaches the engine as two changes in
// the given order.
std::vector<Change> changesFrom(const std::vector<std::pair<int, double>>& list) {
    std::vector<Change> out;
    for (const auto& [p, v] : list) out.push_back(Change{p, v});
    return out;
}

// The fields are told apart by position alone, so their order is part of the interface with the
// Python package.
py::tuple diagnostic(int code, const LoadDiagnostic& d) {
    return py::make_tuple(code, text(loadErrorText(code)), d.line, d.column, text(d.item), text(d.hint));
}

py::dict statistics(const IntegratorStatistics& s) {
    py::dict d;
    d["steps"] = s.nst;
    d["rhs_evaluations"] = s.nfe;
    d["jacobian_evaluations"] = s.nje;
    d["last_step"] = s.hu;
    d["method"] = s.method;
    d["order"] = s.order;
    return d;
}

// Runs f with the interpreter's lock released (the context takes its own lock).
template <typename F>
int withoutGil(F&& f) {
    // While this object lives, f must not touch a Python object. Its destructor takes the
    // interpreter's lock back on return and on an exception alike, so the callers can build their
    // dictionaries straight afterwards.
    py::gil_scoped_release release;
    return f();
}

// Whether the caller runs on the interpreter's main thread, the one that
// handles signals (a Ctrl-C).
bool onMainThread() {
    const py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Between the points of a scan computed without the interpreter's lock: at
// most every 50 ms the lock is taken for a moment and a signal that came
// meanwhile handled as the interpreter handles it; when that raises (a
// Ctrl-C gives KeyboardInterrupt) the exception is kept in raised and the
// scan stops.
std::function<bool()> interruptCheck(std::optional<py::error_already_set>& raised) {
    auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return [&raised, last] {
        const auto now = std::chrono::steady_clock::now();
        if (now - *last < std::chrono::milliseconds(50)) return false;
        *last = now;
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() == 0) return false;
        raised.emplace();
        return true;
    };
}

// Puts the load error or the trap that ended a call into r; false when there
// was neither.
bool failed(py::dict& r, int code, const LoadDiagnostic& diag, int fpError = 0) {
    // Just positive codes are load errors. A trapped run returns -1, so code -1 with fpError 3
    // passes this test and is reported below as fp_error (3, its text).
    if (code > 0) {
        r["error"] = diagnostic(code, diag);
        return true;
    }
    if (fpError) {
        r["fp_error"] = py::make_tuple(fpError, text(fpErrorText(fpError)));
        return true;
    }
    return false;
}

// The loader's warnings of a file: (line, column, item, text, hint, details) each.
py::list warnings(const LoadDiagnostic& diag) {
    py::list l;
    for (const LoadWarning& w : diag.warnings)
        l.append(py::make_tuple(w.line, w.column, text(w.item), text(w.text), text(w.hint), texts(w.details)));
    return l;
}

// The events section: per event a dict of its name, trigger, assignments
// (target, value) and options.
py::list events(const std::vector<EventInfo>& in) {
    py::list out;
    for (const EventInfo& e : in) {
        py::dict d;
        d["name"] = text(e.name);
        d["when"] = text(e.when);
        py::list sets;
        for (const auto& [target, value] : e.sets) sets.append(py::make_tuple(text(target), text(value)));
        d["set"] = sets;
        d["priority"] = e.priority;
        d["delay"] = e.delay;
        d["at_execution"] = e.atExecution;
        d["transient"] = e.transient;
        d["fire_at_start"] = e.fireAtStart;
        out.append(d);
    }
    return out;
}

// (time, event name) of each execution.
py::list executions(const std::vector<std::pair<double, std::string>>& in) {
    py::list out;
    for (const auto& [t, name] : in) out.append(py::make_tuple(t, text(name)));
    return out;
}

py::dict describeCall(Context& c, const std::string& file, const std::vector<std::pair<int, double>>& changes) {
    Description d;
    LoadDiagnostic diag;
    const int code = withoutGil([&] { return c.describe(file, changesFrom(changes), d, diag); });
    py::dict r;
    r["warnings"] = warnings(diag);
    if (failed(r, code, diag)) return r;
    r["title"] = text(d.title);
    r["units"] = py::make_tuple(text(d.concUnit), text(d.timeUnit));
    r["nmetab"] = d.nmetab;
    r["nint"] = d.nint;
    r["nindep"] = d.nindep;
    r["nsteps"] = d.nsteps;
    r["metabolites"] = texts(d.metabolites);
    r["steps"] = texts(d.steps);
    r["kinetic_types"] = texts(d.kineticTypes);
    r["kinetic_codes"] = d.kineticCodes;
    r["constant_start"] = d.constantStart;
    r["constant_names"] = texts(d.constantNames);
    r["constants"] = d.constants;
    r["x0"] = d.x0;
    r["stoichiometry"] = array(d.stoichiometry, {n(d.nmetab), n(d.nsteps)});
    r["reduced_stoichiometry"] = array(d.reducedStoichiometry, {n(d.nindep), n(d.nsteps)});
    r["link_matrix"] = array(d.linkMatrix, {n(d.nint), n(d.nindep)});
    r["conservation"] = array(d.conservation, {n(d.nint - d.nindep), n(d.nint)});
    r["totals"] = vector1(d.totals);
    r["end_time"] = d.endTime;
    r["rtol"] = d.rtol;
    r["atol"] = d.atol;
    r["ss_tolerance"] = d.ssTolerance;
    r["points"] = d.points;
    r["time_course"] = d.timeCourse;
    r["steady_state"] = d.steadyState;
    r["scan_mode"] = d.scanMode;
    r["scan_samples"] = d.scanSamples;
    r["scan_params"] = d.scanParams;
    r["param_spans"] = [&] {
        py::list spans;
        for (std::size_t i = 0; i < d.paramStart.size(); ++i)
            spans.append(py::make_tuple(d.paramStart[i], d.paramEnd[i]));
        return spans;
    }();
    r["events"] = events(d.events);
    return r;
}

py::dict simulateCall(Context& c, const std::string& file, const std::vector<std::pair<int, double>>& changes,
                      double endTime, long points, bool requestedTimes) {
    TimeCourse tc;
    LoadDiagnostic diag;
    int fpError = 0;
    const int code = withoutGil(
        [&] { return c.simulate(file, changesFrom(changes), endTime, points, tc, diag, fpError, requestedTimes); });
    py::dict r;
    if (failed(r, code, diag, fpError)) return r;
    const py::ssize_t rows = static_cast<py::ssize_t>(tc.t.size());
    const py::ssize_t nm = rows ? static_cast<py::ssize_t>(tc.x.size()) / rows : 0;
    const py::ssize_t ns = rows ? static_cast<py::ssize_t>(tc.flux.size()) / rows : 0;
    r["t"] = vector1(tc.t);
    r["x"] = array(tc.x, {rows, nm});
    r["flux"] = array(tc.flux, {rows, ns});
    r["stats"] = statistics(tc.stats);
    r["end_time"] = tc.endTime;
    r["points"] = tc.points;
    r["moved"] = tc.moved;
    r["moved_text"] = text(tc.movedText);
    r["events"] = executions(tc.events);
    return r;
}

py::dict steadyStateCall(Context& c, const std::string& file, const std::vector<std::pair<int, double>>& changes) {
    SteadyState ss;
    LoadDiagnostic diag;
    int fpError = 0;
    const int code = withoutGil([&] { return c.steadyState(file, changesFrom(changes), ss, diag, fpError); });
    py::dict r;
    if (failed(r, code, diag, fpError)) return r;
    const py::ssize_t M = static_cast<py::ssize_t>(ss.x.size()), S = static_cast<py::ssize_t>(ss.flux.size());
    r["newton"] = ss.outcome.steadyState;
    r["control"] = ss.outcome.control;
    r["x"] = vector1(ss.x);
    r["flux"] = vector1(ss.flux);
    r["transition_times"] = vector1(ss.tt);
    r["residual"] = vector1(ss.residual);
    r["elasticities"] = array(ss.elast, {S, M});
    r["ccc"] = array(ss.ccc, {M, S});
    r["fcc"] = array(ss.fcc, {S, S});
    r["scaled_elasticities"] = array(ss.scaledElast, {S, M});
    r["scaled_ccc"] = array(ss.scaledCcc, {M, S});
    r["scaled_fcc"] = array(ss.scaledFcc, {S, S});
    if (!ss.jacobian.empty()) {
        const py::ssize_t nint = static_cast<py::ssize_t>(ss.residual.size());
        r["jacobian"] = array(ss.jacobian, {nint, nint});
    }
    r["stats"] = statistics(ss.stats);
    r["end_time"] = ss.endTime;
    r["time_course"] = ss.timeCourse;
    return r;
}

py::dict scanCall(Context& c, const std::string& file, const std::vector<std::pair<int, double>>& changes, int mode,
                  const std::vector<std::tuple<int, double, double, int, bool>>& dims, int samples, long seed,
                  const std::vector<std::tuple<int, int, int>>& quantities) {
    ScanRequest request;
    request.mode = mode;
    for (const auto& [p, lo, hi, intervals, log] : dims)
        request.dims.push_back(ScanDimension{p, lo, hi, intervals, log});
    request.samples = samples;
    request.seed = seed;
    for (const auto& [kind, i, j] : quantities) request.quantities.push_back(Quantity{kind, i, j});
    ScanResult sr;
    LoadDiagnostic diag;
    std::string problem;
    std::optional<py::error_already_set> interrupt;
    if (onMainThread()) request.stopRequested = interruptCheck(interrupt);
    const int code = withoutGil([&] { return c.scan(file, changesFrom(changes), request, sr, diag, problem); });
    if (code == SCAN_STOPPED && interrupt) {
        interrupt->restore();
        throw py::error_already_set();
    }
    py::dict r;
    if (code == -1) {
        r["scan_error"] = text(problem);
        return r;
    }
    if (failed(r, code, diag)) return r;
    const py::ssize_t points = sr.points;
    r["params"] = sr.params;
    r["values"] = array(sr.values, {points, static_cast<py::ssize_t>(sr.params.size())});
    r["quantities"] = array(sr.quantities, {points, static_cast<py::ssize_t>(request.quantities.size())});
    r["fp_errors"] = sr.fpError;
    r["newton"] = sr.steadyState;
    return r;
}

// "" when the dimensions (param, min, max, intervals, log) are scan lines the
// core takes, else "D:WORDS" (the first that is not, and the core's words).
py::object checkScanCall(Context& c, const std::string& file, const std::vector<std::pair<int, double>>& changes,
                         const std::vector<std::tuple<int, double, double, int, bool>>& dims) {
    ScanRequest request;
    request.mode = 1;
    for (const auto& [p, lo, hi, intervals, log] : dims)
        request.dims.push_back(ScanDimension{p, lo, hi, intervals, log});
    LoadDiagnostic diag;
    std::string problem;
    const int code = withoutGil([&] { return c.checkScan(file, changesFrom(changes), request, diag, problem); });
    py::dict r;
    if (code > 0 && failed(r, code, diag)) return std::move(r);
    return text(problem);
}

#ifdef ENZOLT_SBML_EXPORT
// The model after its changes as an SBML document (tools/export): the text,
// or the exporter's result code with its problems; its notes either way.
py::dict toSbmlCall(Context& c, const std::string& file, const std::vector<std::pair<int, double>>& changes,
                    const std::string& sidecar) {
    LoadDiagnostic diag;
    SbmlExport result;
    int rc = EXPORT_OK;
    const int code = withoutGil([&] {
        return c.withModel(file, changesFrom(changes), diag,
                           [&](const Model& model) { rc = exportLoadedModel(model, sidecar, result); });
    });
    py::dict r;
    if (failed(r, code, diag)) return r;
    r["code"] = rc;
    r["sbml"] = text(rc == EXPORT_OK ? result.sbml : "");
    r["problems"] = texts(result.problems);
    r["notes"] = texts(result.notes);
    return r;
}
#endif

}  // namespace

PYBIND11_MODULE(_engine, m) {
    m.doc() = "The ENZOLT engine for the enzolt package (use enzolt, not this module).";
    if (start() != 0) throw std::runtime_error("the ENZOLT engine cannot start");
    py::list types;  // (code, name, substrates, products, modifiers, constant names)
    for (const KineticTypeRecord& t : builtinKineticTypes())
        types.append(py::make_tuple(t.code, t.name, t.substrates, t.products, t.modifiers, t.constants));
    m.attr("KINETIC_TYPES") = types;
    // One engine per Python Model; the methods let go of the interpreter while
    // they compute, and calls on different contexts run in parallel.
    py::class_<Context>(m, "Context")
        .def(py::init<>())
        .def("describe", &describeCall)
        .def("simulate", &simulateCall, py::arg("file"), py::arg("changes"), py::arg("end_time"), py::arg("points"),
             py::arg("requested_times") = false)
        .def("steady_state", &steadyStateCall)
        .def("scan", &scanCall)
        .def("check_scan", &checkScanCall)
#ifdef ENZOLT_SBML_EXPORT
        .def("to_sbml", &toSbmlCall)
#endif
        ;
    bindSbmlImport(m);
    m.def("set_verbose", &setVerbose, py::call_guard<py::gil_scoped_release>());
    m.def("seed", &seedRandom, py::call_guard<py::gil_scoped_release>());
    m.def("load_error_text", [](int code) { return text(loadErrorText(code)); });
    m.def("fp_error_text", [](int code) { return text(fpErrorText(code)); });
    m.def("enabled_traps", &enabledTraps);
    m.def("after_fork_in_child", &afterForkInChild);
}
