#pragma once
// The analysed order of metabolites and steps applied to the model's tables.

#include "model/model.h"

namespace enzolt {

// Carries the file-order tables through metorder and steporder after the
// stoichiometric analysis, so that every table is indexed by position:
// metabolite names and stoichiometry rows, step names, kinetic types, flags,
// stoichiometry columns, interaction-loop rows (their slots renumbered from
// file index to position) and modifier rows and columns. filesteps is the
// number of steps the file gave (the analysis may have dropped some; they
// keep the positions beyond nsteps).
void applyAnalysedOrder(Model& model, int filesteps);

// Position of the metabolite that stands at file index m.
int metabolitePosition(const Model& model, int m);

}  // namespace enzolt
