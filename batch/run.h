#pragma once
// One run of a simulation file at the model's current parameter values.
#include <string>

namespace enzolt {

// One run of the simulation file simfile (its report is simfile with ".txt");
// verbose 1 prints the timing lines of a single run, 0 the dots of a scan point.
// Returns 0; a floating-point trap abandons the run and leaves runFpErrorFlag
// at -1 and fpErrorCode at the trap's code (batch/fprecovery.h).
int runSimulation(const std::string& simfile, int verbose);
// Restores the independent concentrations and, unless p is &model.tend, tend.
void resetState(double* p);
void applyParameterLinks();

// What the last run did, for the slices that must know whether a point left
// the working state independent of the points before it.
struct PointOutcome {
    int newton = -1;          // result of the steady-state search, -1 when none ran
    int control = 0;          // result of the concentration-control step (1: not invertible)
    bool fallback = false;    // the integration towards the steady state started
    bool integrated = false;  // a time course or the fallback integration started
};
extern PointOutcome lastRunOutcome;

}  // namespace enzolt
