#include "model/analysis.h"

#include <cmath>
#include <utility>

#include "model/model.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

// An updated elimination entry that is no larger than a few float32 units of
// rounding of its operands is cancellation noise, not a value.
constexpr double ROUNDING_UNITS = 8.0 / 16777216.0;  // 8 * 2^-24

bool nonzero(float v) { return std::fabs(static_cast<double>(v)) > NONZERO_TOL; }

bool rowIsZero(Model& model, int p) {
    for (int j = 0; j < model.nsteps; ++j)
        if (nonzero(model.stoi_red[Idx(p)][Idx(j)])) return false;
    return true;
}

bool columnIsZero(Model& model, int j) {
    for (int p = 0; p < model.nint; ++p)
        if (nonzero(model.stoi_red[Idx(p)][Idx(j)])) return false;
    return true;
}

// Row exchange (p, q) of stoi_an and stoi_red over the steps in use, of
// metorder and, during the reduction, of redinv over the internal columns.
void exchangeRows(Model& model, int p, int q, bool withRedinv) {
    for (int j = 0; j < model.nsteps; ++j) {
        std::swap(model.stoi_an[Idx(p)][Idx(j)], model.stoi_an[Idx(q)][Idx(j)]);
        std::swap(model.stoi_red[Idx(p)][Idx(j)], model.stoi_red[Idx(q)][Idx(j)]);
    }
    std::swap(model.metorder[Idx(p)], model.metorder[Idx(q)]);
    if (withRedinv)
        for (int c = 0; c < model.nint; ++c) std::swap(model.redinv[Idx(p)][Idx(c)], model.redinv[Idx(q)][Idx(c)]);
}

// Column exchange (a, b) of stoi_an and stoi_red over the internal rows, and of steporder.
void exchangeColumns(Model& model, int a, int b) {
    for (int p = 0; p < model.nint; ++p) {
        std::swap(model.stoi_an[Idx(p)][Idx(a)], model.stoi_an[Idx(p)][Idx(b)]);
        std::swap(model.stoi_red[Idx(p)][Idx(a)], model.stoi_red[Idx(p)][Idx(b)]);
    }
    std::swap(model.steporder[Idx(a)], model.steporder[Idx(b)]);
}

// Places the metabolites whose status is internal (or external) at the next positions.
void placeMetabolites(Model& model, bool internal, int& p) {
    for (int m = 0; m < model.nmetab; ++m) {
        if ((model.metstatus[Idx(m)] != 0) != internal) continue;
        model.metorder[Idx(p)] = static_cast<int16_t>(m);
        for (int j = 0; j < model.nsteps; ++j) model.stoi_an[Idx(p)][Idx(j)] = model.stoi[Idx(m)][Idx(j)];
        ++p;
    }
}

// Internal metabolites that take part in no step become external. The row
// moved into place is examined before going on.
void removeUnusedMetabolites(Model& model) {
    int p = 0;
    while (p < model.nint) {
        if (!rowIsZero(model, p)) {
            ++p;
            continue;
        }
        exchangeRows(model, p, model.nint - 1, false);
        model.metstatus[Idx(model.nint - 1)] = 0;
        --model.nint;
        ++model.next;
    }
}

// Steps that touch no internal metabolite leave the model. The column moved
// into place is examined before going on.
void removeExternalSteps(Model& model) {
    int j = 0;
    while (j < model.nsteps) {
        if (!columnIsZero(model, j)) {
            ++j;
            continue;
        }
        exchangeColumns(model, j, model.nsteps - 1);
        --model.nsteps;
    }
}

// r = a - f*b from single-precision operands, stored in single precision;
// NONZERO_TOL and the rounding bound decide what becomes exactly 0.
float eliminated(float a, float f, float b) {
    const double fb = static_cast<double>(f) * static_cast<double>(b);
    const double r = static_cast<double>(a) - fb;
    if (std::fabs(r) <= ROUNDING_UNITS * (std::fabs(static_cast<double>(a)) + std::fabs(fb))) return 0.0f;
    const float stored = static_cast<float>(r);
    return nonzero(stored) ? stored : 0.0f;
}

// Eliminates column i below the pivot row i, recording the multipliers in redinv.
void eliminate(Model& model, int i) {
    const float pivot = model.stoi_red[Idx(i)][Idx(i)];
    for (int k = i + 1; k < model.nint; ++k) {
        const float f = model.stoi_red[Idx(k)][Idx(i)] / pivot;
        model.redinv[Idx(k)][Idx(i)] = f;
        if (f == 0.0f) continue;
        for (int m = i; m < model.nsteps; ++m)
            model.stoi_red[Idx(k)][Idx(m)] =
                eliminated(model.stoi_red[Idx(k)][Idx(m)], f, model.stoi_red[Idx(i)][Idx(m)]);
    }
}

// Moves every all-zero row below the first later row that is not; true when
// at least one exchange was made.
bool zeroRowsDown(Model& model) {
    bool exchanged = false;
    for (int l = 0; l < model.nint; ++l) {
        if (!rowIsZero(model, l)) continue;
        for (int m = l + 1; m < model.nint; ++m) {
            if (!rowIsZero(model, m)) {
                exchangeRows(model, l, m, true);
                exchanged = true;
                break;
            }
        }
    }
    return exchanged;
}

// Gaussian elimination with the first qualifying pivot in scan order:
// column i from row i down, else row i from column i+1 on (column exchange),
// else all-zero rows moved down and the row search repeated. Returns the rank.
int reduce(Model& model) {
    int i = 0;
    while (i < model.nint && i < model.nsteps) {
        int k = i;
        while (k < model.nint && !nonzero(model.stoi_red[Idx(k)][Idx(i)])) ++k;
        if (k < model.nint) {
            if (k != i) exchangeRows(model, i, k, true);
            eliminate(model, i);
            ++i;
            continue;
        }
        bool pivoted = false;
        for (;;) {
            int m = i + 1;
            while (m < model.nsteps && !nonzero(model.stoi_red[Idx(i)][Idx(m)])) ++m;
            if (m < model.nsteps) {
                exchangeColumns(model, m, i);
                eliminate(model, i);
                pivoted = true;
                break;
            }
            if (!zeroRowsDown(model)) break;
        }
        if (!pivoted) return i;
        ++i;
    }
    return i;
}

// lead_inv = inverse of the leading nindep x nindep block of redinv, by
// forward substitution column by column, accumulated in single precision.
void invertLeadingBlock(Model& model) {
    for (int q = 0; q < model.nindep; ++q) {
        for (int r = 0; r < model.nindep; ++r) {
            float s = 0.0f;
            for (int k = 0; k < r; ++k) s += model.redinv[Idx(r)][Idx(k)] * model.lead_inv[Idx(k)][Idx(q)];
            const float top = (r == q) ? 1.0f : -s;
            model.lead_inv[Idx(r)][Idx(q)] = top / model.redinv[Idx(r)][Idx(r)];
        }
    }
}

// Rows nindep..nint-1 of conserv: the dependent metabolite itself with 1, the
// independent ones with minus the multipliers carried through lead_inv.
void buildConservation(Model& model) {
    for (int i = model.nindep; i < model.nint; ++i) {
        for (int j = 0; j < model.nindep; ++j) {
            float s = 0.0f;
            for (int k = 0; k < model.nindep; ++k) s += model.redinv[Idx(i)][Idx(k)] * model.lead_inv[Idx(k)][Idx(j)];
            model.conserv[Idx(i)][Idx(j)] = -s;
        }
        for (int j = model.nindep; j < model.nint; ++j) model.conserv[Idx(i)][Idx(j)] = (j == i) ? 1.0f : 0.0f;
    }
}

}  // namespace

// Steps: identity step order; internal metabolites first, external after;
// working matrices; unused internal metabolites out; steps without internal
// metabolites out; reduction to row-echelon form; ktype by position; counts;
// unit diagonal of redinv; inverse of its leading block; conservation matrix.
void analyseStoichiometry(Model& model) {
    for (auto* a : {&model.stoi_red, &model.redinv, &model.lead_inv, &model.conserv})
        for (auto& row : *a) row.fill(0.0f);
    for (auto& row : model.stoi_an) row.fill(0);

    for (int j = 0; j < model.nsteps; ++j) model.steporder[Idx(j)] = static_cast<int16_t>(j);

    int p = 0;
    placeMetabolites(model, true, p);
    model.nint = static_cast<int16_t>(p);
    placeMetabolites(model, false, p);
    model.next = static_cast<int16_t>(model.nmetab - model.nint);
    for (int q = 0; q < model.nmetab; ++q) model.metstatus[Idx(q)] = q < model.nint ? 1 : 0;

    for (int r = 0; r < model.nint; ++r)
        for (int j = 0; j < model.nsteps; ++j)
            model.stoi_red[Idx(r)][Idx(j)] = static_cast<float>(model.stoi_an[Idx(r)][Idx(j)]);

    removeUnusedMetabolites(model);
    removeExternalSteps(model);
    model.nindep = static_cast<int16_t>(reduce(model));

    for (int j = 0; j < model.nsteps; ++j) model.ktype[Idx(j)] = model.kinetype[Idx(model.steporder[Idx(j)])];
    model.ncons = static_cast<int16_t>(model.nint - model.nindep);
    for (int r = 0; r < model.nint; ++r) model.redinv[Idx(r)][Idx(r)] = 1.0f;
    invertLeadingBlock(model);
    buildConservation(model);
}

// contotal[i] = sum over the internal positions j of conserv[i][j] * x0[j].
void computeConservedTotals(Model& model) { computeConservedTotalsFrom(model, model.x0); }

void computeConservedTotalsFrom(Model& model, const Vector45d& c) {
    for (int i = model.nindep; i < model.nint; ++i) {
        double t = 0.0;
        for (int j = 0; j < model.nint; ++j) t += static_cast<double>(model.conserv[Idx(i)][Idx(j)]) * c[Idx(j)];
        model.contotal[Idx(i)] = t;
    }
}

}  // namespace enzolt
