#pragma once
// A kinetic law after conversion from SBML: an expression tree whose symbols
// are either metabolites or constants of known value.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/udf/udfcompiler.h"

struct LawSymbol {
    std::string key;     // the name the tree uses for this symbol
    std::string id;      // SBML id it comes from (for readable names)
    int metab = -1;      // metabolite index, or -1 for a constant
    double value = 0.0;  // value of a constant
};

struct Law {
    Expr rate;                       // the rate of change of concentration (law / volume)
    std::vector<LawSymbol> symbols;  // every symbol the tree uses, each once
};

// The symbol of `law` named `key`, or nullptr.
const LawSymbol* findSymbol(const Law& law, const std::string& key);

// Metabolites the rate reads, each once, in order of first appearance.
std::vector<int> lawMetabolites(const Law& law);

// Number of nodes of the tree e.
size_t exprSize(const Expr& e);
