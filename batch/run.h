#pragma once

int runSimulation(int i, int verbose);
// Restores the independent concentrations and, unless p is &model.tend, tend.
void resetState(double* p);
void applyParameterLinks();
