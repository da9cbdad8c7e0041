#pragma once
// Puts metabolites and steps into the order the program's stoichiometric
// analysis gives them (the analysis itself, run in a scratch model), so that a simulation file written in this order loads without any
// exchange.

#include <string>
#include <vector>

#include "tools/import/importmodel.h"

// Reorders model.metab and model.steps (and the metabolite references of the
// steps), marks internal metabolites that take part in no step as external,
// and sets model.nint and model.nsteps (steps that involve an internal
// metabolite; the others stand last). Returns false when no fixed order was
// reached (the model then stays in its last order) or the model exceeds 45
// metabolites or steps (it is then left alone). The analysis runs in a
// model of its own: no engine's model is read or changed.
bool analysedOrder(ImportedModel& model);

// When `metabolites` holds the names of model.metab, each once, puts the
// metabolites into that order (and the steps into the order of `steps`
// when it holds their names likewise), runs analysedOrder from there and
// sets model.ordered; returns false and leaves the model alone otherwise.
// An order that the analysis left as it was comes back unchanged, so that
// a model read back keeps the order of the file it was written from.
bool restoreOrder(ImportedModel& model, const std::vector<std::string>& metabolites,
                  const std::vector<std::string>& steps);
