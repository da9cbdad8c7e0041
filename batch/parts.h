#pragma once
// A batch in parts: one slice of every scan (--slice K/N), the merge of the
// slices (--merge N LIST), and scans computed by worker processes (-j N).
#include <string>

#include "batch/batch.h"
#include "engine/engine.h"

namespace enzolt {

// Runs the task of the loaded simulation file i of the list as the options
// ask: whole, as this process's slice, or by workers.
void runListedTask(Batch& b, Engine& e, int i, const std::string& simfile);

// Before a slice's batch: the lock LIST.K-of-N.slice.lock (held until
// finishSliceRecord), and the record of an earlier attempt removed. Returns
// 0, or 1 after its message (the slice is running already, or a merge of
// these slices is unfinished).
int startSlice(Batch& b);

// At the end of a slice's batch: the record LIST.K-of-N.slice (none when an
// output could not be written), then the lock released. Returns 0, or 1
// after its message when the record cannot be written.
int finishSliceRecord(Batch& b, Engine& e);

}  // namespace enzolt
