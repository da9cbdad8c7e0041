#pragma once
// What the batch program keeps while it runs: the list of simulation files,
// the options of the command line, the pieces and cost counters of a slice.
// main makes one beside the engine and passes it on; nothing of it is at file
// scope.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/pieces.h"
#include "engine/engine.h"

namespace enzolt {

struct BatchOptions {
    long seed = -1;  // --seed, -1 when the clock seeds the generator
    unsigned clockSeed = 0;
    int sliceK = 0;  // --slice K/N, 0 when the batch runs whole
    int sliceN = 0;
    int jobs = 1;          // -j
    bool warnings = true;  // the files' warnings on standard error (--no-warnings clears it)
    int sliceLock = -1;    // descriptor holding the lock of the slice while it runs
};

// Counts of the last part run, for the cost of exactness.
struct SliceCost {
    uint64_t written = 0;   // points written
    uint64_t replayed = 0;  // points computed without writing
};

struct Batch {
    std::vector<std::string> fileList;  // simulation file names, ".sim" forced
    int16_t simulationCount = 0;
    std::string listFileName;
    int16_t deleteListFile = 0;
    BatchOptions options;
    SliceCost sliceCost;
    std::unique_ptr<PieceSink> pieces;  // the pieces of this process's slice, made when first asked for
    bool seedShown = false;             // the clock's seed of a random scan was shown
    Engine* engine = nullptr;           // the batch's engine, for the fatal stop
};

}  // namespace enzolt
