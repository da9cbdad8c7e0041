#pragma once
// The registry of the built-in kinetic types.

#include "model/model.h"

namespace enzolt {

// Fills ktype_table records 0..32 and 34 (33 stays unset).
void initKineticTypes(Model& model);

}  // namespace enzolt
