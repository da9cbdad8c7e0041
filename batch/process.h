#pragma once
// The processing of the i-th simulation file of the batch.

#include "batch/batch.h"
#include "engine/engine.h"

namespace enzolt {

void processFile(Batch& b, Engine& e, int i);

}  // namespace enzolt
