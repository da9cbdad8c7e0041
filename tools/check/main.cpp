// enzolt-check: the model doctor. Reads simulation files with the program's
// own loader and analysis and reports errors, warnings and notes like a
// compiler.
//
//   enzolt-check [--strict] [--order] [--quantities] FILE... | -l LIST
//
// Exit status: 0 clean (warnings allowed unless --strict), 1 errors found,
// 2 wrong command line.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/filename.h"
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

// The names of a list file, read as the program reads its list: one a line,
// a line starting with a dot ends it, each name given the extension ".sim".
bool readList(const std::string& list, std::vector<std::string>& files) {
    std::ifstream in(list);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '.') break;
        replaceExtension(line, '.', ".sim");
        files.push_back(line);
    }
    return true;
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
            if (!readList(argv[i], files)) {
                std::fprintf(stderr, "enzolt-check: cannot read the list %s\n", argv[i]);
                return 2;
            }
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
