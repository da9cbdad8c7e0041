#pragma once
// The command line of the batch program:
//
//   enzolt [OPTION...] [LIST [-d] | FILE.sim]
//   enzolt -h
//
// Options come first: every argument that begins with "--", and every
// argument that is exactly the name of an option in the table (short options
// such as "-j"). An option with a value takes it from the next argument or
// after "=" ("--name N" or "--name=N"); "--" alone ends the options. The
// first argument after the options names the file of filenames, or, when it
// ends in ".sim", one simulation file run as a batch of its own; "-d" after a
// file of filenames deletes it at the end. Without a name the list is read
// from standard input. "-h" is tested only as the very first argument; any
// argument after the name and its "-d" is ignored.
//
// Adding an option: one entry in the option table of cmdline.cpp (name,
// value name, one line of help, handler) and, when it stores something, a
// field of CommandLine.
#include <string>

namespace enzolt {

// What the command line asks for.
struct CommandLine {
    bool licence = false;     // "-h" first: banner and licence notice on standard error
    bool usage = false;       // "--help": the usage text on standard output
    std::string listName;     // file of filenames or simulation file; "" reads standard input
    bool singleFile = false;  // listName ends in ".sim"
    bool deleteList = false;  // "-d" after the file of filenames
    long fallbackSteps = -1;  // "--fallback-steps N"; -1 keeps the default
    long seed = -1;           // "--seed N" (0..65535); -1 seeds from the clock
    int sliceK = 0;           // "--slice K/N"; 0 runs the batch whole
    int sliceN = 0;
    int merge = 0;         // "--merge N": join N slices of LIST; 0 runs the batch
    int jobs = 1;          // "-j N": worker processes per scan
    bool warnings = true;  // "--no-warnings" clears it: no warnings of the files on standard error
};

// Results of parseCommandLine.
constexpr int CMDLINE_OK = 0;       // cl holds what to do
constexpr int CMDLINE_REFUSED = 2;  // complaint says why; the usage text follows, exit status 2

// Reads argv[1..argc-1] into cl. Returns CMDLINE_OK or CMDLINE_REFUSED; on
// refusal complaint holds one line (no newline) naming the argument.
int parseCommandLine(int argc, const char* const* argv, CommandLine& cl, std::string& complaint);

// The short usage text: the grammar, then one line per option of the table.
std::string usageText();

}  // namespace enzolt
