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

namespace {

// The file's warnings on standard error, one line each: "FILE:LINE:COLUMN:
// warning: TEXT", or "FILE: warning: TEXT" for one without a place. What
// standard output holds so far goes out first.
void printWarnings(Batch& b, const std::string& name, const LoadDiagnostic& diag) {
    if (diag.warnings.empty() || !b.options.warnings) return;
    std::fflush(stdout);
    for (const LoadWarning& w : diag.warnings) {
        if (w.line > 0)
            std::fprintf(stderr, "%s:%d:%d: warning: %s\n", name.c_str(), w.line, w.column, w.text.c_str());
        else
            std::fprintf(stderr, "%s: warning: %s\n", name.c_str(), w.text.c_str());
    }
}

}  // namespace

// Steps: save the cursor, "processing" line, load, the file's warnings on
// standard error (a load error then ends the batch), the file's task.
void processFile(Batch& b, Engine& e, int i) {
    const std::string& name = b.fileList[static_cast<size_t>(i)];
    getCursor(e.console, e.run.savedCursorColumn, e.run.savedCursorRow);
    std::printf("\n\nprocessing %s: ", name.c_str());
    LoadDiagnostic diag;
    const int code = loadModelFile(e, name, diag);
    printWarnings(b, name, diag);
    if (code != 0) {
        printErrorMessage(code);
        abortProgram(b, e);
    }
    runListedTask(b, e, i, name);
}

}  // namespace enzolt
