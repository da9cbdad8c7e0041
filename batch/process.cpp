// The processing of one simulation file: load, outputs started, one run or a scan.
#include "batch/process.h"

#include <cstdio>

#include "base/console.h"
#include "base/errors.h"
#include "base/filename.h"
#include "base/runstate.h"
#include "batch/filelist.h"
#include "batch/run.h"
#include "batch/scan.h"
#include "columns/datafile.h"
#include "kinetics/binding.h"
#include "model/loader.h"
#include "model/model.h"

// Steps: save the cursor, "processing" line, load (a load error ends the
// batch), fresh time-course file, bind the kinetics, start the data file,
// one run or a scan, title line at the end of the data file.
void processFile(int i) {
    const std::string& name = fileList[static_cast<size_t>(i)];
    getCursor(savedCursorColumn, savedCursorRow);
    std::printf("\n\nprocessing %s: ", name.c_str());
    const int code = loadSimulationFile(name);
    if (code != 0) {
        printErrorMessage(code);
        abortProgram();
    }
    if (model.opt_dyn) {
        resetState(nullptr);
        dynfile = name;
        replaceExtension(dynfile, '.', ".dyn");
        std::remove(dynfile.c_str());
    }
    bindKinetics();
    if (model.opt_dat && model.opt_append == 0) dat_reset();
    if (model.opt_dat && model.dat_titles == 0) dat_header();
    if (model.scan_mode == 1 && model.nscan > 0) {
        scanPointCounter = 0;
        nestedScan(model.nscan - 1, name);
    } else if (model.scan_mode == 2) {
        randomSampleScan(name);
    } else {
        runSimulation(name, 1);
    }
    if (model.dat_titles == 1 && model.opt_dat) dat_header();
}
