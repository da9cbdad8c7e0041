#include "engine/core.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>

#include "base/errorcodes.h"
#include "base/errors.h"
#include "base/filename.h"
#include "base/runstate.h"
#include "engine/fprecovery.h"
#include "engine/run.h"
#include "engine/scan.h"
#include "columns/datafile.h"
#include "drivers/dynamic.h"
#include "kinetics/binding.h"
#include "kinetics/registry.h"
#include "model/loader.h"
#include "model/model.h"
#include "rates/rates.h"

namespace enzolt {

std::unique_ptr<Engine> newEngine() {
    try {
        return std::make_unique<Engine>();
    } catch (const std::bad_alloc&) { return nullptr; }
}

int resetModel(Engine& e) {
    e.model = Model();
    if (allocateModelStorage(e.model) == -1) return START_NO_MEMORY;
    initKineticTypes(e.model);
    return 0;
}

int startEngine(Engine& e) {
    if (allocateModelStorage(e.model) == -1) return START_NO_MEMORY;
    initKineticTypes(e.model);
    if (installFpErrorHandler() != 0) return START_NO_TRAP_HANDLER;
    return 0;
}

namespace {

// A loaded model's steps bound to their rate laws and its mass balances to
// the stoichiometry; a failed load is passed on as it is.
int bindLoaded(Engine& e, int code) {
    if (code == 0) {
        bindKinetics(e);
        bindRateIndex(e);
    }
    return code;
}

}  // namespace

int loadModelFile(Engine& e, const std::string& path, LoadDiagnostic& diag, LoadRecord* record) {
    return bindLoaded(e, loadSimulationFile(e, path, &diag, record));
}

int loadModelText(Engine& e, const std::string& text, LoadDiagnostic& diag, LoadRecord* record) {
    return bindLoaded(e, loadSimulationText(e, text, &diag, record));
}

void startFileOutputs(Engine& e, const std::string& simfile) {
    closeKeptRunFiles(e.files);
    const Model& model = e.model;
    if (model.opt_dyn) {
        resetState(e.model, nullptr);
        e.run.dynfile = simfile;
        replaceExtension(e.run.dynfile, '.', ".dyn");
        runSink(e).discard(OutputFile::timeCourse, e.run.dynfile.c_str());
    }
    if (model.opt_dat && model.opt_append == 0) dat_reset(e);
    if (model.opt_dat && model.dat_titles == 0) dat_header(e);
}

int runPoint(Engine& e, const std::string& simfile, int verbose) {
    runSimulation(e, simfile, verbose);
    return e.runFpErrorFlag == -1 ? e.run.fpErrorCode : 0;
}

void finishFileOutputs(Engine& e) {
    if (e.model.dat_titles == 1 && e.model.opt_dat) dat_header(e);
    closeKeptRunFiles(e.files);
}

namespace {

// Closes the streams a task kept open when it is left, also by an exception
// of a sink's (a listener that stops a scan).
class KeptFilesClosed {
  public:
    explicit KeptFilesClosed(RunFiles& files) : files_(files) {}
    ~KeptFilesClosed() { closeKeptRunFiles(files_); }
    KeptFilesClosed(const KeptFilesClosed&) = delete;
    KeptFilesClosed& operator=(const KeptFilesClosed&) = delete;

  private:
    RunFiles& files_;
};

}  // namespace

// Steps: outputs started; the grid scan (its points counted from 1), the
// random scan or one run; outputs finished.
void runTask(Engine& e, const std::string& simfile) {
    const KeptFilesClosed closed(e.files);
    startFileOutputs(e, simfile);
    if (e.model.scan_mode == 1 && e.model.nscan > 0) {
        e.scanPointCounter = 0;
        nestedScan(e, e.model.nscan - 1, simfile);
    } else if (e.model.scan_mode == 2) {
        randomSampleScan(e, simfile);
    } else {
        runPoint(e, simfile, 1);
    }
    finishFileOutputs(e);
}

// Steps: the concentrations into a full-size vector (the rates read them by
// position); the Jacobian there; its internal block out.
void internalJacobian(Engine& e, const std::vector<double>& x, std::vector<double>& out) {
    std::vector<double> at(MAXMET, 0.0);
    std::copy_n(x.begin(), std::min<std::size_t>(x.size(), MAXMET), at.begin());
    computeJacobian(e, at.data());
    const int nint = e.model.nint;
    out.clear();
    for (int i = 0; i < nint; ++i)
        for (int k = 0; k < nint; ++k)
            out.push_back(e.model.jac[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
}

const char* errorText(int code) { return errorMessages[code >= 0 && code < NERRORS ? code : 6]; }

std::string movedOutputTimeText(const Engine& e) {
    if (e.model.moved_times == 0) return std::string();
    std::array<char, MOVED_TIME_TEXT> text{};
    movedTimeText(e.model, text);
    return text.data();
}

}  // namespace enzolt
