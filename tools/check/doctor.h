#pragma once
// Checks of one simulation file with the program's own loader and analysis,
// reported like a compiler: "FILE:LINE:COLUMN: error: ...", the line and a
// caret under the place.

#include <ostream>
#include <string>

#include "model/context.h"

struct CheckOptions {
    bool strict = false;      // warnings count as errors
    bool order = false;       // list the analysed order and the order of the constant lines
    bool quantities = false;  // list the quantity table
};

struct CheckCounts {
    int errors = 0;
    int warnings = 0;
};

// Loads path (the model storage and the kinetic types must be set up) and
// writes its errors, warnings and notes, then the listings asked for, to out.
CheckCounts checkFile(enzolt::ModelContext& mc, const std::string& path, const CheckOptions& options,
                      std::ostream& out);
