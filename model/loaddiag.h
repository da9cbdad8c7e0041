#pragma once
// Where and on what the loader stopped: a small record beside its result code.
// The loader fills it when it fails; the program's console output and result
// codes do not depend on it.

#include <string>

namespace enzolt {

struct LoadDiagnostic {
    int code = 0;      // the loader's result code (0: loaded)
    int line = 0;      // 1-based line of the simulation file, 0 when unknown
    int column = 0;    // 1-based column on that line, 0 when unknown
    std::string item;  // the item in words, e.g. "step 3 (PGI): kinetic constant 2 of 4 (Kmp)"
    std::string hint;  // what to check, empty when there is nothing to add
};

}  // namespace enzolt
