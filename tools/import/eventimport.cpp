// SBML events as the events section writes them: triggers and assignment
// values as infix text over the written model's names, species values
// converted between the SBML meaning (concentration, or amount with only
// substance units) and what the metabolite holds.

#include "tools/import/eventimport.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using Problems = std::vector<ImportError>;
using Bindings = std::map<std::string, std::string>;

// Only the expansion of a rule or a function call adds to the depth, not ordinary operators. The
// limit ends the recursion when definitions refer to each other in a circle.
constexpr int MAX_DEPTH = 64;  // nesting of rules and function definitions

std::string plain(double v) {
    char b[40];
    // 17 significant digits are enough to read back the same double: 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// The parentheses keep a negative number whole next to an operator, as in a - (-2) or (-2) ^ 2.
std::string number(double v) { return "(" + plain(v) + ")"; }

// Turns SBML math trees into infix text for one event or expression. math() is the entry point and
// recurses through name(), args() and function(); each returns false on failure and leaves its
// text in the last parameter on success. Rules and function calls are expanded in place, so the
// text names only metabolites and the time. The references must outlive the writer, and since
// `why` keeps the first reason only, a new writer is needed for each independent piece of text.
struct Writer {
    const Model& m;
    Quantities& q;
    const ImportedModel& out;
    std::string why;  // the first thing that cannot be written

    bool fail(const std::string& w) {
        if (why.empty()) why = w;
        return false;
    }

    int metabolite(const std::string& id) const {
        // The clock is passed over, so an id that matches only the clock gives -1 and is looked up
        // elsewhere by name().
        for (size_t k = 0; k < out.metab.size(); ++k)
            if (out.metab[k].id == id && out.metab[k].origin != MetaboliteOrigin::Clock) return static_cast<int>(k);
        return -1;
    }

    // Whether the SBML value of metabolite k's id and what it holds differ by
    // the size of a compartment that changes during a run.
    bool sizeVaries(int k) {
        const ImportedMetabolite& met = out.metab[static_cast<size_t>(k)];
        const Species* sp = m.getSpecies(met.id);
        // The size matters only when one side is an amount and the other a concentration. If both
        // are the same kind no conversion takes place, and a changing size does no harm.
        return sp != nullptr && met.amount != sp->getHasOnlySubstanceUnits() && q.varies(sp->getCompartment());
    }

    // Scale from what metabolite k holds to the SBML value of its id.
    double toSbml(int k) const {
        const ImportedMetabolite& met = out.metab[static_cast<size_t>(k)];
        // Example with factor 1 and size 2: a held amount of 6 read as a concentration has scale
        // 0.5 and gives 3; a held concentration of 3 read as an amount has scale 2 and gives 6. An
        // id that is no species is scaled by the factor alone.
        double s = met.factor;
        const Species* sp = m.getSpecies(met.id);
        if (sp != nullptr) {
            const bool sbmlAmount = sp->getHasOnlySubstanceUnits();
            if (met.amount && !sbmlAmount) s /= met.size;
            if (!met.amount && sbmlAmount) s *= met.size;
        }
        return s;
    }

    static std::string quotedName(const std::string& n) {
        // Words that also have a meaning in the infix text; a metabolite with exactly such a name
        // is quoted to be told apart. A function or operator word newly used by math() belongs
        // here too.
        static const char* const words[] = {"time", "and", "or", "not", "exp", "ln", "log10", "sin", "cos"};
        for (const char* w : words)
            if (n == w) return "\"" + n + "\"";
        return n;
    }

    // The events section reads the name "time", quoted or not, as the time:
    // true (with the reason) for the metabolite k of that name.
    bool timeNamed(int k) {
        const ImportedMetabolite& met = out.metab[static_cast<size_t>(k)];
        if (met.name != "time") return false;
        // Refused because quoting does not help here: the expression would read the time instead
        // of the metabolite without any error.
        fail("it refers to '" + met.id +
             "', whose name in the written file, time, the events section reads as the time");
        return true;
    }

    bool name(const std::string& id, const Bindings& bound, int depth, std::string& t) {
        // Bound arguments come first because inside a function body an argument hides a model
        // quantity with the same id.
        if (auto b = bound.find(id); b != bound.end()) return t = b->second, true;
        const int k = metabolite(id);
        if (k >= 0 && timeNamed(k)) return false;
        // The scale is written into the text as a fixed number, which would be wrong as soon as
        // the size changed.
        if (k >= 0 && sizeVaries(k))
            return fail("it reads '" + id + "', a species in a compartment whose size changes during a run");
        if (k >= 0) {
            const double s = toSbml(k);
            // With scale 0.5 a metabolite A is written as (A * (0.5)); with scale 1 just as A.
            t = s == 1.0 ? quotedName(out.metab[static_cast<size_t>(k)].name)
                         : "(" + quotedName(out.metab[static_cast<size_t>(k)].name) + " * " + number(s) + ")";
            return true;
        }
        if (auto v = out.values.find(id); v != out.values.end()) return t = number(v->second), true;
        // The rule is written out in place. It gets empty bindings because its ids are those of
        // the model, not the arguments of a function that happens to read it.
        if (const ASTNode* rule = q.assignmentRule(id)) return math(rule, {}, depth + 1, t);
        double v = 0.0;
        std::string w;
        // Only a quantity that keeps its value during a run may be replaced by its initial number;
        // one that varies ends in the failure below.
        if (!q.varies(id) && q.initial(id, v, w)) return t = number(v), true;
        return fail("it reads '" + id + "', which the written model does not hold");
    }

    bool args(const ASTNode* n, const Bindings& b, int depth, std::vector<std::string>& a) {
        for (unsigned i = 0; i < n->getNumChildren(); ++i) {
            std::string t;
            // Operands are written at the caller's depth, so a long but plain formula does not use
            // up MAX_DEPTH.
            if (!math(n->getChild(i), b, depth, t)) return false;
            a.push_back(t);
        }
        return true;
    }

    static std::string joined(const std::vector<std::string>& a, const std::string& op, const std::string& empty) {
        // `empty` is what the operator gives without operands: 0 for a sum, 1 for a product, a
        // true comparison for "and", a false one for "or".
        if (a.empty()) return empty;
        std::string t = a[0];
        for (size_t i = 1; i < a.size(); ++i) t += " " + op + " " + a[i];
        // The outer parentheses preserve the shape of the tree, so that a sum inside a product
        // stays a sum whatever the precedence of the operators.
        return "(" + t + ")";
    }

    // A chain of comparisons: a < b < c as a < b and b < c.
    static std::string chain(const std::vector<std::string>& a, const std::string& op) {
        std::vector<std::string> pairs;
        // The operands a, b, c give (a < b) and (b < c). Writing i + 1 < size avoids the wrap of
        // size - 1 for an empty list, which then yields the true comparison.
        for (size_t i = 0; i + 1 < a.size(); ++i) pairs.push_back("(" + a[i] + " " + op + " " + a[i + 1] + ")");
        return joined(pairs, "and", "(0 == 0)");
    }

    // Writes a call by putting the argument texts into the function's body. For f(x) = x * 2 the
    // call f(A + 1) becomes ((A + (1)) * (2)). The arguments are written with the caller's
    // bindings, the body with its own only.
    bool function(const ASTNode* n, const Bindings& b, int depth, std::string& t) {
        const FunctionDefinition* fd = n->getName() ? m.getFunctionDefinition(n->getName()) : nullptr;
        if (fd == nullptr || fd->getBody() == nullptr) return fail("it calls an unknown function");
        std::vector<std::string> a;
        // When an argument itself failed, its reason is already stored and this message is
        // dropped; it remains for a wrong number of arguments.
        if (!args(n, b, depth, a) || a.size() != fd->getNumArguments()) return fail("a function call does not fit");
        Bindings inner;
        for (unsigned i = 0; i < fd->getNumArguments(); ++i) inner[fd->getArgument(i)->getName()] = a[i];
        return math(fd->getBody(), inner, depth + 1, t);
    }

    bool math(const ASTNode* n, const Bindings& b, int depth, std::string& t) {
        // Every recursion passes through here, so this one test covers rules, functions and
        // missing subtrees.
        if (n == nullptr || depth > MAX_DEPTH) return fail("its math is missing or nested too deeply");
        std::vector<std::string> a;
        const ASTNodeType_t type = n->getType();
        // Names and function calls are handled before the operands are written: a name needs the
        // lookup, and function() writes its arguments itself.
        if (type == AST_NAME) return name(n->getName() ? n->getName() : "", b, depth, t);
        if (type == AST_FUNCTION) return function(n, b, depth, t);
        if (!args(n, b, depth, a)) return false;
        switch (type) {
            case AST_INTEGER: t = number(static_cast<double>(n->getInteger())); return true;
            case AST_REAL:
            case AST_REAL_E:
            case AST_RATIONAL:
            case AST_NAME_AVOGADRO:
                // Printed with %g such a value would give a word like inf or nan, not a number.
                if (!std::isfinite(n->getReal())) return fail("it holds a number that is not finite");
                t = number(n->getReal());
                return true;
            case AST_CONSTANT_PI: t = number(std::acos(-1.0)); return true;
            case AST_CONSTANT_E: t = number(std::exp(1.0)); return true;
            // Truth values are written as comparisons that hold or do not hold, which needs no
            // word for them in the infix text.
            case AST_CONSTANT_TRUE: t = "(0 == 0)"; return true;
            case AST_CONSTANT_FALSE: t = "(0 == 1)"; return true;
            case AST_NAME_TIME: t = "time"; return true;
            case AST_PLUS: t = joined(a, "+", "(0)"); return true;
            case AST_TIMES: t = joined(a, "*", "(1)"); return true;
            // One operand is a change of sign, two are a difference.
            case AST_MINUS: t = a.size() == 1 ? "(-" + a[0] + ")" : joined(a, "-", "(0)"); return true;
            // The text is set before the operands are counted, so it means nothing when the result
            // is false.
            case AST_DIVIDE: t = joined(a, "/", "(1)"); return a.size() == 2 || fail("a division does not fit");
            case AST_POWER:
            case AST_FUNCTION_POWER: t = joined(a, "^", "(1)"); return a.size() == 2 || fail("a power does not fit");
            case AST_FUNCTION_EXP: t = "exp(" + a.at(0) + ")"; return true;
            case AST_FUNCTION_LN: t = "ln(" + a.at(0) + ")"; return true;
            // With two operands the first is the base: the logarithm of 8 to base 2 is ln 8 / ln 2
            // = 3. A single operand means base 10.
            case AST_FUNCTION_LOG:
                if (a.size() == 1) return t = "log10(" + a[0] + ")", true;
                t = "(ln(" + a[1] + ") / ln(" + a[0] + "))";
                return true;
            case AST_FUNCTION_ROOT:
                // With two operands the first is the degree: the third root of 8 is 8 ^ (1 / 3) =
                // 2. A single operand means the square root.
                t = a.size() == 1 ? "(" + a[0] + " ^ 0.5)" : "(" + a[1] + " ^ (1 / " + a[0] + "))";
                return true;
            case AST_FUNCTION_SIN: t = "sin(" + a.at(0) + ")"; return true;
            case AST_FUNCTION_COS: t = "cos(" + a.at(0) + ")"; return true;
            case AST_RELATIONAL_LT: t = chain(a, "<"); return true;
            case AST_RELATIONAL_GT: t = chain(a, ">"); return true;
            case AST_RELATIONAL_LEQ: t = chain(a, "<="); return true;
            case AST_RELATIONAL_GEQ: t = chain(a, ">="); return true;
            case AST_RELATIONAL_EQ: t = chain(a, "=="); return true;
            case AST_RELATIONAL_NEQ: t = a.size() == 2 ? "(" + a[0] + " != " + a[1] + ")" : ""; return a.size() == 2;
            case AST_LOGICAL_AND: t = joined(a, "and", "(0 == 0)"); return true;
            case AST_LOGICAL_OR: t = joined(a, "or", "(0 == 1)"); return true;
            case AST_LOGICAL_NOT: t = "(not " + a.at(0) + ")"; return true;
            case AST_LOGICAL_XOR: {
                if (a.size() != 2) return fail("an exclusive or does not fit");
                // Built from and, or and not, so each operand's text appears twice and nested ones
                // grow quickly.
                t = "((" + a[0] + " and not " + a[1] + ") or (not " + a[0] + " and " + a[1] + "))";
                return true;
            }
            default: break;
        }
        // Operators may have no name, hence the general wording as a fallback.
        const char* nm = n->getName();
        return fail(std::string("it uses ") + (nm ? nm : "an operation") + ", which an event cannot express");
    }

    // A value that must stay constant during a run (delay, priority).
    bool constant(const ASTNode* n, const std::string& what, double& v) {
        // Checked before the evaluation, because evaluate() yields a single number that would
        // freeze a changing quantity. Delay and priority stand in the event's head as plain
        // numbers, not as expressions.
        if (q.mathVaries(n)) return fail(what + " changes during a run, which an event cannot express");
        std::string w;
        if (!q.evaluate(n, v, w) || !std::isfinite(v)) return fail(what + " has no finite value");
        return true;
    }
};

std::string quoted(const std::string& kind, const std::string& id) { return kind + " '" + id + "'"; }

// One assignment: "set <name> = <value>"; false with w.why on failure.
bool assignment(Writer& w, const EventAssignment& ea, std::string& line) {
    const std::string id = ea.getVariable();
    if (w.m.getCompartment(id))
        return w.fail("it changes the size of compartment '" + id + "', which a simulation file cannot express");
    // The species is asked for first, so an id that names a species is never taken for a
    // stoichiometry.
    if (!w.m.getSpecies(id) && w.m.getSpeciesReference(id))
        return w.fail("it changes the stoichiometry '" + id + "', which a simulation file cannot express");
    const int k = w.metabolite(id);
    if (k < 0) return w.fail("it assigns '" + id + "', which the written model does not hold");
    // These two tests repeat those of name(), since the target of an assignment is not written
    // through it.
    if (w.timeNamed(k)) return false;
    if (w.sizeVaries(k))
        return w.fail("it assigns '" + id + "', a species in a compartment whose size changes during a run");
    std::string value;
    if (!w.math(ea.getMath(), {}, 0, value)) return false;
    const double s = w.toSbml(k);
    // toSbml() leads from the held value to the SBML one, so an assignment needs the inverse. With
    // scale 0.5 a concentration of 3 is stored as 3 / 0.5 = 6.
    if (s != 1.0) value = "(" + value + " / " + number(s) + ")";
    line = "  set " + Writer::quotedName(w.out.metab[static_cast<size_t>(k)].name) + " = " + value + "\n";
    return true;
}

// The lines of event e, named name; false with w.why on failure.
bool eventText(Writer& w, const Event& e, const std::string& name, std::string& text) {
    const Trigger* tr = e.getTrigger();
    if (tr == nullptr || tr->getMath() == nullptr) return w.fail("it has no trigger");
    std::string when;
    // The trigger is converted before the assignments are looked at, so a trigger that cannot be
    // written fails even an event without any effect.
    if (!w.math(tr->getMath(), {}, 0, when)) return false;
    std::string head = "event " + name;
    double v = 0.0;
    if (e.isSetPriority() && e.getPriority()->isSetMath()) {
        if (!w.constant(e.getPriority()->getMath(), "its priority", v)) return false;
        head += " priority " + plain(v);
    }
    if (e.isSetDelay() && e.getDelay()->isSetMath()) {
        if (!w.constant(e.getDelay()->getMath(), "its delay", v)) return false;
        // A delay of zero is accepted and written out; only values below it are refused.
        if (v < 0.0) return w.fail("its delay is negative");
        head += " delay " + plain(v);
    }
    // These three words are added only where the attribute is set and false; an unset attribute
    // leaves the head without the word, just like true.
    if (e.isSetUseValuesFromTriggerTime() && !e.getUseValuesFromTriggerTime()) head += " at-execution";
    if (tr->isSetPersistent() && !tr->getPersistent()) head += " transient";
    if (tr->isSetInitialValue() && !tr->getInitialValue()) head += " fire-at-start";
    std::string sets;
    for (unsigned i = 0; i < e.getNumEventAssignments(); ++i) {
        std::string line;
        if (!e.getEventAssignment(i)->isSetMath()) continue;  // no effect (the importer notes it)
        if (!assignment(w, *e.getEventAssignment(i), line)) return false;
        sets += line;
    }
    // Without a line to set, the text is empty but the result is still true: the event has no
    // effect and is no problem. importEvents() leaves its id out.
    text = sets.empty() ? "" : head + "\n  when " + when + "\n" + sets;
    return true;
}

}  // namespace

// Gives species and parameters that events assign, and that have no rule or reaction to change
// them, a rate rule of zero: they stay constant between events but count as governed by a rule.
// The model is changed in place, and the ids held are returned in the order found. heldByEvents()
// recognises such rules afterwards.
std::vector<std::string> holdEventTargets(Model& m) {
    std::vector<std::string> held;
    for (unsigned i = 0; i < m.getNumEvents(); ++i) {
        const Event* e = m.getEvent(i);
        for (unsigned k = 0; k < e->getNumEventAssignments(); ++k) {
            if (!e->getEventAssignment(k)->isSetMath()) continue;  // no effect
            const std::string id = e->getEventAssignment(k)->getVariable();
            const Species* sp = m.getSpecies(id);
            const Parameter* p = m.getParameter(id);
            // Targets of another kind, such as compartments, are passed over. The rule test also
            // handles duplicates: once the first assignment has created a rule, a second event
            // with the same target finds it and adds none.
            if ((!sp && !p) || m.getRule(id) != nullptr) continue;
            if (sp) {
                bool reacts = false;
                for (unsigned r = 0; r < m.getNumReactions() && !reacts; ++r) {
                    const Reaction* re = m.getReaction(r);
                    // Only reactants and products count; a species that is merely a modifier is
                    // not changed by the reaction.
                    reacts = re->getReactant(id) != nullptr || re->getProduct(id) != nullptr;
                }
                // Reactions already change this species, and a rate rule would conflict with them.
                // With a boundary condition they leave it unchanged, so it is held like the
                // others.
                if (reacts && !sp->getBoundaryCondition()) continue;
            }
            RateRule* rr = m.createRateRule();
            rr->setVariable(id);
            std::unique_ptr<ASTNode> zero(SBML_parseL3Formula("0"));
            // setMath() stores its own copy of the tree, so the unique_ptr may free this one.
            rr->setMath(zero.get());
            held.push_back(id);
        }
    }
    return held;
}

// Decides from the model alone, without the list from holdEventTargets(). A zero rate rule that
// was in the model from the start is therefore recognised as well, if an event assigns its
// variable.
bool heldByEvents(const Model& m, Quantities& q, const std::string& id) {
    const Rule* r = m.getRateRule(id);
    const ASTNode* n = r != nullptr ? r->getMath() : nullptr;
    double v = 0.0;
    std::string why;
    // Any rule whose math is constant and evaluates to exactly 0 qualifies, not just the literal
    // "0".
    if (n == nullptr || q.mathVaries(n) || !q.evaluate(n, v, why) || v != 0.0) return false;
    for (unsigned i = 0; i < m.getNumEvents(); ++i)
        if (m.getEvent(i)->getEventAssignment(id) != nullptr) return true;
    return false;
}

// An event that cannot be written is reported in `problems` and left out while the rest are still
// written, so a filled section does not mean that every event is in it. `ids` lists the events of
// the section in their order there.
void importEvents(const Model& m, Quantities& q, const ImportedModel& out, std::string& section,
                  std::vector<std::string>& ids, Problems& problems) {
    section.clear();
    ids.clear();
    std::string body;
    for (unsigned i = 0; i < m.getNumEvents(); ++i) {
        const Event* e = m.getEvent(i);
        // Events without an id are named by their position from 1: the second event of the model
        // becomes event_2, whether or not the first was written.
        const std::string id = e->isSetId() ? e->getId() : "event_" + std::to_string(i + 1);
        Writer w{m, q, out, {}};
        std::string text;
        if (!eventText(w, *e, id, text)) {
            problems.push_back({quoted("event", id), w.why});
            continue;
        }
        body += text;
        if (!text.empty()) ids.push_back(id);
    }
    // No events section is written at all when there is nothing to put in it.
    if (!body.empty()) section = "[events 1]\n" + body + "end\n";
}

// Uses the same translation as the events for a single expression, with the same names and scales.
// `why` is set only on failure.
bool writtenExpression(const Model& m, Quantities& q, const ImportedModel& out, const ASTNode* math, std::string& text,
                       std::string& why) {
    Writer w{m, q, out, {}};
    text.clear();
    if (w.math(math, {}, 0, text)) return true;
    why = w.why;
    // A failed translation can leave part of its text behind, for example from a division with the
    // wrong number of operands.
    text.clear();
    return false;
}
