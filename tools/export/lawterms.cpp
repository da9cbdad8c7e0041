/*
 * Builds rate laws as symbolic trees in two ways that meet in the same small node builders.
 * builtinRateTerm picks a row of LAWS by kinetic type code, checks the participant count and lets
 * the row's function write the formula; expressionTerm parses infix text, and expressionNode
 * converts the parsed tree from the leaves up. In the formulas the overloaded operators create
 * nodes instead of computing, so the C++ grouping becomes the grouping of the tree. Nodes hold the
 * indexes of constants and metabolites, not their values.
 */
#include "tools/export/lawterms.h"

#include <algorithm>
#include <array>
#include <utility>

#include "model/infix.h"

LawTerm numberTerm(double v) {
    LawTerm t;
    t.kind = LawTerm::Number;
    t.value = v;
    return t;
}

LawTerm constantTerm(int j) {
    LawTerm t;
    t.kind = LawTerm::Constant;
    t.index = j;
    return t;
}

LawTerm metaboliteTerm(int m) {
    LawTerm t;
    t.kind = LawTerm::Metabolite;
    t.index = m;
    return t;
}

LawTerm functionTerm(char op, LawTerm a) {
    LawTerm t;
    t.kind = LawTerm::Function;
    t.op = op;
    t.args.push_back(std::move(a));
    return t;
}

// Operand order matters for '-', '/' and '^': args[0] is the left side, the numerator or the base.
LawTerm operatorTerm(char op, LawTerm a, LawTerm b) {
    LawTerm t;
    t.kind = LawTerm::Operator;
    t.op = op;
    t.args.push_back(std::move(a));
    t.args.push_back(std::move(b));
    return t;
}

namespace {

// C++ precedence and left-to-right grouping fix the tree: S / Kms * Vf becomes (S / Kms) * Vf.
// Regrouping a formula, even into an algebraically equal one, changes the order of operations
// written out. Operands are taken by value, so a named term used twice is copied whole into both
// places.
LawTerm operator+(LawTerm a, LawTerm b) { return operatorTerm('+', std::move(a), std::move(b)); }
LawTerm operator-(LawTerm a, LawTerm b) { return operatorTerm('-', std::move(a), std::move(b)); }
LawTerm operator*(LawTerm a, LawTerm b) { return operatorTerm('*', std::move(a), std::move(b)); }
LawTerm operator/(LawTerm a, LawTerm b) { return operatorTerm('/', std::move(a), std::move(b)); }
// A named function, because C++ ranks ^ below + and *: a ^ b + c would group as a ^ (b + c).
LawTerm power(LawTerm a, LawTerm b) { return operatorTerm('^', std::move(a), std::move(b)); }
LawTerm n(double v) { return numberTerm(v); }

// The participants of one step: position i of the list is metabolite at(i).
struct Slots {
    const std::vector<int>& list;
    // No bounds check here; builtinRateTerm compares the participant count with the LAWS row
    // before a builder runs.
    LawTerm at(int i) const { return metaboliteTerm(list[static_cast<size_t>(i)]); }
};

LawTerm k(int j) { return constantTerm(j); }

// Product of the participants first .. first+count-1 in position order.
LawTerm productOf(const Slots& x, int first, int count) {
    // Participant first is read whatever count is, so count must be at least 1; the mass-action
    // rows of LAWS keep to this.
    LawTerm t = x.at(first);
    for (int i = first + 1; i < first + count; ++i) t = t * x.at(i);
    return t;
}

// ---- constant rate (1, 2) and mass action (3..20)
LawTerm constantRate(const Slots&, int, int) { return k(0); }
LawTerm massAction(const Slots& x, int ns, int) { return productOf(x, 0, ns) * k(0); }
LawTerm reversibleMassAction(const Slots& x, int ns, int np) {
    // Products start at position ns. Code 16 (3 substrates, 2 products) gives x0·x1·x2·k0 −
    // x3·x4·k1.
    return productOf(x, 0, ns) * k(0) - productOf(x, ns, np) * k(1);
}

// Kms, Kmp, Vf, Vr are constants 0..3 of codes 22..29 and 34; S, P the
// participants 0 and 1; the modifier is participant 2.
LawTerm netRate(const Slots& x) { return x.at(0) / k(0) * k(2) - x.at(1) / k(1) * k(3); }
LawTerm saturation(const Slots& x) { return n(1.0) + x.at(0) / k(0) + x.at(1) / k(1); }
// S·Vf·Kmp − P·Vr·Kms and S·Kmp·Vf − P·Kms·Vr: the activation numerators.
LawTerm activationNet(const Slots& x) { return x.at(0) * k(2) * k(1) - x.at(1) * k(3) * k(0); }
LawTerm activationNetB(const Slots& x) { return x.at(0) * k(1) * k(2) - x.at(1) * k(0) * k(3); }

// ---- 21..34: Km V; Kms Kmp Vf Vr [Ki|Ka [Ki'|Ka']]; Km V nh; ...
LawTerm michaelis(const Slots& x, int, int) { return x.at(0) * k(1) / (x.at(0) + k(0)); }
LawTerm reversibleMichaelis(const Slots& x, int, int) { return netRate(x) / saturation(x); }
LawTerm specificInhibition(const Slots& x, int, int) { return netRate(x) / (saturation(x) + x.at(2) / k(4)); }
LawTerm catalyticInhibition(const Slots& x, int, int) {
    // The inhibitor term multiplies the whole denominator, where code 23 only adds it. With S =
    // Kms, P = 0 and I = Ki, the rate is Vf / (2·2) here and Vf / (2 + 1) there.
    return netRate(x) / (saturation(x) * (n(1.0) + x.at(2) / k(4)));
}
LawTerm mixedInhibition(const Slots& x, int, int) {
    const LawTerm num = x.at(0) * k(2) / k(0) - x.at(1) * k(3) / k(1);
    // k(4) acts on the 1 and k(5) on the substrate and product terms; when both are equal the
    // denominator factors into that of catalyticInhibition.
    return num / (n(1.0) + x.at(2) / k(4) + (x.at(0) / k(0) + x.at(1) / k(1)) * (n(1.0) + x.at(2) / k(5)));
}
LawTerm specificActivation(const Slots& x, int, int) {
    const LawTerm A = x.at(2);
    // Multiplied out by A·Kms·Kmp, so A is no divisor of its own: at A = 0 the numerator is 0 and
    // the denominator is still Kms·Kmp·k(4).
    return A * activationNet(x) / (A * (k(0) * k(1) + k(0) * x.at(1) + k(1) * x.at(0)) + k(0) * k(1) * k(4));
}
LawTerm catalyticActivation(const Slots& x, int, int) {
    const LawTerm A = x.at(2);
    // Equals the reversible Michaelis rate times A / (A + k(4)), so A = k(4) halves it.
    return A * activationNetB(x) / ((A + k(4)) * (x.at(0) * k(1) + x.at(1) * k(0) + k(0) * k(1)));
}
LawTerm mixedActivation(const Slots& x, int, int) {
    const LawTerm A = x.at(2);
    return A * activationNet(x) / (k(0) * k(1) * (A + k(4)) + (A + k(5)) * (x.at(0) * k(1) + x.at(1) * k(0)));
}
LawTerm hill(const Slots& x, int, int) {
    const LawTerm Sn = power(x.at(0), k(2));
    // With S = 2, Km = 1, nh = 2 and V = 10 this is 4·10 / (1 + 4) = 8.
    return Sn * k(1) / (power(k(0), k(2)) + Sn);
}
// Ka Kp Kq Kpq Vf Vr; A, P, Q the participants 0, 1, 2.
LawTerm uniBi(const Slots& x, int, int) {
    const LawTerm A = x.at(0), P = x.at(1), Q = x.at(2);
    // c weights the A·P cross term of d; when Kp·Kq equals Kpq the inner bracket is 0 and c is 1.
    const LawTerm c = n(1.0) + k(4) * (n(1.0) - k(1) * k(2) / k(3)) / k(5);
    const LawTerm d = n(1.0) + A / k(0) + A / k(0) * P / k(1) * c + P * Q / k(3) + P / k(1) + Q / k(2);
    return (A / k(0) * k(4) - P * Q / k(3) * k(5)) / d;
}
// Ka Kp Vf Vr (the fifth and sixth constants do not enter); A, P.
LawTerm uniBiDimer(const Slots& x, int, int) {
    const LawTerm A = x.at(0), P = x.at(1), Ka = k(0), Kp = k(1), Vf = k(2), Vr = k(3);
    const LawTerm d = Kp * ((P * Vr + n(4.0) * Vf) * (Vr + n(2.0) * Vf) * A * Kp +
                            n(4.0) * (Vr + n(2.0) * Vf) * Vf * Ka * Kp + n(8.0) * (Vr + Vf) * P * Vf * Ka) +
                      n(8.0) * (P * P) * (Vf * Vf) * Ka;
    // With P = 0 the common factors cancel and the rate is Vf·A / (Ka + A), a quick test after any
    // change to the coefficients.
    return n(4.0) * (Vf * Vf) * ((Vr + n(2.0) * Vf) * A * (Kp * Kp) - n(2.0) * (P * P) * Vr * Ka) / d;
}
LawTerm allostericInhibition(const Slots& x, int, int) {
    // Only the modifier is raised to the power, not k(4): a modifier of 3 with k(5) = 2 and k(4) =
    // 9 adds 1 to the denominator.
    return netRate(x) / (saturation(x) + power(x.at(2), k(5)) / k(4));
}

using Builder = LawTerm (*)(const Slots&, int, int);

// The counts give the number of participants required, and the first two also tell the builder
// where the products start. A null build marks a code without a rate law.
struct BuiltinLaw {
    int nsubstrates, nproducts, nmodifiers;
    Builder build;
};

// Keep in step with the kinetic type registry: codes 0..34, by code.
const std::array<BuiltinLaw, 35> LAWS = {{
    {0, 0, 0, nullptr},               // 0: not defined
    {0, 1, 0, constantRate},          // 1
    {1, 0, 0, constantRate},          // 2
    {1, 1, 0, massAction},            // 3
    {1, 1, 0, reversibleMassAction},  // 4
    {2, 1, 0, massAction},            // 5
    {2, 1, 0, reversibleMassAction},  // 6
    {1, 2, 0, massAction},            // 7
    {1, 2, 0, reversibleMassAction},  // 8
    {3, 1, 0, massAction},            // 9
    {3, 1, 0, reversibleMassAction},  // 10
    {1, 3, 0, massAction},            // 11
    {1, 3, 0, reversibleMassAction},  // 12
    {2, 2, 0, massAction},            // 13
    {2, 2, 0, reversibleMassAction},  // 14
    {3, 2, 0, massAction},            // 15
    {3, 2, 0, reversibleMassAction},  // 16
    {2, 3, 0, massAction},            // 17
    {2, 3, 0, reversibleMassAction},  // 18
    {3, 3, 0, massAction},            // 19
    {3, 3, 0, reversibleMassAction},  // 20
    {1, 1, 0, michaelis},             // 21
    {1, 1, 0, reversibleMichaelis},   // 22
    {1, 1, 1, specificInhibition},    // 23
    {1, 1, 1, catalyticInhibition},   // 24
    {1, 1, 1, mixedInhibition},       // 25
    {1, 1, 1, specificActivation},    // 26
    {1, 1, 1, catalyticActivation},   // 27
    {1, 1, 1, mixedActivation},       // 28
    {1, 1, 1, mixedInhibition},       // 29: Botts-Morales, the rate of 25
    {1, 1, 0, hill},                  // 30
    {1, 2, 0, uniBi},                 // 31
    {1, 1, 0, uniBiDimer},            // 32
    {0, 0, 0, nullptr},               // 33: no type
    {1, 1, 1, allostericInhibition},  // 34
}};                                   // keep in step with the kinetic type registry

}  // namespace

bool builtinRateTerm(int type, const std::vector<int>& participants, LawTerm& rate) {
    if (type < 0 || type >= static_cast<int>(LAWS.size())) return false;
    const BuiltinLaw& law = LAWS[static_cast<size_t>(type)];
    const size_t needed = static_cast<size_t>(law.nsubstrates + law.nproducts + law.nmodifiers);
    // Surplus participants are ignored. Code 1 needs one participant although constantRate reads
    // none.
    if (!law.build || participants.size() < needed) return false;
    rate = law.build(Slots{participants}, law.nsubstrates, law.nproducts);
    return true;
}

namespace {

// The operator codes of the infix functions, in the exporter's tree.
constexpr std::array<std::pair<const char*, char>, 5> FUNCTION_CODES = {
    {{"exp", 'e'}, {"ln", 'l'}, {"log10", 'L'}, {"sin", 'S'}, {"cos", 'C'}}};

// Operands are converted before the node itself, so a bad name inside an unsupported operation is
// the error reported. On failure t keeps its old value.
bool expressionNode(const enzolt::Expr& e, const std::vector<std::string>& names, LawTerm& t, std::string& why) {
    std::vector<LawTerm> args(e.args.size());
    for (size_t i = 0; i < e.args.size(); ++i)
        if (!expressionNode(e.args[i], names, args[i], why)) return false;
    switch (e.kind) {
        case enzolt::Expr::Number: t = numberTerm(e.value); return true;
        case enzolt::Expr::Symbol: {
            // Tested before the list, so this name means the time even when names holds it too.
            if (e.name == "time") {
                t = LawTerm{};
                t.kind = LawTerm::Time;
                return true;
            }
            // The position found becomes the metabolite index, so names must be in the order the
            // tree's reader uses; of duplicates the first wins.
            const auto at = std::find(names.begin(), names.end(), e.name);
            // The comma operator stores the message first, then yields false as the result.
            if (at == names.end()) return why = "'" + e.name + "' is no metabolite", false;
            t = metaboliteTerm(static_cast<int>(at - names.begin()));
            return true;
        }
        case enzolt::Expr::Unary:
            if (e.op == '+' || e.op == '-') return t = functionTerm(e.op, args[0]), true;
            break;
        case enzolt::Expr::Binary: t = operatorTerm(e.op, args[0], args[1]); return true;
        case enzolt::Expr::Call:
            for (const auto& [name, code] : FUNCTION_CODES)
                if (e.name == name) return t = functionTerm(code, args[0]), true;
            break;
    }
    // Reached by a unary operator other than + and -, a function not in FUNCTION_CODES, or a node
    // kind without a case.
    why = "an operation that is no arithmetic";
    return false;
}

}  // namespace

// Steps: the text as positioned characters; the parse (arithmetic only,
// names quoted where the importer quotes them); the tree.
bool expressionTerm(const std::string& text, const std::vector<std::string>& names, LawTerm& term, std::string& why) {
    enzolt::SourceText source;
    for (size_t i = 0; i < text.size(); ++i) source.push_back({text[i], 1, static_cast<int>(i) + 1});
    enzolt::InfixSyntax syntax;
    syntax.what = "expression";
    syntax.qualified = true;
    enzolt::Expr tree;
    enzolt::InfixError err;
    // The extra blank stands one column past the text: 3 for a text of two characters, 1 for an
    // empty one.
    if (!enzolt::parseInfix(source, {' ', 1, static_cast<int>(text.size()) + 1}, syntax, tree, err)) {
        why = "column " + std::to_string(err.column) + ": " + err.message;
        return false;
    }
    // Messages from here name the offending item but carry no column, unlike those of the parse.
    return expressionNode(tree, names, term, why);
}
