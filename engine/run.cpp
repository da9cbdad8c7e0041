#include "engine/run.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "base/console.h"
#include "engine/fprecovery.h"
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
#include "columns/linebuffer.h"
#include "report/report.h"
#include "steadystate/mca.h"
#include "steadystate/newton.h"

namespace enzolt {

namespace {

// Start point of the steady-state search when no time course runs: the
// independent metabolites at 10 x ssres, the dependent ones from the
// conserved totals, so that the start lies on the conservation relationships.
void startWithoutTimeCourse(Engine& e) {
    for (int m = 0; m < e.model.nindep; ++m) e.model.x[m] = 10.0 * e.model.ssres;
    for (int i = e.model.nindep; i < e.model.nint; ++i) {
        double sum = 0.0;
        for (int j = 0; j < e.model.nindep; ++j) sum += static_cast<double>(e.model.conserv[i][j]) * e.model.x[j];
        e.model.x[i] = e.model.contotal[i] - sum;
    }
}

// The first output time the time course moved, on standard error, once per
// run: the output file's rows are not at the times asked for from there on.
void announceMovedTimes(const Model& model, const std::string& simfile) {
    if (model.moved_times == 0) return;
    std::array<char, MOVED_TIME_TEXT> text{};
    movedTimeText(model, text);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", simfile.c_str(), text.data());
}

// Time course. Steps: dynamic (timed), cursor back, timing message, the moved
// output times announced, fluxes of the final state, report section, data
// line when it follows the time course.
void runTimeCourse(Engine& e, const std::string& simfile, int verbose) {
    const std::time_t start = std::time(nullptr);
    e.lastRunOutcome.integrated = true;
    dynamic(e);
    // Events may change conserved totals: the steady state starts from the
    // totals of the state the time course leaves.
    if (e.model.events.present && finishEventRun(e)) computeConservedTotalsFrom(e.model, e.model.x);
    const std::time_t end = std::time(nullptr);
    if (!e.model.opt_trace) setCursor(e.console, e.run.savedCursorColumn, e.run.savedCursorRow);
    if (verbose == 1)
        std::printf("\n  - integration completed in %ld s, ", static_cast<long>(end - start));
    else
        std::printf(".");
    announceMovedTimes(e.model, simfile);
    computeFluxes(e, e.model.x.data());
    if (e.model.opt_report) reportIntegration(e);
    if (e.model.opt_dat && e.model.dat_when == 0) dat_out(e);
}

// Steady state. Steps: Newton; on failure integrate towards the steady state
// up to 1e10 and search again; timing message; control analysis when found;
// report; scaling for the data file; the steady state becomes the working
// state; data line when it follows the steady state.
void runSteadyState(Engine& e, int verbose) {
    if (verbose == 1 && !e.model.opt_trace) std::printf("\n  - ss solution ");
    const std::time_t start = std::time(nullptr);
    int r = newton(e);
    if (r != 0) {
        e.model.tend = 1e10;
        e.lastRunOutcome.fallback = e.lastRunOutcome.integrated = true;
        int_to_ss(e);
        r = newton(e);
    }
    const std::time_t end = std::time(nullptr);
    const long elapsed = static_cast<long>(end - start);
    if (e.model.opt_trace)
        std::printf("\n\n  - ss solution in %ld s\n", elapsed);
    else if (verbose == 1)
        std::printf("in %ld s", elapsed);
    else
        std::printf(".");
    e.outcome.steadyState = r;
    int s = 0;
    e.lastRunOutcome.newton = r;
    if (r == 0) {
        computeFluxes(e, e.model.xss.data());
        computeTransitionTimes(e);
        computeElasticities(e);
        s = computeConcentrationControl(e);
        e.lastRunOutcome.control = s;
        if (s != 1) computeFluxControl(e);
        e.outcome.control = s;
    }
    runSink(e).steadyStateAnalysed();
    if (e.model.opt_report) reportSteadyState(e, r, s);
    if (e.model.opt_dat && e.model.dat_unscaled == 0) scaleControlAnalysis(e);
    e.model.x = e.model.xss;
    if (e.model.opt_dat && e.model.dat_when != 0 && r == 0) dat_out(e);
}

// Steps 2 to 8 of a run, computed with the traps armed.
void computeRun(Engine& e, const std::string& simfile, int verbose) {
    e.reportStarted = false;
    for (int m = e.model.nindep; m < e.model.nmetab; ++m) e.model.x[m] = e.model.x0[m];
    if (e.model.nlink) applyParameterLinks(e.model);
    computeConservedTotals(e.model);
    if (e.model.opt_report) {
        e.reportStarted = true;
        reportHeader(e, simfile);
    }
    if (e.model.opt_dyn)
        runTimeCourse(e, simfile, verbose);
    else
        startWithoutTimeCourse(e);
    if (e.model.opt_ss) runSteadyState(e, verbose);
    if (e.model.opt_report && e.model.opt_trace) reportTechnical(e);
}

// After a trap: what the interrupted code held is given back (its open
// files, the integrator's storage), then the error goes to the console, the
// report and the data file. A trap that came before the report was started
// starts it first, as the run would have, so that the section goes to this
// run's own report.
void abandonRun(Engine& e, const std::string& simfile) {
    linePending(e.dynLine);  // the cells of the interrupted line, as cell-by-cell writes left them
    runSink(e).abandon();
    releaseIntegratorStorage(e);
    reportFpError(e);
    if (e.model.opt_report && !e.reportStarted) reportHeader(e, simfile);
    if (e.model.opt_report) reportFpErrorSection(e);
    if (e.model.opt_dat) dat_error(e);
}

}  // namespace

void resetState(Model& model, const double* p) {
    for (int m = 0; m < model.nindep; ++m) model.x[m] = model.x0[m];
    if (p != &model.tend) model.tend = model.endtime;
}

void applyParameterLinks(Model& model) {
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
int runSimulation(Engine& e, const std::string& simfile, int verbose) {
    runSink(e).runStart();
    e.outcome = RunOutcome{};
    if (sigsetjmp(e.recovery, 1) != 0) {
        e.runFpErrorFlag = -1;
        abandonRun(e, simfile);
        e.outcome.fpError = e.run.fpErrorCode;
        runSink(e).runEnd(e.outcome);
        return 0;
    }
    e.runFpErrorFlag = 0;
    e.lastRunOutcome = PointOutcome{};
    armFpTraps(e);
    computeRun(e, simfile, verbose);
    disarmFpTraps();
    runSink(e).runEnd(e.outcome);
    return 0;
}

}  // namespace enzolt
