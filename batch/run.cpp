#include "batch/run.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "base/console.h"
#include "batch/fprecovery.h"
#include "base/runstate.h"
#include "base/sink.h"
#include "drivers/dynamic.h"
#include "drivers/eventdriver.h"
#include "lsoda/lsoda.h"
#include "rates/rates.h"
#include "kinetics/binding.h"
#include "model/analysis.h"
#include "model/model.h"
#include "columns/datafile.h"
#include "report/report.h"
#include "steadystate/mca.h"
#include "steadystate/newton.h"

namespace enzolt {

PointOutcome lastRunOutcome;

namespace {

// What the current run has found so far.
enzolt::RunOutcome outcome;

// Start point of the steady-state search when no time course runs: the
// independent metabolites at 10 x ssres, the dependent ones from the
// conserved totals, so that the start lies on the conservation relationships.
void startWithoutTimeCourse() {
    for (int m = 0; m < model.nindep; ++m) model.x[m] = 10.0 * model.ssres;
    for (int i = model.nindep; i < model.nint; ++i) {
        double sum = 0.0;
        for (int j = 0; j < model.nindep; ++j) sum += static_cast<double>(model.conserv[i][j]) * model.x[j];
        model.x[i] = model.contotal[i] - sum;
    }
}

// The first output time the time course moved, on standard error, once per
// run: the output file's rows are not at the times asked for from there on.
void announceMovedTimes(const std::string& simfile) {
    if (model.moved_times == 0) return;
    std::array<char, MOVED_TIME_TEXT> text{};
    movedTimeText(text);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", simfile.c_str(), text.data());
}

// Time course. Steps: dynamic (timed), cursor back, timing message, the moved
// output times announced, fluxes of the final state, report section, data
// line when it follows the time course.
void runTimeCourse(const std::string& simfile, int verbose) {
    const std::time_t start = std::time(nullptr);
    lastRunOutcome.integrated = true;
    dynamic();
    // Events may change conserved totals: the steady state starts from the
    // totals of the state the time course leaves.
    if (model.events.present && finishEventRun()) computeConservedTotalsFrom(model.x);
    const std::time_t end = std::time(nullptr);
    if (!model.opt_trace) setCursor(savedCursorColumn, savedCursorRow);
    if (verbose == 1)
        std::printf("\n  - integration completed in %ld s, ", static_cast<long>(end - start));
    else
        std::printf(".");
    announceMovedTimes(simfile);
    computeFluxes(model.x.data());
    if (model.opt_report) reportIntegration();
    if (model.opt_dat && model.dat_when == 0) dat_out();
}

// Steady state. Steps: Newton; on failure integrate towards the steady state
// up to 1e10 and search again; timing message; control analysis when found;
// report; scaling for the data file; the steady state becomes the working
// state; data line when it follows the steady state.
void runSteadyState(int verbose) {
    if (verbose == 1 && !model.opt_trace) std::printf("\n  - ss solution ");
    const std::time_t start = std::time(nullptr);
    int r = newton();
    if (r != 0) {
        model.tend = 1e10;
        lastRunOutcome.fallback = lastRunOutcome.integrated = true;
        int_to_ss();
        r = newton();
    }
    const std::time_t end = std::time(nullptr);
    const long elapsed = static_cast<long>(end - start);
    if (model.opt_trace)
        std::printf("\n\n  - ss solution in %ld s\n", elapsed);
    else if (verbose == 1)
        std::printf("in %ld s", elapsed);
    else
        std::printf(".");
    outcome.steadyState = r;
    int s = 0;
    lastRunOutcome.newton = r;
    if (r == 0) {
        computeFluxes(model.xss.data());
        computeTransitionTimes();
        computeElasticities();
        s = computeConcentrationControl();
        lastRunOutcome.control = s;
        if (s != 1) computeFluxControl();
        outcome.control = s;
    }
    enzolt::runSink().steadyStateAnalysed();
    if (model.opt_report) reportSteadyState(r, s);
    if (model.opt_dat && model.dat_unscaled == 0) scaleControlAnalysis();
    model.x = model.xss;
    if (model.opt_dat && model.dat_when != 0 && r == 0) dat_out();
}

// Set once the run has started its report; a trap before that point finds
// the report name of an earlier run (or none) in repfile.
bool reportStarted = false;

// Steps 2 to 8 of a run, computed with the traps armed.
void computeRun(const std::string& simfile, int verbose) {
    reportStarted = false;
    for (int m = model.nindep; m < model.nmetab; ++m) model.x[m] = model.x0[m];
    if (model.nlink) applyParameterLinks();
    computeConservedTotals();
    if (model.opt_report) {
        reportStarted = true;
        reportHeader(simfile);
    }
    if (model.opt_dyn)
        runTimeCourse(simfile, verbose);
    else
        startWithoutTimeCourse();
    if (model.opt_ss) runSteadyState(verbose);
    if (model.opt_report && model.opt_trace) reportTechnical();
}

// After a trap: what the interrupted code held is given back (its open
// files, the integrator's storage), then the error goes to the console, the
// report and the data file. A trap that came before the report was started
// starts it first, as the run would have, so that the section goes to this
// run's own report.
void abandonRun(const std::string& simfile) {
    enzolt::runSink().abandon();
    releaseIntegratorStorage();
    reportFpError();
    if (model.opt_report && !reportStarted) reportHeader(simfile);
    if (model.opt_report) reportFpErrorSection();
    if (model.opt_dat) dat_error();
}

}  // namespace

void resetState(double* p) {
    for (int m = 0; m < model.nindep; ++m) model.x[m] = model.x0[m];
    if (p != &model.tend) model.tend = model.endtime;
}

void applyParameterLinks() {
    for (int k = 0; k < model.nlink; ++k) {
        const int idx = model.linkidx[static_cast<size_t>(k)];
        if (idx < 0 || idx >= model.nparam) continue;
        const ScanParameter& r = model.param[static_cast<size_t>(idx)];
        if (r.linkop == 1 && r.value && r.master) *r.value = r.factor * *r.master;
    }
}

// Steps: the sink told of the start; recovery point; the run with the traps
// armed; after a trap the recovery point is reached again with -1 and the run
// is abandoned; the sink told of the end and what the run found.
int runSimulation(const std::string& simfile, int verbose) {
    enzolt::runSink().runStart();
    outcome = enzolt::RunOutcome{};
    if (sigsetjmp(runRecoveryPoint, 1) != 0) {
        runFpErrorFlag = -1;
        abandonRun(simfile);
        outcome.fpError = fpErrorCode;
        enzolt::runSink().runEnd(outcome);
        return 0;
    }
    runFpErrorFlag = 0;
    lastRunOutcome = PointOutcome{};
    armFpTraps();
    computeRun(simfile, verbose);
    disarmFpTraps();
    enzolt::runSink().runEnd(outcome);
    return 0;
}

}  // namespace enzolt
