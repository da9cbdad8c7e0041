#include "tools/export/loadedmodel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "model/events.h"
#include "model/model.h"
#include "tools/export/lawterms.h"

using namespace enzolt;

namespace {

using Idx = std::size_t;

// A user-defined tree may share operator nodes; written out as MathML each
// use is a copy, so a tree that would grow beyond this many nodes is refused.
constexpr size_t MAX_WRITTEN_NODES = 20000;

struct TreeReader {
    const UserFunction& f;
    const int16_t* participants;
    int nparticipants;
    size_t written = 0;

    // Steps: count the node against the bound; a literal; a symbol (its
    // position sits in the first byte of its name); a function or operator
    // of the subtrees.
    bool read(int i, int depth, LawTerm& out) {
        if (++written > MAX_WRITTEN_NODES || depth > UDF_MAXNODES || i < 0 || i >= f.nnodes) return false;
        const ExprNode& node = f.nodes[static_cast<Idx>(i)];
        if (node.kind == 'N') {
            if (node.op >= f.nnumbers) return false;
            out = numberTerm(static_cast<double>(f.numbers[node.op]));
            return true;
        }
        if (node.kind == 'I') {
            if (node.op >= f.nsymbols) return false;
            const UserSymbol& sym = f.symbols[node.op];
            const int position = static_cast<unsigned char>(sym.name[0]);
            if (position >= (sym.role == 0 ? f.nconstants : nparticipants)) return false;
            out = sym.role == 0 ? constantTerm(position) : metaboliteTerm(participants[position]);
            return true;
        }
        LawTerm a, b;
        if (!read(node.left, depth + 1, a)) return false;
        if (node.kind == 'F') {
            out = functionTerm(static_cast<char>(node.op), a);
            return true;
        }
        if (!read(node.right, depth + 1, b)) return false;
        out = operatorTerm(static_cast<char>(node.op), a, b);
        return true;
    }
};

// The participant list of step s of type `type`: the binding's for an
// analysed step; for one the analysis dropped (the binding skips those) the
// same built from its slots (substrates, then products, in slot order, each
// as many as the type takes) and its modifier row (by ordinal).
std::vector<int16_t> participantsOf(const Model& model, int s, const KineticType& t) {
    const Idx j = static_cast<Idx>(s);
    std::vector<int16_t> list;
    if (s < model.nsteps) {
        for (int i = 0; i < t.nsubstrates + t.nproducts + t.nmodifiers; ++i) list.push_back(model.stepmet[j][i]);
        return list;
    }
    for (int product = 0; product <= 1; ++product) {
        int taken = 0;
        for (int16_t slot : model.loopmat[j])
            if ((product ? slot > 0 : slot < 0) && taken < (product ? t.nproducts : t.nsubstrates)) {
                list.push_back(static_cast<int16_t>(product ? slot - 1 : -slot - 1));
                ++taken;
            }
    }
    for (int ordinal = 1; ordinal <= t.nmodifiers; ++ordinal)
        for (int m = 0; m < model.nmetab; ++m)
            if (model.modif[j][static_cast<Idx>(m)] == ordinal) list.push_back(static_cast<int16_t>(m));
    return list;
}

bool rateOf(const Model& model, int s, int type, LawTerm& rate) {
    const KineticType& t = model.ktype_table[static_cast<Idx>(type)];
    const std::vector<int16_t> list = participantsOf(model, s, t);
    if (list.size() != static_cast<size_t>(t.nsubstrates + t.nproducts + t.nmodifiers)) return false;
    if (type < NBUILTIN_TYPES) return builtinRateTerm(type, std::vector<int>(list.begin(), list.end()), rate);
    const UserFunction& f = model.udf[static_cast<Idx>(type - NBUILTIN_TYPES)];
    TreeReader reader{f, list.data(), static_cast<int>(list.size())};
    return reader.read(f.nodes[0].left, 0, rate);
}

// Steps: each metabolite's count of substrate and product slots; every
// metabolite the step changes or whose slots name it gets a reactant and a
// product stoichiometry that hold its slots and add up to its net
// coefficient; the substrates and products of the slots come first, in slot
// order.
void referencesOf(const Model& model, int s, ExportStep& step) {
    const Idx j = static_cast<Idx>(s);
    std::vector<int> subs(static_cast<Idx>(model.nmetab), 0), prods(static_cast<Idx>(model.nmetab), 0);
    std::vector<int> order;
    auto note = [&](int m) {
        for (int o : order)
            if (o == m) return;
        order.push_back(m);
    };
    for (int16_t slot : model.loopmat[j])
        if (slot < 0) {
            ++subs[static_cast<Idx>(-slot - 1)];
            note(-slot - 1);
        }
    for (int16_t slot : model.loopmat[j])
        if (slot > 0) {
            ++prods[static_cast<Idx>(slot - 1)];
            note(slot - 1);
        }
    for (int m = 0; m < model.nmetab; ++m)
        if (model.stoi[static_cast<Idx>(m)][j] != 0) note(m);
    std::vector<StoichRef> reactants, products;
    for (int m : order) {
        const Idx k = static_cast<Idx>(m);
        int r = subs[k], p = prods[k];
        const int excess = model.stoi[k][j] - (p - r);
        if (excess > 0) p += excess;
        if (excess < 0) r -= excess;
        if (r > 0) reactants.push_back({m, r, subs[k]});
        if (p > 0) products.push_back({m, p, prods[k]});
    }
    step.reactants = reactants;
    step.products = products;
}

// Metabolites of the rate that are neither reactants nor products.
void collectReads(const LawTerm& t, std::vector<int>& out) {
    if (t.kind == LawTerm::Metabolite) {
        for (int m : out)
            if (m == t.index) return;
        out.push_back(t.index);
    }
    for (const LawTerm& a : t.args) collectReads(a, out);
}

// The metabolites the step's modifier row marks, by ordinal, then those its
// rate reads, each once, leaving out the step's reactants and products.
void modifiersOf(const Model& model, int s, ExportStep& step) {
    const auto& row = model.modif[static_cast<Idx>(s)];
    std::vector<int> reads;
    for (int ordinal = 1; ordinal <= MAXMET; ++ordinal)
        for (int m = 0; m < model.nmetab; ++m)
            if (row[static_cast<Idx>(m)] == ordinal) reads.push_back(m);
    collectReads(step.rate, reads);
    for (int m : reads) {
        bool referenced = false;
        for (const auto* list : {&step.reactants, &step.products})
            for (const StoichRef& r : *list) referenced = referenced || r.metab == m;
        if (!referenced) step.modifiers.push_back(m);
    }
}

// The values that the file's links give a run (parameter := factor ×
// master, in the order of the link lines), by the parameter's address.
using Linked = std::map<const double*, double>;

Linked linkedValues(const Model& model) {
    Linked linked;
    for (int l = 0; l < model.nlink && static_cast<Idx>(l) < model.linkidx.size(); ++l) {
        const Idx i = static_cast<Idx>(model.linkidx[static_cast<Idx>(l)]);
        if (i >= model.param.size()) continue;
        const ScanParameter& p = model.param[i];
        if (p.linkop != 1 || !p.value || !p.master) continue;
        auto m = linked.find(p.master);
        linked[p.value] = p.factor * (m != linked.end() ? m->second : *p.master);
    }
    return linked;
}

double valueOf(const double* p, const Linked& linked) {
    auto it = linked.find(p);
    return it != linked.end() ? it->second : *p;
}

void readTask(const Model& model, ExportModel& out) {
    ExportTask& t = out.task;
    t.endtime = model.endtime;
    t.npoints = model.npoints;
    t.reltol = model.reltol;
    t.abstol = model.abstol;
    t.ssres = model.ssres;
    t.adams = model.adams_maxord;
    t.bdf = model.bdf_maxord;
    t.dyn = model.opt_dyn != 0;
    t.ss = model.opt_ss != 0;
    t.report = model.opt_report != 0;
    t.trace = model.opt_trace != 0;
    t.colwidth = model.dat_colwidth;
    t.datfile = model.datfile;
}

}  // namespace

// The codes of the events' expression nodes, in the order of the
// evaluation table of model/events.cpp (keep in step with it; the export's
// event test reads one expression of every code back).
enum EventCode : uint8_t {
    E_NUM,
    E_TIME,
    E_MET,
    E_CONST,
    E_NEG,
    E_NOT,
    E_ADD,
    E_SUB,
    E_MUL,
    E_DIV,
    E_POW,
    E_LT,
    E_GT,
    E_LE,
    E_GE,
    E_EQ,
    E_NE,
    E_AND,
    E_OR,
    E_EXP,
    E_LN,
    E_LOG10,
    E_SIN,
    E_COS,
    E_CODES
};

// The tree symbol of each code: an operator, a function, or 0 for a leaf.
constexpr char EVENT_OPERATORS[E_CODES] = {0,   0,   0,   0,   0,   0,   '+', '-', '*', '/', '^', '<',
                                           '>', '{', '}', '=', '!', '&', '|', 0,   0,   0,   0,   0};
constexpr char EVENT_FUNCTIONS[E_CODES] = {0, 0, 0, 0, '-', 'n', 0, 0,   0,   0,   0,   0,
                                           0, 0, 0, 0, 0,   0,   0, 'e', 'l', 'L', 'S', 'C'};

// The step and index of the kinetic constant at `ref`, false when none has it.
bool constantAt(const Model& model, const double* ref, int& step, int& constant) {
    for (int s = 0; s < model.nsteps; ++s) {
        const int n = model.ktype_table[static_cast<Idx>(model.ktype[static_cast<Idx>(s)])].nconstants;
        for (int j = 0; j < n; ++j)
            if (&model.kconst[static_cast<Idx>(s)][j] == ref) {
                step = s;
                constant = j;
                return true;
            }
    }
    return false;
}

// Steps: the bound on the nodes written; a leaf (number, time, metabolite,
// constant); an operator or function of its operands.
bool eventTerm(const Model& model, int i, int depth, size_t& written, LawTerm& out) {
    const std::vector<EventNode>& nodes = model.events.nodes;
    if (++written > MAX_WRITTEN_NODES || depth > 1000 || i < 0 || static_cast<size_t>(i) >= nodes.size()) return false;
    const EventNode& n = nodes[static_cast<Idx>(i)];
    if (n.code >= E_CODES) return false;
    switch (n.code) {
        case E_NUM: out = numberTerm(n.value); return true;
        case E_TIME:
            out = LawTerm{};
            out.kind = LawTerm::Time;
            return true;
        case E_MET:
            if (n.met < 1 || n.met > model.nmetab) return false;
            out = metaboliteTerm(n.met - 1);
            return true;
        case E_CONST:
            out = LawTerm{};
            out.kind = LawTerm::StepConstant;
            return constantAt(model, n.ref, out.index, out.constant);
        default: break;
    }
    LawTerm a, b;
    if (!eventTerm(model, n.a, depth + 1, written, a)) return false;
    if (n.code == E_NEG && a.kind == LawTerm::Number) {
        out = numberTerm(-a.value);  // a negative number as written, "-1"
        return true;
    }
    if (EVENT_FUNCTIONS[n.code]) {
        out = functionTerm(EVENT_FUNCTIONS[n.code], a);
        return true;
    }
    if (!eventTerm(model, n.b, depth + 1, written, b)) return false;
    out = operatorTerm(EVENT_OPERATORS[n.code], a, b);
    return true;
}

// The events of the file with their triggers and assignments; false with a
// problem for one that cannot be written out.
bool readEvents(const Model& model, ExportModel& out, std::vector<std::string>& problems) {
    if (!model.events.present) return true;
    for (const EventDefinition& d : model.events.events) {
        ExportEvent e{d.name, d.priority, d.delay, d.priorityGiven, d.atExecution, d.transient, d.fireAtStart, {}, {}};
        size_t written = 0;
        bool ok = eventTerm(model, d.trigger, 0, written, e.trigger);
        for (const EventAssignment& a : d.sets) {
            ExportAssignment x;
            x.metab = a.met;
            ok = ok && (a.met >= 0 || constantAt(model, a.constant, x.step, x.constant)) &&
                 eventTerm(model, a.value, 0, written, x.value);
            e.sets.push_back(x);
        }
        if (!ok) {
            problems.push_back("event '" + d.name + "': its math is too large to write out");
            return false;
        }
        out.events.push_back(e);
    }
    return true;
}

// The names of `n` items in file order, from their names by position and
// the position -> file index table; empty when the table is no permutation.
template <class Names, class Order>
std::vector<std::string> inFileOrder(const Names& names, const Order& order, int n) {
    std::vector<std::string> file(static_cast<size_t>(n));
    std::vector<bool> seen(static_cast<size_t>(n), false);
    for (int p = 0; p < n; ++p) {
        const int f = order[static_cast<size_t>(p)];
        if (f < 0 || f >= n || seen[static_cast<size_t>(f)]) return {};
        seen[static_cast<size_t>(f)] = true;
        file[static_cast<size_t>(f)] = names[static_cast<size_t>(p)];
    }
    return file;
}

// A kinetic type code a step may carry: a built-in type, or an installed
// user-defined function.
bool knownType(const Model& model, int type) {
    return (type > 0 && type < NBUILTIN_TYPES && type != 33) || (type >= NBUILTIN_TYPES && type < model.nktypes);
}

// Steps: title and units; metabolites by position (internal as the analysis
// found them); the steps with their references, constants, rates and
// modifiers (a step the analysis dropped without its constants); the
// file's orders; the task.
// Initial values and constants are those a run takes, links applied.
int readLoadedModel(const Model& model, int fileSteps, ExportModel& out, std::vector<std::string>& problems) {
    out = ExportModel{};
    out.title = model.title;
    out.concUnit = model.conc_unit;
    out.timeUnit = model.time_unit;
    const Linked linked = linkedValues(model);
    for (int m = 0; m < model.nmetab; ++m)
        out.metab.push_back(
            {model.metname[static_cast<Idx>(m)], m < model.nint, valueOf(&model.x0[static_cast<Idx>(m)], linked)});
    for (int s = 0; s < std::min(std::max(fileSteps, static_cast<int>(model.nsteps)), MAXSTEP); ++s) {
        const Idx j = static_cast<Idx>(s);
        ExportStep step;
        step.name = model.stepname[j];
        step.analysed = s < model.nsteps;
        step.type = step.analysed ? model.ktype[j] : model.kinetype[j];
        if (!knownType(model, step.type)) continue;
        const KineticType& t = model.ktype_table[static_cast<Idx>(step.type)];
        for (int c = 0; c < t.nconstants; ++c)
            step.constants.push_back(
                {constantName(t, c), step.analysed ? valueOf(&model.kconst[j][c], linked) : std::nan("")});
        if (!rateOf(model, s, step.type, step.rate)) {
            if (step.analysed) problems.push_back("step '" + step.name + "': its rate law is too large to write out");
            continue;
        }
        referencesOf(model, s, step);
        modifiersOf(model, s, step);
        out.steps.push_back(step);
    }
    out.fileMetabolites = inFileOrder(model.metname, model.metorder, model.nmetab);
    out.fileSteps = inFileOrder(model.stepname, model.steporder,
                                std::min(std::max(fileSteps, static_cast<int>(model.nsteps)), MAXSTEP));
    readTask(model, out);
    readEvents(model, out, problems);
    return problems.empty() ? READ_OK : READ_REFUSED;
}
