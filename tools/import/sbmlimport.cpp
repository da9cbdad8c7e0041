#include "tools/import/sbmlimport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include <sbml/SBMLTypes.h>
#include <sbml/conversion/ConversionProperties.h>
#include <sbml/extension/SBasePlugin.h>

#include "model/limits.h"
#include "tools/import/analysedorder.h"
#include "tools/import/builtinmatch.h"
#include "tools/import/eventimport.h"
#include "tools/import/exportedtask.h"
#include "tools/import/lawconvert.h"
#include "tools/import/mathlimits.h"
#include "tools/import/names.h"
#include "tools/import/quantities.h"
#include "tools/import/sidecar.h"
#include "tools/import/udfbuild.h"
#include "tools/import/units.h"
#include "tools/import/xmlscan.h"

using namespace enzolt;

namespace {

constexpr size_t UDF_NAME_LEN = 63;
constexpr int MAX_BUILTIN_SLOTS = 3;  // substrates or products of a built-in law
constexpr double MAX_STOICH = 1000.0;
constexpr int MAX_FACTOR = 1000;           // largest factor a reaction is scaled by
constexpr double STOICH_ROUNDING = 1e-12;  // relative distance from a whole number that counts as whole

using Problems = std::vector<ImportError>;

std::string quoted(const std::string& kind, const std::string& id) { return kind + " '" + id + "'"; }

std::string idList(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "'" : ", '") + id + "'";
    return list;
}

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

// The errors of the document's log at error severity or above, each once.
// Not counted: a species a kinetic law reads without declaring it (the
// importer makes it a modifier of the step) and the findings of packages
// that do not change the model's meaning (those the document does not
// require).
bool logErrors(SBMLDocument& doc, Problems& problems) {
    std::set<std::string> seen;
    for (unsigned i = 0; i < doc.getNumErrors(); ++i) {
        const SBMLError* e = doc.getError(i);
        if (e->getSeverity() < LIBSBML_SEV_ERROR || e->getErrorId() == UndeclaredSpeciesRef) continue;
        const std::string& pkg = e->getPackage();
        if (!pkg.empty() && pkg != "core" && !packageRequired(doc, pkg)) continue;
        ImportError err{"line " + std::to_string(e->getLine()), oneLine(e->getMessage())};
        if (seen.insert(err.element + err.reason).second) problems.push_back(err);
    }
    return !problems.empty();
}

// A package the document requires (known to libSBML or not) changes the
// meaning of its model in ways a simulation file cannot follow.
bool requiredPackage(SBMLDocument& doc, Problems& problems) {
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
    problems.push_back({"document", "needs the SBML package '" + pkg + "', which a simulation file cannot express"});
    return true;
}

// A document of submodels (the comp package) is flattened into one model,
// which is then imported as any other; what cannot be flattened (a
// submodel file that cannot be read, a deletion of something that does not
// exist) is refused with libSBML's reasons.
int flattenSubmodels(SBMLDocument& doc, ImportedModel& out, Problems& problems) {
    if (doc.getLevel() < 3 || !doc.isPackageEnabled("comp")) return IMPORT_OK;
    if (logErrors(doc, problems)) return IMPORT_UNREADABLE;
    ConversionProperties props;
    props.addOption("flatten comp", true);
    props.addOption("performValidation", false);
    const int rc = doc.convert(props);
    if (rc != LIBSBML_OPERATION_SUCCESS) {
        if (!logErrors(doc, problems))
            problems.push_back({"document", "its submodels (SBML package 'comp') cannot be flattened into one model"});
        return IMPORT_REFUSED;
    }
    doc.getErrorLog()->clearLog();
    out.notes.push_back("the model's submodels (SBML package 'comp') are flattened into one model");
    return IMPORT_OK;
}

// More species or reactions than a simulation file holds: refused before
// the consistency checks, whose time grows with the square of the model.
bool countsWithinLimits(const Model& m, Problems& problems) {
    const size_t before = problems.size();
    if (m.getNumSpecies() > MAXMET)
        problems.push_back({"model", "has " + std::to_string(m.getNumSpecies()) +
                                         " species; a simulation file holds at most 45 metabolites"});
    if (m.getNumReactions() > MAXSTEP)
        problems.push_back({"model", "has " + std::to_string(m.getNumReactions()) +
                                         " reactions; a simulation file holds at most 45 steps"});
    return problems.size() == before;
}

// Steps: errors of reading; the bounds of the math (before anything walks
// it) and of the model's size; then the consistency checks without the unit and modelling-practice
// checks (which only warn).
int documentValid(SBMLDocument& doc, Problems& problems) {
    if (logErrors(doc, problems)) return IMPORT_UNREADABLE;
    if (doc.getModel() && !mathWithinLimits(*doc.getModel(), problems)) return IMPORT_REFUSED;
    if (doc.getModel() && !countsWithinLimits(*doc.getModel(), problems)) return IMPORT_REFUSED;
    if (doc.getModel() && !callChainsWithinLimits(*doc.getModel(), problems)) return IMPORT_REFUSED;
    doc.setConsistencyChecks(LIBSBML_CAT_UNITS_CONSISTENCY, false);
    doc.setConsistencyChecks(LIBSBML_CAT_MODELING_PRACTICE, false);
    doc.checkConsistency();
    return logErrors(doc, problems) ? IMPORT_UNREADABLE : IMPORT_OK;
}

// What the import builds on its way: the model, the reading of every id,
// the problems found.
struct Import {
    const Model& m;
    Quantities q;
    ImportedModel& out;
    Problems& problems;
    const ImportChoices& choices;
    SpeciesTable table;
    std::vector<bool> ruleDriven;  // by metabolite: a rate rule, not the reactions, changes it
    std::set<std::string> stepNames;
    std::vector<std::string> noMath;   // rules, initial and event assignments without math (ignored)
    std::vector<std::string> renames;  // ids numbered because their cut names were taken
    bool idle = false;                 // nothing changes: the clock was added to have something to run

    void problem(const std::string& element, const std::string& reason) { problems.push_back({element, reason}); }
};

// Events, algebraic rules, constraints, compartments of varying size and stoichiometries that change during a run: each is
// refused by name.
void refuseModelElements(Import& im) {
    const Model& m = im.m;
    for (unsigned i = 0; i < m.getNumRules(); ++i) {
        const Rule* r = m.getRule(i);
        if (r->isAlgebraic()) {
            im.problem("algebraic rule",
                       "algebraic rules are not supported; a simulation file solves no equations besides its "
                       "rates");
            continue;
        }
        const std::string id = r->getVariable();
        const std::string what = quoted(r->isRate() ? "rate rule for" : "assignment rule for", id);
        if (!r->isSetMath())
            im.noMath.push_back(what);
        else if (!m.getSpecies(id) && m.getSpeciesReference(id) && (r->isRate() || im.q.varies(id)))
            im.problem(what, "a stoichiometry that changes during a run cannot be expressed");
    }
    for (unsigned i = 0; i < m.getNumRules(); ++i) {
        const Rule* r = m.getRule(i);
        const Species* sp = r->isRate() && r->isSetMath() ? m.getSpecies(r->getVariable()) : nullptr;
        if (sp && !sp->getHasOnlySubstanceUnits() && im.q.varies(sp->getCompartment()) &&
            !im.q.rateRule(sp->getCompartment()))
            im.problem(quoted("rate rule for", sp->getId()),
                       "a rate rule on the concentration of a species in a compartment whose size an assignment "
                       "rule gives cannot be expressed");
    }
    for (unsigned i = 0; i < m.getNumInitialAssignments(); ++i)
        if (!m.getInitialAssignment(i)->isSetMath())
            im.noMath.push_back(quoted("initial assignment to", m.getInitialAssignment(i)->getSymbol()));
    for (unsigned i = 0; i < m.getNumEvents(); ++i) {
        const Event* e = m.getEvent(i);
        for (unsigned k = 0; k < e->getNumEventAssignments(); ++k)
            if (!e->getEventAssignment(k)->isSetMath())
                im.noMath.push_back(quoted("event assignment to", e->getEventAssignment(k)->getVariable()));
    }
    if (!im.noMath.empty()) {
        std::string list;
        for (const std::string& e : im.noMath) list += (list.empty() ? "" : ", ") + e;
        im.out.notes.push_back("ignored, since they have no math and so no effect: " + list);
    }
    if (m.getNumConstraints() > 0) im.problem("constraint", "constraints are not supported; a run cannot check them");
}

// The conversion factor of species `s` (its own, else the model's): the id
// of a parameter of constant value, or "" when none applies. A factor that
// is no such parameter is refused.
std::string conversionFactor(Import& im, const Species& s, double& value) {
    value = 1.0;
    std::string id;
    if (s.getLevel() >= 3 && s.isSetConversionFactor())
        id = s.getConversionFactor();
    else if (im.m.getLevel() >= 3 && im.m.isSetConversionFactor())
        id = im.m.getConversionFactor();
    if (id.empty()) return id;
    std::string why;
    if (im.q.varies(id) || !im.q.initial(id, value, why) || value == 0.0) {
        im.problem(quoted("species", s.getId()), "its conversion factor '" + id +
                                                     "' is not a constant of non-zero value, which a stoichiometry "
                                                     "must be");
        return "";
    }
    return id;
}

bool dimensionless(const Compartment& c) { return c.getLevel() >= 2 && c.getSpatialDimensionsAsDouble() == 0.0; }

// The assignment rule of `id` over changing quantities: math that the
// converter expands where it is read; the target is no metabolite. A target
// nothing reads is a read-out, not simulated.
bool substituted(Import& im, const std::string& id) {
    const ASTNode* a = im.q.assignmentRule(id);
    if (!a || !im.q.varies(id)) return false;
    im.table.substituted[id] = a;
    if (!im.q.simulatedReads().count(id)) im.out.readOuts.push_back(id);
    return true;
}

// Compartments: every size at time 0 (declared, initial assignment or
// folded rule); those that hold metabolites must have a positive size or no
// spatial dimensions (then no size). Species in more than one compartment,
// in one without dimensions or in one whose size varies make the state
// amounts.
bool readCompartments(Import& im) {
    const Model& m = im.m;
    if (m.getNumCompartments() == 0 && m.getNumSpecies() > 0) {
        im.problem("model", "has species but no compartment");
        return false;
    }
    std::vector<std::string> used;
    for (unsigned i = 0; i < m.getNumSpecies(); ++i) {
        const Species* s = m.getSpecies(i);
        if (im.q.assignmentRule(s->getId()) && im.q.varies(s->getId())) continue;
        if (std::find(used.begin(), used.end(), s->getCompartment()) == used.end()) used.push_back(s->getCompartment());
    }
    bool ok = true;
    bool pointLike = false, varying = false;
    for (unsigned i = 0; i < m.getNumCompartments(); ++i) {
        const Compartment* c = m.getCompartment(i);
        const bool holds = std::find(used.begin(), used.end(), c->getId()) != used.end();
        const std::string what = quoted("compartment", c->getId());
        double v = 0.0;
        std::string why;
        if (holds && dimensionless(*c)) {
            // No size: its species hold amounts, read as they are.
            im.table.sizes[c->getId()] = 1.0;
            im.table.dimensionless.insert(c->getId());
            im.out.notes.push_back("compartment '" + c->getId() +
                                   "' has no spatial dimensions: its species hold amounts, which its laws read as "
                                   "they are");
            pointLike = true;
            continue;
        }
        if (!im.q.initial(c->getId(), v, why)) {
            if (holds) {
                im.problem(what, "its size is not set");
                ok = false;
            }
            continue;
        }
        if (holds && (!std::isfinite(v) || v <= 0.0)) {
            im.problem(what, "its size must be a positive number");
            ok = false;
        }
        im.table.sizes[c->getId()] = v;
        if (im.q.varies(c->getId())) {
            // Its species hold amounts; the laws read its size as its rule gives it.
            im.table.varyingSizes.insert(c->getId());
            varying = varying || holds;
        } else {
            im.out.values[c->getId()] = v;
        }
    }
    if (!ok) return false;
    im.out.amounts = im.table.amounts = used.size() > 1 || pointLike || varying;
    if (used.size() == 1 && !pointLike && !varying) {
        im.out.compartment = im.table.compartment = used[0];
        im.out.volume = im.table.volume = im.table.sizes[used[0]];
    }
    return true;
}

std::string freshName(const Model& m, const std::string& base, const std::set<std::string>& taken);

// Two ids that become one name once cut: the later one is numbered (as the
// importer's own names are), and a note maps its id to the name.
void renamed(Import& im, const std::string& id, const std::string& name) {
    im.renames.push_back("'" + id + "' as '" + name + "'");
}

// A metabolite name (the id cut to 20 characters) that no other metabolite
// has; a taken one is numbered.
void uniqueName(Import& im, std::map<std::string, std::string>& idOfName, ImportedMetabolite& met) {
    if (idOfName.count(met.name)) {
        std::set<std::string> taken;
        for (const auto& [name, id] : idOfName) taken.insert(name);
        met.name = freshName(im.m, met.id, taken);
        renamed(im, met.id, met.name);
    }
    idOfName[met.name] = met.id;
}

void addMetabolite(Import& im, const ImportedMetabolite& met, SpeciesTable::Reading reading, bool ruleDriven) {
    im.table.index[met.id] = static_cast<int>(im.out.metab.size());
    im.table.reading.push_back(reading);
    im.table.compartmentOf.push_back(met.compartment);
    im.table.factor.push_back({met.factorId, met.factor});
    im.ruleDriven.push_back(ruleDriven);
    im.out.metab.push_back(met);
}

// The written initial value of species `s`: with concentrations the initial
// concentration or the amount over the size, with amounts the amount or
// the concentration times the size; from an initial assignment or a folded
// rule, that value (amount or concentration as the symbol reads it)
// converted likewise.
bool speciesValue(Import& im, const Species& s, double& v) {
    const std::string id = s.getId();
    const bool computed = im.m.getInitialAssignmentBySymbol(id) != nullptr || im.q.assignmentRule(id) != nullptr;
    const double size = im.table.sizes[s.getCompartment()];
    std::string why;
    if (computed) {
        if (!im.q.initial(id, v, why)) {
            im.problem(quoted("species", id), why);
            return false;
        }
        const bool amountSymbol = s.getHasOnlySubstanceUnits();
        if (im.table.amounts && !amountSymbol) v *= size;
        if (!im.table.amounts && amountSymbol) v /= size;
    } else if (!s.isSetInitialConcentration() && !s.isSetInitialAmount()) {
        im.problem(quoted("species", id), "has no initial amount or concentration");
        return false;
    } else if (im.table.amounts) {
        v = s.isSetInitialAmount() ? s.getInitialAmount() : s.getInitialConcentration() * size;
    } else {
        v = s.isSetInitialConcentration() ? s.getInitialConcentration() : s.getInitialAmount() / size;
    }
    if (!std::isfinite(v)) {
        im.problem(quoted("species", id), "its initial value is not a finite number");
        return false;
    }
    return true;
}

// Species to metabolites: boundary and constant species, and those of a
// folded rule, external; a rate rule makes a species internal; names cut to
// 20 characters and unique.
void readSpecies(Import& im, std::map<std::string, std::string>& idOfName) {
    const Model& m = im.m;
    for (unsigned i = 0; i < m.getNumSpecies(); ++i) {
        const Species* s = m.getSpecies(i);
        if (substituted(im, s->getId())) continue;
        ImportedMetabolite met;
        met.id = s->getId();
        met.name = cutName(met.id, NAME_LEN);
        met.sbmlName = s->getName();
        met.compartment = s->getCompartment();
        met.size = im.table.sizes[met.compartment];
        met.sizeVaries = im.table.varyingSizes.count(met.compartment) > 0;
        met.amount = im.table.amounts;
        const bool rated = im.q.rateRule(met.id) != nullptr;
        met.internal = rated || !(s->getBoundaryCondition() || s->getConstant() || im.q.assignmentRule(met.id));
        speciesValue(im, *s, met.conc);
        met.factorId = conversionFactor(im, *s, met.factor);
        met.conc /= met.factor;
        uniqueName(im, idOfName, met);
        const bool amountSymbol = s->getHasOnlySubstanceUnits();
        SpeciesTable::Reading reading = SpeciesTable::Itself;
        if (!im.table.amounts && amountSymbol) reading = SpeciesTable::TimesSize;
        if (im.table.amounts && !amountSymbol && !im.table.dimensionless.count(met.compartment))
            reading = SpeciesTable::OverSize;
        addMetabolite(im, met, reading, rated);
    }
}

// Parameters: a rate rule makes one a metabolite (internal, its value
// itself); an assignment rule over changing quantities is expanded where it
// is read; every other is a constant of its value at time 0.
void readParameters(Import& im, std::map<std::string, std::string>& idOfName) {
    const Model& m = im.m;
    for (unsigned i = 0; i < m.getNumParameters(); ++i) {
        const std::string id = m.getParameter(i)->getId();
        if (substituted(im, id)) continue;
        double v = 0.0;
        std::string why;
        const bool known = im.q.initial(id, v, why);
        if (!im.q.rateRule(id)) {
            if (known) im.table.values[id] = im.out.values[id] = v;
            continue;
        }
        if (!known) im.problem(quoted("parameter", id), why);
        ImportedMetabolite met;
        met.id = id;
        met.name = cutName(id, NAME_LEN);
        met.sbmlName = m.getParameter(i)->getName();
        met.origin = MetaboliteOrigin::Parameter;
        met.conc = v;
        uniqueName(im, idOfName, met);
        addMetabolite(im, met, SpeciesTable::Itself, true);
    }
}

// Compartments of varying size: one that a rate rule changes is a
// metabolite (internal, its size itself), changed by the rule's step; one
// whose assignment rule varies is expanded where it is read.
void readVaryingCompartments(Import& im, std::map<std::string, std::string>& idOfName) {
    for (const std::string& id : im.table.varyingSizes) {
        if (const ASTNode* a = im.q.assignmentRule(id)) {
            im.table.substituted[id] = a;
            continue;
        }
        if (!im.q.rateRule(id)) continue;
        ImportedMetabolite met;
        met.id = id;
        met.name = cutName(id, NAME_LEN);
        met.sbmlName = im.m.getCompartment(id)->getName();
        met.origin = MetaboliteOrigin::Parameter;
        met.conc = im.table.sizes[id];
        uniqueName(im, idOfName, met);
        addMetabolite(im, met, SpeciesTable::Itself, true);
    }
}

// Stoichiometries with an id (level 3) are constants of their value.
void readStoichiometryIds(Import& im) {
    const Model& m = im.m;
    for (unsigned i = 0; i < m.getNumReactions(); ++i) {
        const Reaction* r = m.getReaction(i);
        for (const ListOf* refs : {r->getListOfReactants(), r->getListOfProducts()})
            for (unsigned k = 0; k < refs->size(); ++k) {
                const SpeciesReference* sr = static_cast<const SpeciesReference*>(refs->get(k));
                double v = 0.0;
                std::string why;
                if (sr->isSetId() && !im.q.varies(sr->getId()) && im.q.initial(sr->getId(), v, why))
                    im.table.values[sr->getId()] = im.out.values[sr->getId()] = v;
            }
    }
}

// A name of at most 20 characters from `base` that no SBML id of the model
// and no name in `taken` uses; numbered when needed.
std::string freshName(const Model& m, const std::string& base, const std::set<std::string>& taken) {
    auto free = [&](const std::string& n) {
        return !taken.count(n) && const_cast<Model&>(m).getElementBySId(n) == nullptr;
    };
    std::string name = cutName(base, NAME_LEN);
    for (int k = 1; !free(name); ++k) {
        const std::string suffix = std::to_string(k);
        name = cutName(base, NAME_LEN - suffix.size()) + suffix;
    }
    return name;
}

// Time is read: the clock, an internal metabolite from 0.
void addClock(Import& im, std::map<std::string, std::string>& idOfName, bool always = false) {
    if (!im.q.readsTime() && !always) return;
    std::set<std::string> taken;
    for (const auto& [name, id] : idOfName) taken.insert(name);
    ImportedMetabolite met;
    met.id = met.name = freshName(im.m, "clock", taken);
    met.origin = MetaboliteOrigin::Clock;
    idOfName[met.name] = met.id;
    im.table.clock = static_cast<int>(im.out.metab.size());
    im.table.clockId = met.id;
    im.out.clock = true;
    addMetabolite(im, met, SpeciesTable::Itself, true);
}

// A species of a reaction: its metabolite, its stoichiometry as the model
// gives it, the whole coefficient written once the reaction is scaled.
struct Participant {
    int metab = 0;
    double stoich = 0.0;
    int whole = 0;
    std::string species;
};
// In order of first appearance.
using Participants = std::vector<Participant>;

// The value of one stoichiometry: the number, a constant formula (level 2)
// or the value of its id (level 3, from an initial assignment or a folded
// rule).
bool stoichiometry(Import& im, const SpeciesReference& sr, const std::string& what, double& st) {
    const std::string sp = sr.getSpecies();
    std::string why;
    if (sr.getLevel() == 2 && sr.isSetStoichiometryMath()) {
        const ASTNode* math = sr.getStoichiometryMath()->getMath();
        if (im.q.mathVaries(math)) {
            im.problem(what, "the stoichiometry of '" + sp + "' is given by a formula that changes during a run");
            return false;
        }
        if (!im.q.evaluate(math, st, why)) {
            im.problem(what, "the stoichiometry of '" + sp + "': " + why);
            return false;
        }
        return true;
    }
    if (sr.isSetId() && im.table.values.count(sr.getId())) {
        st = im.table.values.at(sr.getId());
        return true;
    }
    if (sr.getLevel() >= 3 && !sr.isSetStoichiometry()) {
        im.problem(what, "the stoichiometry of '" + sp + "' is not set");
        return false;
    }
    st = sr.getStoichiometry();
    if (sr.getLevel() == 1) st /= sr.getDenominator();
    return true;
}

// Each reference's stoichiometry, added up by species (a species may be
// named twice); a stoichiometry need not be whole here.
bool readReferences(Import& im, const ListOf& refs, const std::string& what, Participants& out) {
    for (unsigned i = 0; i < refs.size(); ++i) {
        const SpeciesReference* sr = static_cast<const SpeciesReference*>(refs.get(i));
        const std::string sp = sr->getSpecies();
        if (im.table.substituted.count(sp)) continue;  // an assigned species: no reaction changes it
        double st = 0.0;
        if (!stoichiometry(im, *sr, what, st)) return false;
        if (!std::isfinite(st)) {
            im.problem(what, "the stoichiometry of '" + sp + "' is not a finite number");
            return false;
        }
        auto idx = im.table.index.find(sp);
        if (idx == im.table.index.end()) {
            im.problem(what, "refers to the unknown species '" + sp + "'");
            return false;
        }
        auto p = std::find_if(out.begin(), out.end(), [&](const Participant& e) { return e.metab == idx->second; });
        if (p == out.end())
            out.push_back({idx->second, st, 0, sp});
        else
            p->stoich += st;
    }
    return true;
}

std::string shortNumber(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// x times f is a whole number, within the rounding of x.
bool wholeAfter(double x, int f) {
    const double y = x * f;
    return std::fabs(y - std::round(y)) <= STOICH_ROUNDING * std::fabs(y);
}

// Steps: the smallest whole factor f (1 to 1000) that makes every
// coefficient whole; every coefficient times f, which must stay within the
// file's bound. A reaction of whole coefficients keeps them (f = 1).
bool scaleStoichiometry(Import& im, const std::string& what, std::vector<Participants*> lists, int& factor) {
    factor = 0;
    for (int f = 1; f <= MAX_FACTOR && factor == 0; ++f) {
        bool all = true;
        for (const Participants* ps : lists)
            for (const Participant& p : *ps) all = all && wholeAfter(p.stoich, f);
        if (all) factor = f;
    }
    if (factor == 0) {
        // Name a coefficient that no factor makes whole, else the reaction.
        for (const Participants* ps : lists)
            for (const Participant& p : *ps) {
                bool scalable = false;
                for (int f = 1; f <= MAX_FACTOR && !scalable; ++f) scalable = wholeAfter(p.stoich, f);
                if (scalable) continue;
                im.problem(what, "the stoichiometry " + shortNumber(p.stoich) + " of '" + p.species +
                                     "' is not a whole number, nor made one by a whole factor of at most 1000");
                return false;
            }
        im.problem(what, "no whole factor of at most 1000 makes all its stoichiometries whole numbers");
        return false;
    }
    for (Participants* ps : lists)
        for (Participant& p : *ps) {
            const double scaled = std::round(p.stoich * factor);
            if (!(std::fabs(scaled) <= MAX_STOICH)) {
                im.problem(what,
                           "the stoichiometry " + shortNumber(p.stoich) + " of '" + p.species + "'" +
                               (factor > 1 ? " becomes " + shortNumber(scaled) + " when the reaction is scaled by " +
                                                 std::to_string(factor) + ", beyond"
                                           : " is beyond") +
                               " 1000 in magnitude");
                return false;
            }
            p.whole = static_cast<int>(scaled);
        }
    return true;
}

// Each participant once per unit of stoichiometry; false beyond `limit`
// slots or for a negative stoichiometry.
bool slotsOf(const Participants& ps, int limit, std::vector<int>& slots) {
    for (const Participant& p : ps) {
        const int m = p.metab, n = p.whole;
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

// The registry's constant names of the built-in types the importer writes.
std::vector<std::string> builtinConstantNames(int type) {
    if (type == 21) return {"Km", "V"};
    if (type == 22) return {"Kms", "Kmp", "Vf", "Vr"};
    if (type >= 3 && type <= 20 && type % 2 == 0) return {"k1", "k2"};
    return {"k"};
}

// A built-in type when the law is exactly one (and the laws are not to be
// kept), else a user-defined function over the step's distinct
// participants, its modifiers and the metabolites the law reads.
bool bindLaw(Import& im, const Law& law, const std::vector<int>& subSlots, const std::vector<int>& prodSlots,
             bool builtinAllowed, std::vector<int> modifiers, const std::string& udfName, ImportedStep& step) {
    BuiltinMatch match;
    if (builtinAllowed && matchBuiltinType(law, subSlots, prodSlots, match)) {
        step.type = match.type;
        step.constants = match.constants;
        step.substrates = subSlots;
        step.products = prodSlots;
        for (int met : modifiers)
            if (!contains(subSlots, met) && !contains(prodSlots, met)) step.modifiers.push_back(met);
        return true;
    }
    if (step.substrates.size() + step.products.size() > MAXSLOT) {
        im.problem(quoted("reaction", step.id),
                   "has more than 20 distinct reactants and products; the interaction loop holds 20");
        return false;
    }
    for (int met : lawMetabolites(law)) addOnce(modifiers, met);
    for (int met : modifiers)
        if (!contains(step.substrates, met) && !contains(step.products, met)) step.modifiers.push_back(met);
    ImportError err;
    if (!buildUserLaw(law, udfName, im.out.metab, step, err)) {
        if (step.origin == StepOrigin::RateRule) err.element = quoted("rate rule for", step.id);
        im.problem(err.element, err.reason);
        return false;
    }
    return true;
}

// Steps: participants and stoichiometry (none for a metabolite that a rate
// rule changes); the law; its binding.
bool readReaction(Import& im, const Reaction& r, const std::string& udfName, ImportedStep& step) {
    const std::string what = quoted("reaction", r.getId());
    if (r.isSetFast() && r.getFast()) {
        im.problem(what, "is a fast reaction (rapid equilibrium), which a simulation file cannot express");
        return false;
    }
    if (!r.isSetKineticLaw() || !r.getKineticLaw()->isSetMath()) {
        im.problem(what, "has no kinetic law");
        return false;
    }
    Participants reactants, products;
    if (!readReferences(im, *r.getListOfReactants(), what, reactants) ||
        !readReferences(im, *r.getListOfProducts(), what, products))
        return false;
    step.stoich.assign(im.out.metab.size(), 0);
    if (!scaleStoichiometry(im, what, {&reactants, &products}, step.factor)) return false;
    for (const Participant& p : reactants) step.stoich[static_cast<size_t>(p.metab)] -= p.whole;
    for (const Participant& p : products) step.stoich[static_cast<size_t>(p.metab)] += p.whole;
    for (size_t k = 0; k < step.stoich.size(); ++k)
        if (im.ruleDriven[k]) step.stoich[k] = 0;

    Law law;
    ImportError err;
    if (!convertKineticLaw(im.m, r, im.table, law, err)) {
        im.problem(err.element, err.reason);
        return false;
    }
    if (step.factor > 1) divideRate(law, step.factor);

    std::vector<int> modifiers;
    for (unsigned i = 0; i < r.getNumModifiers(); ++i) {
        const std::string sp = r.getModifier(i)->getSpecies();
        if (im.table.substituted.count(sp)) continue;
        auto idx = im.table.index.find(sp);
        if (idx == im.table.index.end()) {
            im.problem(what, "has the unknown modifier '" + sp + "'");
            return false;
        }
        addOnce(modifiers, idx->second);
    }

    std::vector<int> subSlots, prodSlots;
    const bool fits =
        slotsOf(reactants, MAX_BUILTIN_SLOTS, subSlots) && slotsOf(products, MAX_BUILTIN_SLOTS, prodSlots);
    for (const Participant& p : reactants) addOnce(step.substrates, p.metab);
    for (const Participant& p : products)
        if (!contains(step.substrates, p.metab)) addOnce(step.products, p.metab);
    const bool match = !im.choices.keepLaws && !im.choices.keptLaws.count(r.getId());
    return bindLaw(im, law, subSlots, prodSlots, fits && match, modifiers, udfName, step);
}

void readReactions(Import& im) {
    const Model& m = im.m;
    unsigned n = m.getNumReactions();
    if (n > MAXSTEP) {
        im.problem("model", "has " + std::to_string(n) + " reactions; a simulation file holds at most 45 steps");
        return;
    }
    std::vector<std::string> ids;
    for (unsigned i = 0; i < n; ++i) ids.push_back(m.getReaction(i)->getId());
    std::vector<std::string> udfNames = shortNames(ids, UDF_NAME_LEN);
    for (unsigned i = 0; i < n; ++i) {
        const Reaction* r = m.getReaction(i);
        ImportedStep step;
        step.id = r->getId();
        step.name = cutName(step.id, NAME_LEN);
        if (im.stepNames.count(step.name)) {
            step.name = freshName(m, step.id, im.stepNames);
            renamed(im, step.id, step.name);
        }
        im.stepNames.insert(step.name);
        if (!readReaction(im, *r, udfNames[i], step)) continue;
        step.constantNames = step.type ? builtinConstantNames(step.type) : step.constantNames;
        im.out.steps.push_back(step);
    }
}

// A step whose rate is the rule's math in the written state's units, with
// the metabolite as its product and the metabolites the math reads as
// modifiers.
void readRateRules(Import& im) {
    const Model& m = im.m;
    for (unsigned i = 0; i < m.getNumRules(); ++i) {
        const Rule* r = m.getRule(i);
        if (!r->isRate() || !r->isSetMath()) continue;
        auto idx = im.table.index.find(r->getVariable());
        if (idx == im.table.index.end()) continue;  // refused with the compartments or stoichiometries
        const int target = idx->second;
        ImportedStep step;
        step.id = r->getVariable();
        step.origin = StepOrigin::RateRule;
        step.name = freshName(m, "rate_" + step.id, im.stepNames);
        im.stepNames.insert(step.name);
        step.stoich.assign(im.out.metab.size(), 0);
        step.stoich[static_cast<size_t>(target)] = 1;
        Law law;
        ImportError err;
        if (!convertRateRule(m, *r, target, im.table, law, err)) {
            im.problem(err.element, err.reason);
            continue;
        }
        step.products = {target};
        if (!bindLaw(im, law, {}, {target}, true, {}, step.name, step)) continue;
        step.constantNames = step.type ? builtinConstantNames(step.type) : step.constantNames;
        im.out.steps.push_back(step);
    }
}

// The clock's step: a constant rate of 1.
void addClockStep(Import& im) {
    if (im.table.clock < 0) return;
    ImportedStep step;
    step.origin = StepOrigin::Clock;
    step.name = freshName(im.m, "clock", im.stepNames);
    step.stoich.assign(im.out.metab.size(), 0);
    step.stoich[static_cast<size_t>(im.table.clock)] = 1;
    step.type = 1;
    step.constants = {1.0};
    step.constantNames = {"k"};
    step.products = {im.table.clock};
    im.out.steps.push_back(step);
}

// True when no step changes an internal metabolite: nothing in the model
// changes during a run.
bool changesNothing(const ImportedModel& out) {
    for (const ImportedStep& s : out.steps)
        for (size_t k = 0; k < s.stoich.size() && k < out.metab.size(); ++k)
            if (s.stoich[k] != 0 && out.metab[k].internal) return false;
    return true;
}

// A model in which nothing changes gets the clock as its one internal
// metabolite, so that the file runs (a file needs a step that changes one)
// and its constants and read-outs are there at every output time.
void addIdleClock(Import& im, std::map<std::string, std::string>& idOfName) {
    addClock(im, idOfName, true);
    for (ImportedStep& s : im.out.steps) s.stoich.resize(im.out.metab.size(), 0);
    addClockStep(im);
    im.idle = true;
}

void addNotes(Import& im) {
    if (!im.renames.empty()) {
        std::string list;
        for (const std::string& r : im.renames) list += (list.empty() ? "" : ", ") + r;
        im.out.notes.push_back("numbered, since their ids cut to 20 characters are names already taken: " + list);
    }
    for (const ImportedStep& s : im.out.steps)
        if (s.factor > 1)
            im.out.notes.push_back("reaction '" + s.id + "' is written with its stoichiometry times " +
                                   std::to_string(s.factor) + ", so the flux of step '" + s.name + "' is " +
                                   scaledFlux(s.factor));
    if (!im.out.readOuts.empty())
        im.out.notes.push_back("not simulated, since nothing reads them (assignment rules): " +
                               idList(im.out.readOuts));
    if (im.idle)
        im.out.notes.push_back("nothing in the model changes during a run: the metabolite '" + im.table.clockId +
                               "' (time: it grows at rate 1 from 0) is the file's only internal metabolite, and "
                               "the steady-state search is off");
    else if (im.out.clock)
        im.out.notes.push_back("the model reads time: the metabolite '" + im.table.clockId +
                               "' stands for it (it grows at rate 1 from 0), so the model has no steady state "
                               "and the steady-state search is off");
}

// The steps of the rate rules of 0 that hold what only events change are
// named hold_ID (whether the importer added the rule or the document has it).
void nameHoldSteps(Import& im) {
    for (ImportedStep& s : im.out.steps) {
        if (s.origin != StepOrigin::RateRule || !heldByEvents(im.m, im.q, s.id)) continue;
        im.stepNames.erase(s.name);
        s.name = freshName(im.m, "hold_" + s.id, im.stepNames);
        im.stepNames.insert(s.name);
    }
}

// The assignment rule of the size of each varying compartment, on the
// entries of its species, so that an export can write the rule back (the
// laws hold it expanded, not by name). None where it cannot be written as
// an expression over the written model.
void recordSizeRules(Import& im) {
    std::map<std::string, std::string> rules;
    for (const ImportedMetabolite& met : im.out.metab) {
        const ASTNode* math = met.sizeVaries ? im.q.assignmentRule(met.compartment) : nullptr;
        std::string text, why;
        if (math && !rules.count(met.compartment) && writtenExpression(im.m, im.q, im.out, math, text, why))
            rules[met.compartment] = text;
    }
    for (ImportedMetabolite& met : im.out.metab)
        if (met.sizeVaries && rules.count(met.compartment)) met.sizeRule = rules[met.compartment];
}

// Steps: validity; elements nothing can express; compartments; species,
// parameters of rate rules and the clock; reactions, rate rules and the
// clock's step; bounds; events; the rules of varying sizes; analysed order;
// something left to integrate. Every problem is collected before the model
// is refused.
int importDocument(SBMLDocument& doc, ImportedModel& out, Problems& problems, const ImportChoices& choices) {
    out = ImportedModel{};
    problems.clear();
    if (int rc = flattenSubmodels(doc, out, problems); rc != IMPORT_OK) return rc;
    if (requiredPackage(doc, problems)) return IMPORT_REFUSED;
    if (int rc = documentValid(doc, problems); rc != IMPORT_OK) return rc;
    const Model* m = doc.getModel();
    if (!m) {
        problems.push_back({"document", "holds no model"});
        return IMPORT_UNREADABLE;
    }
    const std::vector<std::string> held = holdEventTargets(*doc.getModel());
    ImportChoices chosen = choices;
    chosen.keptLaws = recordedUserDefinedLaws(*m);
    Import im{*m, Quantities(*m), out, problems, chosen, {}, {}, {}, {}, {}, false};
    refuseModelElements(im);
    if (!readCompartments(im)) return IMPORT_REFUSED;
    const unsigned nspecies = m->getNumSpecies();
    if (nspecies > MAXMET) {
        im.problem("model",
                   "has " + std::to_string(nspecies) + " species; a simulation file holds at most 45 metabolites");
        return IMPORT_REFUSED;
    }
    std::map<std::string, std::string> idOfName;
    readSpecies(im, idOfName);
    readParameters(im, idOfName);
    readVaryingCompartments(im, idOfName);
    readStoichiometryIds(im);
    addClock(im, idOfName);
    readReactions(im);
    readRateRules(im);
    nameHoldSteps(im);
    addClockStep(im);
    if (problems.empty() && changesNothing(out)) addIdleClock(im, idOfName);
    if (out.metab.size() > MAXMET)
        im.problem("model", "has " + std::to_string(out.metab.size()) +
                                " metabolites with the parameters that rate rules change and the clock; a simulation "
                                "file holds at most 45");
    if (out.steps.size() > MAXSTEP && m->getNumReactions() <= MAXSTEP)
        im.problem("model", "has " + std::to_string(out.steps.size()) +
                                " steps with the rate rules and the clock; a simulation file holds at most 45");
    if (problems.empty()) importEvents(*m, im.q, out, out.events, out.eventIds, problems);
    if (!problems.empty()) return IMPORT_REFUSED;
    recordSizeRules(im);
    if (!held.empty()) out.notes.push_back("changed only by events, so written with a rate of 0: " + idList(held));
    out.title = m->isSetName() ? m->getName() : m->getId();
    modelUnits(*m, out.amounts, out.concUnit, out.timeUnit);
    addNotes(im);
    out.ordered = analysedOrder(out);
    return IMPORT_OK;
}

// The bytes of the document before libSBML parses them: entity
// declarations (libSBML cannot expand them, and its parser leaves the
// document type's memory behind when it gives up; an entity bomb is so
// refused in one pass), nesting that would exhaust the parser's stack and
// math too large for any law are refused here.
int scanned(const std::string& text, Problems& problems) {
    long line = 1;
    const int code = scanXml(text, line);
    if (code == XML_SCAN_OK) return IMPORT_OK;
    problems.push_back({"line " + std::to_string(line), xmlScanReason(code)});
    return code == XML_SCAN_MATH_LARGE ? IMPORT_REFUSED : IMPORT_UNREADABLE;
}

}  // namespace

int importSbmlFile(const std::string& path, ImportedModel& model, Problems& problems, const ImportChoices& choices) {
    model = ImportedModel{};
    problems.clear();
    std::ifstream in(path, std::ios::binary);
    if (in)
        if (int rc = scanned(std::string(std::istreambuf_iterator<char>(in), {}), problems); rc != IMPORT_OK) return rc;
    std::unique_ptr<SBMLDocument> doc(readSBMLFromFile(path.c_str()));
    return importDocument(*doc, model, problems, choices);
}

int importSbmlString(const std::string& text, ImportedModel& model, Problems& problems, const ImportChoices& choices) {
    model = ImportedModel{};
    problems.clear();
    if (int rc = scanned(text, problems); rc != IMPORT_OK) return rc;
    std::unique_ptr<SBMLDocument> doc(readSBMLFromString(text.c_str()));
    return importDocument(*doc, model, problems, choices);
}

double defaultAbsTol(const ImportedModel& model, double base) {
    if (!model.amounts) return base;
    double smallest = 0.0;
    for (const ImportedMetabolite& m : model.metab)
        if (m.origin == MetaboliteOrigin::Species && m.size > 0.0 && (smallest == 0.0 || m.size < smallest))
            smallest = m.size;
    return smallest > 0.0 ? base * smallest : base;
}

std::string errorText(const ImportError& err) {
    return err.element.empty() ? err.reason : err.element + ": " + err.reason;
}

std::string problemsText(const Problems& problems) {
    std::string t;
    for (const ImportError& p : problems) t += errorText(p) + "\n";
    return t;
}
