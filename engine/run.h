#pragma once
// One run of a simulation file at the model's current parameter values.
#include <string>

#include "engine/engine.h"

namespace enzolt {

// One run of the simulation file simfile (its report is simfile with ".txt");
// verbose 1 prints the timing lines of a single run, 0 the dots of a scan point.
// Returns 0; a floating-point trap abandons the run and leaves runFpErrorFlag
// at -1 and run.fpErrorCode at the trap's code (engine/fprecovery.h).
int runSimulation(Engine& e, const std::string& simfile, int verbose);
// Restores the independent concentrations and, unless p is &model.tend, tend.
void resetState(Model& model, const double* p);
// value := factor * master for every linked parameter.
void applyParameterLinks(Model& model);

}  // namespace enzolt
