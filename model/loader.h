#pragma once
#include <string>

// Reads one simulation file into the model. Returns 0, or the error code whose
// message the caller prints before it aborts the batch.
int loadSimulationFile(const std::string& path);
