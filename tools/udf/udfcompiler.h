#pragma once
// Compiles rate laws written as ordinary expressions into the definition block
// of a user-defined kinetic function, as the simulation file carries it.

#include <string>
#include <vector>

// An expression tree as the compiler front ends build it.
struct Expr {
    enum Kind { Number, Symbol, Unary, Binary, Call };
    Kind kind = Number;
    double value = 0.0;        // Number
    std::string text;          // Number: the literal as written (empty when built, not read)
    std::string name;          // Symbol: declared name; Call: exp, ln, log10, sin, cos
    char op = 0;               // Unary: '+' '-'; Binary: '+' '-' '*' '/' '^'
    std::vector<Expr> args;    // Unary/Call: 1; Binary: 2
    int line = 0, column = 0;  // source position, for messages (0 when unknown)
};

// A function to compile: its name, its symbols in order by role, its rate.
struct UdfDefinition {
    std::string name;
    std::vector<std::string> substrates, products, modifiers, constants;
    Expr rate;
};

struct UdfError {
    int line = 0, column = 0;  // 0 when the error has no source position
    std::string message;
};

// Reads the compiler's source form (name:, substrates:, products:,
// modifiers:, constants:, rate: lines). Returns false with err filled on bad input.
bool parseUdfSource(const std::string& text, UdfDefinition& definition, UdfError& err);

// Emits the definition block, starting with its form feed and ending with a
// newline. Checks the limits (nodes, symbols, literals, name lengths) and that
// every symbol in the rate is declared. Returns false with err filled.
bool emitUdfBlock(const UdfDefinition& definition, std::string& block, UdfError& err);

// Readable form of the emitted tree, for checking.
std::string describeUdfTree(const UdfDefinition& definition);
