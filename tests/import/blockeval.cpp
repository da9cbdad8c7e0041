/*
 * Parses the text of one block into a flat node array, symbol tables and literals, then walks the
 * tree recursively to get a number. Nodes link to each other by array index, and symbols resolve
 * to positions in the caller's two value vectors. Malformed text, bad links and missing values all
 * end in ok = false with a result of 0.
 */
#include "import/blockeval.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

struct Node {
    char kind = 0;
    int op = 0, left = 0, right = 0;
};

struct Block {
    std::vector<Node> nodes;
    std::vector<int> role, position;  // per symbol
    std::vector<double> numbers;
};

// Layout: form feed, name line; counts "nnodes nsymbols nnumbers nconstants
// nsubstrates nproducts nmodifiers spare"; nodes "K op left right," on one
// line; "role name" per symbol; one literal per line.
bool readBlock(const std::string& text, Block& b) {
    if (text.empty() || text[0] != '\f') return false;
    std::istringstream in(text.substr(1));
    std::string line;
    std::getline(in, line);
    int counts[8] = {};
    for (int& c : counts)
        if (!(in >> c)) return false;
    // The first call consumes the rest of the counts line; the second reads the node line.
    std::getline(in, line);
    std::getline(in, line);
    const char* p = line.c_str();
    for (int i = 0; i < counts[0]; ++i) {
        Node n;
        int used = 0;
        // %n is not counted in the return value, so a missing comma still gives 4 and shows only
        // as used == 0.
        if (std::sscanf(p, "%c %d %d %d,%n", &n.kind, &n.op, &n.left, &n.right, &used) != 4 || used == 0) return false;
        p += used;
        b.nodes.push_back(n);
    }
    // With 2 substrates and 1 product this is {0, 0, 2, 3}: the first modifier is participant 3.
    int next[4] = {0, 0, counts[4], counts[4] + counts[5]};  // constants, substrates, products, modifiers
    for (int i = 0; i < counts[1]; ++i) {
        int role = -1;
        std::string name;
        if (!(in >> role >> name) || role < 0 || role > 3) return false;
        b.role.push_back(role);
        b.position.push_back(next[role]++);
    }
    for (int i = 0; i < counts[2]; ++i) {
        // Literals are rounded to single precision before widening, so 0.1 evaluates as about
        // 0.1000000015.
        float v = 0.0f;
        if (!(in >> v)) return false;
        b.numbers.push_back(v);
    }
    return true;
}

double evaluate(const Block& b, int i, const std::vector<double>& x, const std::vector<double>& k, bool& ok,
                int depth) {
    // A unary node linked to itself would recurse forever without the depth limit. ok is only ever
    // cleared here, so a failure deep in the tree survives to the caller.
    if (i < 0 || i >= static_cast<int>(b.nodes.size()) || depth > 300) {
        ok = false;
        return 0.0;
    }
    const Node& n = b.nodes[static_cast<size_t>(i)];
    auto arg = [&](int j) { return evaluate(b, j, x, k, ok, depth + 1); };
    // For operators and functions op is a character code: "O 42 1 2," multiplies nodes 1 and 2.
    switch (n.kind) {
        case 'N': return b.numbers.at(static_cast<size_t>(n.op));
        case 'I': {
            // A negative op becomes a huge index, which at() rejects by throwing. role and
            // position grow together, so the check on role covers both.
            size_t s = static_cast<size_t>(n.op);
            return b.role.at(s) == 0 ? k.at(static_cast<size_t>(b.position[s]))
                                     : x.at(static_cast<size_t>(b.position[s]));
        }
        case 'F':
            switch (n.op) {
                case '+': return arg(n.left);
                case '-': return -arg(n.left);
                case 'C': return std::cos(arg(n.left));
                case 'L': return std::log10(arg(n.left));
                case 'S': return std::sin(arg(n.left));
                case 'e': return std::exp(arg(n.left));
                case 'l': return std::log(arg(n.left));
            }
            break;
        case 'O':
            switch (n.op) {
                case '*': return arg(n.left) * arg(n.right);
                case '+': return arg(n.left) + arg(n.right);
                case '-': return arg(n.left) - arg(n.right);
                case '/': return arg(n.left) / arg(n.right);
                case '^': return std::pow(arg(n.left), arg(n.right));
            }
            break;
    }
    ok = false;
    return 0.0;
}

}  // namespace

double evaluateBlock(const std::string& block, const std::vector<double>& participants,
                     const std::vector<double>& constants, bool& ok) {
    Block b;
    ok = readBlock(block, b) && !b.nodes.empty();
    if (!ok) return 0.0;
    try {
        // Node 0 is not evaluated itself; its left link gives the root of the expression.
        return evaluate(b, b.nodes[0].left, participants, constants, ok, 0);
    } catch (const std::out_of_range&) {
        ok = false;
        return 0.0;
    }
}
