#pragma once
// The model as the importer builds it from an SBML document, before it is
// written out as a simulation file, and the options of the written tasks.

#include <string>
#include <vector>

#include "tools/udf/udfcompiler.h"

// One metabolite (an SBML species).
struct ImportedMetabolite {
    std::string id;        // SBML species id
    std::string name;      // metabolite name: the id cut to 20 characters
    bool internal = true;  // false for boundary or constant species
    double conc = 0.0;     // initial concentration (amounts divided by the volume)
};

// One step (an SBML reaction). Metabolite references are indices into
// ImportedModel::metab.
struct ImportedStep {
    std::string id;                 // SBML reaction id
    std::string name;               // step name: the id cut to 20 characters
    std::vector<int> stoich;        // net stoichiometric coefficient per metabolite
    int type = 0;                   // built-in kinetic type code, or 0 for a user-defined law
    std::vector<double> constants;  // kinetic constants in the order the type reads them
    std::vector<int> substrates;    // interaction-loop substrate slots, in slot order
    std::vector<int> products;      // interaction-loop product slots, in slot order
    std::vector<int> modifiers;     // modifier table: metabolite of ordinal 1, 2, ...
    std::string block;              // definition block of a user-defined law
};

struct ImportedModel {
    std::string title;
    std::string compartment;  // id of the one compartment
    double volume = 1.0;      // its constant size
    std::vector<ImportedMetabolite> metab;
    std::vector<ImportedStep> steps;
    int nint = 0;         // internal metabolites (set by analysedOrder)
    int nsteps = 0;       // steps that involve an internal metabolite (set by analysedOrder)
    bool ordered = true;  // false when analysedOrder found no fixed order
};

// A refusal or a failure: the element concerned and why.
struct ImportError {
    std::string element;  // e.g. "reaction 'J1'", empty for the model as a whole
    std::string reason;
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
