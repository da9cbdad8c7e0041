// The processing of one simulation file: load, outputs started, one run or a scan.
#include "batch/process.h"

#include <cstdio>

#include "base/console.h"
#include "base/errors.h"
#include "base/runstate.h"
#include "engine/core.h"
#include "batch/filelist.h"
#include "batch/parts.h"

namespace enzolt {

// Steps: save the cursor, "processing" line, load (a load error ends the
// batch), the file's task.
void processFile(Engine& e, int i) {
    const std::string& name = fileList[static_cast<size_t>(i)];
    getCursor(e.console, e.run.savedCursorColumn, e.run.savedCursorRow);
    std::printf("\n\nprocessing %s: ", name.c_str());
    LoadDiagnostic diag;
    const int code = loadModelFile(e, name, diag);
    if (code != 0) {
        printErrorMessage(code);
        abortProgram(e);
    }
    runListedTask(e, i, name);
}

}  // namespace enzolt
