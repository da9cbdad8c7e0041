#pragma once
// Reads the model that the program's loader has loaded (and analysed) into
// an ExportModel: metabolites and steps in analysed order, each step's
// reactants, products and modifiers, its constants and its rate as a tree.

#include <string>
#include <vector>

#include "model/model.h"

#include "tools/export/exportmodel.h"

namespace enzolt {
struct Model;
}

// Result codes.
constexpr int READ_OK = 0;
constexpr int READ_REFUSED = 2;  // a step whose law cannot be written out (problems say which)

// Reads `model`, which the loader has loaded successfully (and bound).
// `fileSteps` is the number of steps the file gives (the loader's record
// has it; the analysis drops those that change no internal metabolite, and
// the model's own count is all that is known without it). On READ_REFUSED
// `problems` holds one line per step concerned.
int readLoadedModel(const enzolt::Model& model, int fileSteps, ExportModel& out, std::vector<std::string>& problems);
