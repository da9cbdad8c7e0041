/*
 * Turns the argument vector into a CommandLine and builds the usage text, both driven by one
 * constant table of options. parseCommandLine looks each option up in the table, works out where
 * its value is, and passes it to the entry's handler, which range-checks it and stores it. A
 * handler's false becomes a complaint and ends the parse, so cl may then be partly filled.
 * usageText walks the same table, so an entry added there is both parsed and listed.
 */
#include "batch/cmdline.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "drivers/dynamic.h"

namespace enzolt {

namespace {

// One option: its name, the name of its value ("" when it takes none), one
// line of help, and the handler that stores it (value is null for an option
// without one); a handler returns false for a value it refuses.
struct OptionSpec {
    const char* name;
    const char* value;
    const char* help;
    // A handler that takes no value must return true, because the complaint for a refusal appends
    // value, which is null for such an option.
    bool (*apply)(CommandLine& cl, const char* value);
};

// A whole number in [low, high], written in decimal with nothing after it.
bool parseCount(const char* text, long low, long high, long& out) {
    // The empty text is refused here because strtol would report 0 for it with end on the
    // terminator, just like a real number.
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

bool setUsage(CommandLine& cl, const char*) {
    cl.usage = true;
    return true;
}

bool setFallbackSteps(CommandLine& cl, const char* value) {
    return parseCount(value, 0, 2000000000L, cl.fallbackSteps);
}

// The help line spells the default out as a literal, so changing the constant alone stops the
// build here.
static_assert(DEFAULT_FALLBACK_STEPS == 100000, "keep the help of --fallback-steps in step with the default");

bool setNoWarnings(CommandLine& cl, const char*) {
    cl.warnings = false;
    return true;
}

bool setSeed(CommandLine& cl, const char* value) { return parseCount(value, 0, 65535, cl.seed); }

bool setSlice(CommandLine& cl, const char* value) {
    const char* slash = std::strchr(value, '/');
    if (!slash) return false;
    long k = 0, n = 0;
    // The part before the slash is copied out because parseCount needs its text to end where the
    // number does. "2/4" gives k = 2 and n = 4; "5/4" fails k > n, and "1/2/3" fails because "2/3"
    // has text after its number.
    const std::string left(value, static_cast<std::size_t>(slash - value));
    if (!parseCount(left.c_str(), 1, 1000000, k) || !parseCount(slash + 1, 1, 1000000, n) || k > n) return false;
    cl.sliceK = static_cast<int>(k);
    cl.sliceN = static_cast<int>(n);
    return true;
}

bool setMerge(CommandLine& cl, const char* value) {
    long n = 0;
    if (!parseCount(value, 1, 1000000, n)) return false;
    cl.merge = static_cast<int>(n);
    return true;
}

bool setJobs(CommandLine& cl, const char* value) {
    long n = 0;
    if (!parseCount(value, 1, 256, n)) return false;
    cl.jobs = static_cast<int>(n);
    return true;
}

// The option table, in the order the usage text lists it.
const std::array options{
    OptionSpec{"--help", "", "show this text and exit", setUsage},
    OptionSpec{"--fallback-steps", "N", "steps allowed to the steady-state integration (default 100000, 0 no bound)",
               setFallbackSteps},
    OptionSpec{"--seed", "N", "seed random scans with N (0..65535) instead of the clock", setSeed},
    OptionSpec{"--slice", "K/N", "run the K-th of N parts of every scan (outputs F.K-of-N)", setSlice},
    OptionSpec{"--merge", "N", "join the N slices of LIST into the whole run's files", setMerge},
    OptionSpec{"-j", "N", "compute each scan with N worker processes", setJobs},
    OptionSpec{"--no-warnings", "", "do not print the warnings of the simulation files on standard error",
               setNoWarnings},
};

const OptionSpec* findOption(const std::string& name) {
    for (const OptionSpec& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The size test comes first, since s.size() - n would wrap around for a name shorter than the
    // tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Whether argument a stands in the option position.
bool isOption(const std::string& a) { return a.compare(0, 2, "--") == 0 || findOption(a) != nullptr; }

}  // namespace

// Steps: "-h" first; the options, each looked up in the table with its value
// from "=" or the next argument; the name; "-d" after it.
int parseCommandLine(int argc, const char* const* argv, CommandLine& cl, std::string& complaint) {
    cl = CommandLine{};
    int k = 1;
    if (argc > 1 && std::strcmp(argv[1], "-h") == 0) {
        cl.licence = true;
        return CMDLINE_OK;
    }
    // An argument such as "-j4" or "-j=4" is no exact table name, so it ends the options and is
    // taken as the list name.
    for (; k < argc && isOption(argv[k]); ++k) {
        std::string arg = argv[k];
        if (arg == "--") {
            ++k;
            break;
        }
        // For "--seed=5" eq is 6, so name is "--seed" and the value starts at offset 7. Without
        // "=" eq is npos and substr keeps the whole argument.
        const std::size_t eq = arg.compare(0, 2, "--") == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, eq);
        const OptionSpec* o = findOption(name);
        if (!o) {
            complaint = "unknown option " + name;
            return CMDLINE_REFUSED;
        }
        const char* value = nullptr;
        // A value from the next argument is taken whatever it looks like, even another option's
        // name; the handler decides whether it is acceptable.
        if (*o->value) {
            if (eq != std::string::npos)
                value = argv[k] + eq + 1;
            else if (k + 1 < argc)
                value = argv[++k];
            else {
                complaint = "option " + name + " needs a value " + o->value;
                return CMDLINE_REFUSED;
            }
        } else if (eq != std::string::npos) {
            complaint = "option " + name + " takes no value";
            return CMDLINE_REFUSED;
        }
        if (!o->apply(cl, value)) {
            complaint = "option " + name + ": bad value " + value;
            return CMDLINE_REFUSED;
        }
        // Arguments after "--help" are not examined, so a mistake there goes unreported, while one
        // before it is still refused.
        if (cl.usage) return CMDLINE_OK;
    }
    if (k >= argc) return CMDLINE_OK;
    cl.listName = argv[k++];
    cl.singleFile = endsWith(cl.listName, ".sim");
    if (k < argc && std::strcmp(argv[k], "-d") == 0) {
        // With a single file, listName is the simulation itself, not a list of names, so deleting
        // it would lose the user's input.
        if (cl.singleFile) {
            complaint = "-d would delete the simulation file " + cl.listName;
            return CMDLINE_REFUSED;
        }
        cl.deleteList = true;
    }
    return CMDLINE_OK;
}

std::string usageText() {
    std::string s =
        "usage: enzolt [OPTION...] [LIST [-d] | FILE.sim]\n"
        "       enzolt -h\n"
        "  LIST      file of simulation file names, one a line; without it the names\n"
        "            are read from standard input, a line starting with a dot ends them\n"
        "  FILE.sim  one simulation file, run as a batch of its own\n"
        "  -d        delete LIST when the batch ends\n"
        "  -h        version and licence\n"
        "options:\n";
    for (const OptionSpec& o : options) {
        std::string head = std::string("  ") + o.name + (*o.value ? std::string(" ") + o.value : "");
        // Pads to column 24 so the help texts line up, with at least two spaces after a longer
        // head: "  --seed N" is 10 characters and gets 14 spaces.
        head.resize(std::max<std::size_t>(head.size() + 2, 24), ' ');
        s += head + o.help + "\n";
    }
    return s;
}

}  // namespace enzolt
