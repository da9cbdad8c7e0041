// enzolt-check: the model doctor. Reads simulation files with the program's
// own loader and analysis and reports errors, warnings and notes like a
// compiler.
//
//   enzolt-check [--strict] [--order] [--quantities] FILE... | -l LIST
//
// Exit status: 0 clean (warnings allowed unless --strict), 1 errors found,
// 2 wrong command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/listfile.h"
#include "engine/core.h"
#include "model/model.h"
#include "tools/check/doctor.h"

using namespace enzolt;

namespace {

const char* const USAGE =
    "usage: enzolt-check [--strict] [--order] [--quantities] FILE.sim... | -l LIST\n"
    "  --strict      warnings count as errors\n"
    "  --order       list the analysed order of metabolites and steps and the order the\n"
    "                kinetic-constant lines are read in\n"
    "  --quantities  list the quantity table (the numbers of the data columns)\n"
    "  -l LIST       check the simulation files named in LIST, one a line, as the program reads them\n"
    "exit status: 0 clean, 1 errors found, 2 wrong command line\n";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

// The names of a list file, read as the program reads its list (at most
// 30; the first line left out is named). Returns 0, or 2 after the message
// naming the list when it cannot be read or names no file.
int readList(const std::string& list, std::vector<std::string>& files) {
    std::FILE* in = std::fopen(list.c_str(), "r");
    int error = in ? 0 : errno;
    if (in && isFolderStream(in)) error = EISDIR;
    ListNames read;
    if (error == 0) readListNames(in, true, read);
    if (in) std::fclose(in);
    if (error != 0) {
        std::fprintf(stderr, "enzolt-check: cannot read the list %s: %s\n", list.c_str(), std::strerror(error));
        return 2;
    }
    if (read.names.empty()) {
        std::fprintf(stderr, "enzolt-check: the list %s names no simulation file\n", list.c_str());
        return 2;
    }
    if (read.droppedLine > 0)
        std::fprintf(stderr,
                     "enzolt-check: %s names more than %d simulation files; line %d (\"%s\") and those after it are "
                     "not checked\n",
                     list.c_str(), MAXFILES, read.droppedLine, read.dropped.c_str());
    files.insert(files.end(), read.names.begin(), read.names.end());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CheckOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--strict") {
            options.strict = true;
        } else if (a == "--order") {
            options.order = true;
        } else if (a == "--quantities") {
            options.quantities = true;
        } else if (a == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "-l") {
            if (++i == argc) return usage();
            if (readList(argv[i], files) != 0) return 2;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return usage();
    const std::unique_ptr<Engine> engine = newEngine();
    if (!engine || startEngine(*engine) != 0) {
        std::fputs("enzolt-check: out of memory\n", stderr);
        return 1;
    }
    int errors = 0;
    for (const std::string& f : files) errors += checkFile(*engine, f, options, std::cout).errors;
    std::cout.flush();
    return errors > 0 ? 1 : 0;
}
