#pragma once
// Recognises a kinetic law that is exactly one of the built-in rate laws:
// constant rate, mass action (irreversible or reversible), Michaelis-Menten
// (irreversible or reversible).

#include <vector>

#include "tools/import/law.h"

struct BuiltinMatch {
    int type = 0;                   // built-in kinetic type code
    std::vector<double> constants;  // in the registry's order
};

// `substrates` and `products` are the step's slots: each metabolite once per
// unit of stoichiometry. Returns true and fills `match` when the rate of
// `law` is, up to the rounding of its constants, the rate law of a built-in
// type taking those slots.
bool matchBuiltinType(const Law& law, const std::vector<int>& substrates, const std::vector<int>& products,
                      BuiltinMatch& match);

// Value of a tree that reads no metabolite (its constants by value); false
// when it reads one.
bool evaluateConstant(const Law& law, const Expr& e, double& value);
