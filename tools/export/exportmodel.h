#pragma once
// A loaded model as the exporter writes it: metabolites, steps with their
// stoichiometry and rate-law trees, units and the task options. Holds plain
// values only, so that the part that reads the program's model and the part
// that writes SBML (whose model class has the same name) never meet in one
// source file.

#include <string>
#include <vector>

// A rate-law tree. A Constant is the step's kinetic constant `index`, a
// Metabolite the concentration (or amount) of metabolite `index`; Function
// applies `op` ('e' exp, 'l' ln, 'L' log10, 'S' sin, 'C' cos, '-' minus,
// '+' identity) to args[0]; Operator applies `op` (+ - * / ^) to args[0]
// and args[1].
//
// The triggers and values of events use the same trees, with the time, the
// constant `constant` of step `index` (StepConstant), 'n' (not) as a
// function and the comparisons and connectives as operators: '<' '>' '{'
// (<=) '}' (>=) '=' (==) '!' (!=) '&' (and) '|' (or).
struct LawTerm {
    enum Kind { Number, Constant, Metabolite, Function, Operator, Time, StepConstant };
    Kind kind = Number;
    double value = 0.0;  // Number
    int index = 0;       // Constant, Metabolite; StepConstant: the step
    int constant = 0;    // StepConstant: the constant within the step
    char op = 0;         // Function, Operator
    std::vector<LawTerm> args;
};

struct ExportMetabolite {
    std::string name;      // as in the simulation file
    bool internal = true;  // after the analysis: external metabolites are held fixed
    double initial = 0.0;  // initial concentration (or amount)
};

struct ExportConstant {
    std::string name;  // the kinetic type's constant name, or the function's symbol
    double value = 0.0;
};

// A reference of a step to a metabolite with its stoichiometry.
struct StoichRef {
    int metab = 0;
    int stoich = 1;
    int slots = 0;  // of these, the substrate (product) slots that name it
};

struct ExportStep {
    std::string name;
    bool analysed = true;                   // false: the analysis dropped it, and the file holds no constants for it
    int type = 0;                           // kinetic type code as loaded (35 and up: user-defined)
    std::vector<StoichRef> reactants;       // substrate slots first, in slot order
    std::vector<StoichRef> products;        // product slots first, in slot order
    std::vector<int> modifiers;             // metabolites the law reads that the step does not change
    std::vector<ExportConstant> constants;  // values NaN for a step that is not analysed
    LawTerm rate;                           // the step's rate in concentration per time
};

// An assignment of an event: to metabolite `metab`, or (metab -1) to the
// constant `constant` of step `step`.
struct ExportAssignment {
    int metab = -1;
    int step = -1, constant = -1;
    LawTerm value;
};

struct ExportEvent {
    std::string name;
    double priority = 0.0, delay = 0.0;
    bool priorityGiven = false;  // the file names its priority, though it may be the default 0
    bool atExecution = false;    // values computed when it executes, not when it triggers
    bool transient = false;      // dropped when the trigger turns false before it executes
    bool fireAtStart = false;    // a trigger true at time 0 fires
    LawTerm trigger;
    std::vector<ExportAssignment> sets;
};

// The task options the importer can write back.
struct ExportTask {
    double endtime = 10.0;
    long npoints = 100;
    double reltol = 1e-6, abstol = 1e-12, ssres = 1e-9;
    int adams = 12, bdf = 5;
    bool dyn = true, ss = true, report = true, trace = false;
    int colwidth = 12;
    std::string datfile;
};

struct ExportModel {
    std::string title;
    std::vector<ExportMetabolite> metab;  // in analysed order
    std::vector<ExportStep> steps;        // the analysed steps in analysed order, then those the analysis dropped
    std::string concUnit, timeUnit;       // the units line
    std::vector<ExportEvent> events;      // the file's events section
    // The names of the metabolites and of the steps in the order the file
    // lists them (empty when the analysis' orders are not at hand).
    std::vector<std::string> fileMetabolites, fileSteps;
    ExportTask task;
};
