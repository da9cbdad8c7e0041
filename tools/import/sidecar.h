#pragma once
// The sidecar of a written simulation file: what each metabolite and step
// stands for in the SBML model, the units and the notes of the import, as
// JSON, in the order of the written file.

#include <string>

#include "tools/import/importmodel.h"

// The JSON text (ends with a newline).
std::string writeSidecar(const ImportedModel& model, const ImportOptions& options);

// What the flux of a step written scaled by `factor` is.
std::string scaledFlux(int factor);

// The sidecar's name beside the simulation file `simPath`: NAME.sim gives
// NAME.import.json (any other name gets .import.json appended).
std::string sidecarPath(const std::string& simPath);
