#pragma once
// Puts metabolites and steps into the order the program's stoichiometric
// analysis gives them (the analysis itself, run in a scratch model), so that a simulation file written in this order loads without any
// exchange.

#include "tools/import/importmodel.h"

// Reorders model.metab and model.steps (and the metabolite references of the
// steps), marks internal metabolites that take part in no step as external,
// and sets model.nint and model.nsteps (steps that involve an internal
// metabolite; the others stand last). Returns false when no fixed order was
// reached (the model then stays in its last order) or the model exceeds 45
// metabolites or steps (it is then left alone). The analysis runs in a
// model of its own: no engine's model is read or changed.
bool analysedOrder(ImportedModel& model);
