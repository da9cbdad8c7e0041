#include "batch/core.h"

#include <cstdio>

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
#include "rates/rates.h"

namespace enzolt {

int startEngine() {
    if (allocateModelStorage() == -1) return START_NO_MEMORY;
    initKineticTypes();
    if (installFpErrorHandler() != 0) return START_NO_TRAP_HANDLER;
    return 0;
}

namespace {

// A loaded model's steps bound to their rate laws and its mass balances to
// the stoichiometry; a failed load is passed on as it is.
int bindLoaded(int code) {
    if (code == 0) {
        bindKinetics();
        bindRateIndex();
    }
    return code;
}

}  // namespace

int loadModelFile(const std::string& path, LoadDiagnostic& diag, LoadRecord* record) {
    return bindLoaded(loadSimulationFile(path, &diag, record));
}

int loadModelText(const std::string& text, LoadDiagnostic& diag, LoadRecord* record) {
    return bindLoaded(loadSimulationText(text, &diag, record));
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
