#pragma once
// Evaluation of the user-defined rate functions.
#include "kinetics/ratelaws.h"
#include "model/userfunction.h"

namespace enzolt {

// Rate function of every user-defined step.
double userRate(const KineticsContext& c, double* x, int s);
// Value of node i of function f for step s at concentrations x.
double evaluateNode(const KineticsContext& c, double* x, int s, const UserFunction& f, int i);

}  // namespace enzolt
