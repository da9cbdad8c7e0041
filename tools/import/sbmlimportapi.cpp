/*
 * Turns an SBML document, from a path or from text, into the two texts of a simulation: the
 * simulation file and its sidecar. Both entry points hand one shared routine a pair of callbacks,
 * one that imports the model and one that restores a recorded task. Control stops at the first
 * stage that fails, options before import, and the result then carries a status and the problems
 * but no texts. Task settings are layered: defaults or the recorded task first, then the caller's
 * options, then values taken from the model.
 */
#include "tools/import/sbmlimportapi.h"

#include <cmath>

#include "tools/import/exportedtask.h"
#include "tools/import/sbmlimport.h"
#include "tools/import/sidecar.h"
#include "tools/import/simwriter.h"

namespace {

// The limit is inclusive and counts bytes; an empty string is no word.
bool word(const std::string& w, size_t maxlen) {
    return !w.empty() && w.size() <= maxlen && w.find_first_of(" \t\r\n\f") == std::string::npos;
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = b.find_last_of('.');
    // Only the last extension goes, so "a/m.v2.xml" gives "m.v2"; a leading dot starts a name, so
    // ".xml" stays whole.
    return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

// Every option that is set, checked as the command line checks it (the
// command line's words for each).
std::vector<SbmlProblem> badOptions(const SbmlImportOptions& o) {
    std::vector<SbmlProblem> bad;
    auto positive = [&](const std::optional<double>& v, const char* name) {
        // The isfinite test is needed because infinity would pass the comparison with zero.
        if (v && !(std::isfinite(*v) && *v > 0.0)) bad.push_back({"", std::string(name) + " needs a positive number"});
    };
    positive(o.end, "--end");
    positive(o.reltol, "--reltol");
    positive(o.abstol, "--abstol");
    positive(o.ssres, "--ssres");
    if (o.points && *o.points < 1) bad.push_back({"", "--points needs a whole number of at least 1"});
    if (o.adams && (*o.adams < 1 || *o.adams > 12)) bad.push_back({"", "--adams needs an order from 1 to 12"});
    if (o.bdf && (*o.bdf < 1 || *o.bdf > 5)) bad.push_back({"", "--bdf needs an order from 1 to 5"});
    if (o.colwidth && (*o.colwidth < 8 || *o.colwidth > 60))
        bad.push_back({"", "--colwidth needs a width from 8 to 60"});
    // Units come as a pair. Once the first test is false, a set concUnit implies a set timeUnit,
    // so the second test can read both; applyGiven relies on the same rule.
    if (o.concUnit.has_value() != o.timeUnit.has_value() ||
        (o.concUnit && (!word(*o.concUnit, 31) || !word(*o.timeUnit, 31))))
        bad.push_back({"", "--units needs two blank-free words of at most 31 characters"});
    if (o.datfile && !word(*o.datfile, 149))
        bad.push_back({"", "--data needs one blank-free word of at most 149 characters"});
    return bad;
}

// The options given over `o` (defaults, or a recorded task).
void applyGiven(const SbmlImportOptions& g, ImportOptions& o) {
    if (g.end) o.endtime = *g.end;
    if (g.points) o.npoints = *g.points;
    if (g.reltol) o.reltol = *g.reltol;
    if (g.abstol) o.abstol = *g.abstol;
    if (g.ssres) o.ssres = *g.ssres;
    if (g.adams) o.adams_maxord = *g.adams;
    if (g.bdf) o.bdf_maxord = *g.bdf;
    if (g.colwidth) o.colwidth = *g.colwidth;
    if (g.concUnit) {
        o.conc_unit = *g.concUnit;
        o.time_unit = *g.timeUnit;
    }
    // These three can only be switched off here: a part that the recorded task leaves out stays
    // out even when the caller's flag is true. Trace works the other way and can only be switched
    // on.
    o.dyn = o.dyn && g.dyn;
    o.ss = o.ss && g.ss;
    o.report = o.report && g.report;
    o.trace = o.trace || g.trace;
}

// Steps: the task an exported document records, the given options over it;
// title, data file and units from the model where none is given; no steady
// state for a model that reads time; the absolute tolerance scaled to the
// compartments unless given or recorded.
ImportOptions taskOptions(const SbmlImportOptions& g, bool recorded, ImportOptions o, const ImportedModel& model,
                          const std::string& source) {
    applyGiven(g, o);
    // The default in o.datfile is dropped unless a task was recorded, so that the name is derived
    // below.
    std::string datfile = g.datfile ? *g.datfile : recorded ? o.datfile : "";
    o.title = g.title ? *g.title : !model.title.empty() ? model.title : baseName(source);
    o.datfile = !datfile.empty() ? datfile : baseName(g.outputName.empty() ? source : g.outputName) + ".dat";
    // A derived name can still break the word rule: "my model.xml" gives "my model.dat", whose
    // blank forces this fixed name.
    if (!word(o.datfile, 149)) o.datfile = "enzolt-import.dat";
    if (!g.concUnit && !recorded) {
        if (!model.concUnit.empty())
            o.conc_unit = model.concUnit;
        else if (model.amounts)
            o.conc_unit = "mol";
        if (!model.timeUnit.empty()) o.time_unit = model.timeUnit;
    }
    // Comes after applyGiven, so it overrides both the caller and a recorded task.
    if (model.clock) o.ss = false;
    // Here o.abstol is still the default and serves as the base; scaling a given or recorded value
    // would change what was asked for.
    if (!g.abstol && !recorded) o.abstol = defaultAbsTol(model, o.abstol);
    return o;
}

// Steps: options checked; the import; the recorded task; the texts.
template <class Import, class Restore>
SbmlImportResult run(const SbmlImportOptions& g, const std::string& source, Import import, Restore restore) {
    SbmlImportResult r;
    r.problems = badOptions(g);
    // All bad options are reported together, before any input is read.
    if (!r.problems.empty()) {
        r.status = SBML_IMPORT_BAD_OPTION;
        return r;
    }
    ImportedModel model;
    std::vector<ImportError> problems;
    ImportChoices choices;
    choices.keepLaws = g.keepLaws;
    r.status = import(model, problems, choices);
    for (const ImportError& p : problems) r.problems.push_back({p.element, p.reason});
    if (r.status != IMPORT_OK) return r;
    ImportOptions o;
    // Must precede taskOptions, which needs the restored settings in o and the flag to tell them
    // from defaults.
    const bool recorded = restore(model, o);
    o = taskOptions(g, recorded, o, model, source);
    r.notes = model.notes;
    if (!model.ordered) r.warnings.push_back("the analysis reorders this model when it is loaded");
    r.simulation = writeSimulationFile(model, o);
    r.sidecar = writeSidecar(model, o);
    return r;
}

}  // namespace

SbmlImportResult importSbmlPath(const std::string& path, const SbmlImportOptions& options) {
    // A sourceName only replaces the path for deriving the title and data file name; reading still
    // uses the path.
    return run(
        options, options.sourceName.empty() ? path : options.sourceName,
        [&](ImportedModel& m, std::vector<ImportError>& p, const ImportChoices& c) {
            return importSbmlFile(path, m, p, c);
        },
        [&](ImportedModel& m, ImportOptions& o) { return restoreExportedTask(path, m, o); });
}

SbmlImportResult importSbmlText(const std::string& text, const SbmlImportOptions& options) {
    // With no source, title or output name at hand, "model" becomes the title and "model.dat" the
    // data file.
    return run(
        options, options.sourceName.empty() ? "model" : options.sourceName,
        [&](ImportedModel& m, std::vector<ImportError>& p, const ImportChoices& c) {
            return importSbmlString(text, m, p, c);
        },
        [&](ImportedModel& m, ImportOptions& o) { return restoreExportedTaskText(text, m, o); });
}
