#pragma once
// Reads an SBML model into an ImportedModel in analysed order, or refuses it
// with the element and the reason when a simulation file cannot express it.

#include <string>

#include "tools/import/importmodel.h"

// Result codes.
constexpr int IMPORT_OK = 0;
constexpr int IMPORT_UNREADABLE = 1;  // no valid SBML document
constexpr int IMPORT_REFUSED = 2;     // valid SBML that a simulation file cannot express

int importSbmlFile(const std::string& path, ImportedModel& model, ImportError& err);
int importSbmlString(const std::string& text, ImportedModel& model, ImportError& err);

// "element: reason", or the reason alone.
std::string errorText(const ImportError& err);
