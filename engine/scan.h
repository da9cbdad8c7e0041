#pragma once
// The grid and random scans of a simulation file.
#include <cstdint>
#include <string>

#include "engine/engine.h"

namespace enzolt {

// Runs the grid over dimensions d, d-1, ..., 0 (outer dimensions held).
void nestedScan(Engine& e, int d, const std::string& simfile);
// Runs scan_samples points drawn at random within the ranges.
void randomSampleScan(Engine& e, const std::string& simfile);
// Sets every scanned parameter to a value drawn at random within its range,
// in dimension order (one point of randomSampleScan).
void drawRandomPoint(Engine& e);

// Points of the loaded file's task taken one by one, in scan order from 0:
// the grid's points (the innermost dimension fastest) or the random samples.
// A file without a scan has none.
uint64_t scanPointCount(Model& model);
// False when the grid has more points than a 64-bit count holds (a file with
// many scanned dimensions of many intervals); such a grid runs only whole.
bool gridPointCountFits(Model& model);
// Sets every scanned parameter of the grid to its value at point p, the
// outermost dimension first, as the nested loops leave them there.
void setGridPoint(Model& model, uint64_t p);
// True when the grid's point p ends a step of the outermost of two or more
// dimensions (the data file's empty line follows it).
bool gridBlockEndsAt(Model& model, uint64_t p);

}  // namespace enzolt
