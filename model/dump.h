#pragma once
// The loaded model as text, for tests.
#include <ostream>

namespace enzolt {

// Writes the loaded model (counts, orders, matrices, tables) as text, for tests.
void dumpModel(std::ostream& out);

}  // namespace enzolt
