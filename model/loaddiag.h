#pragma once
// Where and on what the loader stopped: a small record beside its result code,
// and what it found probably wrong in the file (model/loadwarnings.h). The
// loader fills it when asked; the program's console output and result codes
// do not depend on it.

#include <cstddef>
#include <string>
#include <vector>

namespace enzolt {

// One finding of what is probably wrong in a file.
struct LoadWarning {
    std::size_t at = std::string::npos;  // text position, npos when the warning has no place
    int line = 0;                        // 1-based line and column of at, 0 when it has no place
    int column = 0;
    std::string item;                  // what it concerns, e.g. "kinetic constant k of step 2 (removal)"
    std::string text;                  // the warning, one line
    std::vector<std::string> details;  // further lines that explain it
    std::string hint;                  // what to check, empty when there is nothing to add
    bool leading = false;              // reported before every other finding of the file
};

struct LoadDiagnostic {
    int code = 0;                       // the loader's result code (0: loaded)
    int line = 0;                       // 1-based line of the simulation file, 0 when unknown
    int column = 0;                     // 1-based column on that line, 0 when unknown
    std::string item;                   // the item in words, e.g. "step 3 (PGI): kinetic constant 2 of 4 (Kmp)"
    std::string hint;                   // what to check, empty when there is nothing to add
    std::vector<LoadWarning> warnings;  // the file's warnings, failed load or not
};

}  // namespace enzolt
