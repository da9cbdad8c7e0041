#pragma once
// Bounds on the size and depth of every piece of math in an SBML model,
// checked right after reading and before anything walks the trees (the
// consistency checks, the conversion), so that a hostile file is refused in
// time linear in its size. Includes libSBML types.

#include <vector>

#include <sbml/SBMLTypes.h>

#include "tools/import/importmodel.h"

constexpr unsigned MAX_MATH_NODES = 4096;  // operations of one piece of math as written
constexpr unsigned MAX_MATH_DEPTH = 256;   // nesting of one piece of math as written
constexpr unsigned MAX_CALL_CHAIN = 64;    // function definitions calling one another, one in the next

// Adds one problem per piece of math beyond the bounds; true when there is none.
bool mathWithinLimits(const Model& model, std::vector<ImportError>& problems);

// A chain of function definitions each calling the next, longer than
// MAX_CALL_CHAIN (libSBML's check of their dependencies takes time that
// grows steeply with the chain; the conversion expands 32 levels at most):
// one problem naming the function that starts it; true when there is none.
// Calls in a cycle are left to libSBML's own check.
bool callChainsWithinLimits(const Model& model, std::vector<ImportError>& problems);
