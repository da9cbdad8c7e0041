#pragma once
// A scan computed in parts. Part K of N writes the points of the K-th of N
// contiguous runs of the scan's points, numbered as in a whole run. The
// working state a point leaves (concentrations, fluxes, transition times,
// elasticities and control coefficients, the end time, the integrator's
// statistics) shows in later points' outputs, so a part first computes the
// earlier points it needs without writing them: back to a point after which
// every piece of that state was computed afresh, or to the file's first
// point. The generator of random scans stands where a whole run has it.
#include <cstdint>
#include <string>

#include "base/sink.h"
#include "batch/batch.h"
#include "engine/engine.h"

namespace enzolt {

// The working state carried from one run to the next and from one
// simulation file to the next.
struct CarriedState;
// Saves it to / loads it from a file (for the parent of workers); false on
// a read or write error.
bool saveCarriedState(const Engine& e, const std::string& name);
bool loadCarriedState(Engine& e, const std::string& name);

// Points [first, last) of a scan of count points that part k of n writes.
void slicePoints(uint64_t count, int k, int n, uint64_t& first, uint64_t& last);

// True when the loaded file's task is a scan (grid or random).
bool taskIsScan(const Model& model);

// Runs the loaded file's task as part k of n. live is the sink of the
// written outputs. The file's start outputs belong to part 1, its end
// outputs to part n; a file without a scan belongs to part 1. When
// needEnd, the working state at the end equals a whole run's (for the next
// file); the generator always does.
void runTaskPart(Batch& b, Engine& e, const std::string& simfile, int k, int n, RunSink& live, bool needEnd);

// What a part tells as it goes (the parent of workers sizes later slices by
// it): reached(self, replayed) once the state before the part's first point
// stands as a whole run's, after `replayed` points computed unwritten to
// reach it.
struct PartWatcher {
    void (*reached)(void* self, uint64_t replayed) = nullptr;
    void* self = nullptr;
};

// Points [first, last) of a scan and the file's outputs a part writes
// beside them: the start outputs (opens) and the end outputs (closes).
struct PartRange {
    uint64_t first = 0, last = 0;
    bool opens = false, closes = false;
};

// Runs a range of the loaded file's scan (taskIsScan) as a part, as
// runTaskPart does. watcher, when given, is told when the state before the
// range's first point is reached.
void runScanRange(Batch& b, Engine& e, const std::string& simfile, const PartRange& range, RunSink& live, bool needEnd,
                  PartWatcher* watcher);

}  // namespace enzolt
