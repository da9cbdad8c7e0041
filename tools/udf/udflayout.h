#pragma once
// The compiled form of a rate law before it is written out: numbered nodes
// (node 0 points at the root), the symbol table and the literals.

#include <string>
#include <vector>

#include "model/userfunction.h"
#include "tools/udf/udfcompiler.h"

struct UdfLayoutSymbol {
    std::string name;
    int role = 0;   // 0 constant, 1 substrate, 2 product, 3 modifier
    int index = 0;  // position within its role, in declared order
};

struct UdfLayout {
    std::string name;
    std::vector<enzolt::ExprNode> nodes;   // node 0 first
    std::vector<UdfLayoutSymbol> symbols;  // table order
    std::vector<float> numbers;            // literal table
    int nconstants = 0, nsubstrates = 0, nproducts = 0, nmodifiers = 0;
};

// Checks definition and numbers its tree. Steps: the name; the declarations; every
// node of the rate (kind, operator, function, declared symbol, literal in
// single-precision range); the symbol table; the counts against the limits;
// the node numbering. Returns false with err filled.
bool layoutUdf(const UdfDefinition& definition, UdfLayout& layout, UdfError& err);

// Shortest decimal text that reads back as the same single-precision value.
std::string udfLiteralText(float value);

// "constant", "substrate", "product" or "modifier".
const char* udfRoleWord(int role);
