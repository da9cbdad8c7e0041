#pragma once
// A user-defined kinetic function in compiled form: an expression tree, a
// symbol table and a table of single-precision literals.

#include <array>
#include <cstdint>

namespace enzolt {

constexpr int UDF_MAXNODES = 256;
constexpr int UDF_MAXSYMBOLS = 64;
constexpr int UDF_MAXNUMBERS = 32;
constexpr int UDF_NAME_LEN = 63;
constexpr int UDF_SYMBOL_LEN = 8;

struct ExprNode {
    char kind = 0;      // 'N' literal, 'I' symbol, 'F' function, 'O' operator
    uint8_t op = 0;     // N: literal index; I: symbol index; F, O: character code
    uint8_t left = 0;   // argument of F, first operand of O
    uint8_t right = 0;  // second operand of O
};

struct UserSymbol {
    // Up to 8 characters and a NUL; after installation the first byte holds
    // the symbol's position (kconst index for constants, stepmet index otherwise).
    std::array<char, UDF_SYMBOL_LEN + 1> name{};
    int8_t role = 0;  // 0 constant, 1 substrate, 2 product, 3 modifier
};

struct UserFunction {
    std::array<ExprNode, UDF_MAXNODES> nodes{};
    std::array<UserSymbol, UDF_MAXSYMBOLS> symbols{};
    std::array<float, UDF_MAXNUMBERS> numbers{};
    int16_t nnodes = 0;
    int16_t nnumbers = 0;
    int16_t nsymbols = 0;
    int16_t nsubstrates = 0;
    int16_t nproducts = 0;
    int16_t nmodifiers = 0;
    int16_t nconstants = 0;
    int16_t spare = 0;
    std::array<char, UDF_NAME_LEN + 1> name{};
};

}  // namespace enzolt
