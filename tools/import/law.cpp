/*
 * Searches symbols linearly by key and walks the expression tree in pre-order, so lawMetabolites
 * lists metabolites as the law reads from left to right.
 */
#include "tools/import/law.h"

#include <algorithm>

const LawSymbol* findSymbol(const Law& law, const std::string& key) {
    for (const LawSymbol& sym : law.symbols)
        if (sym.key == key) return &sym;
    return nullptr;
}

size_t exprSize(const Expr& e) {
    size_t n = 1;
    for (const Expr& a : e.args) n += exprSize(a);
    return n;
}

static void collectMetabolites(const Law& law, const Expr& e, std::vector<int>& out) {
    if (e.kind == Expr::Symbol) {
        const LawSymbol* sym = findSymbol(law, e.name);
        // Unknown keys and constants (metab -1) are skipped; a metabolite met again keeps its
        // first position.
        if (sym && sym->metab >= 0 && std::find(out.begin(), out.end(), sym->metab) == out.end())
            out.push_back(sym->metab);
    }
    for (const Expr& arg : e.args) collectMetabolites(law, arg, out);
}

std::vector<int> lawMetabolites(const Law& law) {
    std::vector<int> out;
    collectMetabolites(law, law.rate, out);
    return out;
}
