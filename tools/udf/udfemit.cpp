// Writing a laid-out rate law: the definition block the loader reads, and a
// readable listing of the same tree for checking.

#include <string>

#include "tools/udf/udflayout.h"

using namespace enzolt;

namespace {

const char* functionName(uint8_t code) {
    switch (code) {
        case 'e': return "exp";
        case 'l': return "ln";
        case 'L': return "log10";
        case 'S': return "sin";
        case 'C': return "cos";
        default: return "?";
    }
}

std::string nodeFields(const ExprNode& n) {
    return std::string(1, n.kind) + " " + std::to_string(n.op) + " " + std::to_string(n.left) + " " +
           std::to_string(n.right);
}

// Precedence of a node as the expression syntax sees it: 1 sum, 2 product,
// 3 sign, 4 power, 5 number, symbol or function call.
int precedence(const ExprNode& n) {
    if (n.kind == 'O') return n.op == '+' || n.op == '-' ? 1 : n.op == '^' ? 4 : 2;
    if (n.kind == 'F' && n.op == '-') return 3;
    return 5;
}

class TreeText {
  public:
    explicit TreeText(const UdfLayout& layout) : l_(layout) {}

    std::string leaf(const ExprNode& n) const {
        if (n.kind == 'N') return udfLiteralText(l_.numbers[n.op]);
        return l_.symbols[n.op].name;
    }

    // Meaning of node i in words.
    std::string meaning(size_t i) const {
        const ExprNode& n = l_.nodes[i];
        const std::string a = "node " + std::to_string(n.left), b = "node " + std::to_string(n.right);
        if (n.kind == 'N') return "literal " + std::to_string(n.op) + " = " + leaf(n);
        if (n.kind == 'I') return "symbol " + std::to_string(n.op) + " = " + leaf(n);
        if (i == 0) return "root: " + a;
        if (n.kind == 'F') return n.op == '-' ? "-" + a : std::string(functionName(n.op)) + "(" + a + ")";
        return a + " " + static_cast<char>(n.op) + " " + b;
    }

    // The expression of node i with the parentheses the syntax needs.
    std::string expression(int i) const {
        const ExprNode& n = l_.nodes[i];
        if (n.kind == 'N' || n.kind == 'I') return leaf(n);
        if (n.kind == 'F' && n.op == '-') return "-" + operand(n.left, precedence(l_.nodes[n.left]) < 3);
        if (n.kind == 'F') return std::string(functionName(n.op)) + "(" + expression(n.left) + ")";
        const int p = precedence(n), pl = precedence(l_.nodes[n.left]), pr = precedence(l_.nodes[n.right]);
        const bool power = n.op == '^';
        const std::string left = operand(n.left, power ? pl <= p : pl < p);
        const std::string right = operand(n.right, power ? pr < 3 : pr <= p);
        if (p == 1) return left + " " + static_cast<char>(n.op) + " " + right;
        return left + static_cast<char>(n.op) + right;
    }

    // Indented tree below node i; prefix carries the branch lines of the parents.
    void tree(int i, const std::string& prefix, bool last, bool top, std::string& out) const {
        const ExprNode& n = l_.nodes[i];
        std::string label = std::to_string(i) + " ";
        if (n.kind == 'N' || n.kind == 'I')
            label += leaf(n);
        else if (n.kind == 'F')
            label += n.op == '-' ? "-" : functionName(n.op);
        else
            label += static_cast<char>(n.op);
        out += "  " + prefix + (top ? "" : last ? "`-- " : "|-- ") + label + "\n";
        const std::string inner = top ? prefix : prefix + (last ? "    " : "|   ");
        if (n.kind == 'F') tree(n.left, inner, true, false, out);
        if (n.kind == 'O') {
            tree(n.left, inner, false, false, out);
            tree(n.right, inner, true, false, out);
        }
    }

  private:
    const UdfLayout& l_;

    std::string operand(int i, bool parenthesise) const {
        return parenthesise ? "(" + expression(i) + ")" : expression(i);
    }
};

std::string plural(int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace

// Steps: lay the tree out; the form feed and the name line; the counts line;
// the nodes, each followed by a comma; one line per symbol; one per literal.
bool emitUdfBlock(const UdfDefinition& definition, std::string& block, UdfError& err) {
    UdfLayout l;
    if (!layoutUdf(definition, l, err)) return false;
    block = "\f" + l.name + "\n";
    const int counts[] = {static_cast<int>(l.nodes.size()),
                          static_cast<int>(l.symbols.size()),
                          static_cast<int>(l.numbers.size()),
                          l.nconstants,
                          l.nsubstrates,
                          l.nproducts,
                          l.nmodifiers,
                          0};
    for (int k = 0; k < 8; ++k) block += std::to_string(counts[k]) + (k == 7 ? "\n" : " ");
    for (const ExprNode& n : l.nodes) block += nodeFields(n) + ",";
    block += "\n";
    for (const UdfLayoutSymbol& s : l.symbols) block += std::to_string(s.role) + " " + s.name + "\n";
    for (float v : l.numbers) block += udfLiteralText(v) + "\n";
    return true;
}

// Steps: lay the tree out (or report why not); counts; symbol table with
// roles; literals; node list with meanings; indented tree; the expression
// written back from the nodes.
std::string describeUdfTree(const UdfDefinition& definition) {
    UdfLayout l;
    UdfError err;
    if (!layoutUdf(definition, l, err)) return "cannot compile: " + err.message + "\n";
    const TreeText text(l);
    std::string out = "function: " + l.name + "\n";
    out += "counts: " + plural(static_cast<int>(l.nodes.size()), "node") + ", " +
           plural(static_cast<int>(l.symbols.size()), "symbol") + ", " +
           plural(static_cast<int>(l.numbers.size()), "literal") + "; " + plural(l.nconstants, "constant") + ", " +
           plural(l.nsubstrates, "substrate") + ", " + plural(l.nproducts, "product") + ", " +
           plural(l.nmodifiers, "modifier") + "\n";
    out += "symbols:\n";
    for (size_t i = 0; i < l.symbols.size(); ++i) {
        std::string name = l.symbols[i].name;
        name.resize(9, ' ');
        bool used = false;
        for (const ExprNode& n : l.nodes) used = used || (n.kind == 'I' && n.op == i);
        out += "  " + std::to_string(i) + (i < 10 ? "   " : "  ") + name + udfRoleWord(l.symbols[i].role) + " " +
               std::to_string(l.symbols[i].index) + (used ? "" : " (not used by the rate)") + "\n";
    }
    out += "literals:\n";
    if (l.numbers.empty()) out += "  (none)\n";
    for (size_t i = 0; i < l.numbers.size(); ++i)
        out += "  " + std::to_string(i) + (i < 10 ? "   " : "  ") + udfLiteralText(l.numbers[i]) + "\n";
    out += "nodes:\n";
    for (size_t i = 0; i < l.nodes.size(); ++i) {
        std::string fields = nodeFields(l.nodes[i]);
        fields.resize(14, ' ');
        out += "  " + std::to_string(i) +
               std::string(i < 10    ? 3
                           : i < 100 ? 2
                                     : 1,
                           ' ') +
               fields + text.meaning(i) + "\n";
    }
    out += "tree:\n";
    text.tree(l.nodes[0].left, "", true, true, out);
    out += "rate: " + text.expression(l.nodes[0].left) + "\n";
    return out;
}
