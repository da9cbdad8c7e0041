#include "tools/import/exportedtask.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <sbml/SBMLTypes.h>

#include "tools/import/analysedorder.h"

namespace {

const char* const NS = "urn:enzolt:export:1";  // keep in step with tools/export/sbmlwrite.cpp

// The child of `annotation` named `name` in the exporter's namespace, or nullptr.
const XMLNode* recorded(const XMLNode* annotation, const std::string& name) {
    if (!annotation) return nullptr;
    for (unsigned i = 0; i < annotation->getNumChildren(); ++i) {
        const XMLNode& c = annotation->getChild(i);
        if (c.getURI() == NS && c.getName() == name) return &c;
    }
    return nullptr;
}

bool number(const XMLNode& n, const std::string& key, double& v) {
    const std::string t = n.getAttrValue(key);
    char* end = nullptr;
    errno = 0;
    const double x = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0' || errno != 0 || !(x > 0.0) || !std::isfinite(x)) return false;
    v = x;
    return true;
}

template <class T>
void whole(const XMLNode& n, const std::string& key, long lo, long hi, T& v) {
    const std::string t = n.getAttrValue(key);
    char* end = nullptr;
    errno = 0;
    const long x = std::strtol(t.c_str(), &end, 10);
    if (!t.empty() && *end == '\0' && errno == 0 && x >= lo && x <= hi) v = static_cast<T>(x);
}

void flag(const XMLNode& n, const std::string& key, bool& v) {
    const std::string t = n.getAttrValue(key);
    if (t == "0" || t == "1") v = t == "1";
}

void word(const XMLNode& n, const std::string& key, size_t maxlen, std::string& v) {
    const std::string t = n.getAttrValue(key);
    if (!t.empty() && t.size() <= maxlen && t.find_first_of(" \t\r\n\f") == std::string::npos) v = t;
}

// Steps: times and tolerances (positive), counts and orders (in their
// ranges), switches, column width, data file and units (blank-free words);
// a value out of place keeps the default.
void readTask(const XMLNode& t, ImportOptions& o) {
    number(t, "end", o.endtime);
    whole(t, "points", 1, 2147483647L, o.npoints);
    number(t, "reltol", o.reltol);
    number(t, "abstol", o.abstol);
    number(t, "ssres", o.ssres);
    whole(t, "adams", 1, 12, o.adams_maxord);
    whole(t, "bdf", 1, 5, o.bdf_maxord);
    flag(t, "dyn", o.dyn);
    flag(t, "ss", o.ss);
    flag(t, "report", o.report);
    flag(t, "trace", o.trace);
    whole(t, "colwidth", 8, 60, o.colwidth);
    word(t, "data", 149, o.datfile);
    word(t, "concentration", 31, o.conc_unit);
    word(t, "time", 31, o.time_unit);
}

bool agrees(double derived, double recorded) {
    return derived == recorded || std::fabs(derived - recorded) <= 1e-12 * std::fabs(recorded);
}

void restoreConstants(const Model& sbml, ImportedModel& model) {
    for (ImportedStep& step : model.steps) {
        const Reaction* r = step.origin == StepOrigin::Reaction ? sbml.getReaction(step.id) : nullptr;
        const XMLNode* law = r ? recorded(r->getAnnotation(), "law") : nullptr;
        if (!law || step.type == 0 || law->getAttrValue("type") != std::to_string(step.type)) continue;
        std::istringstream in(law->getAttrValue("constants"));
        std::vector<double> values;
        for (std::string v; in >> v;) values.push_back(std::strtod(v.c_str(), nullptr));
        if (values.size() != step.constants.size()) continue;
        bool same = true;
        for (size_t k = 0; k < values.size(); ++k) same = same && agrees(step.constants[k], values[k]);
        if (same) step.constants = values;
    }
}

std::vector<std::string> names(const XMLNode& n, const std::string& key) {
    std::istringstream in(n.getAttrValue(key));
    std::vector<std::string> list;
    for (std::string name; in >> name;) list.push_back(name);
    return list;
}

// The order of the metabolites and steps of the file the document was
// written from (on the task), where the names are those of this model.
void restoreRecordedOrder(const XMLNode& task, ImportedModel& model) {
    if (task.hasAttr("metabolites")) restoreOrder(model, names(task, "metabolites"), names(task, "steps"));
}

}  // namespace

// Steps: a cheap look for the namespace (most documents do not carry it);
// the document; the task and the order (on the model); the constants on the
// reactions.
bool restoreExportedTask(const std::string& path, ImportedModel& model, ImportOptions& options) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return restoreExportedTaskText(text.str(), model, options);
}

bool restoreExportedTaskText(const std::string& text, ImportedModel& model, ImportOptions& options) {
    if (text.find(NS) == std::string::npos) return false;
    std::unique_ptr<SBMLDocument> doc(readSBMLFromString(text.c_str()));
    const Model* sbml = doc->getModel();
    const XMLNode* task = sbml ? recorded(sbml->getAnnotation(), "task") : nullptr;
    if (!task) return false;
    readTask(*task, options);
    restoreRecordedOrder(*task, model);
    restoreConstants(*sbml, model);
    return true;
}

// Steps: per reaction, its recorded law of type 0.
std::set<std::string> recordedUserDefinedLaws(const Model& sbml) {
    std::set<std::string> ids;
    for (unsigned i = 0; i < sbml.getNumReactions(); ++i) {
        const Reaction* r = sbml.getReaction(i);
        const XMLNode* law = recorded(r->getAnnotation(), "law");
        if (law && law->getAttrValue("type") == "0") ids.insert(r->getId());
    }
    return ids;
}
