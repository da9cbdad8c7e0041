#pragma once
// The processing of the i-th simulation file of the batch.

namespace enzolt {

void processFile(int i);

}  // namespace enzolt
