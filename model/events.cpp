// The events section: lines, names, expressions compiled into node tables,
// and the evaluation of those tables through a function table.
//
//   [events 1]
//   event <name> [priority P] [delay D] [at-execution] [transient] [fire-at-start]
//     when <trigger>
//     set <target> = <value>        (one or more)
//   end

#include "model/events.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/errorcodes.h"
#include "model/infix.h"
#include "model/loadtrace.h"
#include "model/model.h"
#include "model/textscan.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

// ---- evaluation

enum Code : uint8_t {
    // These values index NODE_FUNCTIONS, so a code inserted here needs its function at the same
    // position there; otherwise the nodes that follow would run the wrong operation.
    C_NUM,
    C_TIME,
    C_MET,
    C_CONST,
    C_NEG,
    C_NOT,
    C_ADD,
    C_SUB,
    C_MUL,
    C_DIV,
    C_POW,
    // C_LT to C_NE stay adjacent and in this order: collectLeaves recognises a comparison by this
    // range, and eventLeafTruth subtracts C_LT to index LEAF_TRUTH. C_GE, for example, gives 14 -
    // 11 = 3, the entry gGreaterEqual.
    C_LT,
    C_GT,
    C_LE,
    C_GE,
    C_EQ,
    C_NE,
    C_AND,
    C_OR,
    C_EXP,
    C_LN,
    C_LOG10,
    C_SIN,
    C_COS,
    NCODES
};

using NodeFn = double (*)(const std::vector<EventNode>&, const EventNode&, const EventPoint&);

double arg(const std::vector<EventNode>& ns, int i, const EventPoint& p) { return evaluateEventNode(ns, i, p); }
double truth(bool b) { return b ? 1.0 : 0.0; }

template <double (*F)(double)>
double unary(const std::vector<EventNode>& ns, const EventNode& n, const EventPoint& p) {
    return F(arg(ns, n.a, p));
}
template <double (*F)(double, double)>
double binary(const std::vector<EventNode>& ns, const EventNode& n, const EventPoint& p) {
    // Both operands are evaluated before F is called, so "and" and "or" do not short-circuit: in
    // "S > 0 and 1 / S > 2" the division takes place even when S is 0.
    return F(arg(ns, n.a, p), arg(ns, n.b, p));
}

double fnNum(const std::vector<EventNode>&, const EventNode& n, const EventPoint&) { return n.value; }
double fnTime(const std::vector<EventNode>&, const EventNode&, const EventPoint& p) { return p.t; }
// n.met already carries the +1 added by Compiler::symbol, so it indexes the 1-based array
// directly.
double fnMet(const std::vector<EventNode>&, const EventNode& n, const EventPoint& p) { return p.conc[n.met]; }
// Reads through the pointer at evaluation time, so a constant that an event has changed is seen at
// the next evaluation without compiling again.
double fnConst(const std::vector<EventNode>&, const EventNode& n, const EventPoint&) { return *n.ref; }
double opNeg(double a) { return -a; }
double opLnot(double a) { return truth(a == 0.0); }
double opAdd(double a, double b) { return a + b; }
double opSub(double a, double b) { return a - b; }
double opMul(double a, double b) { return a * b; }
double opDiv(double a, double b) { return a / b; }
double opPow(double a, double b) { return std::pow(a, b); }
double opLt(double a, double b) { return truth(a < b); }
double opGt(double a, double b) { return truth(a > b); }
double opLe(double a, double b) { return truth(a <= b); }
double opGe(double a, double b) { return truth(a >= b); }
double opEq(double a, double b) { return truth(a == b); }
double opNe(double a, double b) { return truth(a != b); }
double opLand(double a, double b) { return truth(a != 0.0 && b != 0.0); }
double opLor(double a, double b) { return truth(a != 0.0 || b != 0.0); }
double opExp(double a) { return std::exp(a); }
double opLn(double a) { return std::log(a); }
double opLog10(double a) { return std::log10(a); }
double opSin(double a) { return std::sin(a); }
double opCos(double a) { return std::cos(a); }

const std::array<NodeFn, NCODES> NODE_FUNCTIONS = {
    fnNum,         fnTime,        fnMet,         fnConst,        unary<opNeg>,  unary<opLnot>,
    binary<opAdd>, binary<opSub>, binary<opMul>, binary<opDiv>,  binary<opPow>, binary<opLt>,
    binary<opGt>,  binary<opLe>,  binary<opGe>,  binary<opEq>,   binary<opNe>,  binary<opLand>,
    binary<opLor>, unary<opExp>,  unary<opLn>,   unary<opLog10>, unary<opSin>,  unary<opCos>};

// Truth of a comparison from its leaf function (left minus right), by code
// from C_LT on.
bool gLess(double g) { return g < 0.0; }
bool gGreater(double g) { return g > 0.0; }
bool gLessEqual(double g) { return g <= 0.0; }
bool gGreaterEqual(double g) { return g >= 0.0; }
bool gEqual(double g) { return g == 0.0; }
bool gNotEqual(double g) { return g != 0.0; }
const std::array<bool (*)(double), 6> LEAF_TRUTH = {gLess, gGreater, gLessEqual, gGreaterEqual, gEqual, gNotEqual};

// ---- compiling a tree

struct BinaryCode {
    char op;
    Code code;
};
constexpr std::array<BinaryCode, 13> BINARY_CODES = {{{'+', C_ADD},
                                                      {'-', C_SUB},
                                                      {'*', C_MUL},
                                                      {'/', C_DIV},
                                                      {'^', C_POW},
                                                      {OP_LESS, C_LT},
                                                      {OP_GREATER, C_GT},
                                                      {OP_LESS_EQUAL, C_LE},
                                                      {OP_GREATER_EQUAL, C_GE},
                                                      {OP_EQUAL, C_EQ},
                                                      {OP_NOT_EQUAL, C_NE},
                                                      {OP_AND, C_AND},
                                                      {OP_OR, C_OR}}};

Code binaryCode(char op) {
    for (const BinaryCode& b : BINARY_CODES)
        if (b.op == op) return b.code;
    // Not reached for a parsed tree: the operators that the parser passes to combine all stand in
    // BINARY_CODES. An operator added to the parser without an entry there would silently become
    // an addition.
    return C_ADD;
}

Code callCode(const std::string& f) {
    if (f == "exp") return C_EXP;
    if (f == "ln") return C_LN;
    if (f == "log10") return C_LOG10;
    if (f == "sin") return C_SIN;
    // Stands for "cos", the one name left: the parser rejects a call of a function that
    // isInfixFunctionName does not list.
    return C_COS;
}

// What a name in an expression refers to.
struct NameRef {
    enum Kind { None, Time, Metabolite, Constant } kind = None;
    int met = -1;
    double* constant = nullptr;
};

int metaboliteNamed(Model& model, const std::string& name) {
    for (int m = 0; m < model.nmetab; ++m)
        if (model.metname[Idx(m)] == name) return m;
    return -1;
}

// "step:constant": the constant of the step at that position, by the names
// of its kinetic type.
double* constantNamed(Model& model, const std::string& name) {
    // Splits at the last colon, so a step name may itself contain colons: "a:b:Vm" is constant
    // "Vm" of step "a:b".
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) return nullptr;
    const std::string step = name.substr(0, colon), constant = name.substr(colon + 1);
    for (int s = 0; s < model.nsteps; ++s) {
        if (model.stepname[Idx(s)] != step) continue;
        const int t = model.ktype[Idx(s)];
        if (t < 0 || t >= static_cast<int>(model.ktype_table.size())) return nullptr;
        const KineticType& type = model.ktype_table[Idx(t)];
        // The result is an address inside this step's constants. Nodes and assignments keep it, so
        // that storage must stay in place for as long as the section is used.
        for (int j = 0; j < type.nconstants; ++j)
            if (constant == constantName(type, j)) return model.kconst[Idx(s)] + j;
        // The first step with this name decides; a later step of the same name is not tried when
        // the constant is missing here.
        return nullptr;
    }
    return nullptr;
}

NameRef resolve(Model& model, const std::string& name) {
    NameRef r;
    // The order of the tests settles clashes: "time" is taken before a metabolite of that name,
    // and a metabolite before a constant.
    if (name == "time") {
        r.kind = NameRef::Time;
    } else if ((r.met = metaboliteNamed(model, name)) >= 0) {
        r.kind = NameRef::Metabolite;
    } else if ((r.constant = constantNamed(model, name)) != nullptr) {
        r.kind = NameRef::Constant;
    }
    return r;
}

// Whether metabolite position m changes while the steps run.
bool changesInTime(Model& model, int m) {
    // Positions from nint on are taken as not changed by the steps; below it, one nonzero entry in
    // the row of stoi_an is enough.
    if (m >= model.nint) return false;
    for (int s = 0; s < model.nsteps; ++s)
        if (model.stoi_an[Idx(m)][Idx(s)] != 0) return true;
    return false;
}

// Turns an expression tree into nodes, operands first, so an operand has a lower index than its
// parent and the root comes last. With an empty table, "time > 5" gives node 0 for time, node 1
// for 5 and node 2 for C_GT with a = 0 and b = 1; compile returns 2. Nodes appended before a
// failure stay in the table.
struct Compiler {
    Model& model;
    EventSection& section;
    std::string error;  // the name that is not known, empty when none
    int errorLine = 0, errorColumn = 0;

    int add(const EventNode& n) {
        section.nodes.push_back(n);
        return static_cast<int>(section.nodes.size()) - 1;
    }

    // The node table of e; -1 when a name is not known.
    int compile(const Expr& e) {
        EventNode n;
        switch (e.kind) {
            case Expr::Number:
                n.code = C_NUM;
                n.value = e.value;
                return add(n);
            case Expr::Symbol: return symbol(e);
            case Expr::Unary: {
                const int a = compile(e.args[0]);
                // A unary plus adds no node and hands on its operand's index; a failed operand
                // leaves by the same return.
                if (a < 0 || e.op == '+') return a;
                n.code = e.op == OP_NOT ? C_NOT : C_NEG;
                n.a = a;
                return add(n);
            }
            case Expr::Call: {
                const int a = compile(e.args[0]);
                if (a < 0) return a;
                n.code = callCode(e.name);
                n.a = a;
                return add(n);
            }
            case Expr::Binary: {
                const int a = compile(e.args[0]);
                // The right side is skipped after a failure on the left, so error keeps the first
                // unknown name in reading order.
                const int b = a < 0 ? -1 : compile(e.args[1]);
                if (b < 0) return -1;
                n.code = binaryCode(e.op);
                n.a = a;
                n.b = b;
                return add(n);
            }
        }
        return -1;
    }

    int symbol(const Expr& e) {
        const NameRef r = resolve(model, e.name);
        EventNode n;
        switch (r.kind) {
            case NameRef::Time: n.code = C_TIME; return add(n);
            case NameRef::Metabolite:
                n.code = C_MET;
                n.met = static_cast<int16_t>(r.met + 1);
                return add(n);
            case NameRef::Constant:
                n.code = C_CONST;
                n.ref = r.constant;
                return add(n);
            case NameRef::None: break;
        }
        error = e.name;
        errorLine = e.line;
        errorColumn = e.column;
        return -1;
    }
};

// Whether the tree at node n refers to time or to a metabolite that the steps change.
bool varies(Model& model, const std::vector<EventNode>& ns, int n) {
    const EventNode& e = ns[Idx(n)];
    if (e.code == C_TIME) return true;
    if (e.code == C_MET) return changesInTime(model, e.met - 1);
    // Literals and kinetic constants have no operands (a and b are -1) and so give false: "S > 5"
    // varies only if S does.
    return (e.a >= 0 && varies(model, ns, e.a)) || (e.b >= 0 && varies(model, ns, e.b));
}

// Walks down through the logical operators and stops at the outermost comparison of each branch.
// "a < 1 or b > 2" gives two leaves, while "(a < 1) == (b > 2)" gives one, for the ==.
void collectLeaves(Model& model, EventSection& s, int n, int event) {
    const EventNode e = s.nodes[Idx(n)];
    if (e.code >= C_LT && e.code <= C_NE) {
        s.leaves.push_back(EventLeaf{n, event, varies(model, s.nodes, n)});
        return;
    }
    if (e.a >= 0) collectLeaves(model, s, e.a, event);
    if (e.b >= 0) collectLeaves(model, s, e.b, event);
}

// ---- reading the lines

// One line of the section: where it starts, its words and where each starts.
struct SectionLine {
    std::size_t start = 0, end = 0;  // end: the LF, or the end of the text
    std::string text;                // without a CR before the LF
};

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && isBlankChar(s[a])) ++a;
    while (b > a && (isBlankChar(s[b - 1]) || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// The line starting at p (false at the end of the text).
bool lineAt(const std::string& text, std::size_t p, SectionLine& line) {
    if (p >= text.size() || text[p] == '\0') return false;
    line.start = p;
    line.end = lineEnd(text, p);
    line.text = text.substr(p, line.end - p);
    // The CR leaves the text but line.end still points at the LF, so afterLine steps over both.
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    return true;
}

// For a last line without LF this is one past the size of the text, which lineAt answers with
// false.
std::size_t afterLine(const SectionLine& l) { return l.end + 1; }

// Reads the section with one event open at a time: read hands each meaningful line to line, which
// passes it to event, when or set. An event is checked for completeness when the next one starts
// or at "end". Positions given to failAt are offsets in the whole text, so the untrimmed line
// travels along with the trimmed one.
class SectionReader {
  public:
    SectionReader(Model& m, LoadTrace& t, const std::string& text, EventSection& section)
        : model(m), trace(t), text_(text), s_(section) {}

    // Reads the lines after the header line h up to "end".
    bool read(const SectionLine& header) {
        SectionLine l;
        std::size_t p = afterLine(header);
        while (lineAt(text_, p, l)) {
            if (!formFeed(l)) return false;
            const std::string t = trimmed(l.text);
            if (t == "end") return finishEvent();
            if (!t.empty() && t[0] != '#' && !line(l, t)) return false;
            p = afterLine(l);
        }
        return failAt(text_.size(), "the events section has no \"end\" line: the file ends",
                      "close the section with a line holding only end");
    }

  private:
    Model& model;
    LoadTrace& trace;
    const std::string& text_;
    EventSection& s_;
    // Points into s_.events, whose elements may move on push_back, so event sets it again after
    // each push. Null until the first event line.
    EventDefinition* current_ = nullptr;
    // A separate flag is needed because 0, the default of EventDefinition::trigger, is also a
    // valid node index.
    bool hasTrigger_ = false;

    bool failAt(std::size_t at, std::string what, std::string hint = {}) {
        traceFail(
            trace, at, [&] { return what; }, [&] { return hint; });
        return false;
    }

    std::string where() const { return current_ != nullptr ? "event " + current_->name + ": " : std::string(); }

    bool formFeed(const SectionLine& l) {
        const std::size_t ff = l.text.find('\f');
        if (ff == std::string::npos) return true;
        return failAt(l.start + ff, "a form feed inside the events section",
                      "definition blocks stand before the parameter section");
    }

    // Position of the first non-blank character of l at or after offset.
    std::size_t column(const SectionLine& l, std::size_t offset) const {
        while (offset < l.text.size() && isBlankChar(l.text[offset])) ++offset;
        return l.start + offset;
    }

    bool line(const SectionLine& l, const std::string& t) {
        std::size_t k = 0;
        while (k < t.size() && !isBlankChar(t[k])) ++k;
        const std::string word = t.substr(0, k);
        // Offset just after the first word in the untrimmed line. Only blanks stand before that
        // word, so find hits the word itself: "  set k = 2" gives 2 + 3 = 5.
        const std::size_t rest = l.text.find(word) + word.size();
        if (word == "event") return event(l, rest);
        // After this test, when and set may use current_ without looking for null.
        if (current_ == nullptr)
            return failAt(column(l, 0), "\"" + word + "\" before the first event line",
                          "each event starts with a line: event <name>");
        if (word == "when") return when(l, rest);
        if (word == "set") return set(l, rest);
        return failAt(column(l, 0), where() + "unknown line \"" + word + "\"",
                      "the lines of an event are when, set, the next event or end");
    }

    // The end of the event being read: it needs a trigger and an assignment.
    bool finishEvent() {
        // No event is open: a section that goes straight to "end" is accepted, and the first event
        // line has nothing before it to check.
        if (current_ == nullptr) return true;
        const std::size_t at = current_->line;
        if (!hasTrigger_) return failAt(at, where() + "no when line", "each event has one trigger: when <condition>");
        if (current_->sets.empty())
            return failAt(at, where() + "no set line", "each event assigns at least one value: set <name> = <value>");
        return true;
    }

    bool number(const std::string& w, double& v) {
        // strtod would leave end at the terminator of an empty word, which would then pass as 0.
        if (w.empty()) return false;
        char* end = nullptr;
        v = std::strtod(w.c_str(), &end);
        // The whole word must be consumed and the value finite: "5s", "inf" and "1e999" are
        // refused.
        return *end == '\0' && std::isfinite(v);
    }

    bool event(const SectionLine& l, std::size_t rest) {
        if (!finishEvent()) return false;
        std::vector<std::pair<std::string, std::size_t>> words;
        for (std::size_t i = rest; i < l.text.size();) {
            while (i < l.text.size() && isBlankChar(l.text[i])) ++i;
            std::size_t j = i;
            while (j < l.text.size() && !isBlankChar(l.text[j])) ++j;
            if (j > i) words.emplace_back(l.text.substr(i, j - i), l.start + i);
            i = j;
        }
        if (words.empty()) return failAt(column(l, 0), "an event line without a name", "event <name> [options]");
        // Built apart and appended after its options are read, so a bad option leaves no half-read
        // event in the section.
        EventDefinition e;
        e.name = words[0].first;
        e.line = l.start;
        for (const EventDefinition& d : s_.events)
            if (d.name == e.name) return failAt(words[0].second, "event " + e.name + " is defined twice");
        for (std::size_t i = 1; i < words.size(); ++i)
            if (!option(e, words, i)) return false;
        s_.events.push_back(e);
        current_ = &s_.events.back();
        hasTrigger_ = false;
        return true;
    }

    bool option(EventDefinition& e, const std::vector<std::pair<std::string, std::size_t>>& w, std::size_t& i) {
        const std::string& o = w[i].first;
        const std::string what = "event " + e.name + ": ";
        bool* flag = o == "at-execution"    ? &e.atExecution
                     : o == "transient"     ? &e.transient
                     : o == "fire-at-start" ? &e.fireAtStart
                                            : nullptr;
        if (flag != nullptr) {
            *flag = true;
            return true;
        }
        if (o != "priority" && o != "delay")
            return failAt(w[i].second, what + "unknown option \"" + o + "\"",
                          "the options are priority P, delay D, at-execution, transient and fire-at-start");
        double v = 0.0;
        if (i + 1 >= w.size() || !number(w[i + 1].first, v))
            return failAt(i + 1 < w.size() ? w[i + 1].second : w[i].second, what + o + " needs a number");
        if (o == "delay" && v < 0.0) return failAt(w[i + 1].second, what + "the delay is negative");
        (o == "delay" ? e.delay : e.priority) = v;
        // Once set it stays set, and it tells "priority 0" from no priority at all.
        e.priorityGiven = e.priorityGiven || o == "priority";
        // Steps onto the number; the loop in event then moves past it. In "delay 5 transient", i
        // goes from "delay" to "5" and on to "transient".
        ++i;
        return true;
    }

    // The characters of l from offset on, with their lines and columns.
    SourceText source(const SectionLine& l, std::size_t offset, int& lineNo) const {
        int column;
        lineAndColumn(text_, l.start, lineNo, column);
        SourceText t;
        for (std::size_t i = offset; i < l.text.size(); ++i)
            t.push_back(SourceChar{l.text[i], lineNo, static_cast<int>(i) + 1});
        return t;
    }

    // Position in the text of (line, column) on line l.
    std::size_t textAt(const SectionLine& l, int column) const {
        // Undoes the 1-based column given by source; a column of 0 or less falls back to the start
        // of the line.
        return column > 0 ? l.start + static_cast<std::size_t>(column - 1) : l.start;
    }

    // The expression on l from offset: parsed and compiled; -1 on failure.
    int expression(const SectionLine& l, std::size_t offset, const char* what, bool logic) {
        int lineNo = 0;
        const SourceText src = source(l, offset, lineNo);
        // Stands one column past the last character, so an error at the end is reported there: for
        // "when S >" with its 8 characters, column 9.
        const SourceChar end{' ', lineNo, static_cast<int>(l.text.size()) + 1};
        InfixSyntax syntax;
        syntax.what = what;
        syntax.logic = logic;
        syntax.qualified = true;
        Expr tree;
        InfixError err;
        if (!parseInfix(src, end, syntax, tree, err)) {
            failAt(textAt(l, err.column), where() + err.message);
            return -1;
        }
        Compiler c{model, s_, {}, 0, 0};
        const int root = c.compile(tree);
        if (root < 0)
            failAt(textAt(l, c.errorColumn),
                   where() + "\"" + c.error + "\" is not a metabolite, a kinetic constant or time",
                   "metabolites by name, kinetic constants as step:constant");
        return root;
    }

    bool when(const SectionLine& l, std::size_t rest) {
        if (hasTrigger_) return failAt(column(l, 0), where() + "a second when line", "an event has one trigger");
        const int root = expression(l, rest, "trigger", true);
        if (root < 0) return false;
        current_->trigger = root;
        current_->when = trimmed(l.text.substr(rest));
        hasTrigger_ = true;
        // The open event is the last one, hence size minus one as its index; leaves are therefore
        // stored in the order of the events.
        collectLeaves(model, s_, root, static_cast<int>(s_.events.size()) - 1);
        return true;
    }

    bool set(const SectionLine& l, std::size_t rest) {
        // The first = after "set" splits the line. In "set k == 2" the value is "= 2", which the
        // parser refuses.
        const std::size_t eq = l.text.find('=', rest);
        if (eq == std::string::npos)
            return failAt(column(l, rest), where() + "a set line without \"=\"", "set <name> = <value>");
        std::string target = trimmed(l.text.substr(rest, eq - rest));
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (target.size() >= 2 && target.front() == '"' && target.back() == '"')
            target = target.substr(1, target.size() - 2);
        const std::size_t at = column(l, rest);
        if (target.empty()) return failAt(at, where() + "a set line without a name", "set <name> = <value>");
        const NameRef r = resolve(model, target);
        if (r.kind == NameRef::Time) return failAt(at, where() + "time cannot be assigned");
        if (r.kind == NameRef::None)
            return failAt(at, where() + "\"" + target + "\" is not a metabolite or a kinetic constant",
                          "metabolites by name, kinetic constants as step:constant");
        const int value = expression(l, eq + 1, "value", false);
        if (value < 0) return false;
        EventAssignment a;
        // One of met and constant is filled in; a met of -1 tells that the target is the constant.
        a.met = r.kind == NameRef::Metabolite ? r.met : -1;
        a.constant = r.constant;
        a.value = value;
        a.target = target;
        a.text = trimmed(l.text.substr(eq + 1));
        current_->sets.push_back(a);
        return true;
    }
};

// The first non-blank line after the line at pos; false when none.
bool firstLineAfter(const std::string& text, std::size_t pos, SectionLine& l) {
    std::size_t p = pos;
    if (!nextLine(text, p)) return false;
    while (lineAt(text, p, l)) {
        if (!trimmed(l.text).empty()) return true;
        p = afterLine(l);
    }
    return false;
}

}  // namespace

// The function for the node's code gets the whole table, because it evaluates its operands by
// calling back here.
double evaluateEventNode(const std::vector<EventNode>& nodes, int n, const EventPoint& p) {
    const EventNode& e = nodes[Idx(n)];
    return NODE_FUNCTIONS[e.code](nodes, e, p);
}

// n must be a comparison node. The difference changes sign where the two sides cross: "S > 5"
// gives -2 at S = 3, 0 at 5 and 2 at 7, which is what a search for the crossing needs.
double eventLeafValue(const std::vector<EventNode>& nodes, int n, const EventPoint& p) {
    const EventNode& e = nodes[Idx(n)];
    return evaluateEventNode(nodes, e.a, p) - evaluateEventNode(nodes, e.b, p);
}

bool eventLeafTruth(const std::vector<EventNode>& nodes, int n, double g) {
    return LEAF_TRUTH[static_cast<Idx>(nodes[Idx(n)].code - C_LT)](g);
}

int parseEventSection(Model& model, LoadTrace& trace, const std::string& text, std::size_t pos) {
    EventSection& s = model.events;
    // Clears what an earlier load left, including nodes that point at its constants, before it is
    // known whether the text has a section.
    s = EventSection();
    SectionLine header;
    // The header is compared untrimmed, apart from a removed CR: a leading blank or another number
    // means no section, which is no error.
    if (!firstLineAfter(text, pos, header) || header.text != "[events 1]") return 0;
    s.present = true;
    SectionReader reader(model, trace, text, s);
    // present stays true after a failure, so the return value, not that flag, tells whether the
    // section was read completely.
    if (!reader.read(header)) return ERR_EVENTS;
    return 0;
}

}  // namespace enzolt
