#include "tools/import/analysedorder.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int N = 45;
constexpr double ZERO_TOL = 1e-7;                    // entries at most this large count as zero
constexpr double ROUNDING_UNITS = 8.0 / 16777216.0;  // 8 single-precision units (2^-24)

// The part of the analysis that decides the orders: positions of the
// metabolites and steps, and the single-precision reduced matrix.
struct Reduction {
    int nint = 0, nsteps = 0;
    std::array<int, N> metorder{}, steporder{};
    std::array<std::array<float, N>, N> red{};

    bool nonzero(float v) const { return std::fabs(static_cast<double>(v)) > ZERO_TOL; }
    bool rowZero(int p) const {
        for (int j = 0; j < nsteps; ++j)
            if (nonzero(red[p][j])) return false;
        return true;
    }
    bool columnZero(int j) const {
        for (int p = 0; p < nint; ++p)
            if (nonzero(red[p][j])) return false;
        return true;
    }
    void exchangeRows(int p, int q) {
        for (int j = 0; j < nsteps; ++j) std::swap(red[p][j], red[q][j]);
        std::swap(metorder[p], metorder[q]);
    }
    void exchangeColumns(int a, int b) {
        for (int p = 0; p < nint; ++p) std::swap(red[p][a], red[p][b]);
        std::swap(steporder[a], steporder[b]);
    }
    // a - f*b from single-precision operands, stored in single precision. As
    // in the program's analysis, a result within a few single-precision
    // rounding units of its operands is cancellation noise and becomes 0, as
    // does one of at most ZERO_TOL.
    static float eliminated(float a, float f, float b) {
        const double fb = static_cast<double>(f) * static_cast<double>(b);
        const double r = static_cast<double>(a) - fb;
        if (std::fabs(r) <= ROUNDING_UNITS * (std::fabs(static_cast<double>(a)) + std::fabs(fb))) return 0.0f;
        const float stored = static_cast<float>(r);
        return std::fabs(static_cast<double>(stored)) > ZERO_TOL ? stored : 0.0f;
    }
    void eliminate(int i) {
        for (int k = i + 1; k < nint; ++k) {
            float f = red[k][i] / red[i][i];
            if (f == 0.0f) continue;
            for (int m = i; m < nsteps; ++m) red[k][m] = eliminated(red[k][m], f, red[i][m]);
        }
    }
    // Moves every zero row below the first non-zero row after it; true when
    // any row moved.
    bool zeroRowsDown() {
        bool moved = false;
        for (int l = 0; l < nint; ++l) {
            if (!rowZero(l)) continue;
            for (int m = l + 1; m < nint; ++m)
                if (!rowZero(m)) {
                    exchangeRows(l, m);
                    moved = true;
                    break;
                }
        }
        return moved;
    }
    // Pivot search of the reduction: in the column, else in the row, else
    // after moving zero rows down, in the row again.
    void reduce() {
        for (int i = 0; i < nint && i < nsteps; ++i) {
            int k = i;
            while (k < nint && !nonzero(red[k][i])) ++k;
            if (k < nint) {
                if (k != i) exchangeRows(i, k);
                eliminate(i);
                continue;
            }
            for (;;) {
                int m = i + 1;
                while (m < nsteps && !nonzero(red[i][m])) ++m;
                if (m < nsteps) {
                    exchangeColumns(m, i);
                    eliminate(i);
                    break;
                }
                if (!zeroRowsDown()) return;
            }
        }
    }
};

// Steps: internal metabolites first and external after, each group in model
// order; internal metabolites in no step join the external ones; steps
// without an internal metabolite move to the end; then the reduction.
Reduction analyse(const ImportedModel& model) {
    Reduction r;
    int nmetab = static_cast<int>(model.metab.size());
    r.nsteps = static_cast<int>(model.steps.size());
    for (int j = 0; j < r.nsteps; ++j) r.steporder[j] = j;
    int p = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int m = 0; m < nmetab; ++m)
            if (model.metab[m].internal == (pass == 0)) {
                r.metorder[p] = m;
                for (int j = 0; j < r.nsteps; ++j) {
                    const std::vector<int>& st = model.steps[j].stoich;
                    r.red[p][j] = m < static_cast<int>(st.size()) ? static_cast<float>(st[m]) : 0.0f;
                }
                ++p;
                if (pass == 0) r.nint = p;
            }
    // The row or column moved into place is examined in turn, so that no
    // unused metabolite or step stays behind.
    for (int q = 0; q < r.nint;)
        if (r.rowZero(q)) {
            r.exchangeRows(q, r.nint - 1);
            --r.nint;
        } else {
            ++q;
        }
    for (int j = 0; j < r.nsteps;)
        if (r.columnZero(j)) {
            r.exchangeColumns(j, r.nsteps - 1);
            --r.nsteps;
        } else {
            ++j;
        }
    r.reduce();
    return r;
}

bool identity(const std::array<int, N>& order, int n) {
    for (int i = 0; i < n; ++i)
        if (order[i] != i) return false;
    return true;
}

// Applies the orders of `r` to the model.
void reorder(ImportedModel& model, const Reduction& r) {
    int nmetab = static_cast<int>(model.metab.size());
    int nsteps = static_cast<int>(model.steps.size());
    std::vector<ImportedMetabolite> metab(nmetab);
    std::array<int, N> position{};
    for (int p = 0; p < nmetab; ++p) {
        metab[p] = model.metab[r.metorder[p]];
        metab[p].internal = p < r.nint;
        position[r.metorder[p]] = p;
    }
    std::vector<ImportedStep> steps(nsteps);
    for (int j = 0; j < nsteps; ++j) {
        ImportedStep s = model.steps[r.steporder[j]];
        std::vector<int> stoich(nmetab);
        for (int m = 0; m < nmetab && m < static_cast<int>(s.stoich.size()); ++m) stoich[position[m]] = s.stoich[m];
        s.stoich = stoich;
        for (std::vector<int>* list : {&s.substrates, &s.products, &s.modifiers})
            for (int& m : *list) m = position[m];
        steps[j] = s;
    }
    model.metab = metab;
    model.steps = steps;
}

}  // namespace

// Steps: analyse and reorder until the analysis of the current order needs
// no exchange (a few rounds at most). Steps that leave the model may still be
// exchanged among themselves: nothing reads them after the analysis.
bool analysedOrder(ImportedModel& model) {
    if (model.metab.size() > N || model.steps.size() > N) return false;
    for (int round = 0; round < 8; ++round) {
        Reduction r = analyse(model);
        model.nint = r.nint;
        model.nsteps = r.nsteps;
        bool fixed = identity(r.metorder, static_cast<int>(model.metab.size())) && identity(r.steporder, r.nsteps);
        for (int p = 0; p < static_cast<int>(model.metab.size()); ++p)
            if (model.metab[p].internal != (p < r.nint)) fixed = false;
        if (fixed) return true;
        reorder(model, r);
    }
    return false;
}
