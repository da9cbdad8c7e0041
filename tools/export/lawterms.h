#pragma once
// The rate laws of the built-in kinetic types as trees, written with the
// operations in the order in which the program's own rate functions compute
// them, over the step's participants and its constants in the registry's
// order.

#include <string>
#include <vector>

#include "tools/export/exportmodel.h"

// The rate of built-in type `type` (1..32, 34) for a step whose participant
// list (substrates, products, modifiers, as the binding orders them) holds
// the metabolites `participants`. Returns false, leaving `rate` unchanged,
// for a code that has no rate law or too few participants.
bool builtinRateTerm(int type, const std::vector<int>& participants, LawTerm& rate);

// Tree helpers shared by the readers of rate laws.
LawTerm numberTerm(double v);
LawTerm constantTerm(int j);
LawTerm metaboliteTerm(int m);
LawTerm functionTerm(char op, LawTerm a);
LawTerm operatorTerm(char op, LawTerm a, LawTerm b);

// The arithmetic expression `text`, in the form the importer writes
// expressions over a simulation file's names (the values of events, the
// rule of a varying compartment size), as a tree: a name is metabolite k
// where names[k] is it, "time" the time. Returns false with `why` when the
// text does not parse or names anything else.
bool expressionTerm(const std::string& text, const std::vector<std::string>& names, LawTerm& term, std::string& why);
