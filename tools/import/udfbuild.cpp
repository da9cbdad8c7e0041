/*
 * Recasts a converted rate law for the function compiler and then makes the step agree with what
 * was compiled. It works on a private copy of the law, whose literals and participants all end up
 * as short symbol names. Two maps built from one key list link the law's keys to those names, one
 * for the way into the compiler and one for the way back. The emitted text is then parsed again,
 * because its symbol table sets the order of the step's participants and constants.
 */
#include "tools/import/udfbuild.h"

#include <map>
#include <sstream>

#include "tools/import/names.h"

namespace {

constexpr size_t SYMBOL_LEN = 8;

bool floatExact(double v) { return static_cast<double>(static_cast<float>(v)) == v; }

// Replaces every literal that single precision would change by a constant
// symbol of that value.
void liftLiterals(Expr& e, Law& law) {
    // 0.5 passes through single precision unchanged and stays a literal; 0.1 does not and is
    // lifted.
    if (e.kind == Expr::Number && !floatExact(e.value)) {
        // The table grows with each lifted literal, so the keys differ: with three symbols present
        // the next two literals become n:3 and n:4.
        std::string key = "n:" + std::to_string(law.symbols.size());
        // The metabolite index -1 makes buildUserLaw treat the entry as a constant.
        law.symbols.push_back({key, "c", -1, e.value});
        e = Expr{};
        e.kind = Expr::Symbol;
        e.name = key;
        return;
    }
    for (Expr& a : e.args) liftLiterals(a, law);
}

void rename(Expr& e, const std::map<std::string, std::string>& names) {
    if (e.kind == Expr::Symbol) {
        auto it = names.find(e.name);
        if (it != names.end()) e.name = it->second;
    }
    for (Expr& a : e.args) rename(a, names);
}

// The symbol lines of an emitted block: (role, name) in table order.
// Layout: form feed and name line; counts line (nnodes nsymbols ...); node
// line; one "role name" line per symbol.
std::vector<std::pair<int, std::string>> blockSymbols(const std::string& block) {
    std::istringstream in(block);
    std::string line;
    std::getline(in, line);
    int nnodes = 0, nsymbols = 0;
    in >> nnodes >> nsymbols;
    // The first call ends the counts line, where >> stopped after two numbers; the second skips
    // the node line.
    std::getline(in, line);
    std::getline(in, line);
    std::vector<std::pair<int, std::string>> symbols;
    for (int i = 0; i < nsymbols; ++i) {
        int role = -1;
        std::string name;
        in >> role >> name;
        symbols.push_back({role, name});
    }
    return symbols;
}

}  // namespace

// Steps: lift inexact literals; name participants and constants (SBML ids,
// cut and numbered to be unique within the function); compile; read the
// order of the symbol table back into the step.
bool buildUserLaw(const Law& lawIn, const std::string& name, const std::vector<ImportedMetabolite>& metab,
                  ImportedStep& step, ImportError& err) {
    Law law = lawIn;
    liftLiterals(law.rate, law);

    std::vector<std::string> keys, ids;
    std::map<std::string, int> metabOfKey;
    std::map<std::string, double> valueOfKey;
    // Substrates, products, modifiers, then constants: the take calls below cut the shortened
    // names up in this same order.
    for (const std::vector<int>* list : {&step.substrates, &step.products, &step.modifiers})
        for (int m : *list) {
            keys.push_back("m:" + metab[m].id);
            ids.push_back(metab[m].id);
            metabOfKey[keys.back()] = m;
        }
    for (const LawSymbol& s : law.symbols)
        if (s.metab < 0) {
            keys.push_back(s.key);
            ids.push_back(s.id);
            valueOfKey[s.key] = s.value;
        }
    // All names are shortened in one call, so that a constant cannot end up with the name of a
    // participant.
    std::vector<std::string> shortened = shortNames(ids, SYMBOL_LEN);
    std::map<std::string, std::string> names;
    std::map<std::string, std::string> keyOfName;
    for (size_t i = 0; i < keys.size(); ++i) {
        names[keys[i]] = shortened[i];
        keyOfName[shortened[i]] = keys[i];
    }

    UdfDefinition definition;
    definition.name = name;
    size_t k = 0;
    auto take = [&](size_t n, std::vector<std::string>& out) {
        for (size_t i = 0; i < n; ++i) out.push_back(shortened[k++]);
    };
    take(step.substrates.size(), definition.substrates);
    take(step.products.size(), definition.products);
    take(step.modifiers.size(), definition.modifiers);
    // The rest are constants: with six names and three participants taken, k is 3 and three names
    // remain.
    take(shortened.size() - k, definition.constants);
    definition.rate = law.rate;
    rename(definition.rate, names);

    UdfError uerr;
    std::string block;
    if (!emitUdfBlock(definition, block, uerr)) {
        err = {"reaction '" + step.id + "'", "kinetic law does not fit a user-defined function: " + uerr.message};
        return false;
    }
    // The lists can be emptied now because metabOfKey and valueOfKey hold their contents; a
    // refused compile returns before this and leaves the step as it was.
    step.substrates.clear();
    step.products.clear();
    step.modifiers.clear();
    step.constants.clear();
    step.constantNames.clear();
    for (const auto& [role, symbol] : blockSymbols(block)) {
        auto key = keyOfName.find(symbol);
        // Role 0 has to name a constant, the other roles a metabolite.
        bool known =
            key != keyOfName.end() && (role == 0 ? valueOfKey.count(key->second) : metabOfKey.count(key->second)) > 0;
        if (!known || role < 0 || role > 3) {
            err = {"reaction '" + step.id + "'", "compiled function has an unexpected symbol '" + symbol + "'"};
            return false;
        }
        if (role == 0) {
            step.constants.push_back(valueOfKey[key->second]);
            step.constantNames.push_back(symbol);
        } else if (role == 1)
            step.substrates.push_back(metabOfKey[key->second]);
        else if (role == 2)
            step.products.push_back(metabOfKey[key->second]);
        else
            step.modifiers.push_back(metabOfKey[key->second]);
    }
    step.block = block;
    // Type 0 makes writeSimulationFile give the step the next free code, counting from 35.
    step.type = 0;
    return true;
}
