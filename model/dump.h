#pragma once
// The loaded model as text, for tests.
#include <ostream>

#include "model/context.h"

namespace enzolt {

// Writes the loaded model (counts, orders, matrices, tables) as text, for tests.
void dumpModel(ModelContext& c, std::ostream& out);

}  // namespace enzolt
