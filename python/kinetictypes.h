#pragma once
// The built-in kinetic types as the registry holds them, for the Python
// package's model builder (which names a step's law by its type's name or
// code and checks its participants and constants against the record).

#include <string>
#include <vector>

namespace enzolt::python {

struct KineticTypeRecord {
    int code = 0;
    std::string name;
    int substrates = 0, products = 0, modifiers = 0;
    std::vector<std::string> constants;  // in the order of the constant line
};

// Every defined built-in type (codes 1..34 without 33), by code. Reads the
// registry, so it is called after start() and before any other engine call
// can run.
std::vector<KineticTypeRecord> builtinKineticTypes();

}  // namespace enzolt::python
