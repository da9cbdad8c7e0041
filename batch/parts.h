#pragma once
// A batch in parts: one slice of every scan (--slice K/N), the merge of the
// slices (--merge N LIST), and scans computed by worker processes (-j N).
#include <string>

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
extern BatchOptions batchOptions;

// Runs the task of the loaded simulation file i of the list as the options
// ask: whole, as this process's slice, or by workers.
void runListedTask(Engine& e, int i, const std::string& simfile);

// Before a slice's batch: the lock LIST.K-of-N.slice.lock (held until
// finishSliceRecord), and the record of an earlier attempt removed. Returns
// 0, or 1 after its message (the slice is running already, or a merge of
// these slices is unfinished).
int startSlice();

// At the end of a slice's batch: the record LIST.K-of-N.slice (none when an
// output could not be written), then the lock released. Returns 0, or 1
// after its message when the record cannot be written.
int finishSliceRecord(Engine& e);

}  // namespace enzolt
