#include "model/userfunction_parse.h"

#include <array>
#include <cstring>

#include "model/model.h"
#include "model/textscan.h"

namespace enzolt {

namespace {

constexpr int PARSE_FAILED = 9;

bool isFunctionCode(int c) { return c == '+' || c == '-' || c == 'C' || c == 'L' || c == 'S' || c == 'e' || c == 'l'; }

bool isOperatorCode(int c) { return c == '*' || c == '+' || c == '-' || c == '/' || c == '^'; }

// Child indices of node i (-1 when the node has none in that place).
void children(const UserFunction& f, int i, int& a, int& b) {
    const ExprNode& n = f.nodes[static_cast<std::size_t>(i)];
    a = (n.kind == 'F' || n.kind == 'O') ? n.left : -1;
    b = (n.kind == 'O') ? n.right : -1;
}

// Every node well formed: a known kind, its code in the table, every child,
// symbol and literal index within its count; the root within the nodes.
bool nodesValid(const UserFunction& f) {
    if (f.nnodes < 1 || f.nodes[0].left >= f.nnodes) return false;
    for (int i = 0; i < f.nnodes; ++i) {
        const ExprNode& n = f.nodes[static_cast<std::size_t>(i)];
        switch (n.kind) {
            case 'N':
                if (n.op >= f.nnumbers) return false;
                break;
            case 'I':
                if (n.op >= f.nsymbols) return false;
                break;
            case 'F':
                if (!isFunctionCode(n.op) || n.left >= f.nnodes) return false;
                break;
            case 'O':
                if (!isOperatorCode(n.op) || n.left >= f.nnodes || n.right >= f.nnodes) return false;
                break;
            default: return false;
        }
    }
    return true;
}

// No node can reach itself: depth-first search over the child links with an
// explicit stack (state 0 unvisited, 1 on the current path, 2 finished).
bool acyclic(const UserFunction& f) {
    struct Frame {
        int node;
        int next;  // 0: left child next, 1: right child next, 2: done
    };
    std::array<uint8_t, UDF_MAXNODES> state{};
    std::array<Frame, UDF_MAXNODES> stack{};
    for (int start = 0; start < f.nnodes; ++start) {
        if (state[static_cast<std::size_t>(start)] != 0) continue;
        std::size_t depth = 0;
        stack[depth++] = {start, 0};
        state[static_cast<std::size_t>(start)] = 1;
        while (depth > 0) {
            Frame& top = stack[depth - 1];
            int a, b;
            children(f, top.node, a, b);
            if (top.next == 2) {
                state[static_cast<std::size_t>(top.node)] = 2;
                --depth;
                continue;
            }
            const int child = top.next == 0 ? a : b;
            ++top.next;
            if (child < 0) continue;
            const uint8_t cs = state[static_cast<std::size_t>(child)];
            if (cs == 1) return false;
            if (cs == 0) {
                state[static_cast<std::size_t>(child)] = 1;
                stack[depth++] = {child, 0};
            }
        }
    }
    return true;
}

// The counts on the counts line agree with the roles of the symbols (0..3).
bool rolesAgree(const UserFunction& f) {
    int count[4] = {0, 0, 0, 0};
    for (int i = 0; i < f.nsymbols; ++i) {
        const int role = f.symbols[static_cast<std::size_t>(i)].role;
        if (role < 0 || role > 3) return false;
        ++count[role];
    }
    return count[0] == f.nconstants && count[1] == f.nsubstrates && count[2] == f.nproducts && count[3] == f.nmodifiers;
}

// Reads an integer at p; p is left at its first character (after white space).
bool readCount(LoadTrace& trace, const std::string& text, std::size_t& p, int16_t& value) {
    p = skipWhite(text, p);
    std::size_t r = p;
    return readInt16(trace.numbers, text, r, value);
}

bool isByte(int16_t v) { return v >= 0 && v <= 255; }

}  // namespace

// <name of the function, up to 63 characters>
// <nnodes> <nsymbols> <nnumbers> <nconstants> <nsubstrates> <nproducts> <nmodifiers> <spare>
// <kind> <op> <left> <right>,<kind> <op> <left> <right>,...   (nnodes nodes, each ended by a comma)
// <role> <symbol name>      (nsymbols lines)
// <literal>                 (nnumbers lines)
//
// Steps: name line; counts line (each count after the next blank); node
// line; symbol lines; literal lines; then the checks of limits, indices,
// codes, roles and of the tree; hand back the read position.
int parseUserFunction(Model& model, LoadTrace& trace, std::string& text, std::size_t start, std::size_t& position) {
    UserFunction& f = model.udf_work;

    std::size_t lf;
    if (!findChar(text, start, '\n', lf)) return PARSE_FAILED;
    std::string name = restOfLine(text, start, UDF_NAME_LEN);
    f.name.fill('\0');
    std::memcpy(f.name.data(), name.data(), name.size());
    text[lf] = '\0';

    std::size_t p = lf + 1;
    std::array<int16_t, 8> counts{};
    if (!readCount(trace, text, p, counts[0])) return PARSE_FAILED;
    for (std::size_t c = 1; c < counts.size(); ++c) {
        std::size_t blank;
        if (!findChar(text, p + 1, ' ', blank)) return PARSE_FAILED;
        p = blank + 1;
        if (!readCount(trace, text, p, counts[c])) return PARSE_FAILED;
    }
    f.nnodes = counts[0];
    f.nsymbols = counts[1];
    f.nnumbers = counts[2];
    f.nconstants = counts[3];
    f.nsubstrates = counts[4];
    f.nproducts = counts[5];
    f.nmodifiers = counts[6];
    f.spare = counts[7];
    if (f.nnodes < 0 || f.nnodes > UDF_MAXNODES || f.nsymbols < 0 || f.nsymbols > UDF_MAXSYMBOLS || f.nnumbers < 0 ||
        f.nnumbers > UDF_MAXNUMBERS)
        return PARSE_FAILED;

    if (!nextLine(text, p)) return PARSE_FAILED;
    for (int i = 0; i < f.nnodes; ++i) {
        ExprNode& n = f.nodes[static_cast<std::size_t>(i)];
        const char kind = charAt(text, p);
        std::size_t r = p + 1;
        int16_t op, left, right;
        if (kind == '\0' || !readInt16(trace.numbers, text, r, op) || !readInt16(trace.numbers, text, r, left) ||
            !readInt16(trace.numbers, text, r, right))
            return PARSE_FAILED;
        if (!isByte(op) || !isByte(left) || !isByte(right)) return PARSE_FAILED;
        n.kind = kind;
        n.op = static_cast<uint8_t>(op);
        n.left = static_cast<uint8_t>(left);
        n.right = static_cast<uint8_t>(right);
        std::size_t comma;
        if (!findChar(text, p, ',', comma)) return PARSE_FAILED;
        p = comma + 1;
    }

    for (int i = 0; i < f.nsymbols; ++i) {
        UserSymbol& sym = f.symbols[static_cast<std::size_t>(i)];
        if (!nextLine(text, p)) return PARSE_FAILED;
        std::size_t r = p;
        int16_t role;
        std::string word;
        if (!readInt16(trace.numbers, text, r, role) || !readWord(text, r, UDF_SYMBOL_LEN, word)) return PARSE_FAILED;
        if (role < 0 || role > 3) return PARSE_FAILED;
        sym.name.fill('\0');
        std::memcpy(sym.name.data(), word.data(), word.size());
        sym.role = static_cast<int8_t>(role);
    }

    for (int i = 0; i < f.nnumbers; ++i) {
        if (!nextLine(text, p)) return PARSE_FAILED;
        std::size_t r = p;
        if (!readFloat(trace.numbers, text, r, f.numbers[static_cast<std::size_t>(i)])) return PARSE_FAILED;
    }

    if (!nodesValid(f) || !rolesAgree(f) || !acyclic(f)) return PARSE_FAILED;
    position = p;
    return 0;
}

}  // namespace enzolt
