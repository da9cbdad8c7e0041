#pragma once
// Reads an SBML model into an ImportedModel in analysed order, or refuses it
// with every element that a simulation file cannot express and why.

#include <string>
#include <vector>

#include "tools/import/importmodel.h"

// Result codes.
constexpr int IMPORT_OK = 0;
constexpr int IMPORT_UNREADABLE = 1;  // no valid SBML document
constexpr int IMPORT_REFUSED = 2;     // valid SBML that a simulation file cannot express

// On IMPORT_UNREADABLE or IMPORT_REFUSED `problems` holds one entry per
// problem found (at least one), in the order of the document.
int importSbmlFile(const std::string& path, ImportedModel& model, std::vector<ImportError>& problems,
                   const ImportChoices& choices = {});
int importSbmlString(const std::string& text, ImportedModel& model, std::vector<ImportError>& problems,
                     const ImportChoices& choices = {});

// The absolute tolerance for `model` when none is given: `base` with
// concentrations as the state; with amounts, `base` times the smallest
// size of a compartment that holds species (amounts in small compartments
// are small numbers).
double defaultAbsTol(const ImportedModel& model, double base);

// "element: reason", or the reason alone.
std::string errorText(const ImportError& err);

// One such line per problem, each ended by a newline.
std::string problemsText(const std::vector<ImportError>& problems);
