#pragma once
// The processing of the i-th simulation file of the batch.

void processFile(int i);
