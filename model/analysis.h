#pragma once
// Stoichiometric analysis: internal and external, independent and dependent
// metabolites, and the conservation relationships.

#include "model/model.h"

namespace enzolt {

constexpr double NONZERO_TOL = 1e-7;

// Finds internal/external, independent/dependent metabolites and the
// conservation relationships; works on the model tables by position.
void analyseStoichiometry(Model& model);
// contotal[i] for the dependent positions, from conserv and x0.
void computeConservedTotals(Model& model);
// The same from the concentrations c (by position).
void computeConservedTotalsFrom(Model& model, const Vector45d& c);

}  // namespace enzolt
