#pragma once
// The model as the importer builds it from an SBML document, before it is
// written out as a simulation file, and the options of the written tasks.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/udf/udfcompiler.h"

// What a metabolite stands for in the SBML model (Parameter: a parameter or
// a compartment's size that a rate rule changes).
enum class MetaboliteOrigin { Species, Parameter, Clock };

// One metabolite: an SBML species, a parameter that a rate rule changes, or
// the clock that stands for time.
struct ImportedMetabolite {
    std::string id;        // SBML id (the clock: its own name, which no SBML id uses)
    std::string name;      // metabolite name: the id cut to 20 characters
    bool internal = true;  // false for boundary or constant species
    double conc = 0.0;     // initial value in the written state (concentration or amount)
    MetaboliteOrigin origin = MetaboliteOrigin::Species;
    std::string sbmlName;     // the species' name attribute ("" when none)
    std::string compartment;  // compartment of a species ("" for a parameter or the clock)
    double size = 1.0;        // that compartment's size (1 for a parameter or the clock), at time 0
    bool sizeVaries = false;  // that size changes during a run (a rule gives it)
    // The assignment rule that gives that size, as the events section writes
    // an expression over the written model ("" when a rate rule or nothing
    // gives it, or the expression cannot be written).
    std::string sizeRule;
    bool amount = false;  // the written value is an amount, not a concentration
    // A species with a conversion factor: the metabolite holds the species'
    // value divided by it, so that the reactions' stoichiometries change it
    // as the factor says ("" and 1 when none applies).
    std::string factorId;
    double factor = 1.0;
};

// What a step stands for in the SBML model.
enum class StepOrigin { Reaction, RateRule, Clock };

// One step (an SBML reaction, a rate rule, or the clock's constant rate).
// Metabolite references are indices into ImportedModel::metab.
struct ImportedStep {
    std::string id;                          // SBML reaction id, the rule's variable, or "" for the clock
    std::string name;                        // step name: cut to 20 characters
    std::vector<int> stoich;                 // net stoichiometric coefficient per metabolite
    int type = 0;                            // built-in kinetic type code, or 0 for a user-defined law
    std::vector<double> constants;           // kinetic constants in the order the type reads them
    std::vector<int> substrates;             // interaction-loop substrate slots, in slot order
    std::vector<int> products;               // interaction-loop product slots, in slot order
    std::vector<int> modifiers;              // modifier table: metabolite of ordinal 1, 2, ...
    std::string block;                       // definition block of a user-defined law
    std::vector<std::string> constantNames;  // names of the constants (the type's, or the function's symbols)
    StepOrigin origin = StepOrigin::Reaction;
    // A reaction of fractional stoichiometry is written with its
    // coefficients times `factor` and its rate divided by it (1: as given).
    int factor = 1;
};

struct ImportedModel {
    std::string title;
    std::string compartment;  // id of the compartment of every species (concentration state), else ""
    double volume = 1.0;      // its constant size
    bool amounts = false;     // the state is in amounts (species in several compartments)
    std::vector<ImportedMetabolite> metab;
    std::vector<ImportedStep> steps;
    int nint = 0;         // internal metabolites (set by analysedOrder)
    int nsteps = 0;       // steps that involve an internal metabolite (set by analysedOrder)
    bool ordered = true;  // false when analysedOrder found no fixed order
    bool clock = false;   // time is read: a clock metabolite grows at rate 1, so there is no steady state
    std::map<std::string, double> values;  // SBML ids of constant value (parameters, sizes, folded rules)
    std::vector<std::string> readOuts;     // targets of assignment rules that nothing reads (not simulated)
    std::vector<std::string> notes;        // what the user should know about the mapping
    std::string concUnit, timeUnit;        // units the model declares, where they map ("" otherwise)
    std::string events;                    // the events section ("" when the model has no events)
    std::vector<std::string> eventIds;     // the events written, in order
};

// A refusal or a failure: the element concerned and why.
struct ImportError {
    std::string element;  // e.g. "reaction 'J1'", empty for the model as a whole
    std::string reason;
};

// Choices of the mapping itself.
struct ImportChoices {
    bool keepLaws = false;           // every kinetic law a user-defined function, none matched to a built-in type
    std::set<std::string> keptLaws;  // ids of the reactions whose laws stay user-defined functions
};

// Task options of the written simulation file. Keep the defaults in step with
// the usage text of enzolt-import and docs/sbml-import.md.
struct ImportOptions {
    std::string title;  // empty: the model's name, else its id, else the file name
    double endtime = 10.0;
    long npoints = 100;
    double reltol = 1e-6;
    double abstol = 1e-12;
    double ssres = 1e-9;
    int adams_maxord = 12;
    int bdf_maxord = 5;
    bool dyn = true;
    bool ss = true;
    bool report = true;
    bool trace = false;
    int colwidth = 12;
    std::string conc_unit = "M";
    std::string time_unit = "s";
    std::string datfile = "enzolt.dat";
};
