#pragma once
// Compiles rate laws written as ordinary expressions into the definition block
// of a user-defined kinetic function, as the simulation file carries it.

#include <string>
#include <vector>

#include "model/infix.h"

// The expression tree and error record of the infix parser.
using Expr = enzolt::Expr;
using UdfError = enzolt::InfixError;

// A function to compile: its name, its symbols in order by role, its rate.
struct UdfDefinition {
    std::string name;
    std::vector<std::string> substrates, products, modifiers, constants;
    Expr rate;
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
