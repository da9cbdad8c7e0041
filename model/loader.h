#pragma once
// The loader: one simulation file into the model.
#include <string>

#include "model/context.h"
#include "model/loaddiag.h"
#include "model/loadrecord.h"

namespace enzolt {

// Reads one simulation file into the model. Returns 0, or the error code
// (base/errorcodes.h) whose message the caller prints before it aborts the
// batch. When diag is given it gets the code and, for a failure, where
// reading stopped and on what item; when record is given it gets what was
// read and where (for model checks).
// Neither changes the result or anything the loader prints.
int loadSimulationFile(ModelContext& c, const std::string& path, LoadDiagnostic* diag = nullptr,
                       LoadRecord* record = nullptr);
// The same for the text of a simulation file; lines and columns count in it.
int loadSimulationText(ModelContext& c, const std::string& text, LoadDiagnostic* diag = nullptr,
                       LoadRecord* record = nullptr);

}  // namespace enzolt
