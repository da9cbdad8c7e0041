#pragma once
// The SBML importer as a library: an SBML document (a path or its text) in,
// the simulation file, its sidecar, the notes and warnings of the mapping,
// or every problem that makes the document unreadable or not expressible,
// out. Nothing is written to a file and nothing is printed; enzolt-import is
// a thin program over this call, and its files are exactly the texts
// returned here.
//
// Built as the static library enzolt_sbmlimport (position-independent
// code, so that a shared module can link it; it brings the core's model
// library for its ordering) when libSBML is found. This header includes
// the standard library only.
//
// State: none is kept between calls, and no engine is read or changed (the
// written order comes from the program's own stoichiometric analysis, run
// in a model of its own). Whether calls may run in several threads at once
// is libSBML's matter.

#include <optional>
#include <string>
#include <vector>

// Result codes (SbmlImportResult::status). The first three are those of
// enzolt-import's exit status.
constexpr int SBML_IMPORT_OK = 0;
constexpr int SBML_IMPORT_UNREADABLE = 1;  // no valid SBML document (or text refused before it is read)
constexpr int SBML_IMPORT_REFUSED = 2;     // valid SBML that a simulation file cannot express
constexpr int SBML_IMPORT_BAD_OPTION = 3;  // an option out of its range (problems name each)

// The options of enzolt-import, by name. An option left unset takes the
// importer's default (or, for a document enzolt-export wrote, the task it
// records); a set one is used as given, after the checks the command line
// makes (a bad value gives SBML_IMPORT_BAD_OPTION).
struct SbmlImportOptions {
    std::optional<std::string> title;  // --title: default the model's name, else its id, else the source name
    std::optional<double> end;         // --end T (> 0; default 10)
    std::optional<long> points;        // --points N (>= 1; default 100)
    std::optional<double> reltol;      // --reltol R (> 0; default 1e-6)
    std::optional<double> abstol;      // --abstol A (> 0; default 1e-12, with amounts times the smallest size)
    std::optional<double> ssres;       // --ssres E (> 0; default 1e-9)
    std::optional<int> adams;          // --adams N (1..12; default 12)
    std::optional<int> bdf;            // --bdf N (1..5; default 5)
    std::optional<int> colwidth;       // --colwidth W (8..60; default 12)
    // --units C T: both or neither (blank-free words of at most 31
    // characters); default the model's units where they map, else M s.
    std::optional<std::string> concUnit, timeUnit;
    std::optional<std::string> datfile;  // --data FILE (a blank-free word of at most 149 characters)
    bool dyn = true;                     // false: --no-dyn
    bool ss = true;                      // false: --no-ss (a model that reads time has no steady state anyway)
    bool report = true;                  // false: --no-report
    bool trace = false;                  // --trace
    bool keepLaws = false;               // --keep-laws
    // The name the simulation file will be written under (-o FILE), or "":
    // the default data file name is its base name with ".dat".
    std::string outputName;
    // The name of the source for the defaults of the title and the data
    // file: for a path the path itself when "", for text "model" when "".
    std::string sourceName;
};

// A problem: the element concerned ("reaction 'J1'", "line 3", "model",
// or "" for the document as a whole) and why.
struct SbmlProblem {
    std::string element;
    std::string reason;
    std::string text() const { return element.empty() ? reason : element + ": " + reason; }
};

struct SbmlImportResult {
    int status = SBML_IMPORT_UNREADABLE;
    std::string simulation;             // the simulation file (SBML_IMPORT_OK), byte for byte enzolt-import's
    std::string sidecar;                // its sidecar (JSON, as NAME.import.json holds it)
    std::vector<std::string> notes;     // what the user should know about the mapping (also in the sidecar)
    std::vector<std::string> warnings;  // e.g. "the analysis reorders this model when it is loaded"
    std::vector<SbmlProblem> problems;  // otherwise: every problem found, at least one, in document order
};

// Imports the SBML document in the file `path`. The document's own
// directory is where libSBML looks for the files of external submodels.
SbmlImportResult importSbmlPath(const std::string& path, const SbmlImportOptions& options = {});

// Imports the SBML document held in `text` (UTF-8 or an encoding that keeps
// ASCII as it is; libSBML stops at a NUL byte, so UTF-16 text is read from
// a file only).
SbmlImportResult importSbmlText(const std::string& text, const SbmlImportOptions& options = {});
