#pragma once
// Exports a simulation file as an SBML Level 3 Version 2 core document: the
// call behind enzolt-export, for any program built on the engine. Nothing
// here prints; every result is a code with its problems and notes.

#include <string>
#include <vector>

#include "engine/engine.h"

// Result codes.
constexpr int EXPORT_OK = 0;
constexpr int EXPORT_UNREADABLE = 1;  // the simulation file does not load, or the sidecar cannot be read
constexpr int EXPORT_REFUSED = 2;     // a step's law cannot be written out
constexpr int EXPORT_INVALID = 3;     // libSBML finds errors in the document written (a fault of the exporter)

struct SbmlExport {
    std::string sbml;                   // the document (set on EXPORT_OK and EXPORT_INVALID)
    std::vector<std::string> problems;  // one line per problem, when the result is not EXPORT_OK
    std::vector<std::string> notes;     // what the mapping could not carry over
};

namespace enzolt {
struct Model;
}

// A model that has loaded successfully. `sidecarText` is the text of the
// import's sidecar of the model ("" when none); `fileSteps` the number of
// steps its file gives, when known (the loader's record has it), so that the
// steps the analysis dropped are exported too where the sidecar holds their
// constants.
int exportLoadedModel(const enzolt::Model& model, const std::string& sidecarText, SbmlExport& result,
                      int fileSteps = 0);

// Loads the simulation file `simPath` (the engine started) and exports it,
// with the sidecar at `sidecarPath` ("" for none).
int exportSimulationFile(enzolt::Engine& e, const std::string& simPath, const std::string& sidecarPath,
                         SbmlExport& result);

// The sidecar the importer writes beside NAME.sim: NAME.import.json.
std::string sidecarBeside(const std::string& simPath);
