#include "batch/core.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/errorcodes.h"
#include "base/filename.h"
#include "base/runstate.h"
#include "batch/fprecovery.h"
#include "batch/run.h"
#include "batch/scan.h"
#include "columns/datafile.h"
#include "kinetics/binding.h"
#include "kinetics/registry.h"
#include "model/loader.h"
#include "model/model.h"

namespace enzolt {

namespace {

// Writes text to a new temporary file; its name, or "" when it cannot be written.
std::string writeTemporary(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/enzolt-model-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return "";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == text.size() && close(fd) == 0;
    if (!ok) {
        std::remove(name.c_str());
        return "";
    }
    return name;
}

}  // namespace

int startEngine() {
    if (allocateModelStorage() == -1) return START_NO_MEMORY;
    initKineticTypes();
    if (installFpErrorHandler() != 0) return START_NO_TRAP_HANDLER;
    return 0;
}

int loadModelFile(const std::string& path, LoadDiagnostic& diag, LoadRecord* record) {
    const int code = loadSimulationFile(path, &diag, record);
    if (code == 0) bindKinetics();
    return code;
}

int loadModelText(const std::string& text, LoadDiagnostic& diag, LoadRecord* record) {
    const std::string name = writeTemporary(text);
    if (name.empty()) {
        diag = LoadDiagnostic{};
        diag.code = ERR_LOAD;
        diag.item = "the text cannot be written to a temporary file";
        return ERR_LOAD;
    }
    const int code = loadModelFile(name, diag, record);
    std::remove(name.c_str());
    return code;
}

void startFileOutputs(const std::string& simfile) {
    if (model.opt_dyn) {
        resetState(nullptr);
        dynfile = simfile;
        replaceExtension(dynfile, '.', ".dyn");
        runSink().discard(OutputFile::timeCourse, dynfile.c_str());
    }
    if (model.opt_dat && model.opt_append == 0) dat_reset();
    if (model.opt_dat && model.dat_titles == 0) dat_header();
}

int runPoint(const std::string& simfile, int verbose) {
    runSimulation(simfile, verbose);
    return runFpErrorFlag == -1 ? fpErrorCode : 0;
}

void finishFileOutputs() {
    if (model.dat_titles == 1 && model.opt_dat) dat_header();
}

// Steps: outputs started; the grid scan (its points counted from 1), the
// random scan or one run; outputs finished.
void runTask(const std::string& simfile) {
    startFileOutputs(simfile);
    if (model.scan_mode == 1 && model.nscan > 0) {
        scanPointCounter = 0;
        nestedScan(model.nscan - 1, simfile);
    } else if (model.scan_mode == 2) {
        randomSampleScan(simfile);
    } else {
        runPoint(simfile, 1);
    }
    finishFileOutputs();
}

}  // namespace enzolt
