#pragma once

#include <string>

// One run of the simulation file simfile (its report is simfile with ".txt");
// verbose 1 prints the timing lines of a single run, 0 the dots of a scan point.
int runSimulation(const std::string& simfile, int verbose);
// Restores the independent concentrations and, unless p is &model.tend, tend.
void resetState(double* p);
void applyParameterLinks();
