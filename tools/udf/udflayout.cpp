// Numbering of a rate law's tree. Symbols and literals get one node each,
// shared by all their uses; the other nodes are numbered breadth first from
// the root (node 1), each node's operands in order. Node 0 is the identity
// function of the root, the loader's pointer to it.

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/udf/udflayout.h"
#include "tools/udf/udfsyntax.h"

using namespace enzolt;

namespace {

struct FunctionCode {
    const char* name;
    char code;
};
// Keep in step with isUdfFunctionName and the evaluator's function table.
constexpr FunctionCode FUNCTION_CODES[] = {{"exp", 'e'}, {"ln", 'l'}, {"log10", 'L'}, {"sin", 'S'}, {"cos", 'C'}};

const char* const ROLE_WORDS[] = {"constant", "substrate", "product", "modifier"};

char functionCode(const std::string& name) {
    for (const FunctionCode& f : FUNCTION_CODES)
        if (name == f.name) return f.code;
    return 0;
}

const Expr* skipUnaryPlus(const Expr* e) {
    while (e->kind == Expr::Unary && e->op == '+' && e->args.size() == 1) e = &e->args[0];
    return e;
}

// Every declared symbol, substrates first, then products, modifiers and constants.
std::vector<UdfLayoutSymbol> declaredSymbols(const UdfDefinition& definition) {
    std::vector<UdfLayoutSymbol> all;
    const std::vector<std::string>* lists[] = {&definition.constants, &definition.substrates, &definition.products,
                                               &definition.modifiers};
    for (int role : {1, 2, 3, 0})
        for (size_t i = 0; i < lists[role]->size(); ++i)
            all.push_back(UdfLayoutSymbol{(*lists[role])[i], role, static_cast<int>(i)});
    return all;
}

bool checkDeclarations(const std::vector<UdfLayoutSymbol>& declared, UdfError& err) {
    for (size_t i = 0; i < declared.size(); ++i) {
        if (!checkUdfSymbolName(declared[i].name, 0, 0, err)) return false;
        for (size_t j = 0; j < i; ++j)
            if (declared[j].name == declared[i].name)
                return udfFail(err, 0, 0, "symbol '" + declared[i].name + "' is declared twice");
    }
    if (declared.size() > UDF_MAXSYMBOLS)
        return udfFail(err, 0, 0,
                       "the function declares " + std::to_string(declared.size()) + " symbols; at most " +
                           std::to_string(UDF_MAXSYMBOLS) + " are allowed");
    return true;
}

int findSymbol(const std::vector<UdfLayoutSymbol>& symbols, const std::string& name) {
    for (size_t i = 0; i < symbols.size(); ++i)
        if (symbols[i].name == name) return static_cast<int>(i);
    return -1;
}

int findNumber(const std::vector<float>& numbers, float value) {
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == value) return static_cast<int>(i);
    return -1;
}

bool malformed(const Expr& e, UdfError& err, const std::string& what) {
    return udfFail(err, e.line, e.column, "malformed expression: " + what);
}

// True when the literal's digits before its exponent are all zero: it means
// zero however small or large its exponent (and strtod's result for it).
bool writtenAsZero(const Expr& e) {
    if (e.text.empty()) return e.value == 0.0;
    for (char c : e.text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

// True when the literal is zero or a normal single-precision number: one
// that overflows, or that is not zero but rounds to zero or to a subnormal
// (which loses digits), does not fit.
bool fitsSingle(const Expr& e) {
    if (writtenAsZero(e)) return true;
    if (!(std::fabs(e.value) <= FLT_MAX)) return false;
    return std::fabs(static_cast<float>(e.value)) >= FLT_MIN;
}

// The literal as written, for messages; a very long one is cut.
std::string quoted(const Expr& e) {
    constexpr size_t MAX_SHOWN = 40;
    if (e.text.empty()) {
        char text[40];
        std::snprintf(text, sizeof text, "%g", e.value);
        return text;
    }
    if (e.text.size() <= MAX_SHOWN) return e.text;
    return e.text.substr(0, MAX_SHOWN - 3) + "... (" + std::to_string(e.text.size()) + " characters)";
}

// What the walk over the rate finds: first use of each declared symbol (in
// reading order), the literals, and the number of nodes needed.
struct RateSurvey {
    std::vector<int> firstUse;  // per declared symbol; INT_MAX when unused
    std::vector<float> numbers;
    long nodes = 1;  // node 0
};

// Checks one node of the rate and records it in the survey.
bool surveyNode(const Expr& e, const std::vector<UdfLayoutSymbol>& declared, int order, RateSurvey& s, UdfError& err) {
    switch (e.kind) {
        case Expr::Number: {
            if (!fitsSingle(e))
                return udfFail(err, e.line, e.column, "the number " + quoted(e) + " is out of single-precision range");
            const float value = static_cast<float>(e.value);
            if (findNumber(s.numbers, value) < 0) {
                if (s.numbers.size() == UDF_MAXNUMBERS)
                    return udfFail(err, e.line, e.column,
                                   "the rate holds more than " + std::to_string(UDF_MAXNUMBERS) +
                                       " different numbers; at most " + std::to_string(UDF_MAXNUMBERS) +
                                       " are allowed");
                s.numbers.push_back(value);
                ++s.nodes;
            }
            return true;
        }
        case Expr::Symbol: {
            const int k = findSymbol(declared, e.name);
            if (k < 0)
                return udfFail(
                    err, e.line, e.column,
                    "symbol '" + e.name +
                        "' is not declared (declare it on a substrates:, products:, modifiers: or constants: line)");
            if (s.firstUse[k] == INT_MAX) {
                s.firstUse[k] = order;
                ++s.nodes;
            }
            return true;
        }
        case Expr::Unary:
            if (e.args.size() != 1 || (e.op != '+' && e.op != '-')) return malformed(e, err, "bad sign node");
            if (e.op == '-') ++s.nodes;
            return true;
        case Expr::Binary:
            if (e.args.size() != 2 || (e.op != '+' && e.op != '-' && e.op != '*' && e.op != '/' && e.op != '^'))
                return malformed(e, err, "bad operator node");
            ++s.nodes;
            return true;
        case Expr::Call:
            if (e.args.size() != 1 || functionCode(e.name) == 0)
                return malformed(e, err, "unknown function '" + e.name + "'");
            ++s.nodes;
            return true;
    }
    return malformed(e, err, "unknown node kind");
}

// Walks the rate in reading order (left to right) without recursion.
bool surveyRate(const Expr& rate, const std::vector<UdfLayoutSymbol>& declared, RateSurvey& s, UdfError& err) {
    s.firstUse.assign(declared.size(), INT_MAX);
    std::vector<const Expr*> stack{&rate};
    int order = 0;
    while (!stack.empty()) {
        const Expr* e = stack.back();
        stack.pop_back();
        if (!surveyNode(*e, declared, order++, s, err)) return false;
        for (size_t i = e->args.size(); i-- > 0;) stack.push_back(&e->args[i]);
    }
    if (s.nodes > UDF_MAXNODES)
        return udfFail(err, 0, 0,
                       "the rate needs " + std::to_string(s.nodes) + " nodes (node 0 included); at most " +
                           std::to_string(UDF_MAXNODES) + " are allowed");
    return true;
}

// Orders the symbol table: by first use in the rate, unused ones last, with
// each role keeping its declared order (so constants are numbered as declared).
std::vector<UdfLayoutSymbol> symbolTable(const std::vector<UdfLayoutSymbol>& declared,
                                         const std::vector<int>& firstUse) {
    std::vector<size_t> byUse;
    for (size_t i = 0; i < declared.size(); ++i) byUse.push_back(i);
    for (size_t i = 1; i < byUse.size(); ++i)  // stable insertion sort, at most 64 entries
        for (size_t j = i; j > 0 && firstUse[byUse[j]] < firstUse[byUse[j - 1]]; --j) std::swap(byUse[j], byUse[j - 1]);
    std::vector<UdfLayoutSymbol> table;
    int next[4] = {0, 0, 0, 0};
    for (size_t i : byUse) {
        const int role = declared[i].role;
        for (const UdfLayoutSymbol& d : declared)
            if (d.role == role && d.index == next[role]) table.push_back(d);
        ++next[role];
    }
    return table;
}

// Breadth-first numbering of the nodes below node 0.
class NodeNumbering {
  public:
    explicit NodeNumbering(UdfLayout& layout)
        : layout_(layout), symbolNode_(layout.symbols.size(), -1), numberNode_(layout.numbers.size(), -1) {}

    // Steps: node 0; the root; then each queued node's record, which queues its operands.
    void run(const Expr& rate) {
        layout_.nodes.assign(1, ExprNode{'F', '+', 0, 0});
        layout_.nodes[0].left = node(rate);
        for (size_t q = 0; q < queue_.size(); ++q) {
            const Expr* e = queue_[q];
            ExprNode n;
            switch (e->kind) {
                case Expr::Number:
                    n = ExprNode{'N', static_cast<uint8_t>(findNumber(layout_.numbers, static_cast<float>(e->value))),
                                 0, 0};
                    break;
                case Expr::Symbol:
                    n = ExprNode{'I', static_cast<uint8_t>(findSymbol(layout_.symbols, e->name)), 0, 0};
                    break;
                case Expr::Unary: n = ExprNode{'F', '-', node(e->args[0]), 0}; break;
                case Expr::Call:
                    n = ExprNode{'F', static_cast<uint8_t>(functionCode(e->name)), node(e->args[0]), 0};
                    break;
                case Expr::Binary: {
                    const uint8_t left = node(e->args[0]);
                    n = ExprNode{'O', static_cast<uint8_t>(e->op), left, node(e->args[1])};
                    break;
                }
            }
            layout_.nodes[q + 1] = n;
        }
    }

  private:
    UdfLayout& layout_;
    std::vector<int> symbolNode_, numberNode_;
    std::vector<const Expr*> queue_;  // queue_[k] becomes node k+1

    // Index of the node for e: the shared node of a symbol or literal, or a new one.
    uint8_t node(const Expr& operand) {
        const Expr* e = skipUnaryPlus(&operand);
        int* shared = nullptr;
        if (e->kind == Expr::Symbol) shared = &symbolNode_[findSymbol(layout_.symbols, e->name)];
        if (e->kind == Expr::Number) shared = &numberNode_[findNumber(layout_.numbers, static_cast<float>(e->value))];
        if (shared && *shared >= 0) return static_cast<uint8_t>(*shared);
        const int index = static_cast<int>(layout_.nodes.size());
        layout_.nodes.push_back(ExprNode{});
        queue_.push_back(e);
        if (shared) *shared = index;
        return static_cast<uint8_t>(index);
    }
};

}  // namespace

bool checkUdfName(const std::string& name, int line, int column, UdfError& err) {
    if (name.empty()) return udfFail(err, line, column, "the function name is empty");
    if (name.size() > UDF_NAME_LEN)
        return udfFail(err, line, column,
                       "the function name has " + std::to_string(name.size()) + " characters; at most " +
                           std::to_string(UDF_NAME_LEN) + " are allowed");
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return udfFail(err, line, column, "the function name holds a control character");
    return true;
}

bool checkUdfSymbolName(const std::string& name, int line, int column, UdfError& err) {
    if (name.empty()) return udfFail(err, line, column, "a symbol name is empty");
    if (name.size() > UDF_SYMBOL_LEN)
        return udfFail(err, line, column,
                       "symbol name '" + name + "' has " + std::to_string(name.size()) + " characters; at most " +
                           std::to_string(UDF_SYMBOL_LEN) + " are allowed");
    for (char c : name)
        if (static_cast<unsigned char>(c) <= 32 || c == 127)
            return udfFail(err, line, column, "symbol name '" + name + "' holds a blank or a control character");
    return true;
}

bool layoutUdf(const UdfDefinition& definition, UdfLayout& layout, UdfError& err) {
    layout = UdfLayout();
    if (!checkUdfName(definition.name, 0, 0, err)) return false;
    const std::vector<UdfLayoutSymbol> declared = declaredSymbols(definition);
    if (!checkDeclarations(declared, err)) return false;
    RateSurvey survey;
    if (!surveyRate(definition.rate, declared, survey, err)) return false;
    layout.name = definition.name;
    layout.symbols = symbolTable(declared, survey.firstUse);
    layout.numbers = survey.numbers;
    layout.nconstants = static_cast<int>(definition.constants.size());
    layout.nsubstrates = static_cast<int>(definition.substrates.size());
    layout.nproducts = static_cast<int>(definition.products.size());
    layout.nmodifiers = static_cast<int>(definition.modifiers.size());
    NodeNumbering(layout).run(definition.rate);
    return true;
}

// Whole numbers below 1e9 are written as integers (every such float prints
// exactly); other values with the fewest significant digits that read back.
std::string udfLiteralText(float value) {
    char text[40];
    if (value == std::floor(value) && std::fabs(value) < 1e9f) {
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
        return text;
    }
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

const char* udfRoleWord(int role) { return role >= 0 && role <= 3 ? ROLE_WORDS[role] : "?"; }
