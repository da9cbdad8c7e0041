#pragma once
// The processing of the i-th simulation file of the batch.

#include "engine/engine.h"

namespace enzolt {

void processFile(Engine& e, int i);

}  // namespace enzolt
