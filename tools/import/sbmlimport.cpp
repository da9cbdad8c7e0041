#include "tools/import/sbmlimport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <sbml/SBMLTypes.h>
#include <sbml/extension/SBasePlugin.h>

#include "tools/import/analysedorder.h"
#include "tools/import/builtinmatch.h"
#include "tools/import/lawconvert.h"
#include "tools/import/names.h"
#include "tools/import/udfbuild.h"

namespace {

constexpr int MAXMET = 45;
constexpr int MAXSTEP = 45;
constexpr int MAXSLOT = 20;
constexpr size_t NAME_LEN = 20;
constexpr size_t UDF_NAME_LEN = 63;
constexpr int MAX_BUILTIN_SLOTS = 3;  // substrates or products of a built-in law
constexpr double MAX_STOICH = 1000.0;

std::string quoted(const std::string& kind, const std::string& id) { return kind + " '" + id + "'"; }

// One line of a libSBML message: its last line, which names the elements
// concerned, unless that is the reference to the rule; then its first line.
std::string oneLine(const std::string& message) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        std::string line = message.substr(start, end - start);
        size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        if (a != std::string::npos) lines.push_back(line.substr(a, b - a + 1));
        start = end + 1;
    }
    if (lines.empty()) return "";
    return lines.back().rfind("Reference:", 0) == 0 ? lines.front() : lines.back();
}

// Level 2 documents carry packages in annotations; only level 3 can
// require one, with the package's "required" attribute.
bool packageRequired(SBMLDocument& doc, const std::string& pkg) {
    return doc.getLevel() >= 3 && doc.isSetPackageRequired(pkg) && doc.getPackageRequired(pkg);
}

// The first error of the document's log at error severity or above. Not
// counted: a species a kinetic law reads without declaring it (the importer
// makes it a modifier of the step) and the findings of packages that do not
// change the model's meaning (those the document does not require).
bool firstError(SBMLDocument& doc, ImportError& err) {
    for (unsigned i = 0; i < doc.getNumErrors(); ++i) {
        const SBMLError* e = doc.getError(i);
        if (e->getSeverity() < LIBSBML_SEV_ERROR || e->getErrorId() == UndeclaredSpeciesRef) continue;
        const std::string& pkg = e->getPackage();
        if (!pkg.empty() && pkg != "core" && !packageRequired(doc, pkg)) continue;
        err = {"line " + std::to_string(e->getLine()), oneLine(e->getMessage())};
        return true;
    }
    return false;
}

// A package the document requires (known to libSBML or not) changes the
// meaning of its model in ways a simulation file cannot follow.
bool requiredPackage(SBMLDocument& doc, ImportError& err) {
    std::string pkg;
    for (unsigned i = 0; i < doc.getNumErrors() && pkg.empty(); ++i)
        if (doc.getError(i)->getErrorId() == RequiredPackagePresent) {
            const std::string m = oneLine(doc.getError(i)->getMessage());  // "Package 'name' is ..."
            size_t a = m.find('\''), b = a == std::string::npos ? a : m.find('\'', a + 1);
            pkg = b == std::string::npos ? "?" : m.substr(a + 1, b - a - 1);
        }
    const std::string core = doc.getSBMLNamespaces()->getURI();  // its own plugins carry core's URI
    for (unsigned i = 0; i < doc.getNumPlugins() && pkg.empty(); ++i) {
        const SBasePlugin* p = doc.getPlugin(i);
        if (p->getURI() != core && packageRequired(doc, p->getPackageName())) pkg = p->getPackageName();
    }
    if (pkg.empty()) return false;
    err = {"document", "needs the SBML package '" + pkg + "', which a simulation file cannot express"};
    return true;
}

// Steps: errors of reading; then the consistency checks without the unit
// and modelling-practice checks (which only warn).
bool documentValid(SBMLDocument& doc, ImportError& err) {
    if (firstError(doc, err)) return false;
    doc.setConsistencyChecks(LIBSBML_CAT_UNITS_CONSISTENCY, false);
    doc.setConsistencyChecks(LIBSBML_CAT_MODELING_PRACTICE, false);
    doc.checkConsistency();
    return !firstError(doc, err);
}

// Rules, events, initial assignments, constraints and conversion factors
// change a model in ways no simulation file can express.
bool refuseModelElements(const Model& m, ImportError& err) {
    if (m.getNumRules() > 0) {
        const Rule* r = m.getRule(0);
        std::string what = r->isAlgebraic() ? "algebraic rule"
                           : r->isRate()    ? quoted("rate rule for", r->getVariable())
                                            : quoted("assignment rule for", r->getVariable());
        err = {what, "rules are not supported; only reactions change the model of a simulation file"};
        return true;
    }
    if (m.getNumEvents() > 0) {
        const Event* e = m.getEvent(0);
        err = {e->isSetId() ? quoted("event", e->getId()) : "event",
               "events are not supported; a simulation file cannot change its model during a run"};
        return true;
    }
    if (m.getNumInitialAssignments() > 0) {
        err = {quoted("initial assignment to", m.getInitialAssignment(0)->getSymbol()),
               "initial assignments are not supported; a simulation file holds initial values only"};
        return true;
    }
    if (m.getNumConstraints() > 0) {
        err = {"constraint", "constraints are not supported; a run cannot check them"};
        return true;
    }
    if (m.getLevel() >= 3 && m.isSetConversionFactor()) {
        err = {"model", "conversion factors are not supported"};
        return true;
    }
    return false;
}

// One compartment of constant, positive size.
bool readCompartment(const Model& m, ImportedModel& out, ImportError& err) {
    unsigned n = m.getNumCompartments();
    if (n == 0) {
        err = {"model", "has no compartment and so no species; a simulation file needs at least one metabolite"};
        return false;
    }
    if (n > 1) {
        std::string ids;
        for (unsigned i = 0; i < n; ++i) ids += (i ? ", '" : "'") + m.getCompartment(i)->getId() + "'";
        err = {"model", "has " + std::to_string(n) + " compartments (" + ids +
                            "); a simulation file holds one compartment of constant size"};
        return false;
    }
    const Compartment* c = m.getCompartment(0);
    const std::string what = quoted("compartment", c->getId());
    if (!c->getConstant()) {
        err = {what, "its size is not constant; a simulation file holds one compartment of constant size"};
        return false;
    }
    if (c->getLevel() >= 2 && c->getSpatialDimensionsAsDouble() == 0.0) {
        err = {what, "has no spatial dimensions, so it has no size to hold concentrations"};
        return false;
    }
    if (!c->isSetSize() && !c->isSetVolume()) {
        err = {what, "its size is not set"};
        return false;
    }
    double v = c->getSize();
    if (!std::isfinite(v) || v <= 0.0) {
        err = {what, "its size must be a positive number"};
        return false;
    }
    out.compartment = c->getId();
    out.volume = v;
    return true;
}

// Species to metabolites: boundary and constant species external; initial
// amounts divided by the volume; names cut to 20 characters and unique.
bool readSpecies(const Model& m, ImportedModel& out, SpeciesTable& table, ImportError& err) {
    unsigned n = m.getNumSpecies();
    if (n == 0) {
        err = {"model", "has no species; a simulation file needs at least one metabolite"};
        return false;
    }
    if (n > MAXMET) {
        err = {"model", "has " + std::to_string(n) + " species; a simulation file holds at most 45 metabolites"};
        return false;
    }
    std::map<std::string, std::string> idOfName;
    for (unsigned i = 0; i < n; ++i) {
        const Species* s = m.getSpecies(i);
        const std::string what = quoted("species", s->getId());
        if (s->getLevel() >= 3 && s->isSetConversionFactor()) {
            err = {what, "conversion factors are not supported"};
            return false;
        }
        ImportedMetabolite met;
        met.id = s->getId();
        met.name = cutName(met.id, NAME_LEN);
        met.internal = !(s->getBoundaryCondition() || s->getConstant());
        if (s->isSetInitialConcentration())
            met.conc = s->getInitialConcentration();
        else if (s->isSetInitialAmount())
            met.conc = s->getInitialAmount() / out.volume;
        else {
            err = {what, "has no initial amount or concentration"};
            return false;
        }
        if (!std::isfinite(met.conc)) {
            err = {what, "its initial value is not a finite number"};
            return false;
        }
        auto [it, fresh] = idOfName.insert({met.name, met.id});
        if (!fresh) {
            err = {"species '" + it->second + "' and '" + met.id + "'",
                   "both become the metabolite name '" + met.name + "' (names are cut to 20 characters)"};
            return false;
        }
        table.index[met.id] = static_cast<int>(out.metab.size());
        table.amounts.push_back(s->getHasOnlySubstanceUnits());
        out.metab.push_back(met);
    }
    return true;
}

// Species and their integer stoichiometries, in order of first appearance.
using Participants = std::vector<std::pair<int, int>>;

bool readReferences(const ListOf& refs, const SpeciesTable& table, const std::string& what, Participants& out,
                    ImportError& err) {
    for (unsigned i = 0; i < refs.size(); ++i) {
        const SpeciesReference* sr = static_cast<const SpeciesReference*>(refs.get(i));
        const std::string sp = sr->getSpecies();
        if (sr->getLevel() == 2 && sr->isSetStoichiometryMath()) {
            err = {what, "the stoichiometry of '" + sp + "' is given by a formula; it must be an integer"};
            return false;
        }
        if (sr->getLevel() >= 3 && !sr->isSetStoichiometry()) {
            err = {what, "the stoichiometry of '" + sp + "' is not set"};
            return false;
        }
        double st = sr->getStoichiometry();
        if (sr->getLevel() == 1) st /= sr->getDenominator();
        if (!(std::fabs(st) <= MAX_STOICH && st == std::floor(st))) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%g", st);
            err = {what, std::string("the stoichiometry ") + buf + " of '" + sp +
                             "' is not a whole number (at most 1000 in magnitude)"};
            return false;
        }
        auto idx = table.index.find(sp);
        if (idx == table.index.end()) {
            err = {what, "refers to the unknown species '" + sp + "'"};
            return false;
        }
        auto p = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == idx->second; });
        if (p == out.end())
            out.push_back({idx->second, static_cast<int>(st)});
        else
            p->second += static_cast<int>(st);
    }
    return true;
}

// Each participant once per unit of stoichiometry; false beyond `limit`
// slots or for a negative stoichiometry.
bool slotsOf(const Participants& ps, int limit, std::vector<int>& slots) {
    for (const auto& [m, n] : ps) {
        if (n < 0) return false;
        for (int k = 0; k < n; ++k) {
            if (static_cast<int>(slots.size()) >= limit) return false;
            slots.push_back(m);
        }
    }
    return true;
}

void addOnce(std::vector<int>& list, int m) {
    if (std::find(list.begin(), list.end(), m) == list.end()) list.push_back(m);
}

bool contains(const std::vector<int>& list, int m) { return std::find(list.begin(), list.end(), m) != list.end(); }

// Steps: participants and stoichiometry; the law; a built-in type when the
// law is exactly one, else a user-defined function over the distinct
// participants, declared modifiers and the species the law reads.
bool readReaction(const Model& m, const Reaction& r, const SpeciesTable& table, const std::string& udfName,
                  ImportedModel& out, ImportedStep& step, ImportError& err) {
    const std::string what = quoted("reaction", r.getId());
    if (r.isSetFast() && r.getFast()) {
        err = {what, "is a fast reaction (rapid equilibrium), which a simulation file cannot express"};
        return false;
    }
    if (!r.isSetKineticLaw() || !r.getKineticLaw()->isSetMath()) {
        err = {what, "has no kinetic law"};
        return false;
    }
    Participants reactants, products;
    if (!readReferences(*r.getListOfReactants(), table, what, reactants, err) ||
        !readReferences(*r.getListOfProducts(), table, what, products, err))
        return false;
    step.stoich.assign(out.metab.size(), 0);
    for (const auto& [met, n] : reactants) step.stoich[met] -= n;
    for (const auto& [met, n] : products) step.stoich[met] += n;

    Law law;
    if (!convertKineticLaw(m, r, table, out.compartment, out.volume, law, err)) return false;

    std::vector<int> modifiers;
    for (unsigned i = 0; i < r.getNumModifiers(); ++i) {
        auto idx = table.index.find(r.getModifier(i)->getSpecies());
        if (idx == table.index.end()) {
            err = {what, "has the unknown modifier '" + r.getModifier(i)->getSpecies() + "'"};
            return false;
        }
        addOnce(modifiers, idx->second);
    }

    std::vector<int> subSlots, prodSlots;
    BuiltinMatch match;
    if (slotsOf(reactants, MAX_BUILTIN_SLOTS, subSlots) && slotsOf(products, MAX_BUILTIN_SLOTS, prodSlots) &&
        matchBuiltinType(law, subSlots, prodSlots, match)) {
        step.type = match.type;
        step.constants = match.constants;
        step.substrates = subSlots;
        step.products = prodSlots;
        for (int met : modifiers)
            if (!contains(subSlots, met) && !contains(prodSlots, met)) step.modifiers.push_back(met);
        return true;
    }
    for (const auto& p : reactants) addOnce(step.substrates, p.first);
    for (const auto& p : products)
        if (!contains(step.substrates, p.first)) addOnce(step.products, p.first);
    if (step.substrates.size() + step.products.size() > MAXSLOT) {
        err = {what, "has more than 20 distinct reactants and products; the interaction loop holds 20"};
        return false;
    }
    for (int met : lawMetabolites(law)) addOnce(modifiers, met);
    for (int met : modifiers)
        if (!contains(step.substrates, met) && !contains(step.products, met)) step.modifiers.push_back(met);
    return buildUserLaw(law, udfName, out.metab, step, err);
}

bool readReactions(const Model& m, const SpeciesTable& table, ImportedModel& out, ImportError& err) {
    unsigned n = m.getNumReactions();
    if (n == 0) {
        err = {"model", "has no reactions; a simulation file needs at least one step"};
        return false;
    }
    if (n > MAXSTEP) {
        err = {"model", "has " + std::to_string(n) + " reactions; a simulation file holds at most 45 steps"};
        return false;
    }
    std::vector<std::string> ids;
    for (unsigned i = 0; i < n; ++i) ids.push_back(m.getReaction(i)->getId());
    std::vector<std::string> udfNames = shortNames(ids, UDF_NAME_LEN);
    std::map<std::string, std::string> idOfName;
    for (unsigned i = 0; i < n; ++i) {
        const Reaction* r = m.getReaction(i);
        ImportedStep step;
        step.id = r->getId();
        step.name = cutName(step.id, NAME_LEN);
        auto [it, fresh] = idOfName.insert({step.name, step.id});
        if (!fresh) {
            err = {"reactions '" + it->second + "' and '" + step.id + "'",
                   "both become the step name '" + step.name + "' (names are cut to 20 characters)"};
            return false;
        }
        if (!readReaction(m, *r, table, udfNames[i], out, step, err)) return false;
        out.steps.push_back(step);
    }
    return true;
}

// Steps: validity; elements nothing can express; compartment; species;
// reactions; analysed order; something left to integrate.
int importDocument(SBMLDocument& doc, ImportedModel& out, ImportError& err) {
    out = ImportedModel{};
    if (requiredPackage(doc, err)) return IMPORT_REFUSED;
    if (!documentValid(doc, err)) return IMPORT_UNREADABLE;
    const Model* m = doc.getModel();
    if (!m) {
        err = {"document", "holds no model"};
        return IMPORT_UNREADABLE;
    }
    SpeciesTable table;
    if (refuseModelElements(*m, err) || !readCompartment(*m, out, err) || !readSpecies(*m, out, table, err) ||
        !readReactions(*m, table, out, err))
        return IMPORT_REFUSED;
    out.title = m->isSetName() ? m->getName() : m->getId();
    out.ordered = analysedOrder(out);
    if (out.nint == 0) {
        err = {
            "model",
            "no species varies (each is boundary, constant or in no reaction); a simulation file needs at least one internal metabolite that a step changes"};
        return IMPORT_REFUSED;
    }
    return IMPORT_OK;
}

}  // namespace

int importSbmlFile(const std::string& path, ImportedModel& model, ImportError& err) {
    std::unique_ptr<SBMLDocument> doc(readSBMLFromFile(path.c_str()));
    return importDocument(*doc, model, err);
}

int importSbmlString(const std::string& text, ImportedModel& model, ImportError& err) {
    std::unique_ptr<SBMLDocument> doc(readSBMLFromString(text.c_str()));
    return importDocument(*doc, model, err);
}

std::string errorText(const ImportError& err) {
    return err.element.empty() ? err.reason : err.element + ": " + err.reason;
}
