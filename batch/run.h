#pragma once

void processFile(int i);
int runSimulation(int i, int verbose);
// Restores the independent concentrations and, unless p is &model.tend, tend.
void resetState(double* p);
void applyParameterLinks();
// Installs the floating-point trap handler for the whole batch; 0, or -1 when
// it cannot be installed. The traps themselves are armed only while a run computes.
int installFpErrorHandler();
void reportFpError();
