#pragma once
// Infix expressions as people write them: a parser from text with line and
// column positions into an expression tree. Rate laws use the arithmetic
// form; event triggers also take comparisons and the logical operators.

#include <string>
#include <vector>

namespace enzolt {

// An expression tree. Comparisons and logical operators (trigger syntax only)
// are Binary nodes with the operator codes below and Unary '!' for "not";
// they stand for 1.0 (true) or 0.0 (false).
struct Expr {
    enum Kind { Number, Symbol, Unary, Binary, Call };
    Kind kind = Number;
    double value = 0.0;        // Number
    std::string text;          // Number: the literal as written (empty when built, not read)
    std::string name;          // Symbol: name as written; Call: exp, ln, log10, sin, cos
    char op = 0;               // Unary: '+' '-' '!'; Binary: '+' '-' '*' '/' '^' and the codes below
    std::vector<Expr> args;    // Unary/Call: 1; Binary: 2
    int line = 0, column = 0;  // source position, for messages (0 when unknown)
};

// Operator codes of the trigger syntax.
constexpr char OP_LESS = '<', OP_GREATER = '>', OP_LESS_EQUAL = 'l', OP_GREATER_EQUAL = 'g', OP_EQUAL = '=',
               OP_NOT_EQUAL = 'n', OP_AND = '&', OP_OR = '|', OP_NOT = '!';

// True for the comparison codes.
bool isComparison(char op);

struct InfixError {
    int line = 0, column = 0;  // 0 when the error has no source position
    std::string message;
};

// One character of the source with its line and column (both from 1).
struct SourceChar {
    char c = 0;
    int line = 0, column = 0;
};
using SourceText = std::vector<SourceChar>;

// What the parser accepts and how its messages name the text.
struct InfixSyntax {
    const char* what = "rate";  // the text in messages: "the end of the rate"
    bool logic = false;         // comparisons, "and", "or", "not"
    bool qualified = false;     // names may hold "'" and ":" ("step:Ki'")
};

// Fills err with a message at a position; always returns false.
bool infixFail(InfixError& err, int line, int column, const std::string& message);

// Parses the expression held in text; `end` is the position reported when the
// text ends early. Returns false with err filled on bad syntax.
bool parseInfix(const SourceText& text, const SourceChar& end, const InfixSyntax& syntax, Expr& tree, InfixError& err);

// True for exp, ln, log10, sin and cos.
bool isInfixFunctionName(const std::string& name);

}  // namespace enzolt
