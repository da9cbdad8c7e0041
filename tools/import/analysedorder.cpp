#include "tools/import/analysedorder.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "model/analysis.h"
#include "model/limits.h"
#include "model/model.h"

using namespace enzolt;

namespace {

// The orders the program's analysis gives the model as it stands.
struct Orders {
    int nint = 0, nsteps = 0;
    std::array<int, MAXMET> metorder{};
    std::array<int, MAXSTEP> steporder{};
};

// Steps: the model's statuses and stoichiometry into the program's tables
// (every step of one type: the analysis reads only the matrix); its
// analysis; the orders read back.
Orders analyse(const ImportedModel& m) {
    const std::unique_ptr<Model> scratch = std::make_unique<Model>();  // the analysis works in a model's tables
    Model& model = *scratch;
    const int nmetab = static_cast<int>(m.metab.size()), nsteps = static_cast<int>(m.steps.size());
    model.nmetab = static_cast<int16_t>(nmetab);
    model.nsteps = static_cast<int16_t>(nsteps);
    for (int i = 0; i < nmetab; ++i) {
        const size_t p = static_cast<size_t>(i);
        model.metstatus[p] = m.metab[p].internal ? 1 : 0;
        for (int j = 0; j < nsteps; ++j) {
            const std::vector<int>& st = m.steps[static_cast<size_t>(j)].stoich;
            model.stoi[p][static_cast<size_t>(j)] = static_cast<int16_t>(i < static_cast<int>(st.size()) ? st[p] : 0);
        }
    }
    for (int j = 0; j < nsteps; ++j) model.kinetype[static_cast<size_t>(j)] = 3;
    analyseStoichiometry(model);
    Orders o;
    o.nint = model.nint;
    o.nsteps = model.nsteps;
    for (int i = 0; i < nmetab; ++i) o.metorder[static_cast<size_t>(i)] = model.metorder[static_cast<size_t>(i)];
    for (int j = 0; j < nsteps; ++j) o.steporder[static_cast<size_t>(j)] = model.steporder[static_cast<size_t>(j)];
    return o;
}

template <size_t N>
bool identity(const std::array<int, N>& order, int n) {
    for (int i = 0; i < n; ++i)
        if (order[static_cast<size_t>(i)] != i) return false;
    return true;
}

// Puts the metabolites and steps into the given orders (metorder[p]: the
// metabolite that goes to position p; steporder the same for steps), the
// metabolite references of the steps with them.
void permute(ImportedModel& m, const std::vector<int>& metorder, const std::vector<int>& steporder) {
    const int nmetab = static_cast<int>(m.metab.size()), nsteps = static_cast<int>(m.steps.size());
    std::vector<ImportedMetabolite> metab(static_cast<size_t>(nmetab));
    std::vector<int> position(static_cast<size_t>(nmetab));
    for (int p = 0; p < nmetab; ++p) {
        const size_t from = static_cast<size_t>(metorder[static_cast<size_t>(p)]);
        metab[static_cast<size_t>(p)] = m.metab[from];
        position[from] = p;
    }
    std::vector<ImportedStep> steps(static_cast<size_t>(nsteps));
    for (int j = 0; j < nsteps; ++j) {
        ImportedStep s = m.steps[static_cast<size_t>(steporder[static_cast<size_t>(j)])];
        std::vector<int> stoich(static_cast<size_t>(nmetab));
        for (int i = 0; i < nmetab && i < static_cast<int>(s.stoich.size()); ++i)
            stoich[static_cast<size_t>(position[static_cast<size_t>(i)])] = s.stoich[static_cast<size_t>(i)];
        s.stoich = stoich;
        for (std::vector<int>* list : {&s.substrates, &s.products, &s.modifiers})
            for (int& i : *list) i = position[static_cast<size_t>(i)];
        steps[static_cast<size_t>(j)] = s;
    }
    m.metab = metab;
    m.steps = steps;
}

// Applies the analysis' orders to the model; the first nint metabolites are
// the internal ones.
void reorder(ImportedModel& m, const Orders& o) {
    permute(m, std::vector<int>(o.metorder.begin(), o.metorder.begin() + static_cast<long>(m.metab.size())),
            std::vector<int>(o.steporder.begin(), o.steporder.begin() + static_cast<long>(m.steps.size())));
    for (int p = 0; p < static_cast<int>(m.metab.size()); ++p) m.metab[static_cast<size_t>(p)].internal = p < o.nint;
}

// The positions of `names` in the items of `list`, when the names are those
// of the items, each once; else empty.
template <class T>
std::vector<int> positionsOf(const std::vector<T>& list, const std::vector<std::string>& names) {
    std::vector<int> order;
    if (names.size() != list.size()) return {};
    std::vector<bool> used(list.size(), false);
    for (const std::string& name : names) {
        size_t k = 0;
        while (k < list.size() && (used[k] || list[k].name != name)) ++k;
        if (k == list.size()) return {};
        used[k] = true;
        order.push_back(static_cast<int>(k));
    }
    return order;
}

}  // namespace

// Steps: analyse and reorder until the analysis of the current order needs
// no exchange (a few rounds at most). Steps that leave the model may still be
// exchanged among themselves: nothing reads them after the analysis.
bool analysedOrder(ImportedModel& m) {
    if (m.metab.size() > MAXMET || m.steps.size() > MAXSTEP) return false;
    for (int round = 0; round < 8; ++round) {
        const Orders o = analyse(m);
        m.nint = o.nint;
        m.nsteps = o.nsteps;
        bool fixed = identity(o.metorder, static_cast<int>(m.metab.size())) && identity(o.steporder, o.nsteps);
        for (int p = 0; p < static_cast<int>(m.metab.size()); ++p)
            if (m.metab[static_cast<size_t>(p)].internal != (p < o.nint)) fixed = false;
        if (fixed) return true;
        reorder(m, o);
    }
    return false;
}

// Steps: the orders the names give (the steps' only when their names match
// too); the model put into them; the analysis from there.
bool restoreOrder(ImportedModel& m, const std::vector<std::string>& metabolites,
                  const std::vector<std::string>& steps) {
    const std::vector<int> metorder = positionsOf(m.metab, metabolites);
    if (metorder.empty() || m.metab.size() > MAXMET || m.steps.size() > MAXSTEP) return false;
    std::vector<int> steporder = positionsOf(m.steps, steps);
    if (steporder.empty())
        for (int j = 0; j < static_cast<int>(m.steps.size()); ++j) steporder.push_back(j);
    permute(m, metorder, steporder);
    m.ordered = analysedOrder(m);
    return true;
}
