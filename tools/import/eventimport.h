#pragma once
// SBML events into the events section of the written simulation file.
// Includes libSBML types.

#include <string>
#include <vector>

#include <sbml/SBMLTypes.h>

#include "tools/import/importmodel.h"
#include "tools/import/quantities.h"

// Before the mapping: every species or parameter that an event assigns and
// nothing else changes gets a rate rule of 0, so that it becomes a metabolite
// the time course shows and the events can set. Returns the ids so held.
std::vector<std::string> holdEventTargets(Model& m);

// Whether an event assigns id and its rate rule is a constant 0.
bool heldByEvents(const Model& m, Quantities& q, const std::string& id);

// After the mapping: the events section of the model's events, in `section`
// (empty when the model has none), and the events' ids in `ids`. Events on
// compartments or stoichiometries, delays and priorities that change during a
// run, and math a trigger cannot express are refused with their reason.
void importEvents(const Model& m, Quantities& q, const ImportedModel& out, std::string& section,
                  std::vector<std::string>& ids, std::vector<ImportError>& problems);

// After the mapping: `math` (in the model's scope) as the events section
// writes a value, into `text`: infix over the names of the written model
// (metabolites as they hold their species, time as "time"), constants as
// their values in full precision, function definitions and assignment rules
// expanded. False with `why` when it reads what the written model does not
// hold or uses what the section cannot express.
bool writtenExpression(const Model& m, Quantities& q, const ImportedModel& out, const ASTNode* math, std::string& text,
                       std::string& why);
