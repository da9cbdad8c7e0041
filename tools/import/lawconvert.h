#pragma once
// Turns SBML math (kinetic laws, rate rules) into a Law: metabolites become
// metabolite symbols, compartments, parameters, local parameters and
// stoichiometries constants of their value, function definitions,
// reaction symbols and the assignment rules over changing quantities are
// expanded in place, time is the clock metabolite. Includes libSBML types;
// keep apart from the program's model tables.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <sbml/SBMLTypes.h>

#include "tools/import/importmodel.h"
#include "tools/import/law.h"

// How math reads an SBML id of the imported model.
struct SpeciesTable {
    // The metabolite of a species, of a parameter that a rate rule changes,
    // or the clock.
    std::map<std::string, int> index;  // SBML id -> metabolite index
    // How its symbol reads the written state: as it is, times the
    // compartment's size (an amount read from a concentration) or divided by
    // it (a concentration read from an amount). By metabolite index.
    enum Reading { Itself, TimesSize, OverSize };
    std::vector<Reading> reading;
    std::vector<std::string> compartmentOf;  // by metabolite index ("" when none)
    // Conversion factor by metabolite index: the parameter's id ("" when
    // none) and value; its symbol reads the factor times the metabolite.
    std::vector<std::pair<std::string, double>> factor;
    std::map<std::string, double> sizes;                // compartment id -> constant size
    std::set<std::string> dimensionless;                // compartments without spatial dimensions (size 1)
    std::set<std::string> varyingSizes;                 // compartments whose size a rule changes
    std::map<std::string, double> values;               // parameter or stoichiometry id -> constant value
    std::map<std::string, const ASTNode*> substituted;  // assignment rules over changing quantities
    int clock = -1;                                     // metabolite of time, or -1
    std::string clockId;                                // and its id
    bool amounts = false;                               // the state is in amounts
    std::string compartment;                            // with concentrations: the one compartment
    double volume = 1.0;                                // and its size
};

// Converts the kinetic law of `reaction` into the rate of its step: with
// concentrations the law divided by the compartment's size (a constant
// symbol of value `volume`), with amounts the law itself. Returns false with
// `err` filled when the law uses anything a rate law cannot express.
bool convertKineticLaw(const Model& sbml, const Reaction& reaction, const SpeciesTable& species, Law& law,
                       ImportError& err);

// Converts a rate rule for the metabolite `target` into the rate of its
// step in the written state's units.
bool convertRateRule(const Model& sbml, const Rule& rule, int target, const SpeciesTable& species, Law& law,
                     ImportError& err);

// Divides the rate of `law` by the whole number `factor` (a reaction whose
// stoichiometry is written scaled by it).
void divideRate(Law& law, int factor);
