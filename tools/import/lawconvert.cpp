/*
 * Turns SBML math into expression trees whose symbols are metabolites or constants of known value,
 * expanding function definitions, assignment rules and reaction ids on the way. The entry points
 * for a kinetic law and a rate rule each clear the law and run one converter over it. The
 * converter walks the math recursively and adds each symbol it meets to the law's symbol list.
 * Where the written state differs from what SBML math means by a symbol (amount or concentration,
 * conversion factor), the reading is applied to each symbol read and undone on a rate rule's
 * result. The first failure is kept and becomes the reported reason.
 */
#include "tools/import/lawconvert.h"

#include <cmath>

namespace {

constexpr int MAX_DEPTH = 32;       // nesting of function definitions and reaction symbols
constexpr size_t MAX_NODES = 4096;  // size of a law after expansion (a user function holds 256)

Expr number(double v) {
    Expr e;
    e.kind = Expr::Number;
    e.value = v;
    return e;
}

Expr unary(char op, Expr a) {
    Expr e;
    e.kind = Expr::Unary;
    e.op = op;
    e.args.push_back(std::move(a));
    return e;
}

Expr binary(char op, Expr a, Expr b) {
    Expr e;
    e.kind = Expr::Binary;
    e.op = op;
    e.args.push_back(std::move(a));
    e.args.push_back(std::move(b));
    return e;
}

Expr call(const std::string& name, Expr a) {
    Expr e;
    e.kind = Expr::Call;
    e.name = name;
    e.args.push_back(std::move(a));
    return e;
}

using Bindings = std::map<std::string, Expr>;

// The value of a number node; pi and e exactly (libSBML gives 0 or a rounded value).
double numberValue(const ASTNode* n) {
    switch (n->getType()) {
        case AST_INTEGER: return static_cast<double>(n->getInteger());
        case AST_CONSTANT_PI: return std::acos(-1.0);
        case AST_CONSTANT_E: return std::exp(1.0);
        // libSBML's getReal does the arithmetic for the other kinds: mantissa times power of ten
        // for e-notation, numerator over denominator for a rational.
        default: return n->getReal();
    }
}

// Converts the math of one law. It keeps references to the model, the species table and the law,
// so all three must outlive it. Scopes, labels and open rules are stacks pushed and popped in step
// around each nested conversion, while the error and the node count last for the object's whole
// life. A second piece of math converted by the same object therefore draws on the same node
// budget.
class LawConverter {
  public:
    LawConverter(const Model& sbml, const SpeciesTable& species, Law& law)
        : sbml_(sbml), species_(species), law_(law) {}

    // The law of `r` in amount per time, in the context of its local parameters.
    bool reactionLaw(const Reaction& r, Expr& out) {
        // Reactions are compared by address; nullptr scopes match none. If J1 reads J2 and J2
        // reads J1, the second visit to J1 finds it still open and is refused instead of recursing
        // without end.
        for (const Reaction* open : stack_)
            if (open == &r) return fail("kinetic laws refer to each other's reactions in a cycle");
        if (!r.isSetKineticLaw() || !r.getKineticLaw()->isSetMath())
            return fail("reaction '" + r.getId() + "' has no kinetic law");
        // From here until the pop, names resolve against this reaction's local parameters first.
        // The law starts with empty bindings and depth 0, because arguments of a function that
        // encloses the reference do not reach into it.
        stack_.push_back(&r);
        bool ok = convert(r.getKineticLaw()->getMath(), Bindings{}, 0, out);
        stack_.pop_back();
        // The error is tested as well as the result, since sizeSymbol and metaboliteSymbol return
        // a tree and can report a failure through error_ alone.
        return ok && error_.empty();
    }

    // Math in the model's scope (no local parameters), read as `label`.
    bool globalMath(const ASTNode* math, const std::string& label, Expr& out) {
        labels_.push_back(label);
        // The nullptr scope hides the local parameters of a reaction being read further out, so
        // that a global parameter of the same name is found instead.
        stack_.push_back(nullptr);
        bool ok = convert(math, Bindings{}, 0, out);
        stack_.pop_back();
        labels_.pop_back();
        return ok && error_.empty();
    }

    const std::string& error() const { return error_; }

    // A compartment's size: a constant, or as its rule gives it (a
    // metabolite, or its assignment rule expanded).
    Expr sizeSymbol(const std::string& c) {
        // On failure the returned tree is a default one and the reason is in error_, so a caller
        // must check error() before using the result. For a constant size the compartment must be
        // in the sizes table, as at() throws otherwise.
        Expr e;
        if (species_.varyingSizes.count(c)) {
            if (!varyingSize(c, e)) fail(label() + " reads the size of compartment '" + c + "', which cannot be read");
            return e;
        }
        return symbol("v:" + c, c, -1, species_.sizes.at(c));
    }
    Expr volumeSymbol() { return sizeSymbol(species_.compartment); }

    // A metabolite's symbol as SBML math reads it.
    Expr metaboliteSymbol(int m, const std::string& id) {
        // Goes from the stored value to the value SBML math means: first times the conversion
        // factor, then times or over the size. A stored 3 with factor 2 and size 0.5 reads as 2 *
        // 3 * 0.5 = 3 under TimesSize and as 2 * 3 / 0.5 = 12 under OverSize. The factor table may
        // be shorter than the metabolite list, but the reading table needs an entry for each
        // metabolite passed in, the clock included. convertRateRule applies the inverse, so the
        // two must change together.
        Expr e = symbol("m:" + id, id, m, 0.0);
        const size_t k = static_cast<size_t>(m);
        if (k < species_.factor.size() && !species_.factor[k].first.empty()) e = binary('*', factorSymbol(k), e);
        if (species_.reading[k] == SpeciesTable::TimesSize)
            return binary('*', e, sizeSymbol(species_.compartmentOf[k]));
        if (species_.reading[k] == SpeciesTable::OverSize) return binary('/', e, sizeSymbol(species_.compartmentOf[k]));
        return e;
    }

    Expr factorSymbol(size_t k) {
        const auto& [id, value] = species_.factor[k];
        // The key is the one a direct read of the parameter gets, so a factor that the law also
        // mentions stays one symbol.
        return symbol("p:" + id, id, -1, value);
    }

  private:
    const std::string& label() const { return labels_.back(); }

    // A size that is itself a metabolite is read straight from the state, with no reading or
    // factor applied; otherwise its assignment rule is expanded in place.
    bool varyingSize(const std::string& c, Expr& out) {
        auto s = species_.index.find(c);
        if (s != species_.index.end()) {
            out = symbol("m:" + c, c, s->second, 0.0);
            return true;
        }
        auto a = species_.substituted.find(c);
        if (a != species_.substituted.end()) return substitute(c, a->second, out);
        return fail(label() + " reads the size of compartment '" + c + "', which no rule gives");
    }

    // Keeps the first reason, which comes from the innermost failure, and drops later ones from
    // callers that add their own. Returns false so that callers can fail and return in one
    // statement.
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }

    // The key's prefix keeps kinds of symbol apart: a global k is "p:k" and a local k of J1 is
    // "l:J1:k", so both can stand in one law with different values. A key already listed is
    // reused, and its first value stands.
    Expr symbol(const std::string& key, const std::string& id, int metab, double value) {
        if (!findSymbol(law_, key)) law_.symbols.push_back({key, id, metab, value});
        Expr e;
        e.kind = Expr::Symbol;
        e.name = key;
        return e;
    }

    // An assignment rule over changing quantities, expanded where it is read
    // (in the model's scope, cycles refused).
    bool substitute(const std::string& id, const ASTNode* math, Expr& out) {
        // The ids of the rules being expanded are still on the list, so a rule that reaches
        // itself, directly or through others, is caught here. The same rule read twice side by
        // side is no cycle, as its id is popped in between.
        for (const std::string& open : substituting_)
            if (open == id) return fail("assignment rules refer to each other in a cycle through '" + id + "'");
        if (substituting_.size() > MAX_DEPTH) return fail(label() + "s nest too deeply");
        substituting_.push_back(id);
        labels_.push_back("assignment rule for '" + id + "'");
        stack_.push_back(nullptr);
        bool ok = convert(math, Bindings{}, 0, out);
        stack_.pop_back();
        labels_.pop_back();
        substituting_.pop_back();
        return ok;
    }

    // Steps: argument of an enclosing function definition; local parameter
    // of the reaction whose law is being read; metabolite (through its
    // reading); a compartment; a constant parameter or stoichiometry; an
    // assignment rule over changing quantities; a reaction (its law
    // expanded).
    bool name(const std::string& id, const Bindings& bound, Expr& out) {
        // The order of the lookups is the scoping rule: function arguments hide local parameters,
        // which hide the model's ids. Moving a global lookup up would change the meaning of laws
        // that reuse a name.
        auto b = bound.find(id);
        if (b != bound.end()) {
            // Each use of an argument copies its whole tree, so the copy is counted before it is
            // made. With f(x) = x * x and an argument of 100 nodes, the two uses add 200; nested
            // calls can double the size at each level, and this count is what stops them.
            nodes_ += exprSize(b->second);
            if (nodes_ > MAX_NODES) return tooLarge();
            out = b->second;
            return true;
        }
        if (const Reaction* r = stack_.back()) {
            const KineticLaw* kl = r->getKineticLaw();
            // Level 3 documents keep a law's local parameters in a list of their own; earlier
            // levels hold them as plain parameters.
            const Parameter* local = kl->getLevel() >= 3 ? kl->getLocalParameter(id) : kl->getParameter(id);
            if (local) {
                if (!local->isSetValue() || !std::isfinite(local->getValue()))
                    return fail("local parameter '" + id + "' of reaction '" + r->getId() + "' has no finite value");
                out = symbol("l:" + r->getId() + ":" + id, id, -1, local->getValue());
                return true;
            }
        }
        auto s = species_.index.find(id);
        if (s != species_.index.end()) {
            out = metaboliteSymbol(s->second, id);
            return true;
        }
        // A compartment whose size follows a rate rule is already found as a metabolite above, so
        // this mainly serves sizes given by an assignment rule.
        if (species_.varyingSizes.count(id)) return varyingSize(id, out);
        if (species_.sizes.count(id)) {
            out = sizeSymbol(id);
            return true;
        }
        auto v = species_.values.find(id);
        if (v != species_.values.end()) {
            out = symbol("p:" + id, id, -1, v->second);
            return true;
        }
        auto a = species_.substituted.find(id);
        if (a != species_.substituted.end()) return substitute(id, a->second, out);
        // A parameter with a usable value or a rule has been matched by now, which leaves this
        // reason for it.
        if (sbml_.getParameter(id)) return fail("parameter '" + id + "' has no finite value");
        if (const Reaction* other = sbml_.getReaction(id)) {
            if (stack_.size() > MAX_DEPTH) return fail("kinetic laws nest too deeply");
            labels_.push_back("kinetic law");
            // The expanded law is in amount per time, as a reaction's id means in SBML math; the
            // division by volume in convertKineticLaw comes later and applies to the outer law as
            // a whole.
            bool ok = reactionLaw(*other, out);
            labels_.pop_back();
            return ok;
        }
        if (sbml_.getSpeciesReference(id))
            return fail(label() + " uses the stoichiometry '" + id + "' of a species reference");
        if (sbml_.getCompartment(id)) return fail(label() + " reads compartment '" + id + "', whose size is not set");
        return fail(label() + " refers to '" + id + "', which is no species, compartment or parameter");
    }

    // A call of a function definition: arguments converted here, body
    // converted with its variables bound to them.
    bool function(const ASTNode* n, const Bindings& bound, int depth, Expr& out) {
        const std::string id = n->getName() ? n->getName() : "";
        const FunctionDefinition* fd = sbml_.getFunctionDefinition(id);
        if (!fd || !fd->getBody()) return fail(label() + " calls '" + id + "', which is not defined");
        if (fd->getNumArguments() != n->getNumChildren())
            return fail("function '" + id + "' is called with " + std::to_string(n->getNumChildren()) +
                        " arguments but takes " + std::to_string(fd->getNumArguments()));
        // The depth is that of the call within the tree, so enclosing operators count towards the
        // limit as well as enclosing calls.
        if (depth > MAX_DEPTH) return fail("function definitions nest too deeply");
        Bindings args;
        for (unsigned i = 0; i < n->getNumChildren(); ++i) {
            Expr a;
            // Arguments are converted with the caller's bindings, the body with the new ones
            // alone, so equal variable names in nested functions do not mix. For f(x, y) = x / y
            // called as f(S, 2), x is bound to the tree of S and y to 2, and the body gives S / 2.
            // An argument that the body does not read must still convert.
            if (!convert(n->getChild(i), bound, depth + 1, a)) return false;
            args[fd->getArgument(i)->getName()] = a;
        }
        return convert(fd->getBody(), args, depth + 1, out);
    }

    // A sum in a sum or a product in a product (how libSBML holds an n-ary
    // one) stays at its parent's depth.
    bool children(const ASTNode* n, const Bindings& bound, int depth, std::vector<Expr>& out) {
        for (unsigned i = 0; i < n->getNumChildren(); ++i) {
            Expr a;
            const ASTNode* c = n->getChild(i);
            // A sum held as ((a + b) + c) + d counts as one level. Without this, a long sum would
            // run into convert's limit of 4 * 32 + 256 = 384 levels; such chains are bounded by
            // the node count instead.
            const bool chain = (n->getType() == AST_PLUS || n->getType() == AST_TIMES) && c->getType() == n->getType();
            if (!convert(c, bound, chain ? depth : depth + 1, a)) return false;
            out.push_back(a);
        }
        return true;
    }

    // rateOf(x): 0 for a local parameter; the math of x's rate rule; for a species the reactions
    // change, the sum of stoichiometry times law (amount per time), times its
    // conversion factor and, read as a concentration, over its compartment's
    // constant size; 0 for a quantity nothing changes.
    bool rateOf(const ASTNode* n, Expr& out) {
        const ASTNode* x = n->getNumChildren() == 1 ? n->getChild(0) : nullptr;
        if (!x || x->getType() != AST_NAME || !x->getName()) return fail(label() + " uses rateOf of no symbol");
        const std::string id = x->getName();
        if (const Reaction* open = stack_.back()) {
            const KineticLaw* kl = open->getKineticLaw();
            if (kl->getLevel() >= 3 ? kl->getLocalParameter(id) != nullptr : kl->getParameter(id) != nullptr) {
                out = number(0.0);  // a local parameter is a constant
                return true;
            }
        }
        if (const Rule* r = sbml_.getRateRule(id); r && r->isSetMath()) {
            // A rate rule that reads rateOf of its own variable is not recognised by name; each
            // round opens another scope, and this limit ends it.
            if (stack_.size() > MAX_DEPTH) return fail(label() + " nests rateOf too deeply");
            return globalMath(r->getMath(), "rate rule", out);
        }
        // The derivative of an assignment rule's expression is not formed, so the target is
        // refused rather than read as constant.
        if (species_.substituted.count(id))
            return fail(label() + " uses rateOf of '" + id + "', which an assignment rule gives");
        const Species* sp = sbml_.getSpecies(id);
        // An id that is no species also lands here: a parameter or compartment without a rate rule
        // has rate 0.
        if (!sp || sp->getBoundaryCondition() || sp->getConstant()) {
            out = number(0.0);
            return true;
        }
        out = number(0.0);
        for (unsigned i = 0; i < sbml_.getNumReactions(); ++i) {
            const Reaction* r = sbml_.getReaction(i);
            double net = 0.0;
            // Comparing the list pointer tells reactants from products below. A species taken 2
            // times and given back once has a net of -2 + 1 = -1.
            for (const ListOf* refs : {r->getListOfReactants(), r->getListOfProducts()})
                for (unsigned k = 0; k < refs->size(); ++k) {
                    const SpeciesReference* sr = static_cast<const SpeciesReference*>(refs->get(k));
                    if (sr->getSpecies() != id) continue;
                    if (sr->getLevel() < 3 && (sr->isSetStoichiometryMath() || sr->getDenominator() != 1))
                        return fail(label() + " uses rateOf of '" + id + "', whose stoichiometry is a formula");
                    // A stoichiometry whose reference has an id in the value table takes the value
                    // from there, ahead of the attribute.
                    auto v = sr->isSetId() ? species_.values.find(sr->getId()) : species_.values.end();
                    const double st = v != species_.values.end() ? v->second : sr->getStoichiometry();
                    net += refs == r->getListOfReactants() ? -st : st;
                }
            // A species given back in full is unchanged by the reaction, so its law is not
            // converted and cannot cause a refusal here.
            if (net == 0.0) continue;
            Expr law;
            labels_.push_back("kinetic law");
            const bool ok = reactionLaw(*r, law);
            labels_.pop_back();
            if (!ok) return false;
            out = binary('+', out, binary('*', number(net), law));
        }
        const std::string& c = sp->getCompartment();
        auto idx = species_.index.find(id);
        if (idx != species_.index.end() && !species_.factor[static_cast<size_t>(idx->second)].first.empty())
            out = binary('*', factorSymbol(static_cast<size_t>(idx->second)), out);
        if (sp->getHasOnlySubstanceUnits() || species_.dimensionless.count(c)) return true;
        // With a changing size the concentration's rate would need a further term for the
        // dilution, which the plain division below does not give.
        if (species_.varyingSizes.count(c) || !species_.sizes.count(c))
            return fail(label() + " uses rateOf of '" + id + "', whose compartment's size varies");
        out = binary('/', out, sizeSymbol(c));
        return true;
    }

    bool unsupported(const ASTNode* n) {
        const char* nm = n->getName();
        // Operators may have no name, so a general word stands in for the message.
        std::string what = nm ? nm : "an operator";
        if (n->getType() == AST_FUNCTION_DELAY)
            return fail(label() + " uses delay, and a rate law cannot use past values");
        return fail(label() + " uses " + what + ", which a rate law cannot express");
    }

    bool tooLarge() {
        return fail(label() + " has more than " + std::to_string(MAX_NODES) +
                    " operations once function definitions are expanded; a user-defined function holds 256");
    }

    bool convert(const ASTNode* n, const Bindings& bound, int depth, Expr& out) {
        if (!n) return fail(label() + " has no math");
        if (depth > 4 * MAX_DEPTH + 256) return fail(label() + " nests too deeply");
        // The number of children is tested before any is converted, so a very wide node is refused
        // at once.
        if (++nodes_ > MAX_NODES || n->getNumChildren() > MAX_NODES) return tooLarge();
        switch (n->getType()) {
            case AST_INTEGER:
            case AST_REAL:
            case AST_REAL_E:
            case AST_RATIONAL:
            case AST_CONSTANT_PI:
            case AST_CONSTANT_E:
            case AST_NAME_AVOGADRO: {
                double v = numberValue(n);
                if (!std::isfinite(v)) return fail(label() + " holds a number that is not finite");
                out = number(v);
                return true;
            }
            case AST_NAME: return name(n->getName() ? n->getName() : "", bound, out);
            case AST_NAME_TIME:
                if (species_.clock < 0) return fail(label() + " uses time, which no clock stands for");
                out = metaboliteSymbol(species_.clock, species_.clockId);
                return true;
            case AST_FUNCTION: return function(n, bound, depth, out);
            case AST_FUNCTION_RATE_OF: return rateOf(n, out);
            default: break;
        }
        std::vector<Expr> a;
        switch (n->getType()) {
            case AST_PLUS:
            case AST_TIMES: {
                if (!children(n, bound, depth, a)) return false;
                char op = n->getType() == AST_PLUS ? '+' : '*';
                // An empty sum or product is legal in MathML and takes the neutral value, 0 or 1.
                if (a.empty()) {
                    out = number(op == '+' ? 0.0 : 1.0);
                    return true;
                }
                out = a[0];
                // Folds from the left, so a, b, c becomes (a + b) + c.
                for (size_t i = 1; i < a.size(); ++i) out = binary(op, out, a[i]);
                return true;
            }
            case AST_MINUS:
                if (!children(n, bound, depth, a)) return false;
                if (a.size() == 1)
                    out = unary('-', a[0]);
                else if (a.size() == 2)
                    out = binary('-', a[0], a[1]);
                else
                    return fail(label() + " has a minus with " + std::to_string(a.size()) + " operands");
                return true;
            case AST_DIVIDE:
            case AST_POWER:
            case AST_FUNCTION_POWER:
                if (!children(n, bound, depth, a)) return false;
                if (a.size() != 2)
                    return fail(label() + " has an operator with " + std::to_string(a.size()) + " operands");
                out = binary(n->getType() == AST_DIVIDE ? '/' : '^', a[0], a[1]);
                return true;
            case AST_FUNCTION_EXP:
            case AST_FUNCTION_LN:
            case AST_FUNCTION_SIN:
            case AST_FUNCTION_COS:
            case AST_FUNCTION_TAN:
            case AST_FUNCTION_SEC:
            case AST_FUNCTION_CSC:
            case AST_FUNCTION_COT: {
                if (!children(n, bound, depth, a)) return false;
                if (a.size() != 1)
                    return fail(label() + " calls " + n->getName() + " with " + std::to_string(a.size()) +
                                " arguments");
                // The calls in a converted tree are limited to exp, ln, sin, cos and log10; the
                // other functions are spelled out in these, with the argument copied where it is
                // needed twice.
                switch (n->getType()) {
                    case AST_FUNCTION_EXP: out = call("exp", a[0]); break;
                    case AST_FUNCTION_LN: out = call("ln", a[0]); break;
                    case AST_FUNCTION_SIN: out = call("sin", a[0]); break;
                    case AST_FUNCTION_COS: out = call("cos", a[0]); break;
                    case AST_FUNCTION_TAN: out = binary('/', call("sin", a[0]), call("cos", a[0])); break;
                    case AST_FUNCTION_SEC: out = binary('/', number(1.0), call("cos", a[0])); break;
                    case AST_FUNCTION_CSC: out = binary('/', number(1.0), call("sin", a[0])); break;
                    default: out = binary('/', call("cos", a[0]), call("sin", a[0])); break;
                }
                return true;
            }
            case AST_FUNCTION_LOG:
                // log(x) and log(10, x) are base-10 logarithms; log(b, x) = ln x / ln b.
                if (!children(n, bound, depth, a)) return false;
                // With two children the base comes first: log(2, 8) becomes ln 8 / ln 2 = 3. A
                // base bound through a function argument is already a number node here, so a 10
                // passed that way also gives log10.
                if (a.size() == 1)
                    out = call("log10", a[0]);
                else if (a.size() == 2 && a[0].kind == Expr::Number && a[0].value == 10.0)
                    out = call("log10", a[1]);
                else if (a.size() == 2)
                    out = binary('/', call("ln", a[1]), call("ln", a[0]));
                else
                    return fail(label() + " calls log with " + std::to_string(a.size()) + " arguments");
                return true;
            case AST_FUNCTION_ROOT:
                // root(x) and root(n, x) = x^(1/n).
                if (!children(n, bound, depth, a)) return false;
                // A literal degree is folded into the exponent at once: root(4, x) becomes x^0.25.
                // A degree that is an expression stays as 1 / n in the tree.
                if (a.size() == 1)
                    out = binary('^', a[0], number(0.5));
                else if (a.size() == 2 && a[0].kind == Expr::Number)
                    out = binary('^', a[1], number(1.0 / a[0].value));
                else if (a.size() == 2)
                    out = binary('^', a[1], binary('/', number(1.0), a[0]));
                else
                    return fail(label() + " calls root with " + std::to_string(a.size()) + " arguments");
                return true;
            default: return unsupported(n);
        }
    }

    const Model& sbml_;
    const SpeciesTable& species_;
    Law& law_;
    std::vector<const Reaction*> stack_;  // scopes: the reaction whose locals apply, or nullptr
    // Names what is being read, for messages. The first entry stays in place, so label() works
    // outside any nested conversion.
    std::vector<std::string> labels_{"kinetic law"};
    // Ids of the assignment rules being expanded, outermost first.
    std::vector<std::string> substituting_;
    std::string error_;
    // Counts the math nodes visited plus the nodes of copied arguments, and is not reset between
    // conversions.
    size_t nodes_ = 0;  // tree nodes made so far
};

}  // namespace

// Steps: the law in amount per time, then with concentrations divided by
// the compartment's size.
bool convertKineticLaw(const Model& sbml, const Reaction& reaction, const SpeciesTable& species, Law& law,
                       ImportError& err) {
    // Cleared before the converter starts, because symbols are appended as they are met. After a
    // failure the list may hold some symbols while the rate is unset.
    law = Law{};
    LawConverter conv(sbml, species, law);
    Expr amountRate;
    if (!conv.reactionLaw(reaction, amountRate)) {
        err = {"reaction '" + reaction.getId() + "'", conv.error()};
        return false;
    }
    // In a concentration state with a common compartment, a law of 6 amount per time in a size of
    // 2 gives a rate of 3. An amount state takes the law as it is.
    const bool perVolume = !species.amounts && !species.compartment.empty();
    law.rate = perVolume ? binary('/', amountRate, conv.volumeSymbol()) : amountRate;
    return true;
}

// Steps: the rule's math is the rate of change of the symbol it names; the
// step changes the written state, so the symbol's reading is undone (an
// amount symbol over a concentration state is divided by the size, a
// concentration symbol over an amount state multiplied by it), and a
// metabolite that holds a species over its conversion factor changes by the
// rate over the factor.
bool convertRateRule(const Model& sbml, const Rule& rule, int target, const SpeciesTable& species, Law& law,
                     ImportError& err) {
    law = Law{};
    LawConverter conv(sbml, species, law);
    Expr rate;
    if (!conv.globalMath(rule.getMath(), "rate rule", rate)) {
        err = {"rate rule for '" + rule.getVariable() + "'", conv.error()};
        return false;
    }
    const size_t k = static_cast<size_t>(target);
    if (k < species.factor.size() && !species.factor[k].first.empty()) rate = binary('/', rate, conv.factorSymbol(k));
    // The inverse of metaboliteSymbol: with TimesSize and a size of 2, an amount rate of 6 changes
    // the stored concentration at 3; with OverSize, a concentration rate of 3 changes the stored
    // amount at 6.
    if (species.reading[k] == SpeciesTable::TimesSize)
        rate = binary('/', rate, conv.sizeSymbol(species.compartmentOf[k]));
    else if (species.reading[k] == SpeciesTable::OverSize)
        rate = binary('*', rate, conv.sizeSymbol(species.compartmentOf[k]));
    // A concentration in a compartment whose size a rate rule changes: the
    // amount n = c·V changes by c'·V + c·V'.
    const std::string& c = species.compartmentOf[k];
    const Rule* sizeRule = species.varyingSizes.count(c) ? sbml.getRateRule(c) : nullptr;
    if (species.reading[k] == SpeciesTable::OverSize && sizeRule) {
        Expr sizeRate;
        if (!conv.globalMath(sizeRule->getMath(), "rate rule", sizeRate)) {
            err = {"rate rule for '" + c + "'", conv.error()};
            return false;
        }
        // With no conversion factor, c = 3, V = 2, c' = 0.5 and V' = 0.1 give 0.5 * 2 + 3 * 0.1 =
        // 1.3. The size's rule is converted in the model's scope like the main one and shares its
        // node budget.
        rate = binary('+', rate, binary('*', conv.metaboliteSymbol(target, rule.getVariable()), sizeRate));
    }
    // The size symbols above return no status, so a failure inside them shows up in this test. The
    // rate is stored after it, so a failed conversion leaves none behind.
    if (!conv.error().empty()) {
        err = {"rate rule for '" + rule.getVariable() + "'", conv.error()};
        return false;
    }
    law.rate = rate;
    return true;
}

// Goes with multiplying the step's stoichiometric coefficients by the same factor, which leaves
// each metabolite's rate of change as it was: a coefficient of 0.5 at rate v with factor 2 becomes
// 1 at rate v / 2.
void divideRate(Law& law, int factor) { law.rate = binary('/', law.rate, number(static_cast<double>(factor))); }
