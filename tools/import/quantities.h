#pragma once
// The quantities of an SBML model as the importer sees them before mapping:
// their values at time 0 (initial assignments and assignment rules
// evaluated in dependency order, with function definitions, piecewise,
// relational and logical math), which of them change during a run, and
// which ids the simulated math reads. Includes libSBML types.

#include <map>
#include <set>
#include <string>

#include <sbml/SBMLTypes.h>

class Quantities {
  public:
    explicit Quantities(const Model& model);

    // Value at time 0 of the symbol `id` as SBML math reads it (a species:
    // its concentration, or its amount when it has only substance units).
    // False with `why` when it has none or the values depend on each other
    // in a cycle.
    bool initial(const std::string& id, double& value, std::string& why);

    // Value of `math` at time 0.
    bool evaluate(const ASTNode* math, double& value, std::string& why);

    // True when the quantity `id` (or the value of `math`) can change during
    // a run: time, a rate rule, a species that a reaction changes, or an
    // assignment rule over any of these.
    bool varies(const std::string& id);
    bool mathVaries(const ASTNode* math);

    const ASTNode* assignmentRule(const std::string& id) const;  // nullptr when none
    const ASTNode* rateRule(const std::string& id) const;        // nullptr when none

    // Ids read by what a run computes: kinetic laws, rate rules and
    // stoichiometry formulas, and through the assignment rules over changing
    // quantities that these read, those rules' math. `readsTime`: time is
    // among them.
    const std::set<std::string>& simulatedReads() const { return reads_; }
    bool readsTime() const { return readsTime_; }

  private:
    using Bindings = std::map<std::string, double>;
    bool eval(const ASTNode* n, const Bindings& bound, int depth, double& v, std::string& why);
    bool declared(const std::string& id, double& value, std::string& why);
    bool variesIn(const ASTNode* n, const std::set<std::string>& args);
    void collectReads(const ASTNode* n, std::set<std::string>& functions, std::set<std::string>& out);

    const Model& model_;
    std::map<std::string, const ASTNode*> assigned_, rated_;
    std::set<std::string> changedByReactions_;
    std::map<std::string, double> values_;
    std::set<std::string> evaluating_;
    std::map<std::string, bool> varies_;
    std::set<std::string> reads_;
    bool readsTime_ = false;
};
