// enzolt-import: writes an SBML model as a simulation file.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/import/sbmlimportapi.h"
#include "tools/import/sidecar.h"

namespace {

// Keep the defaults in step with ImportOptions, sbmlimportapi.h and docs/sbml-import.md.
const char* const USAGE =
    "usage: enzolt-import MODEL.xml [options]\n"
    "Writes the SBML model MODEL.xml as a simulation file.\n"
    "  -o FILE          write to FILE (default: standard output)\n"
    "  --title TEXT     title line (default: the model's name, else its id, else MODEL)\n"
    "  --end T          end time of the time course (default 10)\n"
    "  --points N       output intervals of the time course (default 100)\n"
    "  --reltol R       relative tolerance (default 1e-6)\n"
    "  --abstol A       absolute tolerance (default 1e-12; with amounts, times the smallest size)\n"
    "  --ssres E        steady-state resolution (default 1e-9)\n"
    "  --adams N        maximum Adams order (default 12)\n"
    "  --bdf N          maximum BDF order (default 5)\n"
    "  --colwidth W     column width of the time-course file, 8 to 60 (default 12)\n"
    "  --units C T      concentration and time units (default: the model's, else M s)\n"
    "  --data FILE      data file name (default: the output name, else MODEL, with .dat)\n"
    "  --no-dyn         no time course\n"
    "  --no-ss          no steady state\n"
    "  --no-report      no report\n"
    "  --trace          trace the integrator and the Newton solver\n"
    "  --keep-laws      every kinetic law as a user-defined function with the model's constants\n"
    "  --sidecar FILE   write the import's sidecar to FILE (default with -o NAME.sim: NAME.import.json)\n";

// Accepts text that is one positive number and nothing else. strtod leaves `end` at the first
// character it did not use, so "1e-6s" and the empty string both fail, as do zero and negative
// numbers. strtod only sets errno and never clears it, so it has to be zeroed first for the range
// test to mean anything.
bool readDouble(const char* text, double& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && v > 0.0;
}

// Same scheme as readDouble for whole numbers, with both bounds allowed. "12.5" fails because
// strtol stops at the point. `v` is written even when the result is false, so callers must test
// the result before using it.
bool readLong(const char* text, long lo, long hi, long& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && v >= lo && v <= hi;
}

// A usable word is non-empty, within the limit and free of blanks and line breaks, so it stays one
// token where words are separated by blanks.
bool word(const std::string& w, size_t maxlen) {
    return !w.empty() && w.size() <= maxlen && w.find_first_of(" \t\r\n\f") == std::string::npos;
}

// Returns the exit code for wrong usage, so that a caller can report and leave in one return
// statement.
int usageError(const std::string& what) {
    std::fprintf(stderr, "enzolt-import: %s\n%s", what.c_str(), USAGE);
    return 1;
}

// An empty `output` means standard output, and an empty `sidecar` means that none was asked for by
// name.
struct Arguments {
    std::string model, output, sidecar;
    SbmlImportOptions options;
};

// Steps: options by name, each with its value(s) checked; one model file.
int parseArguments(int argc, char** argv, Arguments& a) {
    // Returns 0 to go on, 1 after a usage error and -1 when the help text was printed; main turns
    // -1 into a successful exit.
    SbmlImportOptions& o = a.options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The k-th argument after the option, or null past the end. An option without its value
        // therefore matches none of the branches that take one and ends in the "missing value"
        // error below.
        auto value = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : nullptr; };
        auto needs = [&](int k) { return value(k) != nullptr; };
        long n = 0;
        if (arg == "-h" || arg == "--help") {
            std::fputs(USAGE, stdout);
            return -1;
        } else if (arg == "--no-dyn")
            o.dyn = false;
        else if (arg == "--no-ss")
            o.ss = false;
        else if (arg == "--no-report")
            o.report = false;
        else if (arg == "--trace")
            o.trace = true;
        else if (arg == "--keep-laws")
            o.keepLaws = true;
        else if (arg == "--sidecar" && needs(1))
            a.sidecar = argv[++i];
        else if (arg == "-o" && needs(1))
            a.output = argv[++i];
        else if (arg == "--title" && needs(1)) {
            o.title = argv[++i];
        } else if (arg == "--data" && needs(1)) {
            // The next argument is taken as the value even when it starts with a dash, and the
            // increment keeps the loop from reading it again as an option.
            o.datfile = argv[++i];
            if (!word(*o.datfile, 149)) return usageError("--data needs one blank-free word of at most 149 characters");
        } else if (arg == "--units" && needs(2)) {
            o.concUnit = argv[++i];
            o.timeUnit = argv[++i];
            if (!word(*o.concUnit, 31) || !word(*o.timeUnit, 31))
                return usageError("--units needs two blank-free words of at most 31 characters");
        } else if ((arg == "--end" || arg == "--reltol" || arg == "--abstol" || arg == "--ssres") && needs(1)) {
            // Four options share one check. The chained conditional below yields the option's own
            // field, so the assignment writes straight into it; a new option here needs its name
            // in both places.
            double v = 0.0;
            if (!readDouble(argv[++i], v)) return usageError(arg + " needs a positive number");
            (arg == "--end" ? o.end : arg == "--reltol" ? o.reltol : arg == "--abstol" ? o.abstol : o.ssres) = v;
        } else if (arg == "--points" && needs(1)) {
            // The upper bound keeps the count within an int even where long is wider.
            if (!readLong(argv[++i], 1, INT_MAX, n)) return usageError("--points needs a whole number of at least 1");
            o.points = n;
        } else if ((arg == "--adams" || arg == "--bdf") && needs(1)) {
            if (!readLong(argv[++i], 1, arg == "--adams" ? 12 : 5, n))
                return usageError(arg +
                                  (arg == "--adams" ? " needs an order from 1 to 12" : " needs an order from 1 to 5"));
            (arg == "--adams" ? o.adams : o.bdf) = static_cast<int>(n);
        } else if (arg == "--colwidth" && needs(1)) {
            if (!readLong(argv[++i], 8, 60, n)) return usageError("--colwidth needs a width from 8 to 60");
            o.colwidth = static_cast<int>(n);
        } else if (!arg.empty() && arg[0] == '-') {
            // Must come after every known option, and before the model file is taken, so that a
            // mistyped option is not read as a file name.
            return usageError("unknown option or missing value: " + arg);
        } else if (a.model.empty())
            a.model = arg;
        else
            return usageError("more than one model file: " + arg);
    }
    if (a.model.empty()) return usageError("no model file given");
    // Set after the loop because -o may stand anywhere among the arguments; it stays empty for
    // standard output.
    o.outputName = a.output;
    return 0;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing comes before the test because buffered text may reach the disk only then; a failed
    // open, write or close all leave the stream in a failed state. Binary mode keeps the line ends
    // as they are in `text`.
    out.close();
    if (out) return true;
    std::fprintf(stderr, "enzolt-import: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

// Steps: arguments; import (every problem reported); notes and warnings;
// write the file and its sidecar.
int main(int argc, char** argv) {
    Arguments a;
    int rc = parseArguments(argc, argv, a);
    if (rc != 0) return rc < 0 ? 0 : rc;

    const SbmlImportResult r = importSbmlPath(a.model, a.options);
    // Exit code 2 means that the model was refused and 1 that it could not be read, so scripts can
    // tell them apart. Nothing is written in either case.
    if (r.status != SBML_IMPORT_OK) {
        for (const SbmlProblem& p : r.problems)
            std::fprintf(stderr, "enzolt-import: %s %s: %s\n",
                         r.status == SBML_IMPORT_REFUSED ? "cannot import" : "cannot read", a.model.c_str(),
                         p.text().c_str());
        return r.status == SBML_IMPORT_REFUSED ? 2 : 1;
    }
    // Notes and warnings go to standard error, since standard output may carry the simulation
    // itself.
    for (const std::string& note : r.notes) std::fprintf(stderr, "enzolt-import: note: %s\n", note.c_str());
    for (const std::string& warning : r.warnings)
        std::fprintf(stderr, "enzolt-import: warning: %s: %s\n", a.model.c_str(), warning.c_str());

    // A name given with --sidecar wins, even when the simulation goes to standard output.
    // Otherwise the name is derived from the output file, and without one no sidecar is written.
    std::string sidecar = !a.sidecar.empty() ? a.sidecar : a.output.empty() ? "" : sidecarPath(a.output);
    if (a.output.empty()) {
        std::fwrite(r.simulation.data(), 1, r.simulation.size(), stdout);
        if (std::fflush(stdout) != 0) return 1;
    } else if (!writeText(a.output, r.simulation)) {
        return 1;
    }
    // The sidecar comes last: if writing it fails, the simulation file is already in place, yet
    // the exit code is 1.
    if (!sidecar.empty() && !writeText(sidecar, r.sidecar)) return 1;
    return 0;
}
