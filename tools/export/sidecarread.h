#pragma once
// Reads the sidecar that enzolt-import writes beside a simulation file: what
// each metabolite and step stands for in the SBML model it came from, so that
// an imported model is exported with its compartments, sizes, species ids
// and amounts.

#include <map>
#include <string>
#include <vector>

struct SidecarMetabolite {
    std::string name;         // in the simulation file
    std::string sbmlId;       // species or parameter ("" for the clock)
    std::string sbmlName;     // the species' name attribute
    std::string compartment;  // "" for a parameter or the clock
    double size = 1.0;
    bool amount = false;      // the written value is an amount
    bool sizeVaries = false;  // the compartment's size changes during a run
    std::string sizeRule;     // the assignment rule that gives that size, over the file's names ("" when none)
};

struct SidecarStep {
    std::string name;
    std::string origin;  // "reaction", "rate rule" or "clock"
    std::string sbmlId;  // the reaction, or the rule's variable
    int factor = 1;      // a reaction of fractional stoichiometry: coefficients times factor, rate divided by it
    std::map<std::string, double> derived;  // the step's kinetic constants by name
};

struct Sidecar {
    std::vector<SidecarMetabolite> metabolites;
    std::vector<SidecarStep> steps;
};

// Reads the sidecar text. Returns false with `error` (where and what) when
// it is not a sidecar.
bool readSidecar(const std::string& text, Sidecar& sidecar, std::string& error);
