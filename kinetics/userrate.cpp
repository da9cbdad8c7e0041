// Evaluation of user-defined kinetic functions: a walk of the expression tree.
#include "kinetics/userrate.h"

#include <algorithm>
#include <limits>

#include "kinetics/quietmath.h"
#include "kinetics/context.h"

namespace enzolt {

namespace {

// What a malformed tree yields (an unknown kind, function or operator code, an
// index beyond its table, a cycle): a quiet NaN, which traps nowhere.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// A proper tree of UDF_MAXNODES nodes is at most that deep; deeper means a cycle.
constexpr int kMaxDepth = UDF_MAXNODES;

using Function = double (*)(double);
using Operator = double (*)(double, double);

double identity(double a) { return a; }
double negate(double a) { return -a; }
double cosine(double a) { return quietCos(a); }
double log10Of(double a) { return quietLog10(a); }
double sine(double a) { return quietSin(a); }
double exponential(double a) { return quietExp(a); }
double logOf(double a) { return quietLog(a); }

double times(double a, double b) { return a * b; }
double plus(double a, double b) { return a + b; }
double minus(double a, double b) { return a - b; }
double divide(double a, double b) { return a / b; }
double power(double a, double b) { return quietPow(a, b); }

// Functions of "F" nodes and operators of "O" nodes by character code.
// Keep in step with the table of codes of the definition format.
struct Tables {
    std::array<Function, 256> functions{};
    std::array<Operator, 256> operators{};
    Tables() {
        functions['+'] = &identity;
        functions['-'] = &negate;
        functions['C'] = &cosine;
        functions['L'] = &log10Of;
        functions['S'] = &sine;
        functions['e'] = &exponential;
        functions['l'] = &logOf;
        operators['*'] = &times;
        operators['+'] = &plus;
        operators['-'] = &minus;
        operators['/'] = &divide;
        operators['^'] = &power;
    }
};

const Tables kTables;

// How far the symbols of one evaluation may reach: the function's counts, cut
// to the room that the step's registry record gives them. Worked out once per
// evaluation, not at every symbol.
struct Reach {
    int nconstants;
    int nparticipants;
};

Reach reachOf(const KineticsContext& c, int s, const UserFunction& f) {
    Reach r{f.nconstants, f.nsubstrates + f.nproducts + f.nmodifiers};
    const int code = c.model.ktype[s];
    if (code >= 0 && static_cast<size_t>(code) < c.model.ktype_table.size()) {
        const KineticType& t = c.model.ktype_table[code];
        r.nconstants = std::min(r.nconstants, static_cast<int>(t.nconstants));
        r.nparticipants = std::min(r.nparticipants, t.nsubstrates + t.nproducts + t.nmodifiers);
    }
    return r;
}

// Value of symbol i: a kinetic constant (role 0) or the concentration of a
// participant (roles 1..3); its position is the first byte of its name and
// must lie within the reach.
double symbolValue(const KineticsContext& c, const double* x, int s, const UserFunction& f, const Reach& reach, int i) {
    if (i >= UDF_MAXSYMBOLS) return kNoValue;
    const UserSymbol& sym = f.symbols[i];
    const int position = static_cast<unsigned char>(sym.name[0]);
    if (sym.role == 0) return position < reach.nconstants ? c.model.kconst[s][position] : kNoValue;
    if (sym.role < 1 || sym.role > 3 || position >= reach.nparticipants) return kNoValue;
    return x[c.model.stepmet[s][position]];
}

// Value of node i, at most `depth` levels above the deepest node allowed.
double evaluate(const KineticsContext& c, double* x, int s, const UserFunction& f, const Reach& reach, int i,
                int depth) {
    if (depth > kMaxDepth) return kNoValue;
    const ExprNode& n = f.nodes[i];
    switch (n.kind) {
        case 'N': return n.op < UDF_MAXNUMBERS ? static_cast<double>(f.numbers[n.op]) : kNoValue;
        case 'I': return symbolValue(c, x, s, f, reach, n.op);
        case 'F': {
            const Function fn = kTables.functions[n.op];
            return fn != nullptr ? fn(evaluate(c, x, s, f, reach, n.left, depth + 1)) : kNoValue;
        }
        case 'O': {
            const Operator op = kTables.operators[n.op];
            if (op == nullptr) return kNoValue;
            const double left = evaluate(c, x, s, f, reach, n.left, depth + 1);
            return op(left, evaluate(c, x, s, f, reach, n.right, depth + 1));
        }
        default: return kNoValue;
    }
}

}  // namespace

double evaluateNode(const KineticsContext& c, double* x, int s, const UserFunction& f, int i) {
    if (i < 0 || i >= UDF_MAXNODES) return kNoValue;
    return evaluate(c, x, s, f, reachOf(c, s, f), i, 0);
}

// The function of step s is udf[ktype[s] − 35]; its root is the left child of node 0.
double userRate(const KineticsContext& c, double* x, int s) {
    const size_t k = static_cast<size_t>(c.model.ktype[s] - NBUILTIN_TYPES);
    if (k >= c.model.udf.size()) return kNoValue;
    const UserFunction& f = c.model.udf[k];
    return evaluateNode(c, x, s, f, f.nodes[0].left);
}

}  // namespace enzolt
