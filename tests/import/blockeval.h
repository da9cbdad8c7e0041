#pragma once
// Reads a definition block of a user-defined kinetic function and evaluates
// its tree, independently of the compiler that wrote it: a check of what the
// simulation file will compute.

#include <string>
#include <vector>

// Value of the block's rate with the participants' concentrations by
// position (substrates, products, modifiers in table order) and the
// constants by position. Sets `ok` to false when the block is malformed.
double evaluateBlock(const std::string& block, const std::vector<double>& participants,
                     const std::vector<double>& constants, bool& ok);
