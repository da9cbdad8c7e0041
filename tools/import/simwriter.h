#pragma once
// Writes an imported model as a simulation file.

#include <string>

#include "tools/import/importmodel.h"

// The text of the simulation file. The model must be in analysed order
// (analysedOrder): the kinetic-constant lines are written for the first
// model.nsteps steps only, as the loader reads them after its analysis.
std::string writeSimulationFile(const ImportedModel& model, const ImportOptions& options);

// A double written so that reading it back gives the same value.
std::string exactNumber(double v);
