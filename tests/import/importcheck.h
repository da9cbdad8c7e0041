#pragma once
// What the importer's unit tests ask of an imported model: the import itself
// (expected to succeed), a metabolite by its SBML id, and the rate that a
// user-defined step's written block computes.

#include <map>
#include <string>

#include "import/sbmlbuilder.h"
#include "tools/import/sbmlimport.h"

// The model imported from b; a failed import is a test failure (with every problem).
ImportedModel imported(const SbmlBuilder& b, const ImportChoices& choices = {});
// Position of the metabolite with SBML id `id`; a test failure and 0 when there is none.
int metab(const ImportedModel& m, const std::string& id);
// The rate step s computes from its block at the species concentrations `conc` (by SBML id).
double userRate(const ImportedModel& m, const ImportedStep& s, const std::map<std::string, double>& conc);
