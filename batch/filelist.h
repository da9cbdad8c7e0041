#pragma once
// The batch's list of simulation files, and the end of the program.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "engine/engine.h"
#include "engine/listfile.h"

namespace enzolt {

// Fills fileList from the named file, or from standard input when name is null.
void readFileList(Batch& b, Engine& e, const char* name);
// The batch of one simulation file, named on the command line.
void useSingleFile(Batch& b, const std::string& name);
void releaseResources(Batch& b, Engine& e);
[[noreturn]] void abortProgram(Batch& b, Engine& e);
// "could not write NAME" on standard error for every output file that could
// not be opened, once each.
void reportUnopenedFiles(const Engine& e);
// The batch's answer to a failed write of an output file: "\n  * Error
// writing file NAME: REASON\n" on standard output, then abortProgram of the
// batch user points to (the handler's user pointer, base/runstate.h).
[[noreturn]] void stopOnWriteFailure(const char* name, int error, void* user);

}  // namespace enzolt
