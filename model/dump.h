#pragma once
#include <ostream>

// Writes the loaded model (counts, orders, matrices, tables) as text, for tests.
void dumpModel(std::ostream& out);
