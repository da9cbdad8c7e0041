#pragma once
// Turns a converted law into the definition block of a user-defined kinetic
// function, through the expression compiler's tree emitter.

#include <string>
#include <vector>

#include "tools/import/importmodel.h"
#include "tools/import/law.h"

// Builds the block of function `name` for `step`, whose substrates,
// products and modifiers lists hold the step's distinct participants. The
// constants of the law (and every literal a single-precision number cannot
// hold exactly) become the function's constants. On success the step's
// participant lists and constants are in the order of the function's symbol
// table, and step.block holds the block.
bool buildUserLaw(const Law& law, const std::string& name, const std::vector<ImportedMetabolite>& metab,
                  ImportedStep& step, ImportError& err);
