#include "tools/export/sbmlwrite.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <sbml/SBMLTypes.h>

#include "tools/export/lawterms.h"

const char* const EXPORT_ANNOTATION_NS = "urn:enzolt:export:1";

namespace {

const char* const TIME_URL = "http://www.sbml.org/sbml/symbols/time";
constexpr size_t SYMBOL_LEN = 8;  // the importer cuts a function's symbol names to this length

// The shortest text that reads back as the same double; SBML's words for
// the values that are not finite.
std::string number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Length of the well-formed UTF-8 sequence at s[i], or 0.
size_t utf8Length(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return 0;
    return n;
}

// Text for an attribute or element: markup characters as entities, control
// characters as blanks, bytes that are not UTF-8 as '?'.
std::string escaped(const std::string& s) {
    std::string t;
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8Length(s, i);
        const char c = s[i];
        if (n == 0) {
            t += '?';
            ++i;
            continue;
        }
        if (n > 1)
            t.append(s, i, n);
        else if (c == '&')
            t += "&amp;";
        else if (c == '<')
            t += "&lt;";
        else if (c == '>')
            t += "&gt;";
        else if (c == '"')
            t += "&quot;";
        else
            t += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        i += n;
    }
    return t;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n\f");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n\f") - a + 1);
}

// An SBML identifier from a name: letters, digits and '_', not starting with a digit.
std::string sid(const std::string& name) {
    std::string t;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        t += ok ? c : '_';
    }
    if (t.empty() || (t[0] >= '0' && t[0] <= '9')) t = "_" + t;
    return t;
}

// `base`, or base_2, base_3, ... when it is taken; recorded as taken.
std::string unique(const std::string& base, std::set<std::string>& used) {
    std::string id = base;
    for (int k = 2; used.count(id); ++k) id = base + "_" + std::to_string(k);
    used.insert(id);
    return id;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

std::string attributes(const Attributes& a) {
    std::string t;
    for (const auto& [k, v] : a) t += " " + k + "=\"" + escaped(v) + "\"";
    return t;
}

// Where a metabolite goes in the document.
struct Place {
    enum Role { Species, Parameter, Time, Size };  // Size: the size of compartment `compartment`
    Role role = Species;
    std::string id, name, compartment;
    double size = 1.0;
    bool amount = false;
};

// What a step becomes.
struct StepPlan {
    enum Role { Reaction, RateRule, Clock, Left };  // Left: not written
    Role role = Reaction;
    int target = -1;  // rate rule: the metabolite it changes
    std::string id;   // reaction id
};

struct Unit {
    const char* text;  // as the units line writes it
    const char* id;    // unit definition id (or a unit kind for the base unit)
    const char* kind;
    int scale;
    double multiplier;
};

// Keep in step with the units the importer names (tools/import/units.cpp).
const std::vector<Unit> SUBSTANCE_UNITS = {{"M", "mole", "mole", 0, 1.0},
                                           {"mM", "millimole", "mole", -3, 1.0},
                                           {"uM", "micromole", "mole", -6, 1.0},
                                           {"nM", "nanomole", "mole", -9, 1.0},
                                           {"pM", "picomole", "mole", -12, 1.0}};
const std::vector<Unit> AMOUNT_UNITS = {{"mol", "mole", "mole", 0, 1.0},
                                        {"mmol", "millimole", "mole", -3, 1.0},
                                        {"umol", "micromole", "mole", -6, 1.0},
                                        {"nmol", "nanomole", "mole", -9, 1.0},
                                        {"pmol", "picomole", "mole", -12, 1.0}};
const std::vector<Unit> TIME_UNITS = {{"s", "second", "second", 0, 1.0},
                                      {"ms", "millisecond", "second", -3, 1.0},
                                      {"min", "minute", "second", 0, 60.0},
                                      {"h", "hour", "second", 0, 3600.0},
                                      {"d", "day", "second", 0, 86400.0}};

const Unit* unitOf(const std::vector<Unit>& table, const std::string& text) {
    for (const Unit& u : table)
        if (text == u.text) return &u;
    return nullptr;
}

bool irreversible(int type) {
    return type == 1 || type == 2 || (type >= 3 && type <= 19 && type % 2 == 1) || type == 21 || type == 30;
}

class Writer {
  public:
    Writer(const ExportModel& m, const Sidecar* sc, std::vector<std::string>& notes) : m_(m), sc_(sc), notes_(notes) {}

    // Steps: placements and step roles; ids; the document.
    std::string write() {
        planSteps();
        placeMetabolites();
        assignIds();
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ += "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\">\n";
        modelElement();
        out_ += "</sbml>\n";
        return out_;
    }

  private:
    const SidecarMetabolite* sidecarMetabolite(const std::string& name) const {
        if (!sc_) return nullptr;
        for (const SidecarMetabolite& s : sc_->metabolites)
            if (s.name == name) return &s;
        return nullptr;
    }

    const SidecarStep* sidecarStep(const std::string& name) const {
        if (!sc_) return nullptr;
        for (const SidecarStep& s : sc_->steps)
            if (s.name == name) return &s;
        return nullptr;
    }

    // Net stoichiometry of metabolite m in step s.
    int netOf(int m, size_t s) const {
        int net = 0;
        for (const StoichRef& r : m_.steps[s].products) net += r.metab == m ? r.stoich : 0;
        for (const StoichRef& r : m_.steps[s].reactants) net -= r.metab == m ? r.stoich : 0;
        return net;
    }

    // Steps that change metabolite m, other than step `except`.
    bool changedByOthers(int m, size_t except) const {
        for (size_t s = 0; s < m_.steps.size(); ++s)
            if (s != except && netOf(m, s) != 0) return true;
        return false;
    }

    // A metabolite that a rate rule changes and some reaction names: a
    // boundary species, which the reactions name as their slots do.
    bool ruleTargetInReactions(int m) const {
        if (ruleOf(m) < 0) return false;
        for (size_t s = 0; s < m_.steps.size(); ++s)
            if (plan_[s].role == StepPlan::Reaction)
                for (const auto* list : {&m_.steps[s].reactants, &m_.steps[s].products})
                    for (const StoichRef& r : *list)
                        if (r.metab == m) return true;
        return false;
    }

    // A step that only produces metabolite t at stoichiometry 1, which no other step changes.
    bool producesOnly(size_t s, int& t) const {
        const ExportStep& st = m_.steps[s];
        if (!st.reactants.empty() || st.products.size() != 1 || st.products[0].stoich != 1) return false;
        t = st.products[0].metab;
        return !changedByOthers(t, s);
    }

    // Steps: by the sidecar, a rate rule's step (on the metabolite of its
    // variable) and the clock (constant rate 1 from 0) go back to what they
    // were; every other step is a reaction.
    void planSteps() {
        plan_.assign(m_.steps.size(), StepPlan{});
        for (size_t s = 0; s < m_.steps.size(); ++s) {
            const SidecarStep* ss = sidecarStep(m_.steps[s].name);
            if (!m_.steps[s].analysed) {
                if (!droppedConstants(m_.steps[s], ss)) plan_[s].role = StepPlan::Left;
                continue;
            }
            int t = -1;
            if (!ss || !producesOnly(s, t)) continue;
            const SidecarMetabolite* sm = sidecarMetabolite(m_.metab[static_cast<size_t>(t)].name);
            const ExportStep& st = m_.steps[s];
            if (ss->origin == "rate rule" && sm && !sm->sbmlId.empty() && sm->sbmlId == ss->sbmlId)
                plan_[s] = {StepPlan::RateRule, t, ""};
            else if (ss->origin == "clock" && sm && sm->sbmlId.empty() && st.type == 1 &&
                     st.constants[0].value == 1.0 && m_.metab[static_cast<size_t>(t)].initial == 0.0)
                plan_[s] = {StepPlan::Clock, t, ""};
        }
    }

    // A step the analysis dropped has no constants in the file; the
    // sidecar of an imported model holds them (by name). False, with a
    // note, when it does not.
    bool droppedConstants(ExportStep& st, const SidecarStep* ss) {
        bool all = ss != nullptr;
        for (ExportConstant& c : st.constants) {
            auto it = ss ? ss->derived.find(c.name) : std::map<std::string, double>::const_iterator{};
            if (!ss || it == ss->derived.end()) {
                all = false;
                break;
            }
            c.value = it->second;
        }
        if (!all)
            notes_.push_back("step '" + st.name +
                             "' changes no internal metabolite, so the file holds no constants for it; it is not "
                             "written");
        return all;
    }

    int ruleOf(int m) const {
        for (size_t s = 0; s < plan_.size(); ++s)
            if (plan_[s].role != StepPlan::Reaction && plan_[s].target == m) return static_cast<int>(s);
        return -1;
    }

    // Steps: the state (amounts when the sidecar says so); each metabolite
    // from its sidecar entry, else in the first compartment.
    void placeMetabolites() {
        if (sc_)
            for (const SidecarMetabolite& s : sc_->metabolites) {
                amounts_ = amounts_ || (s.amount && !s.compartment.empty());
                if (s.sizeVaries && !s.compartment.empty() && !compartmentSize(s.compartment) &&
                    !sizeHolder(s.compartment))
                    sizeRule(s);
                if (!s.compartment.empty() && !compartmentSize(s.compartment))
                    compartments_.push_back({s.compartment, s.size});
            }
        if (compartments_.empty()) compartments_.push_back({"", 1.0});
        place_.assign(m_.metab.size(), Place{});
        for (size_t m = 0; m < m_.metab.size(); ++m) {
            Place& p = place_[m];
            p.name = m_.metab[m].name;
            p.compartment = compartments_[0].first;
            p.size = compartments_[0].second;
            p.amount = amounts_;
            const SidecarMetabolite* sm = sidecarMetabolite(p.name);
            const int rule = ruleOf(static_cast<int>(m));
            if (rule >= 0 && plan_[static_cast<size_t>(rule)].role == StepPlan::Clock) {
                p.role = Place::Time;
                continue;
            }
            if (!sm) continue;
            p.id = sm->sbmlId;
            if (!sm->sbmlName.empty()) p.name = sm->sbmlName;
            if (sm->compartment.empty() && rule >= 0 && compartmentSize(sm->sbmlId)) {
                p.role = Place::Size;
                p.compartment = sm->sbmlId;
            } else if (sm->compartment.empty() && rule >= 0) {
                p.role = Place::Parameter;
                p.amount = false;
            } else if (!sm->compartment.empty()) {
                p.compartment = sm->compartment;
                p.size = sm->size;
                p.amount = sm->amount;
            }
        }
    }

    // The assignment rule that gives the size of the compartment of `s`, the
    // next one listed, as the sidecar records it; without one (or one that
    // does not read back), a note, and the compartment keeps its size at
    // time 0.
    void sizeRule(const SidecarMetabolite& s) {
        std::vector<std::string> names;
        for (const ExportMetabolite& m : m_.metab) names.push_back(m.name);
        LawTerm rule;
        std::string why;
        if (!s.sizeRule.empty() && expressionTerm(s.sizeRule, names, rule, why)) {
            sizeRules_[compartments_.size()] = rule;
            return;
        }
        notes_.push_back("the size of compartment '" + s.compartment +
                         "' varies through a rule that the laws hold in place" +
                         (s.sizeRule.empty() ? "" : " and whose record in the sidecar does not read (" + why + ")") +
                         "; it is written with its size at time 0");
    }

    // A metabolite of the sidecar that holds the size of compartment `id`.
    bool sizeHolder(const std::string& id) const {
        for (const SidecarMetabolite& s : sc_->metabolites)
            if (s.compartment.empty() && s.sbmlId == id) return true;
        return false;
    }

    const double* compartmentSize(const std::string& id) const {
        for (const auto& c : compartments_)
            if (c.first == id) return &c.second;
        return nullptr;
    }

    // Steps: species and parameters (their sidecar ids where free); the
    // compartments; the reactions.
    void assignIds() {
        for (size_t m = 0; m < place_.size(); ++m) {
            Place& p = place_[m];
            if (p.role == Place::Time || p.role == Place::Size) continue;
            p.id = unique(sid(p.id.empty() ? m_.metab[m].name : p.id), ids_);
        }
        for (auto& c : compartments_) {
            const std::string old = c.first;
            c.first = unique(c.first.empty() ? "compartment" : sid(c.first), ids_);
            for (Place& p : place_)
                if (p.compartment == old) p.compartment = c.first;
        }
        for (Place& p : place_)
            if (p.role == Place::Size) p.id = p.compartment;
        for (size_t s = 0; s < plan_.size(); ++s) {
            if (plan_[s].role != StepPlan::Reaction) continue;
            const SidecarStep* ss = sidecarStep(m_.steps[s].name);
            const bool keep = ss && ss->origin == "reaction" && !ss->sbmlId.empty();
            plan_[s].id = unique(sid(keep ? ss->sbmlId : m_.steps[s].name), ids_);
        }
        for (const ExportEvent& e : m_.events) {
            collectConstants(e.trigger);
            for (const ExportAssignment& a : e.sets) {
                collectConstants(a.value);
                if (a.metab < 0) {
                    globalConstant(a.step, a.constant);
                    assigned_.insert({a.step, a.constant});
                }
            }
        }
        for (ExportEvent& e : m_.events) e.name = unique(sid(e.name), ids_);
    }

    // The kinetic constants that events read or set are global parameters
    // (a law's local ones are out of their reach), named step_constant.
    void globalConstant(int s, int j) {
        const std::pair<int, int> key{s, j};
        if (globals_.count(key)) return;
        const ExportStep& st = m_.steps[static_cast<size_t>(s)];
        const std::string step =
            plan_[static_cast<size_t>(s)].id.empty() ? sid(st.name) : plan_[static_cast<size_t>(s)].id;
        globals_[key] = unique(step + "_" + sid(st.constants[static_cast<size_t>(j)].name), ids_);
    }

    void collectConstants(const LawTerm& t) {
        if (t.kind == LawTerm::StepConstant) globalConstant(t.index, t.constant);
        for (const LawTerm& a : t.args) collectConstants(a);
    }

    std::string globalConstantId(int s, int j) const {
        auto it = globals_.find({s, j});
        return it == globals_.end() ? "" : it->second;
    }

    void line(int depth, const std::string& text) {
        out_ += std::string(static_cast<size_t>(2 * depth + 2), ' ') + text + "\n";
    }

    void unitDefinition(const Unit& u) {
        line(2, std::string("<unitDefinition id=\"") + u.id + "\">");
        line(3, "<listOfUnits>");
        line(4, "<unit" +
                    attributes({{"kind", u.kind},
                                {"exponent", "1"},
                                {"scale", std::to_string(u.scale)},
                                {"multiplier", number(u.multiplier)}}) +
                    "/>");
        line(3, "</listOfUnits>");
        line(2, "</unitDefinition>");
    }

    // Steps: the substance unit (per litre, or an amount) and the time unit
    // of the units line, each as a unit kind or a definition; a unit that
    // maps to none is noted (the task annotation keeps its text).
    void units(Attributes& modelAttrs) {
        const Unit* sub = unitOf(amounts_ ? AMOUNT_UNITS : SUBSTANCE_UNITS, m_.concUnit);
        const Unit* time = unitOf(TIME_UNITS, m_.timeUnit);
        if (!sub)
            notes_.push_back("the unit '" + m_.concUnit +
                             "' maps to no SBML unit; the document declares no substance unit");
        if (!time)
            notes_.push_back("the unit '" + m_.timeUnit + "' maps to no SBML unit; the document declares no time unit");
        std::vector<const Unit*> defined;
        for (const Unit* u : {sub, time})
            if (u && (u->scale != 0 || u->multiplier != 1.0)) defined.push_back(u);
        if (!defined.empty()) {
            line(1, "<listOfUnitDefinitions>");
            for (const Unit* u : defined) unitDefinition(*u);
            line(1, "</listOfUnitDefinitions>");
        }
        if (sub) {
            modelAttrs.push_back({"substanceUnits", sub->id});
            if (!amounts_) modelAttrs.push_back({"volumeUnits", "litre"});
            modelAttrs.push_back({"extentUnits", sub->id});
        }
        if (time) modelAttrs.push_back({"timeUnits", time->id});
    }

    void notes() {
        line(1, "<notes>");
        line(2, "<body xmlns=\"http://www.w3.org/1999/xhtml\">");
        line(3, "<p>" + escaped(trimmed(m_.title)) + "</p>");
        line(2, "</body>");
        line(1, "</notes>");
    }

    void taskAnnotation() {
        const ExportTask& t = m_.task;
        auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
        Attributes task{{"end", number(t.endtime)},
                        {"points", std::to_string(t.npoints)},
                        {"reltol", number(t.reltol)},
                        {"abstol", number(t.abstol)},
                        {"ssres", number(t.ssres)},
                        {"adams", std::to_string(t.adams)},
                        {"bdf", std::to_string(t.bdf)},
                        {"dyn", flag(t.dyn)},
                        {"ss", flag(t.ss)},
                        {"report", flag(t.report)},
                        {"trace", flag(t.trace)},
                        {"colwidth", std::to_string(t.colwidth)},
                        {"data", t.datfile},
                        {"concentration", m_.concUnit},
                        {"time", m_.timeUnit}};
        fileOrder(task);
        line(1, "<annotation>");
        line(2, std::string("<enzolt:task xmlns:enzolt=\"") + EXPORT_ANNOTATION_NS + "\"" + attributes(task) + "/>");
        line(1, "</annotation>");
    }

    // The names of the metabolites and of the steps in the file's order,
    // so that the importer lists them in that order again (it lists species
    // before the parameters of rate rules and the clock), the steps left
    // out of the document not among them; left out when a name holds a
    // blank, which a list of names cannot.
    void fileOrder(Attributes& task) const {
        std::string metabolites, steps;
        auto add = [](std::string& list, const std::string& name) {
            if (name.empty() || name.find_first_of(" \t\r\n\f") != std::string::npos) return false;
            list += (list.empty() ? "" : " ") + name;
            return true;
        };
        if (m_.fileMetabolites.empty()) return;
        for (const std::string& name : m_.fileMetabolites)
            if (!add(metabolites, name)) return;
        for (const std::string& name : m_.fileSteps)
            if (kept(name) && !add(steps, name)) return;
        task.push_back({"metabolites", metabolites});
        task.push_back({"steps", steps});
    }

    // False for a step of this name that is left out of the document.
    bool kept(const std::string& step) const {
        for (size_t s = 0; s < plan_.size(); ++s)
            if (m_.steps[s].name == step && plan_[s].role == StepPlan::Left) return false;
        return true;
    }

    // A model of parameters only (every metabolite a parameter, the clock or
    // a size) has no compartment, and its laws are rates as they stand.
    bool anySpecies() const {
        for (const Place& p : place_)
            if (p.role == Place::Species) return true;
        return false;
    }

    // The metabolite that holds the size of compartment `id` (a rate rule
    // changes it), or -1.
    int sizeMetabolite(const std::string& id) const {
        for (size_t m = 0; m < place_.size(); ++m)
            if (place_[m].role == Place::Size && place_[m].compartment == id) return static_cast<int>(m);
        return -1;
    }

    // A model whose species all lie in one compartment of size 1 that no
    // rule changes and hold amounts came from a compartment without a size
    // (no spatial dimensions). A compartment whose size a rate rule changes
    // starts at its metabolite's value; one whose size an assignment rule
    // gives has it from the rule.
    void compartmentList() {
        if (!anySpecies()) return;
        line(1, "<listOfCompartments>");
        for (size_t c = 0; c < compartments_.size(); ++c) {
            const auto& [id, size] = compartments_[c];
            if (sizeRules_.count(c)) {
                line(2, "<compartment" + attributes({{"id", id}, {"spatialDimensions", "3"}, {"constant", "false"}}) +
                            "/>");
                continue;
            }
            const int m = sizeMetabolite(id);
            if (amounts_ && compartments_.size() == 1 && size == 1.0 && m < 0) {
                line(2, "<compartment" + attributes({{"id", id}, {"spatialDimensions", "0"}, {"constant", "true"}}) +
                            "/>");
                continue;
            }
            const double value = m < 0 ? size : m_.metab[static_cast<size_t>(m)].initial;
            line(2, "<compartment" +
                        attributes({{"id", id},
                                    {"spatialDimensions", "3"},
                                    {"size", number(value)},
                                    {"constant", m < 0 ? "true" : "false"}}) +
                        "/>");
        }
        line(1, "</listOfCompartments>");
    }

    void speciesList() {
        line(1, "<listOfSpecies>");
        for (size_t m = 0; m < place_.size(); ++m) {
            const Place& p = place_[m];
            if (p.role != Place::Species) continue;
            const ExportMetabolite& em = m_.metab[m];
            const bool boundary =
                (!em.internal && ruleOf(static_cast<int>(m)) < 0) || ruleTargetInReactions(static_cast<int>(m));
            line(2, "<species" +
                        attributes({{"id", p.id},
                                    {"name", p.name},
                                    {"compartment", p.compartment},
                                    {p.amount ? "initialAmount" : "initialConcentration", number(em.initial)},
                                    {"hasOnlySubstanceUnits", p.amount ? "true" : "false"},
                                    {"boundaryCondition", boundary ? "true" : "false"},
                                    {"constant", "false"}}) +
                        "/>");
        }
        line(1, "</listOfSpecies>");
    }

    // Parameters that rate rules change, then the constants of the rules'
    // math (a rule has no local scope).
    void parameterList() {
        std::vector<std::string> lines;
        for (size_t m = 0; m < place_.size(); ++m) {
            const Place& p = place_[m];
            if (p.role != Place::Parameter) continue;
            lines.push_back(
                "<parameter" +
                attributes(
                    {{"id", p.id}, {"name", p.name}, {"value", number(m_.metab[m].initial)}, {"constant", "false"}}) +
                "/>");
        }
        for (const auto& [key, id] : globals_) {
            const ExportConstant& c =
                m_.steps[static_cast<size_t>(key.first)].constants[static_cast<size_t>(key.second)];
            lines.push_back("<parameter" +
                            attributes({{"id", id},
                                        {"name", m_.steps[static_cast<size_t>(key.first)].name + ":" + c.name},
                                        {"value", number(c.value)},
                                        {"constant", assigned_.count(key) ? "false" : "true"}}) +
                            "/>");
        }
        for (const auto& [id, c] : ruleConstants_)
            lines.push_back(
                "<parameter" +
                attributes({{"id", id}, {"name", c.name}, {"value", number(c.value)}, {"constant", "true"}}) + "/>");
        if (lines.empty()) return;
        line(1, "<listOfParameters>");
        for (const std::string& l : lines) line(2, l);
        line(1, "</listOfParameters>");
    }

    // How a law writes one of its step's constants.
    struct ConstantUse {
        enum Kind { Local, Compartment, Literal, Global };  // Global: a parameter the events read or set
        Kind kind = Local;
        std::string id;  // Local: the parameter's id; Compartment: the compartment's
    };

    // Of an imported user-defined law: a constant named like a compartment
    // (its id as the importer cuts it) with its size, or the divisor of the
    // whole rate when it equals the size (the importer divides by the size),
    // is that compartment; the constants "c", "c1", ... at the end, of values
    // that single precision cannot hold, are literals the importer lifted.
    ConstantUse importedUse(const ExportStep& st, size_t k) const {
        const ExportConstant& c = st.constants[k];
        const LawTerm& r = st.rate;
        const bool divisor = r.kind == LawTerm::Operator && r.op == '/' && r.args[1].kind == LawTerm::Constant &&
                             static_cast<size_t>(r.args[1].index) == k;
        if (divisor && !amounts_ && c.value == compartments_[0].second)
            return {ConstantUse::Compartment, compartments_[0].first};
        for (size_t j = 0; j < compartments_.size(); ++j) {
            const auto& [id, size] = compartments_[j];
            if (!sizeRules_.count(j) && c.name == id.substr(0, SYMBOL_LEN) && c.value == size)
                return {ConstantUse::Compartment, id};
        }
        for (size_t j = k; j < st.constants.size(); ++j)
            if (!liftedLiteral(st.constants[j])) return ConstantUse{};
        return ConstantUse{ConstantUse::Literal, ""};
    }

    // The importer lifts a literal that single precision would change into
    // a constant "c" (numbered when taken), declared after the law's own.
    static bool liftedLiteral(const ExportConstant& c) {
        return !c.name.empty() && c.name[0] == 'c' && c.name.find_first_not_of("0123456789", 1) == std::string::npos &&
               std::isfinite(c.value) && static_cast<double>(static_cast<float>(c.value)) != c.value;
    }

    // How the law of `st` writes each constant; local parameters get ids
    // unique in the law and apart from `used`.
    std::vector<ConstantUse> constantUses(const ExportStep& st, std::set<std::string>& used) const {
        std::vector<ConstantUse> out;
        const int s = static_cast<int>(&st - m_.steps.data());
        for (size_t k = 0; k < st.constants.size(); ++k) {
            const std::string global = globalConstantId(s, static_cast<int>(k));
            if (!global.empty()) {
                out.push_back({ConstantUse::Global, global});
                continue;
            }
            ConstantUse u = sc_ && st.type >= 35 ? importedUse(st, k) : ConstantUse{};
            if (u.kind == ConstantUse::Local) u.id = unique(sid(st.constants[k].name), used);
            out.push_back(u);
        }
        return out;
    }

    // Ids a local parameter of step `st` must not take: the species and
    // parameters it refers to and the compartments.
    std::set<std::string> referencedIds(const ExportStep& st) const {
        std::set<std::string> ids;
        for (const auto& c : compartments_) ids.insert(c.first);
        for (const auto* list : {&st.reactants, &st.products})
            for (const StoichRef& r : *list) ids.insert(place_[static_cast<size_t>(r.metab)].id);
        for (int m : st.modifiers) ids.insert(place_[static_cast<size_t>(m)].id);
        return ids;
    }

    // The constants of a rule's math are global parameters: one of the same
    // name and value serves every rule that reads it (as the model it came
    // from had it), others get ids of their own.
    std::vector<ConstantUse> ruleConstantUses(const ExportStep& st) {
        std::set<std::string> scratch = ids_;
        std::vector<ConstantUse> uses = constantUses(st, scratch);
        for (size_t k = 0; k < uses.size(); ++k) {
            if (uses[k].kind != ConstantUse::Local) continue;
            const ExportConstant& c = st.constants[k];
            auto same = std::find_if(ruleConstants_.begin(), ruleConstants_.end(), [&](const auto& r) {
                return r.second.name == c.name && r.second.value == c.value;
            });
            if (same != ruleConstants_.end()) {
                uses[k].id = same->first;
                continue;
            }
            uses[k].id = unique(sid(c.name), ids_);
            ruleConstants_.push_back({uses[k].id, c});
        }
        return uses;
    }

    std::string math(const LawTerm& t, const ExportStep& st, const std::vector<ConstantUse>& uses) const {
        switch (t.kind) {
            case LawTerm::Number:
                if (std::isnan(t.value)) return "<notanumber/>";
                if (std::isinf(t.value)) return t.value > 0 ? "<infinity/>" : "<apply><minus/><infinity/></apply>";
                return "<cn> " + number(t.value) + " </cn>";
            case LawTerm::Constant: {
                const size_t k = static_cast<size_t>(t.index);
                if (uses[k].kind == ConstantUse::Literal) return "<cn> " + number(st.constants[k].value) + " </cn>";
                return "<ci> " + uses[k].id + " </ci>";
            }
            case LawTerm::Metabolite: {
                const Place& p = place_[static_cast<size_t>(t.index)];
                if (p.role == Place::Time)
                    return std::string("<csymbol encoding=\"text\" definitionURL=\"") + TIME_URL +
                           "\"> time </csymbol>";
                return "<ci> " + p.id + " </ci>";
            }
            case LawTerm::Function: {
                const std::string a = math(t.args[0], st, uses);
                static const std::map<char, const char*> FUNCTIONS = {
                    {'e', "exp"}, {'l', "ln"}, {'L', "log"}, {'S', "sin"}, {'C', "cos"}, {'-', "minus"}, {'n', "not"}};
                auto f = FUNCTIONS.find(t.op);
                return f == FUNCTIONS.end() ? a : std::string("<apply><") + f->second + "/>" + a + "</apply>";
            }
            case LawTerm::Time:
                return std::string("<csymbol encoding=\"text\" definitionURL=\"") + TIME_URL + "\"> time </csymbol>";
            case LawTerm::StepConstant: return "<ci> " + globalConstantId(t.index, t.constant) + " </ci>";
            case LawTerm::Operator: {
                static const std::map<char, const char*> OPERATORS = {
                    {'+', "plus"}, {'-', "minus"}, {'*', "times"}, {'/', "divide"}, {'^', "power"},
                    {'<', "lt"},   {'>', "gt"},    {'{', "leq"},   {'}', "geq"},    {'=', "eq"},
                    {'!', "neq"},  {'&', "and"},   {'|', "or"}};
                auto o = OPERATORS.find(t.op);
                return std::string("<apply><") + (o == OPERATORS.end() ? "csymbol" : o->second) + "/>" +
                       math(t.args[0], st, uses) + math(t.args[1], st, uses) + "</apply>";
            }
        }
        return "";
    }

    int factorOf(const ExportStep& st) const {
        const SidecarStep* ss = sidecarStep(st.name);
        return ss && ss->origin == "reaction" ? ss->factor : 1;
    }

    // The law in amount per time: with concentrations the rate times the
    // compartment's size, with amounts (or without species) the rate; a
    // reaction the importer scaled to whole stoichiometries times its
    // factor. A user-defined rate that divides by the factor or by that size
    // (as the importer writes them) gives the law it divides instead.
    std::string reactionMath(const ExportStep& st, const std::vector<ConstantUse>& uses) const {
        auto divides = [&](const LawTerm& r, auto isDivisor) {
            return st.type >= 35 && r.kind == LawTerm::Operator && r.op == '/' && isDivisor(r.args[1]);
        };
        const int factor = factorOf(st);
        const LawTerm* r = &st.rate;
        bool timesFactor = factor > 1;
        if (timesFactor &&
            divides(*r, [&](const LawTerm& d) { return d.kind == LawTerm::Number && d.value == factor; })) {
            r = &r->args[0];
            timesFactor = false;
        }
        std::string law;
        const std::string& volume = compartments_[0].first;
        if (amounts_ || !anySpecies())
            law = math(*r, st, uses);
        else if (divides(*r, [&](const LawTerm& d) {
                     const ConstantUse* u = d.kind == LawTerm::Constant ? &uses[static_cast<size_t>(d.index)] : nullptr;
                     return u && u->kind == ConstantUse::Compartment && u->id == volume;
                 }))
            law = math(r->args[0], st, uses);
        else
            law = "<apply><times/><ci> " + volume + " </ci>" + math(*r, st, uses) + "</apply>";
        return timesFactor ? "<apply><times/>" + law + "<cn> " + std::to_string(factor) + " </cn></apply>" : law;
    }

    void references(const char* list, const char* element, const std::vector<StoichRef>& refs, int factor) {
        if (refs.empty()) return;
        line(3, std::string("<") + list + ">");
        for (const StoichRef& r : refs) {
            const bool boundary = ruleOf(r.metab) >= 0;
            if (boundary && r.slots == 0) continue;
            line(4,
                 std::string("<") + element +
                     attributes({{"species", place_[static_cast<size_t>(r.metab)].id},
                                 {"stoichiometry", number(static_cast<double>(boundary ? r.slots : r.stoich) / factor)},
                                 {"constant", "true"}}) +
                     "/>");
        }
        line(3, std::string("</") + list + ">");
    }

    // A built-in type with its constants; type 0 for a user-defined law,
    // which the importer then keeps as one.
    void lawAnnotation(const ExportStep& st) {
        if (st.type >= 35) {
            line(3, "<annotation>");
            line(4, std::string("<enzolt:law xmlns:enzolt=\"") + EXPORT_ANNOTATION_NS + "\" type=\"0\"/>");
            line(3, "</annotation>");
            return;
        }
        std::string values;
        for (const ExportConstant& c : st.constants) values += (values.empty() ? "" : " ") + number(c.value);
        line(3, "<annotation>");
        line(4, std::string("<enzolt:law xmlns:enzolt=\"") + EXPORT_ANNOTATION_NS + "\"" +
                    attributes({{"type", std::to_string(st.type)}, {"constants", values}}) + "/>");
        line(3, "</annotation>");
    }

    void reaction(size_t s) {
        const ExportStep& st = m_.steps[s];
        line(2, "<reaction" +
                    attributes({{"id", plan_[s].id},
                                {"name", st.name},
                                {"reversible", irreversible(st.type) ? "false" : "true"}}) +
                    ">");
        lawAnnotation(st);
        references("listOfReactants", "speciesReference", st.reactants, factorOf(st));
        references("listOfProducts", "speciesReference", st.products, factorOf(st));
        std::vector<int> modifiers;
        for (int m : st.modifiers)
            if (place_[static_cast<size_t>(m)].role == Place::Species) modifiers.push_back(m);
        if (!modifiers.empty()) {
            line(3, "<listOfModifiers>");
            for (int m : modifiers)
                line(4,
                     "<modifierSpeciesReference" + attributes({{"species", place_[static_cast<size_t>(m)].id}}) + "/>");
            line(3, "</listOfModifiers>");
        }
        std::set<std::string> used = referencedIds(st);
        const std::vector<ConstantUse> uses = constantUses(st, used);
        line(3, "<kineticLaw>");
        line(4, "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + reactionMath(st, uses) + "</math>");
        bool any = false;
        for (size_t c = 0; c < uses.size(); ++c) {
            if (uses[c].kind != ConstantUse::Local) continue;
            if (!any) line(4, "<listOfLocalParameters>");
            any = true;
            line(5, "<localParameter" +
                        attributes({{"id", uses[c].id},
                                    {"name", st.constants[c].name},
                                    {"value", number(st.constants[c].value)}}) +
                        "/>");
        }
        if (any) line(4, "</listOfLocalParameters>");
        line(3, "</kineticLaw>");
        line(2, "</reaction>");
    }

    // The assignment rules of compartment sizes, then the rate rules.
    void rules() {
        bool any = !sizeRules_.empty();
        if (any) line(1, "<listOfRules>");
        for (const auto& [c, rule] : sizeRules_) {
            line(2, "<assignmentRule" + attributes({{"variable", compartments_[c].first}}) + ">");
            line(3, mathElement(rule));
            line(2, "</assignmentRule>");
        }
        for (size_t s = 0; s < plan_.size(); ++s) {
            if (plan_[s].role != StepPlan::RateRule) continue;
            if (!any) line(1, "<listOfRules>");
            any = true;
            const ExportStep& st = m_.steps[s];
            const std::vector<ConstantUse> uses = ruleConstantUses(st);
            line(2, "<rateRule" + attributes({{"variable", place_[static_cast<size_t>(plan_[s].target)].id}}) + ">");
            line(3, "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + math(st.rate, st, uses) + "</math>");
            line(2, "</rateRule>");
        }
        if (any) line(1, "</listOfRules>");
    }

    std::string mathElement(const LawTerm& t) const {
        const ExportStep none;
        return "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + math(t, none, {}) + "</math>";
    }

    // Steps: per event its values' time (useValuesFromTriggerTime), its
    // trigger (initialValue true unless it fires at the start; persistent
    // unless transient), a priority other than 0 or one the file names, a
    // delay other than 0, the assignments.
    void eventList() {
        if (m_.events.empty()) return;
        line(1, "<listOfEvents>");
        for (const ExportEvent& e : m_.events) {
            line(2, "<event" +
                        attributes({{"id", e.name}, {"useValuesFromTriggerTime", e.atExecution ? "false" : "true"}}) +
                        ">");
            line(3, "<trigger" +
                        attributes({{"initialValue", e.fireAtStart ? "false" : "true"},
                                    {"persistent", e.transient ? "false" : "true"}}) +
                        ">");
            line(4, mathElement(e.trigger));
            line(3, "</trigger>");
            if (e.priority != 0.0 || e.priorityGiven) {
                line(3, "<priority>");
                line(4, mathElement(numberTerm(e.priority)));
                line(3, "</priority>");
            }
            if (e.delay != 0.0) {
                line(3, "<delay>");
                line(4, mathElement(numberTerm(e.delay)));
                line(3, "</delay>");
            }
            line(3, "<listOfEventAssignments>");
            for (const ExportAssignment& a : e.sets) {
                const std::string target =
                    a.metab >= 0 ? place_[static_cast<size_t>(a.metab)].id : globalConstantId(a.step, a.constant);
                line(4, "<eventAssignment" + attributes({{"variable", target}}) + ">");
                line(5, mathElement(a.value));
                line(4, "</eventAssignment>");
            }
            line(3, "</listOfEventAssignments>");
            line(2, "</event>");
        }
        line(1, "</listOfEvents>");
    }

    // Text that `part` writes, kept apart from the document so far.
    template <class F>
    std::string written(F part) {
        std::string saved;
        std::swap(saved, out_);
        part();
        std::swap(saved, out_);
        return saved;
    }

    // Steps: the parts that decide the model's attributes and the rule
    // constants first; model element; notes; task annotation; unit
    // definitions; compartments; species; parameters; rules; reactions.
    void modelElement() {
        Attributes modelAttrs{{"id", "model"}, {"name", trimmed(m_.title)}};
        const std::string unitText = written([&] { units(modelAttrs); });
        const std::string ruleText = written([&] { rules(); });
        line(0, "<model" + attributes(modelAttrs) + ">");
        notes();
        taskAnnotation();
        out_ += unitText;
        compartmentList();
        speciesList();
        parameterList();
        out_ += ruleText;
        bool any = false;
        for (size_t s = 0; s < plan_.size(); ++s) {
            if (plan_[s].role != StepPlan::Reaction) continue;
            if (!any) line(1, "<listOfReactions>");
            any = true;
            reaction(s);
        }
        if (any) line(1, "</listOfReactions>");
        eventList();
        line(0, "</model>");
    }

    ExportModel m_;  // a copy: the constants of dropped steps are filled in from the sidecar
    const Sidecar* sc_;
    std::vector<std::string>& notes_;
    std::vector<StepPlan> plan_;
    std::vector<Place> place_;
    std::vector<std::pair<std::string, double>> compartments_;
    std::map<size_t, LawTerm> sizeRules_;  // compartment (its index) -> the assignment rule that gives its size
    std::vector<std::pair<std::string, ExportConstant>> ruleConstants_;
    std::map<std::pair<int, int>, std::string> globals_;  // (step, constant) the events use -> parameter id
    std::set<std::pair<int, int>> assigned_;              // of those, the ones events set
    bool amounts_ = false;
    std::set<std::string> ids_;
    std::string out_;
};

// Steps: read the text back with libSBML; its read errors and the errors of
// its consistency checks (warnings pass) are problems.
void check(const std::string& text, std::vector<std::string>& problems) {
    std::unique_ptr<SBMLDocument> doc(readSBMLFromString(text.c_str()));
    doc->checkConsistency();
    for (unsigned i = 0; i < doc->getNumErrors(); ++i) {
        const SBMLError* e = doc->getError(i);
        if (e->getSeverity() < LIBSBML_SEV_ERROR) continue;
        problems.push_back("line " + std::to_string(e->getLine()) + ": " + trimmed(e->getMessage()));
    }
}

}  // namespace

int writeSbml(const ExportModel& model, const Sidecar* sidecar, std::string& sbml, std::vector<std::string>& problems,
              std::vector<std::string>& notes) {
    Writer writer(model, sidecar, notes);
    sbml = writer.write();
    check(sbml, problems);
    return problems.empty() ? WRITE_OK : WRITE_INVALID;
}
