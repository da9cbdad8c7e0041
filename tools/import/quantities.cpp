/*
 * Answers three questions about an SBML model: which ids a run reads, which of them change during
 * it, and what value each has at time 0. The constructor sorts the rules, notes the species that
 * reactions change and then collects the ids read, following changing assignment rules until
 * nothing new turns up. Later queries use those tables and keep their answers, so the model must
 * stay alive and unchanged. Values at time 0 come from a mutual recursion: initial() picks the
 * source of a value, eval() computes its math, and each model id met there goes back to initial().
 */
#include "tools/import/quantities.h"

#include <cmath>
#include <vector>

namespace {

constexpr int MAX_CALL_DEPTH = 32;  // nesting of function definitions

// Multiplies 2, 3 and so on up to x, so 4 gives 24, while 0 and 1 skip the loop and give 1. Above
// 170 the product overflows to infinity, which initial() refuses.
double factorial(double x) {
    double f = 1.0;
    for (double k = 2.0; k <= x; ++k) f *= k;
    return f;
}

}  // namespace

// The order of the blocks matters. varies() is called in the last one and keeps its answers, so
// the rules and the species changed by reactions must be complete by then.
Quantities::Quantities(const Model& m) : model_(m) {
    for (unsigned i = 0; i < m.getNumRules(); ++i) {
        const Rule* r = m.getRule(i);
        // A rule without math is left out and so counts as no rule at all. Algebraic rules match
        // neither test below, since they have no variable.
        if (!r->isSetMath()) continue;
        if (r->isAssignment()) assigned_[r->getVariable()] = r->getMath();
        if (r->isRate()) rated_[r->getVariable()] = r->getMath();
    }
    for (unsigned i = 0; i < m.getNumReactions(); ++i) {
        const Reaction* r = m.getReaction(i);
        for (const ListOf* refs : {r->getListOfReactants(), r->getListOfProducts()})
            for (unsigned k = 0; k < refs->size(); ++k) {
                const std::string sp = static_cast<const SpeciesReference*>(refs->get(k))->getSpecies();
                const Species* s = m.getSpecies(sp);
                // A boundary or constant species keeps its value although it takes part in a
                // reaction, so being a reactant or product alone does not make it change.
                if (s && !s->getBoundaryCondition() && !s->getConstant()) changedByReactions_.insert(sp);
            }
    }
    // What a run reads: the roots, then the assignment rules over changing
    // quantities that they read, until nothing new is found.
    std::set<std::string> functions;
    // The roots are kinetic laws, stoichiometry math, named stoichiometries and rate rules.
    // `functions` is shared by all these calls, so each function body is walked once for the whole
    // model.
    for (unsigned i = 0; i < m.getNumReactions(); ++i) {
        const Reaction* r = m.getReaction(i);
        if (r->isSetKineticLaw()) collectReads(r->getKineticLaw()->getMath(), functions, reads_);
        for (const ListOf* refs : {r->getListOfReactants(), r->getListOfProducts()})
            for (unsigned k = 0; k < refs->size(); ++k) {
                const SpeciesReference* sr = static_cast<const SpeciesReference*>(refs->get(k));
                if (sr->getLevel() == 2 && sr->isSetStoichiometryMath())
                    collectReads(sr->getStoichiometryMath()->getMath(), functions, reads_);
                if (sr->isSetId()) reads_.insert(sr->getId());
            }
    }
    for (const auto& [id, math] : rated_) collectReads(math, functions, reads_);
    // A species of a rate rule is read: its rate is in its reading.
    for (const auto& [id, math] : rated_) reads_.insert(id);
    std::set<std::string> followed;
    // Repeats because a rule may be visited before anything is known to read it. Say the math
    // reads B, B is assigned A+1, A is assigned from a changing species, and A is visited first:
    // the first pass follows B and adds A, the second follows A, and the third finds nothing and
    // ends the loop.
    for (bool grown = true; grown;) {
        grown = false;
        // A species read as a concentration reads its compartment's size.
        for (const std::string& id : std::set<std::string>(reads_)) {
            const Species* s = m.getSpecies(id);
            if (s && !s->getHasOnlySubstanceUnits()) reads_.insert(s->getCompartment());
        }
        for (const auto& [id, math] : assigned_)
            if (reads_.count(id) && !followed.count(id) && varies(id)) {
                // Only rules with changing values get here. A constant rule can be replaced by its
                // number, so what its math reads does not matter to a run. `followed` lets each
                // rule in once, which also guarantees that the loop ends.
                followed.insert(id);
                collectReads(math, functions, reads_);
                grown = true;
            }
    }
}

const ASTNode* Quantities::assignmentRule(const std::string& id) const {
    auto it = assigned_.find(id);
    return it == assigned_.end() ? nullptr : it->second;
}

const ASTNode* Quantities::rateRule(const std::string& id) const {
    auto it = rated_.find(id);
    return it == rated_.end() ? nullptr : it->second;
}

// Adds the names in the math to `out` and notes in readsTime_ whether time occurs. A function body
// is entered only on its first call, which also stops definitions that call themselves; the
// arguments written at each call are still walked every time, as children of the node.
void Quantities::collectReads(const ASTNode* n, std::set<std::string>& functions, std::set<std::string>& out) {
    if (!n) return;
    if (n->getType() == AST_NAME_TIME) readsTime_ = true;
    if (n->getType() == AST_NAME && n->getName()) out.insert(n->getName());
    if (n->getType() == AST_FUNCTION && n->getName() && functions.insert(n->getName()).second) {
        const FunctionDefinition* fd = model_.getFunctionDefinition(n->getName());
        if (fd && fd->getBody()) collectReads(fd->getBody(), functions, out);
    }
    for (unsigned i = 0; i < n->getNumChildren(); ++i) collectReads(n->getChild(i), functions, out);
}

bool Quantities::varies(const std::string& id) {
    // The answer is kept for each id. The provisional entry set below must be in place before the
    // recursion, or a cycle of rules would never end.
    auto known = varies_.find(id);
    if (known != varies_.end()) return known->second;
    varies_[id] = true;  // a cycle counts as changing; the consistency checks refuse such models
    bool v = false;
    // A rate rule or a reaction's rate always counts as changing. Next an assignment rule decides
    // by its math, and only an id without one is judged as a species.
    if (rated_.count(id) || model_.getReaction(id))
        v = true;
    else if (const ASTNode* a = assignmentRule(id))
        v = mathVaries(a);
    else if (const Species* s = model_.getSpecies(id))
        // A concentration changes with its compartment's size.
        v = changedByReactions_.count(id) > 0 || (!s->getHasOnlySubstanceUnits() && varies(s->getCompartment()));
    else
        v = changedByReactions_.count(id) > 0;
    varies_[id] = v;
    return v;
}

bool Quantities::mathVaries(const ASTNode* math) { return variesIn(math, {}); }

bool Quantities::variesIn(const ASTNode* n, const std::set<std::string>& args) {
    if (!n) return false;
    switch (n->getType()) {
        case AST_NAME_TIME:
        case AST_FUNCTION_DELAY:
        case AST_FUNCTION_RATE_OF: return true;
        case AST_NAME: return n->getName() && !args.count(n->getName()) && varies(n->getName());
        default: break;
    }
    // The arguments of a function call are children of its node, so this loop has already covered
    // whatever changing quantities are passed in. Only the use of time inside the body remains to
    // be found.
    for (unsigned i = 0; i < n->getNumChildren(); ++i)
        if (variesIn(n->getChild(i), args)) return true;
    if (n->getType() == AST_FUNCTION && n->getName()) {
        // The body reads its arguments only, and time.
        const FunctionDefinition* fd = model_.getFunctionDefinition(n->getName());
        if (fd && fd->getBody()) {
            std::set<std::string> own;
            for (unsigned i = 0; i < fd->getNumArguments(); ++i) own.insert(fd->getArgument(i)->getName());
            // The sets are fresh so that no body is skipped because an earlier walk had seen it.
            // readsTime_ is borrowed as the result and then put back, since it also records
            // whether the model itself reads time. With f(x) = x*time, even f(2) counts as
            // changing.
            std::set<std::string> functions, reads;
            bool before = readsTime_;
            readsTime_ = false;
            collectReads(fd->getBody(), functions, reads);
            bool time = readsTime_;
            readsTime_ = before;
            if (time) return true;
        }
    }
    return false;
}

// Steps: an initial assignment; else an assignment rule (its value at time
// 0); else the declared value.
bool Quantities::initial(const std::string& id, double& value, std::string& why) {
    // Only successes are kept, so a failed id is worked out again on the next request and fills
    // `why` anew.
    auto known = values_.find(id);
    if (known != values_.end()) {
        value = known->second;
        return true;
    }
    // Holds the ids whose evaluation is under way. If a is assigned b+1 and b is assigned a,
    // asking for a leads to b and back to a, where the insert fails and the cycle is reported
    // instead of recursing forever.
    if (!evaluating_.insert(id).second) {
        why = "the initial values of '" + id + "' and others depend on each other in a cycle";
        return false;
    }
    bool ok = false;
    // An initial assignment overrides the declared value. A rate rule plays no part here: it gives
    // only the speed of change, so its variable starts from an initial assignment or the declared
    // value.
    if (const InitialAssignment* ia = model_.getInitialAssignmentBySymbol(id); ia && ia->isSetMath())
        ok = evaluate(ia->getMath(), value, why);
    else if (const ASTNode* a = assignmentRule(id))
        ok = evaluate(a, value, why);
    else
        ok = declared(id, value, why);
    // Removed on failure too, otherwise the next request for this id would look like a cycle.
    evaluating_.erase(id);
    // Only the final value has to be finite. 1/0 is infinite and is refused, whereas 1/(1/0) comes
    // out as 0 and passes. evaluate() makes no such test, so its direct callers get the raw
    // result.
    if (ok && !std::isfinite(value)) {
        why = "the initial value of '" + id + "' is not a finite number";
        ok = false;
    }
    if (ok) values_[id] = value;
    return ok;
}

// Gives a species in the units its symbol has in math: an amount if it has only substance units,
// otherwise a concentration. With size 2, an initial amount of 6 reads as concentration 3, and an
// initial concentration of 3 reads as amount 6.
bool Quantities::declared(const std::string& id, double& value, std::string& why) {
    if (const Species* s = model_.getSpecies(id)) {
        double size = 1.0;
        const Compartment* c = model_.getCompartment(s->getCompartment());
        const bool hasSize = c != nullptr;
        // A compartment without spatial dimensions has no size: its species' symbols are amounts.
        const bool pointLike = c && c->getLevel() >= 2 && c->getSpatialDimensionsAsDouble() == 0.0;
        // The size is asked for only when a conversion needs it, so a species already given in its
        // symbol's units works in a compartment without a size. It is fetched through initial(),
        // so that an initial assignment or rule for the compartment is respected.
        const bool needsSize =
            !pointLike && (s->getHasOnlySubstanceUnits() ? s->isSetInitialConcentration() : s->isSetInitialAmount());
        if (needsSize && (!hasSize || !initial(s->getCompartment(), size, why))) return false;
        if (s->isSetInitialConcentration())
            value = s->getHasOnlySubstanceUnits() ? s->getInitialConcentration() * size : s->getInitialConcentration();
        else if (s->isSetInitialAmount())
            value = s->getHasOnlySubstanceUnits() ? s->getInitialAmount() : s->getInitialAmount() / size;
        else {
            why = "species '" + id + "' has no initial amount or concentration";
            return false;
        }
        return true;
    }
    if (const Compartment* c = model_.getCompartment(id)) {
        // SBML Level 1 calls the size a volume, so either one being set is enough.
        if (!c->isSetSize() && !c->isSetVolume()) {
            why = "the size of compartment '" + id + "' is not set";
            return false;
        }
        value = c->getSize();
        return true;
    }
    if (const Parameter* p = model_.getParameter(id)) {
        if (!p->isSetValue()) {
            why = "parameter '" + id + "' has no value";
            return false;
        }
        value = p->getValue();
        return true;
    }
    if (const SpeciesReference* sr = model_.getSpeciesReference(id)) {
        // Before Level 3 a missing stoichiometry has the default 1; only from Level 3 on can it be
        // truly unset.
        if (sr->getLevel() >= 3 && !sr->isSetStoichiometry()) {
            why = "the stoichiometry '" + id + "' is not set";
            return false;
        }
        value = sr->getStoichiometry();
        return true;
    }
    // A reaction's id stands for its rate, which this class does not compute. It is tested apart
    // from unknown ids so that the message can say why the id is of no use here.
    if (model_.getReaction(id)) {
        why = "the rate of reaction '" + id + "' is read where only values at time 0 are known";
        return false;
    }
    why = "'" + id + "' is no species, compartment, parameter or stoichiometry";
    return false;
}

bool Quantities::evaluate(const ASTNode* math, double& value, std::string& why) {
    if (!math) {
        why = "math is missing";
        return false;
    }
    // Starts without bound variables, so each name outside a function body is looked up in the
    // model.
    return eval(math, {}, 0, value, why);
}

// Steps: leaves; a call of a function definition (arguments evaluated here,
// body with its variables bound); piecewise (the first true condition);
// then the operators and functions over their evaluated arguments.
bool Quantities::eval(const ASTNode* n, const Bindings& bound, int depth, double& v, std::string& why) {
    const ASTNodeType_t type = n->getType();
    switch (type) {
        case AST_INTEGER: v = static_cast<double>(n->getInteger()); return true;
        case AST_REAL:
        case AST_REAL_E:
        case AST_RATIONAL:
        case AST_NAME_AVOGADRO: v = n->getReal(); return true;
        case AST_CONSTANT_PI: v = std::acos(-1.0); return true;
        case AST_CONSTANT_E: v = std::exp(1.0); return true;
        case AST_CONSTANT_TRUE: v = 1.0; return true;
        case AST_CONSTANT_FALSE: v = 0.0; return true;
        // Time is 0 here, which makes the value of an assignment rule its value at the start of
        // the run.
        case AST_NAME_TIME: v = 0.0; return true;
        case AST_NAME: {
            const std::string id = n->getName() ? n->getName() : "";
            // Bound arguments come first, so inside a function body an argument hides a model id
            // of the same name.
            auto b = bound.find(id);
            if (b != bound.end()) {
                v = b->second;
                return true;
            }
            return initial(id, v, why);
        }
        case AST_FUNCTION: {
            const std::string id = n->getName() ? n->getName() : "";
            const FunctionDefinition* fd = model_.getFunctionDefinition(id);
            // The counts must agree before the loop below pairs each child with the argument of
            // the same position.
            if (!fd || !fd->getBody() || fd->getNumArguments() != n->getNumChildren()) {
                why = "function '" + id + "' is not defined for " + std::to_string(n->getNumChildren()) + " arguments";
                return false;
            }
            // Only function calls raise the depth; plain operators pass it on unchanged. The
            // outermost call is at 0 and its body at 1, so a call met at depth 33 is refused.
            // Calls nested in arguments, as in f(f(1)), count as well.
            if (depth > MAX_CALL_DEPTH) {
                why = "function definitions nest too deeply";
                return false;
            }
            // Arguments are evaluated with the caller's bindings, but the body gets only this new
            // map. The caller's own variables are therefore not visible inside the called
            // function.
            Bindings args;
            for (unsigned i = 0; i < n->getNumChildren(); ++i) {
                double a = 0.0;
                if (!eval(n->getChild(i), bound, depth + 1, a, why)) return false;
                args[fd->getArgument(i)->getName()] = a;
            }
            return eval(fd->getBody(), args, depth + 1, v, why);
        }
        case AST_FUNCTION_PIECEWISE: {
            const unsigned k = n->getNumChildren();
            // Children come in pairs, the value before its condition. With five children the pairs
            // are 0 and 1, then 2 and 3, and child 4 is the value used otherwise. Only the chosen
            // value is evaluated, so a piece that is not taken may contain something without a
            // value at time 0.
            for (unsigned i = 0; i + 1 < k; i += 2) {
                double c = 0.0;
                if (!eval(n->getChild(i + 1), bound, depth, c, why)) return false;
                if (c != 0.0) return eval(n->getChild(i), bound, depth, v, why);
            }
            // An odd number of children means that the last one has no condition and applies when
            // no other piece did.
            if (k % 2 == 1) return eval(n->getChild(k - 1), bound, depth, v, why);
            why = "piecewise has no piece for the values at time 0";
            return false;
        }
        case AST_FUNCTION_DELAY:
        case AST_FUNCTION_RATE_OF:
            why =
                std::string("uses ") + (n->getName() ? n->getName() : "an operator") + ", which has no value at import";
            return false;
        default: break;
    }
    // From here on all children are evaluated before the operator is looked at. Logical operators
    // therefore do not stop early: one operand that cannot be evaluated fails the whole
    // expression.
    std::vector<double> a;
    for (unsigned i = 0; i < n->getNumChildren(); ++i) {
        double x = 0.0;
        if (!eval(n->getChild(i), bound, depth, x, why)) return false;
        a.push_back(x);
    }
    // Checks the argument count and fills `why` on a mismatch, so that a case can simply return
    // false.
    auto need = [&](size_t count) {
        if (a.size() == count) return true;
        why = std::string(n->getName() ? n->getName() : "an operator") + " has " + std::to_string(a.size()) +
              " arguments";
        return false;
    };
    switch (type) {
        // A sum without arguments is 0 and a product without arguments is 1, so neither needs a
        // count check.
        case AST_PLUS:
            v = 0.0;
            for (double x : a) v += x;
            return true;
        case AST_TIMES:
            v = 1.0;
            for (double x : a) v *= x;
            return true;
        case AST_MINUS:
            // One argument means a change of sign, two a subtraction.
            if (a.size() == 1) {
                v = -a[0];
                return true;
            }
            if (!need(2)) return false;
            v = a[0] - a[1];
            return true;
        case AST_DIVIDE:
            if (!need(2)) return false;
            v = a[0] / a[1];
            return true;
        case AST_POWER:
        case AST_FUNCTION_POWER:
            if (!need(2)) return false;
            v = std::pow(a[0], a[1]);
            return true;
        case AST_FUNCTION_ROOT:
            // The degree comes first and defaults to 2, so inserting it brings both forms to the
            // same shape. Degree 3 of 8 is computed as 8 to the power 1/3, which is 2.
            if (a.size() == 1) a.insert(a.begin(), 2.0);
            if (!need(2)) return false;
            v = std::pow(a[1], 1.0 / a[0]);
            return true;
        case AST_FUNCTION_LOG:
            if (a.size() == 1) a.insert(a.begin(), 10.0);
            if (!need(2)) return false;
            // Base 10 has its own branch because the quotient of logarithms rounds: for 1000 it
            // can give slightly less than 3, where log10 gives 3.
            v = a[0] == 10.0 ? std::log10(a[1]) : std::log(a[1]) / std::log(a[0]);
            return true;
        case AST_FUNCTION_MAX:
        case AST_FUNCTION_MIN:
            // Without arguments there is no first value to start from; need(1) then fails and
            // writes the message.
            if (a.empty()) return need(1);
            v = a[0];
            for (double x : a) v = type == AST_FUNCTION_MAX ? std::fmax(v, x) : std::fmin(v, x);
            return true;
        case AST_FUNCTION_QUOTIENT:
            if (!need(2)) return false;
            // Rounds toward zero, in agreement with the fmod of the remainder below: -7 and 2 give
            // quotient -3 and remainder -1, and -3*2-1 is -7 again.
            v = std::trunc(a[0] / a[1]);
            return true;
        case AST_FUNCTION_REM:
            if (!need(2)) return false;
            v = std::fmod(a[0], a[1]);
            return true;
        case AST_LOGICAL_AND:
            // Truth values are numbers: any value other than 0 counts as true, and results are 1
            // or 0. Without arguments "and" is true and "or" is false.
            v = 1.0;
            for (double x : a) v = v != 0.0 && x != 0.0;
            return true;
        case AST_LOGICAL_OR:
            v = 0.0;
            for (double x : a) v = v != 0.0 || x != 0.0;
            return true;
        case AST_LOGICAL_XOR: {
            // True for an odd number of true arguments, so three true ones give 1 and two give 0.
            int count = 0;
            for (double x : a) count += x != 0.0;
            v = count % 2;
            return true;
        }
        case AST_LOGICAL_NOT:
            if (!need(1)) return false;
            v = a[0] == 0.0;
            return true;
        case AST_LOGICAL_IMPLIES:
            if (!need(2)) return false;
            v = a[0] == 0.0 || a[1] != 0.0;
            return true;
        case AST_RELATIONAL_EQ:
        case AST_RELATIONAL_NEQ:
        case AST_RELATIONAL_GT:
        case AST_RELATIONAL_GEQ:
        case AST_RELATIONAL_LT:
        case AST_RELATIONAL_LEQ: {
            if (a.size() < 2) return need(2);
            bool all = true;
            // A comparison may have more than two arguments and then holds only if each
            // neighbouring pair does. For 1 < 3 < 2 the first pair holds and the second does not,
            // so the result is 0.
            for (size_t i = 0; i + 1 < a.size(); ++i) {
                const double x = a[i], y = a[i + 1];
                bool r = type == AST_RELATIONAL_EQ    ? x == y
                         : type == AST_RELATIONAL_NEQ ? x != y
                         : type == AST_RELATIONAL_GT  ? x > y
                         : type == AST_RELATIONAL_GEQ ? x >= y
                         : type == AST_RELATIONAL_LT  ? x < y
                                                      : x <= y;
                all = all && r;
            }
            v = all;
            return true;
        }
        default: break;
    }
    // The functions below all take exactly one argument, so one check serves them all.
    if (!need(1)) return false;
    const double x = a[0];
    switch (type) {
        case AST_FUNCTION_ABS: v = std::fabs(x); return true;
        case AST_FUNCTION_FLOOR: v = std::floor(x); return true;
        case AST_FUNCTION_CEILING: v = std::ceil(x); return true;
        case AST_FUNCTION_FACTORIAL: v = factorial(x); return true;
        case AST_FUNCTION_EXP: v = std::exp(x); return true;
        case AST_FUNCTION_LN: v = std::log(x); return true;
        case AST_FUNCTION_SIN: v = std::sin(x); return true;
        case AST_FUNCTION_COS: v = std::cos(x); return true;
        case AST_FUNCTION_TAN: v = std::tan(x); return true;
        // The standard library has no secant, cosecant or cotangent, so these and their hyperbolic
        // forms are computed as reciprocals.
        case AST_FUNCTION_SEC: v = 1.0 / std::cos(x); return true;
        case AST_FUNCTION_CSC: v = 1.0 / std::sin(x); return true;
        case AST_FUNCTION_COT: v = 1.0 / std::tan(x); return true;
        case AST_FUNCTION_SINH: v = std::sinh(x); return true;
        case AST_FUNCTION_COSH: v = std::cosh(x); return true;
        case AST_FUNCTION_TANH: v = std::tanh(x); return true;
        case AST_FUNCTION_SECH: v = 1.0 / std::cosh(x); return true;
        case AST_FUNCTION_CSCH: v = 1.0 / std::sinh(x); return true;
        case AST_FUNCTION_COTH: v = 1.0 / std::tanh(x); return true;
        case AST_FUNCTION_ARCSIN: v = std::asin(x); return true;
        case AST_FUNCTION_ARCCOS: v = std::acos(x); return true;
        case AST_FUNCTION_ARCTAN: v = std::atan(x); return true;
        // The inverse of a reciprocal function is the plain inverse taken at 1/x: arcsec of 2 is
        // acos(0.5). Arguments outside a function's domain give NaN, which initial() refuses.
        case AST_FUNCTION_ARCSEC: v = std::acos(1.0 / x); return true;
        case AST_FUNCTION_ARCCSC: v = std::asin(1.0 / x); return true;
        case AST_FUNCTION_ARCCOT: v = std::atan(1.0 / x); return true;
        case AST_FUNCTION_ARCSINH: v = std::asinh(x); return true;
        case AST_FUNCTION_ARCCOSH: v = std::acosh(x); return true;
        case AST_FUNCTION_ARCTANH: v = std::atanh(x); return true;
        case AST_FUNCTION_ARCSECH: v = std::acosh(1.0 / x); return true;
        case AST_FUNCTION_ARCCSCH: v = std::asinh(1.0 / x); return true;
        case AST_FUNCTION_ARCCOTH: v = std::atanh(1.0 / x); return true;
        default: break;
    }
    // Reached by a node with one argument whose type no case above handles; the message names it
    // if it has a name.
    why = std::string("uses ") + (n->getName() ? n->getName() : "an operator") + ", which cannot be evaluated";
    return false;
}
