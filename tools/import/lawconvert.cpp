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

class LawConverter {
  public:
    LawConverter(const Model& sbml, const SpeciesTable& species, const std::string& compartment, double volume,
                 Law& law)
        : sbml_(sbml), species_(species), compartment_(compartment), volume_(volume), law_(law) {}

    // The law of `r` in amount per time, in the context of its local parameters.
    bool reactionLaw(const Reaction& r, Expr& out) {
        for (const Reaction* open : stack_)
            if (open == &r) return fail("kinetic laws refer to each other's reactions in a cycle");
        if (!r.isSetKineticLaw() || !r.getKineticLaw()->isSetMath())
            return fail("reaction '" + r.getId() + "' has no kinetic law");
        stack_.push_back(&r);
        bool ok = convert(r.getKineticLaw()->getMath(), Bindings{}, 0, out);
        stack_.pop_back();
        return ok;
    }

    const std::string& error() const { return error_; }

    Expr volumeSymbol() { return symbol("v:" + compartment_, compartment_, -1, volume_); }

  private:
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }

    Expr symbol(const std::string& key, const std::string& id, int metab, double value) {
        if (!findSymbol(law_, key)) law_.symbols.push_back({key, id, metab, value});
        Expr e;
        e.kind = Expr::Symbol;
        e.name = key;
        return e;
    }

    // Steps: argument of an enclosing function definition; local parameter
    // of the reaction whose law is being read; species (an amount when it
    // has only substance units); the compartment; a global parameter; a
    // reaction (its law expanded).
    bool name(const std::string& id, const Bindings& bound, Expr& out) {
        auto b = bound.find(id);
        if (b != bound.end()) {
            nodes_ += exprSize(b->second);
            if (nodes_ > MAX_NODES) return tooLarge();
            out = b->second;
            return true;
        }
        const Reaction* r = stack_.back();
        const KineticLaw* kl = r->getKineticLaw();
        const Parameter* local = kl->getLevel() >= 3 ? kl->getLocalParameter(id) : kl->getParameter(id);
        if (local) {
            if (!local->isSetValue() || !std::isfinite(local->getValue()))
                return fail("local parameter '" + id + "' of reaction '" + r->getId() + "' has no finite value");
            out = symbol("l:" + r->getId() + ":" + id, id, -1, local->getValue());
            return true;
        }
        auto s = species_.index.find(id);
        if (s != species_.index.end()) {
            out = symbol("m:" + id, id, s->second, 0.0);
            if (species_.amounts[s->second]) out = binary('*', out, volumeSymbol());
            return true;
        }
        if (id == compartment_) {
            out = volumeSymbol();
            return true;
        }
        if (const Parameter* p = sbml_.getParameter(id)) {
            if (!p->isSetValue() || !std::isfinite(p->getValue()))
                return fail("parameter '" + id + "' has no finite value");
            out = symbol("p:" + id, id, -1, p->getValue());
            return true;
        }
        if (const Reaction* other = sbml_.getReaction(id)) {
            if (stack_.size() > MAX_DEPTH) return fail("kinetic laws nest too deeply");
            return reactionLaw(*other, out);
        }
        if (sbml_.getSpeciesReference(id))
            return fail("kinetic law uses the stoichiometry '" + id + "' of a species reference");
        return fail("kinetic law refers to '" + id + "', which is no species, compartment or parameter");
    }

    // A call of a function definition: arguments converted here, body
    // converted with its variables bound to them.
    bool function(const ASTNode* n, const Bindings& bound, int depth, Expr& out) {
        const std::string id = n->getName() ? n->getName() : "";
        const FunctionDefinition* fd = sbml_.getFunctionDefinition(id);
        if (!fd || !fd->getBody()) return fail("kinetic law calls '" + id + "', which is not defined");
        if (fd->getNumArguments() != n->getNumChildren())
            return fail("function '" + id + "' is called with " + std::to_string(n->getNumChildren()) +
                        " arguments but takes " + std::to_string(fd->getNumArguments()));
        if (depth > MAX_DEPTH) return fail("function definitions nest too deeply");
        Bindings args;
        for (unsigned i = 0; i < n->getNumChildren(); ++i) {
            Expr a;
            if (!convert(n->getChild(i), bound, depth + 1, a)) return false;
            args[fd->getArgument(i)->getName()] = a;
        }
        return convert(fd->getBody(), args, depth + 1, out);
    }

    bool children(const ASTNode* n, const Bindings& bound, int depth, std::vector<Expr>& out) {
        for (unsigned i = 0; i < n->getNumChildren(); ++i) {
            Expr a;
            if (!convert(n->getChild(i), bound, depth + 1, a)) return false;
            out.push_back(a);
        }
        return true;
    }

    bool unsupported(const ASTNode* n) {
        const char* nm = n->getName();
        std::string what = nm ? nm : "an operator";
        if (n->getType() == AST_NAME_TIME) return fail("kinetic law uses time, and a rate law cannot depend on time");
        if (n->getType() == AST_FUNCTION_DELAY)
            return fail("kinetic law uses delay, and a rate law cannot use past values");
        return fail("kinetic law uses " + what + ", which a rate law cannot express");
    }

    bool tooLarge() {
        return fail("kinetic law has more than " + std::to_string(MAX_NODES) +
                    " operations once function definitions are expanded; a user-defined function holds 256");
    }

    bool convert(const ASTNode* n, const Bindings& bound, int depth, Expr& out) {
        if (depth > 4 * MAX_DEPTH + 256) return fail("kinetic law nests too deeply");
        if (++nodes_ > MAX_NODES || n->getNumChildren() > MAX_NODES) return tooLarge();
        switch (n->getType()) {
            case AST_INTEGER:
            case AST_REAL:
            case AST_REAL_E:
            case AST_RATIONAL:
            case AST_CONSTANT_PI:
            case AST_CONSTANT_E:
            case AST_NAME_AVOGADRO: {
                double v = n->getType() == AST_INTEGER ? static_cast<double>(n->getInteger()) : n->getReal();
                if (!std::isfinite(v)) return fail("kinetic law holds a number that is not finite");
                out = number(v);
                return true;
            }
            case AST_NAME: return name(n->getName() ? n->getName() : "", bound, out);
            case AST_FUNCTION: return function(n, bound, depth, out);
            default: break;
        }
        std::vector<Expr> a;
        switch (n->getType()) {
            case AST_PLUS:
            case AST_TIMES: {
                if (!children(n, bound, depth, a)) return false;
                char op = n->getType() == AST_PLUS ? '+' : '*';
                if (a.empty()) {
                    out = number(op == '+' ? 0.0 : 1.0);
                    return true;
                }
                out = a[0];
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
                    return fail("kinetic law has a minus with " + std::to_string(a.size()) + " operands");
                return true;
            case AST_DIVIDE:
            case AST_POWER:
            case AST_FUNCTION_POWER:
                if (!children(n, bound, depth, a)) return false;
                if (a.size() != 2)
                    return fail("kinetic law has an operator with " + std::to_string(a.size()) + " operands");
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
                    return fail(std::string("kinetic law calls ") + n->getName() + " with " + std::to_string(a.size()) +
                                " arguments");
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
                if (a.size() == 1)
                    out = call("log10", a[0]);
                else if (a.size() == 2 && a[0].kind == Expr::Number && a[0].value == 10.0)
                    out = call("log10", a[1]);
                else if (a.size() == 2)
                    out = binary('/', call("ln", a[1]), call("ln", a[0]));
                else
                    return fail("kinetic law calls log with " + std::to_string(a.size()) + " arguments");
                return true;
            case AST_FUNCTION_ROOT:
                // root(x) and root(n, x) = x^(1/n).
                if (!children(n, bound, depth, a)) return false;
                if (a.size() == 1)
                    out = binary('^', a[0], number(0.5));
                else if (a.size() == 2 && a[0].kind == Expr::Number)
                    out = binary('^', a[1], number(1.0 / a[0].value));
                else if (a.size() == 2)
                    out = binary('^', a[1], binary('/', number(1.0), a[0]));
                else
                    return fail("kinetic law calls root with " + std::to_string(a.size()) + " arguments");
                return true;
            default: return unsupported(n);
        }
    }

    const Model& sbml_;
    const SpeciesTable& species_;
    std::string compartment_;
    double volume_;
    Law& law_;
    std::vector<const Reaction*> stack_;
    std::string error_;
    size_t nodes_ = 0;  // tree nodes made so far
};

}  // namespace

// Steps: the law in amount per time, then divided by the compartment's size.
bool convertKineticLaw(const Model& sbml, const Reaction& reaction, const SpeciesTable& species,
                       const std::string& compartment, double volume, Law& law, ImportError& err) {
    law = Law{};
    LawConverter conv(sbml, species, compartment, volume, law);
    Expr amountRate;
    if (!conv.reactionLaw(reaction, amountRate)) {
        err = {"reaction '" + reaction.getId() + "'", conv.error()};
        return false;
    }
    law.rate = binary('/', amountRate, conv.volumeSymbol());
    return true;
}
