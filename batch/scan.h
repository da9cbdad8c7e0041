#pragma once
// The grid and random scans of a simulation file.
#include <cstdint>
#include <string>

namespace enzolt {

extern uint32_t scanPointCounter;  // grid points run in the current simulation file
// Runs the grid over dimensions d, d-1, ..., 0 (outer dimensions held).
void nestedScan(int d, const std::string& simfile);
// Runs scan_samples points drawn at random within the ranges.
void randomSampleScan(const std::string& simfile);
// Sets every scanned parameter to a value drawn at random within its range,
// in dimension order (one point of randomSampleScan).
void drawRandomPoint();

}  // namespace enzolt
