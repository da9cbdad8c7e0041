/*
 * Recognises a rate law as one of the built-in kinetic types by algebra instead of by its written
 * form. The expression tree is turned bottom-up into a ratio of two polynomials in the
 * metabolites, with all parameters folded to numbers. The shape of that ratio is then compared
 * with the step's substrates and products, and the constants are read off its coefficients. Size
 * limits along the way stop the expansion of forms too large to match.
 */
#include "tools/import/builtinmatch.h"

#include <cmath>
#include <map>

namespace {

// A product of metabolite powers (metabolite -> exponent) and a polynomial
// over them (monomial -> coefficient); a law is handled as a ratio of two.
using Monomial = std::map<int, int>;
using Poly = std::map<Monomial, double>;
// A zero rate has an empty numerator; the denominator must keep at least one term, which fits()
// checks.
struct Ratio {
    Poly num, den;
};

constexpr size_t MAX_TERMS = 16;   // larger forms are no built-in law
constexpr size_t MAX_NODES = 200;  // nor are larger trees
// Limits a single written exponent, not the total: S^4 * S^4 still becomes S^8.
constexpr int MAX_POWER = 6;

// Zero is the empty polynomial, and the empty monomial stands for the constant term. No stored
// coefficient is zero, so size() counts the real terms, which the matching relies on.
Poly constantPoly(double c) {
    Poly p;
    if (c != 0.0) p[Monomial{}] = c;
    return p;
}

Poly scaled(const Poly& a, double f) {
    Poly p;
    for (const auto& [m, c] : a)
        if (c * f != 0.0) p[m] = c * f;
    return p;
}

// Divides each coefficient directly, since multiplying by 1/d would round twice and could spoil
// exact constants.
Poly divided(const Poly& a, double d) {
    Poly p;
    for (const auto& [m, c] : a)
        if (c / d != 0.0) p[m] = c / d;
    return p;
}

// a + f*b, dropping terms that cancel exactly.
Poly added(const Poly& a, const Poly& b, double f) {
    Poly p = a;
    for (const auto& [m, c] : b) {
        // p[m] creates a zero entry when a lacks the term, so a missing term needs no case of its
        // own and is erased again if the sum is zero.
        double v = p[m] + f * c;
        if (v == 0.0)
            p.erase(m);
        else
            p[m] = v;
    }
    return p;
}

Poly multiplied(const Poly& a, const Poly& b) {
    Poly p;
    for (const auto& [ma, ca] : a)
        for (const auto& [mb, cb] : b) {
            Monomial m = ma;
            // Exponents add, so S times S^2 gives S^3.
            for (const auto& [met, e] : mb) m[met] += e;
            double v = p[m] + ca * cb;
            if (v == 0.0)
                p.erase(m);
            else
                p[m] = v;
        }
    return p;
}

bool fits(const Ratio& r) { return r.num.size() <= MAX_TERMS && r.den.size() <= MAX_TERMS && !r.den.empty(); }

// An unknown name counts as a metabolite, so evaluateConstant never looks up the value of a symbol
// that is not there.
bool readsMetabolite(const Law& law, const Expr& e) {
    if (e.kind == Expr::Symbol) {
        const LawSymbol* sym = findSymbol(law, e.name);
        return !sym || sym->metab >= 0;
    }
    for (const Expr& a : e.args)
        if (readsMetabolite(law, a)) return true;
    return false;
}

// Steps: a subtree without metabolites folds to its value; a metabolite is a
// monomial; sums, products, quotients and small integer powers combine the
// ratios; anything else is no built-in law.
bool toRatio(const Law& law, const Expr& e, Ratio& r) {
    // Folding comes first, so exp(2) or a parameter to the power 0.5 is accepted although the
    // cases below could not expand it. Infinite and NaN results, such as 1/0, are refused.
    double c = 0.0;
    if (evaluateConstant(law, e, c)) {
        if (!std::isfinite(c)) return false;
        r = {constantPoly(c), constantPoly(1.0)};
        return true;
    }
    if (e.kind == Expr::Symbol) {
        const LawSymbol* sym = findSymbol(law, e.name);
        if (!sym || sym->metab < 0) return false;
        r = {Poly{{Monomial{{sym->metab, 1}}, 1.0}}, constantPoly(1.0)};
        return true;
    }
    if (e.kind == Expr::Unary) {
        if (!toRatio(law, e.args[0], r)) return false;
        if (e.op == '-') r.num = scaled(r.num, -1.0);
        return true;
    }
    if (e.kind != Expr::Binary) return false;
    Ratio a, b;
    if (!toRatio(law, e.args[0], a)) return false;
    if (e.op == '^') {
        // The exponent must be a constant whole number from 0 to MAX_POWER; NaN fails the
        // comparison with its own floor. Exponent 0 skips the loop and leaves the ratio 1/1.
        double p = 0.0;
        if (!evaluateConstant(law, e.args[1], p) || p != std::floor(p) || p < 0 || p > MAX_POWER) return false;
        r = {constantPoly(1.0), constantPoly(1.0)};
        for (int i = 0; i < static_cast<int>(p); ++i) {
            // Repeated multiplication expands the power, (2+S)^2 becoming 4 + 4S + S^2; the size
            // is tested each round so that growth stops early.
            r = {multiplied(r.num, a.num), multiplied(r.den, a.den)};
            if (!fits(r)) return false;
        }
        return true;
    }
    if (!toRatio(law, e.args[1], b)) return false;
    switch (e.op) {
        case '+':
        case '-': {
            // Equal denominators are kept as they are. Common factors are never cancelled later,
            // so cross-multiplying S/D - P/D would leave D squared and the reversible form would
            // no longer be recognised.
            double f = e.op == '-' ? -1.0 : 1.0;
            if (a.den == b.den)
                r = {added(a.num, b.num, f), a.den};
            else
                r = {added(multiplied(a.num, b.den), multiplied(b.num, a.den), f), multiplied(a.den, b.den)};
            break;
        }
        case '*': r = {multiplied(a.num, b.num), multiplied(a.den, b.den)}; break;
        case '/':
            // Dividing by a zero polynomial would leave an empty denominator.
            if (b.num.empty()) return false;
            r = {multiplied(a.num, b.den), multiplied(a.den, b.num)};
            break;
        default: return false;
    }
    return fits(r);
}

// A repeated metabolite raises its exponent: slots A, A, B give A^2 B, the form the expanded rate
// takes for that step. An empty list gives the constant monomial.
Monomial monomialOf(const std::vector<int>& slots) {
    Monomial m;
    for (int met : slots) ++m[met];
    return m;
}

// Mass-action codes by number of substrates and products (1..3 each).
int massActionCode(size_t ns, size_t np, bool reversible) {
    static const int irreversible[3][3] = {{3, 7, 11}, {5, 13, 17}, {9, 15, 19}};
    if (ns < 1 || ns > 3 || np < 1 || np > 3) return 0;
    return irreversible[ns - 1][np - 1] + (reversible ? 1 : 0);
}

// Steps: a polynomial rate (constant denominator) may be a constant rate or
// mass action; a ratio may be Michaelis-Menten, irreversible or reversible.
bool matchRatio(const Ratio& r, const std::vector<int>& substrates, const std::vector<int>& products,
                BuiltinMatch& match) {
    const Monomial one{};
    const Monomial subs = monomialOf(substrates), prods = monomialOf(products);
    if (r.den.size() == 1 && r.den.begin()->first == one) {
        // Dividing by the constant denominator makes the coefficients the rate constants: (6*A)/2
        // gives k = 3.
        Poly p = divided(r.num, r.den.begin()->second);
        if (p.size() <= 1) {
            // A zero rate has no term, so it is treated as constant 0 and can match only types 1
            // and 2, never mass action.
            double k = p.empty() ? 0.0 : p.begin()->second;
            Monomial m = p.empty() ? one : p.begin()->first;
            if (m == one && substrates.empty() && products.size() == 1)
                match = {1, {k}};
            else if (m == one && substrates.size() == 1 && products.empty())
                match = {2, {k}};
            else if (!p.empty() && m == subs && massActionCode(substrates.size(), products.size(), false))
                match = {massActionCode(substrates.size(), products.size(), false), {k}};
            else
                return false;
            return true;
        }
        if (p.size() == 2 && subs != prods && p.count(subs) && p.count(prods)) {
            // Two substrates and one product give code 5, and 6 when reversible. The code is 0 if
            // either side is empty or has more than three entries, and the match then fails.
            int code = massActionCode(substrates.size(), products.size(), true);
            if (!code) return false;
            // The backward term carries a minus sign in the rate, so it is negated: 5*A - 2*B
            // gives constants 5 and 2.
            match = {code, {p[subs], -p[prods]}};
            return true;
        }
        return false;
    }
    // Both remaining forms need one substrate and one product that differ; otherwise s and pr
    // below would be the same monomial.
    if (substrates.size() != 1 || products.size() != 1 || substrates[0] == products[0]) return false;
    const Monomial s{{substrates[0], 1}}, pr{{products[0], 1}};
    auto coef = [](const Poly& p, const Monomial& m) {
        auto it = p.find(m);
        return it == p.end() ? 0.0 : it->second;
    };
    if (r.num.size() == 1 && r.num.count(s) && r.den.size() == 2 && r.den.count(s) && r.den.count(one)) {
        // Dividing by the coefficient of s removes any common scale: 20*S/(4 + 2*S) gives Km = 4/2
        // = 2 and V = 20/2 = 10.
        double a = coef(r.den, s);
        match = {21, {coef(r.den, one) / a, coef(r.num, s) / a}};  // Km, V
        return true;
    }
    if (r.num.size() == 2 && r.num.count(s) && r.num.count(pr) && r.den.size() == 3 && r.den.count(one) &&
        r.den.count(s) && r.den.count(pr)) {
        // For (5*S - 2*P)/(1 + 0.5*S + 0.25*P) the constants are Kms = 1/0.5 = 2, Kmp = 1/0.25 =
        // 4, Vf = 5/0.5 = 10 and Vr = 2/0.25 = 8. The term counts tested above ensure that d1 and
        // d2 are present and not zero.
        double d0 = coef(r.den, one), d1 = coef(r.den, s), d2 = coef(r.den, pr);
        match = {22, {d0 / d1, d0 / d2, coef(r.num, s) / d1, -coef(r.num, pr) / d2}};  // Kms, Kmp, Vf, Vr
        return true;
    }
    return false;
}

}  // namespace

bool evaluateConstant(const Law& law, const Expr& e, double& value) {
    // Leaves value untouched when a metabolite or an unknown name occurs anywhere in the tree.
    if (readsMetabolite(law, e)) return false;
    std::vector<double> v;
    for (const Expr& a : e.args) {
        double x = 0.0;
        evaluateConstant(law, a, x);
        v.push_back(x);
    }
    switch (e.kind) {
        case Expr::Number: value = e.value; return true;
        case Expr::Symbol: value = findSymbol(law, e.name)->value; return true;
        case Expr::Unary: value = e.op == '-' ? -v[0] : v[0]; return true;
        case Expr::Binary:
            switch (e.op) {
                case '+': value = v[0] + v[1]; return true;
                case '-': value = v[0] - v[1]; return true;
                case '*': value = v[0] * v[1]; return true;
                case '/': value = v[0] / v[1]; return true;
                case '^': value = std::pow(v[0], v[1]); return true;
            }
            return false;
        case Expr::Call:
            if (e.name == "exp")
                value = std::exp(v[0]);
            else if (e.name == "ln")
                value = std::log(v[0]);
            else if (e.name == "log10")
                value = std::log10(v[0]);
            else if (e.name == "sin")
                value = std::sin(v[0]);
            else if (e.name == "cos")
                value = std::cos(v[0]);
            else
                return false;
            return true;
    }
    return false;
}

bool matchBuiltinType(const Law& law, const std::vector<int>& substrates, const std::vector<int>& products,
                      BuiltinMatch& match) {
    // Bounds the tree before the recursive expansion starts. match is written only when the result
    // is true.
    if (exprSize(law.rate) > MAX_NODES) return false;
    Ratio r;
    return toRatio(law, law.rate, r) && matchRatio(r, substrates, products, match);
}
