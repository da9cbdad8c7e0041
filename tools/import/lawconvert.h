#pragma once
// Turns the kinetic law of an SBML reaction into a Law: species become
// metabolites, compartments, parameters and local parameters constants of
// their value, function definitions and reaction symbols are expanded in
// place. Includes libSBML types; keep apart from the program's model tables.

#include <map>
#include <string>
#include <vector>

#include <sbml/SBMLTypes.h>

#include "tools/import/importmodel.h"
#include "tools/import/law.h"

// What the conversion needs to know of the imported species.
struct SpeciesTable {
    std::map<std::string, int> index;  // species id -> metabolite index
    std::vector<bool> amounts;         // hasOnlySubstanceUnits: the symbol stands for an amount
};

// Converts the kinetic law of `reaction`; the rate is the law divided by the
// compartment size (the compartment's symbol is a constant of value
// `volume`). Returns false with `err` filled when the law uses anything a
// rate law cannot express.
bool convertKineticLaw(const Model& sbml, const Reaction& reaction, const SpeciesTable& species,
                       const std::string& compartment, double volume, Law& law, ImportError& err);
