#pragma once

void processFile(int i);
int runSimulation(int i, int verbose);
// Restores the independent concentrations and, unless p is &model.tend, tend.
void resetState(double* p);
void applyParameterLinks();
// Arms the floating-point traps for invalid operation, division by zero and overflow.
int installFpErrorHandler();
void reportFpError();
