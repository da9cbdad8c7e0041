/*
 * Binds the SBML importer to Python. A call copies the option dict into a C++ struct while it
 * holds the GIL, runs the importer on a path or a text without it, and takes it back to build the
 * result tuple.
 */
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>

#include "python/engine.h"
#include "python/sbml.h"
#include "tools/import/sbmlimportapi.h"

namespace py = pybind11;

namespace enzolt::python {

namespace {

// A missing key leaves the field as SbmlImportOptions set it; a value that does not convert to T
// throws.
template <typename T>
void take(const py::dict& options, const char* name, std::optional<T>& field) {
    if (options.contains(name)) field = options[name].cast<T>();
}

void take(const py::dict& options, const char* name, bool& field) {
    if (options.contains(name)) field = options[name].cast<bool>();
}

// The options as the package checked them: each by the importer's name.
SbmlImportOptions optionsFrom(const py::dict& o) {
    SbmlImportOptions options;
    take(o, "title", options.title);
    take(o, "end", options.end);
    take(o, "points", options.points);
    take(o, "reltol", options.reltol);
    take(o, "abstol", options.abstol);
    take(o, "ssres", options.ssres);
    take(o, "adams", options.adams);
    take(o, "bdf", options.bdf);
    take(o, "colwidth", options.colwidth);
    take(o, "conc_unit", options.concUnit);
    take(o, "time_unit", options.timeUnit);
    take(o, "data", options.datfile);
    take(o, "dyn", options.dyn);
    take(o, "ss", options.ss);
    take(o, "report", options.report);
    take(o, "trace", options.trace);
    take(o, "keep_laws", options.keepLaws);
    if (o.contains("source_name")) options.sourceName = o["source_name"].cast<std::string>();
    return options;
}

// (status, simulation, sidecar, notes, warnings, [(element, reason)]).
py::tuple importCall(const std::string& source, bool isPath, const py::dict& o) {
    const SbmlImportOptions options = optionsFrom(o);
    SbmlImportResult r;
    {
        // The importer gets only C++ copies, so other Python threads may run meanwhile. The block
        // must end before the list below is made, as Python objects need the GIL.
        py::gil_scoped_release release;
        r = isPath ? importSbmlPath(source, options) : importSbmlText(source, options);  // no engine state: no lock
    }
    py::list problems;
    for (const SbmlProblem& p : r.problems) problems.append(py::make_tuple(p.element, p.reason));
    // As bytes the simulation passes unchanged; a str would have to decode as UTF-8 and could
    // throw.
    return py::make_tuple(r.status, py::bytes(r.simulation), r.sidecar, r.notes, r.warnings, problems);
}

}  // namespace

void bindSbmlImport(py::module_& m) {
    m.attr("SBML_IMPORTER") = py::none();
    // No argument names are registered, so Python passes all three by position.
    m.def("import_sbml", &importCall);
}

}  // namespace enzolt::python
