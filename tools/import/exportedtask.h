#pragma once
// What enzolt-export records in the SBML documents it writes, read back:
// the task options of the simulation file and the order of its metabolites
// and steps (on the model) and, for a step of a built-in kinetic type, its
// constants exactly as the file held them (on the reaction). Includes libSBML types.

#include <set>
#include <string>

#include <sbml/SBMLTypes.h>

#include "tools/import/importmodel.h"

// When the document at `path` carries the exporter's task annotation, sets
// the options it records in `options` and returns true. The metabolites
// and steps of `model` go into the recorded order when their names are the
// recorded ones, and the analysis runs again from there. A step of `model`
// that the import matched to the built-in type its reaction records, with
// constants that agree with the recorded ones to 1e-12 relative (the law
// was not changed since), gets the recorded constants, so that the rounding
// of deriving them from the law does not change the file.
bool restoreExportedTask(const std::string& path, ImportedModel& model, ImportOptions& options);

// The same for a document held in `text`.
bool restoreExportedTaskText(const std::string& text, ImportedModel& model, ImportOptions& options);

// The ids of the reactions of `sbml` whose law the exporter records as a
// user-defined function (the file's step was not of a built-in type): their
// laws stay user-defined functions on import, though one may match a
// built-in type (a species both reactant and product, written with its net
// stoichiometry, can make it so). Empty for a document without the record.
std::set<std::string> recordedUserDefinedLaws(const Model& sbml);
