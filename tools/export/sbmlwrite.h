#pragma once
// Writes an ExportModel as an SBML Level 3 Version 2 core document and has
// libSBML read it back and check its consistency.
//
// The text is written here rather than by libSBML's writer, which rounds
// every real number to 15 significant digits: each number is written in the
// shortest form that reads back as the same double, so that the document
// holds the model's values exactly.

#include <string>
#include <vector>

#include "tools/export/exportmodel.h"
#include "tools/export/sidecarread.h"

// Result codes.
constexpr int WRITE_OK = 0;
constexpr int WRITE_INVALID = 3;  // libSBML found errors in the written document (problems list them)

// The namespace of the exporter's annotations: the task options on the
// model, the built-in kinetic type and constants on a reaction.
extern const char* const EXPORT_ANNOTATION_NS;

// Writes `model` into `sbml`. With a sidecar (of an imported model) the
// metabolites keep their compartments, sizes, species ids, names and
// amounts, parameters changed by rate rules and the clock become rate rules
// and time again; without one, every species lies in one compartment of
// size 1. `notes` gets what the reader should know about the mapping.
int writeSbml(const ExportModel& model, const Sidecar* sidecar, std::string& sbml, std::vector<std::string>& problems,
              std::vector<std::string>& notes);
