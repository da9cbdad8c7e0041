// enzolt-export: writes a simulation file as an SBML document.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core.h"
#include "tools/export/sbmlexport.h"

namespace {

const char* const USAGE =
    "usage: enzolt-export MODEL.sim [options]\n"
    "Writes the simulation file MODEL.sim as an SBML Level 3 Version 2 document.\n"
    "  -o FILE          write to FILE (default: standard output)\n"
    "  --sidecar FILE   the import sidecar of the model (default: MODEL.import.json when it exists)\n"
    "  --no-sidecar     ignore the sidecar beside the model\n";

struct Arguments {
    std::string model, output, sidecar;
    bool noSidecar = false;
};

// Returns 1 so that parseArguments can pass the result straight on as its own. The text goes to
// stderr, which keeps standard output free for the document.
int usageError(const std::string& what) {
    std::fprintf(stderr, "enzolt-export: %s\n%s", what.c_str(), USAGE);
    return 1;
}

// Returns 0, -1 after the help text, or 1 for a wrong command line.
int parseArguments(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // False on the last argument, so a trailing "-o" or "--sidecar" falls through to the
        // branch for arguments that start with '-'; that is why its message names both causes.
        const bool hasValue = i + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            std::fputs(USAGE, stdout);
            return -1;
        }
        if (arg == "-o" && hasValue)
            a.output = argv[++i];
        else if (arg == "--sidecar" && hasValue)
            a.sidecar = argv[++i];
        else if (arg == "--no-sidecar")
            a.noSidecar = true;
        else if (!arg.empty() && arg[0] == '-')
            return usageError("unknown option or missing value: " + arg);
        else if (a.model.empty())
            a.model = arg;
        else
            return usageError("more than one model file: " + arg);
    }
    if (a.model.empty()) return usageError("no model file given");
    // Checked after the loop, so the two options conflict in either order.
    if (a.noSidecar && !a.sidecar.empty()) return usageError("--sidecar and --no-sidecar exclude each other");
    return 0;
}

// True only when the file can be opened for reading.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace

// Steps: arguments; the engine; the sidecar to use; export; notes; the
// document to its file or standard output.
int main(int argc, char** argv) {
    Arguments a;
    int rc = parseArguments(argc, argv, a);
    // The help text's -1 becomes exit code 0, while a wrong command line keeps its 1.
    if (rc != 0) return rc < 0 ? 0 : rc;
    const std::unique_ptr<enzolt::Engine> engine = enzolt::newEngine();
    if (!engine || enzolt::startEngine(*engine) != 0) {
        std::fprintf(stderr, "enzolt-export: cannot start the model loader\n");
        return 1;
    }
    std::string sidecar = a.sidecar;
    // Only the default sidecar is tested for existence. A path given with --sidecar goes on
    // untested, so that a missing file ends in EXPORT_UNREADABLE instead of an export without it.
    if (sidecar.empty() && !a.noSidecar && exists(sidecarBeside(a.model))) sidecar = sidecarBeside(a.model);

    SbmlExport result;
    rc = exportSimulationFile(*engine, a.model, sidecar, result);
    const char* what = rc == EXPORT_UNREADABLE ? "cannot read"
                       : rc == EXPORT_REFUSED  ? "cannot export"
                                               : "wrote invalid SBML for";
    for (const std::string& p : result.problems)
        std::fprintf(stderr, "enzolt-export: %s %s: %s\n", what, a.model.c_str(), p.c_str());
    // The EXPORT_ code doubles as the exit status (1, 2 or 3). Returning before the output is
    // opened leaves an existing output file as it was.
    if (rc != EXPORT_OK) return rc;
    for (const std::string& n : result.notes) std::fprintf(stderr, "enzolt-export: note: %s\n", n.c_str());

    if (a.output.empty()) {
        std::fwrite(result.sbml.data(), 1, result.sbml.size(), stdout);
        // Output may still sit in the stdio buffer; flushing here lets a failed write reach the
        // exit status.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Binary mode keeps the document's bytes as built, without newline translation.
    std::ofstream out(a.output, std::ios::binary);
    out << result.sbml;
    // Closing flushes the stream, so the one test that follows covers a failed open, write or
    // flush.
    out.close();
    if (out) return 0;
    std::fprintf(stderr, "enzolt-export: cannot write %s\n", a.output.c_str());
    return 1;
}
