// The infix parser: the trigger syntax (precedence of or, and, not and the
// comparisons over arithmetic, qualified and quoted names), and the rate
// syntax, which knows none of it and keeps its own messages.
#include <gtest/gtest.h>

#include <string>

#include "model/infix.h"

using namespace enzolt;

namespace {

SourceText source(const std::string& s) {
    SourceText t;
    for (std::size_t i = 0; i < s.size(); ++i) t.push_back(SourceChar{s[i], 1, static_cast<int>(i) + 1});
    return t;
}

// The tree in prefix form: (op a b), names and literals as written.
std::string shape(const Expr& e) {
    // Recursion puts brackets around each operator, so two groupings of the same text give
    // different strings. The operator appears as the tree stores it: g for >=, l for <= and n for
    // !=.
    switch (e.kind) {
        case Expr::Number: return e.text;
        case Expr::Symbol: return e.name;
        case Expr::Call: return e.name + "(" + shape(e.args[0]) + ")";
        case Expr::Unary: return std::string("(") + e.op + " " + shape(e.args[0]) + ")";
        case Expr::Binary: return std::string("(") + e.op + " " + shape(e.args[0]) + " " + shape(e.args[1]) + ")";
    }
    return "?";
}

// The logic flag also switches on qualified names and picks the word used in messages. On success
// out gets the tree, otherwise the error column and message.
bool parse(const std::string& s, bool logic, std::string& out) {
    InfixSyntax syntax;
    syntax.what = logic ? "trigger" : "rate";
    syntax.logic = logic;
    syntax.qualified = logic;
    Expr tree;
    InfixError err;
    const SourceText t = source(s);
    // The end marker is a blank one column past the text, so "time >", six characters long,
    // reports its missing operand at column 7.
    const bool ok = parseInfix(t, SourceChar{' ', 1, static_cast<int>(s.size()) + 1}, syntax, tree, err);
    out = ok ? shape(tree) : std::to_string(err.column) + ": " + err.message;
    return ok;
}

TEST(Infix, TriggerSyntax) {
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"time >= 2.5", "(g time 2.5)"},
        {"not A < 1 and time > 2 or B != 3", "(| (& (! (< A 1)) (> time 2)) (n B 3))"},
        {"A + 1 <= 2 * B ^ 2", "(l (+ A 1) (* 2 (^ B 2)))"},
        {"(A == 1 or B == 2) and C > 0", "(& (| (= A 1) (= B 2)) (> C 0))"},
        {"removal:Ki' > \"Fru-1,6-P2\"", "(> removal:Ki' Fru-1,6-P2)"},
        {"exp(-A) < 0.5", "(< exp((- A)) 0.5)"},
    };
    // EXPECT keeps the loop going after a mismatch; if a text fails to parse, out shows the
    // parser's message.
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(parse(c.text, true, out)) << c.text << ": " << out;
        EXPECT_EQ(out, c.tree) << c.text;
    }
}

// The first two texts hold trigger operators but are parsed as rates, so the parser must stop at
// column 3.
TEST(Infix, MessagesOfBothSyntaxes) {
    const struct {
        const char* text;
        bool logic;
        const char* message;
    } cases[] = {
        {"A < 1", false, "3: expected an operator (+ - * / ^) or the end of the rate, found '<'"},
        {"A and B", false, "3: expected an operator (+ - * / ^) or the end of the rate, found 'and'"},
        {"time >", true, "7: expected a number, a name, a function or '(', found the end of the trigger"},
        {"A < 1 < 2", true, "7: expected an operator or the end of the trigger, found '<'"},
        {"and A", true, "1: expected a number, a name, a function or '(', found 'and'"},
        {"\"A < 1", true, "1: the quoted name \"A < 1 has no closing '\"'"},
        {"(A < 1", true, "7: expected ')' to close the '(' at line 1, column 1, found the end of the trigger"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_FALSE(parse(c.text, c.logic, out)) << c.text;
        EXPECT_EQ(out, c.message) << c.text;
    }
}

}  // namespace
