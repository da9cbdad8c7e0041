// The steady-state part of the report: the solution or the note that none
// was found, conserved sums, fluxes, elasticities and control coefficients.
#include <cmath>
#include <cstdio>

#include "model/model.h"
#include "report/report.h"
#include "report/report_parts.h"
#include "steadystate/mca.h"

namespace enzolt {

namespace {

// The rate of change of a metabolite at the steady state; external
// metabolites have none (dxdt holds only the internal positions).
double rateOf(ReportContext& rp, int m) { return m < rp.model.nint ? rp.model.dxdt[m] : 0.0; }

// Concentrations with transition times and rates, conserved sums, fluxes.
void writeSolution(ReportContext& rp, std::FILE* f) {
    const char* cu = rp.model.conc_unit.c_str();
    const char* tu = rp.model.time_unit.c_str();
    std::fputs(isEquilibrium(rp) ? "\nEQUILIBRIUM SOLUTION\n" : "\nSTEADY STATE SOLUTION\n", f);
    for (int m = 0; m < rp.model.nmetab; ++m) {
        std::fprintf(f, "[%s] = % .6le %s, tt = % .6le %s, rate = % .3le %s/%s%s\n", rp.model.metname[m].c_str(),
                     rp.model.xss[m], cu, rp.model.tt[m], tu, rateOf(rp, m), cu, tu, bogusFlag(rp.model.xss[m]));
    }
    if (rp.model.ncons > 0) {
        for (int i = rp.model.nindep; i < rp.model.nint; ++i) {
            const double v = writeConservationTerms(rp, f, i, rp.model.xss.data());
            const bool off = !(std::fabs(v - rp.model.contotal[i]) < rp.model.ssres);
            std::fprintf(f, "= %.4lg %s%s\n", v, cu, off ? " BOGUS!" : "");
        }
    }
    for (int s = 0; s < rp.model.nsteps; ++s)
        std::fprintf(f, "J(%s) = % .6le %s/%s\n", rp.model.stepname[s].c_str(), rp.model.flux[s], cu, tu);
}

// Nonzero elasticities of each step, one line per step.
void writeAbsoluteElasticities(ReportContext& rp, std::FILE* f) {
    std::fputs("\nABSOLUTE ELASTICITIES\n", f);
    for (int s = 0; s < rp.model.nsteps; ++s) {
        for (int m = 0; m < rp.model.nmetab; ++m)
            if (rp.model.elast[s][m] != 0.0)
                std::fprintf(f, "ae(%s,[%s]) =% .4le  ", rp.model.stepname[s].c_str(), rp.model.metname[m].c_str(),
                             rp.model.elast[s][m]);
        std::fputc('\n', f);
    }
}

// Nonzero elasticities scaled by x/J; "infinity" for a step whose flux is
// below the resolution.
void writeLogarithmicElasticities(ReportContext& rp, std::FILE* f) {
    std::fputs("\nLOGARITHMIC ELASTICITIES\n", f);
    for (int s = 0; s < rp.model.nsteps; ++s) {
        const char* step = rp.model.stepname[s].c_str();
        for (int m = 0; m < rp.model.nmetab; ++m) {
            if (rp.model.elast[s][m] == 0.0) continue;
            const char* met = rp.model.metname[m].c_str();
            if (std::fabs(rp.model.flux[s]) >= rp.model.ssres)
                std::fprintf(f, " e(%s,[%s]) =% .4le  ", step, met,
                             rp.model.elast[s][m] * rp.model.xss[m] / rp.model.flux[s]);
            else
                std::fprintf(f, " e(%s,%s) = infinity  ", step, met);
        }
        std::fputc('\n', f);
    }
}

// Concentration control coefficients of every internal metabolite, as they
// are or scaled by J/x ("not defined" at a zero concentration).
void writeConcentrationControl(ReportContext& rp, std::FILE* f, bool scaled) {
    std::fputs(scaled ? "\nCONCENTRATION CONTROL COEFFICIENTS (scaled)\n"
                      : "\nCONCENTRATION CONTROL COEFFICIENTS (unscaled)\n",
               f);
    for (int m = 0; m < rp.model.nmetab; ++m) {
        if (rp.model.metstatus[m] == 0) continue;
        const char* met = rp.model.metname[m].c_str();
        std::fprintf(f, "\n%s\n", met);
        for (int j = 0; j < rp.model.nsteps; ++j) {
            const char* step = rp.model.stepname[j].c_str();
            if (!scaled)
                std::fprintf(f, "C([%s],J(%s)) = % 6.4le\n", met, step, rp.model.ccc[m][j]);
            else if (rp.model.xss[m] == 0.0)
                std::fprintf(f, "C([%s],J(%s)) = not defined\n", met, step);
            else
                std::fprintf(f, "C([%s],J(%s)) = % 6.4le\n", met, step,
                             rp.model.ccc[m][j] * rp.model.flux[j] / rp.model.xss[m]);
        }
    }
}

// Flux control coefficients, as they are or scaled by J(j)/J(i); a
// controlled flux below the resolution gives "not defined" (controlling flux
// also below it) or "infinity".
void writeFluxControl(ReportContext& rp, std::FILE* f, bool scaled) {
    std::fputs(scaled ? "\nFLUX CONTROL COEFFICIENTS (scaled)\n" : "\nFLUX CONTROL COEFFICIENTS (unscaled)\n", f);
    for (int i = 0; i < rp.model.nsteps; ++i) {
        const char* controlled = rp.model.stepname[i].c_str();
        std::fprintf(f, "\n%s\n", controlled);
        for (int j = 0; j < rp.model.nsteps; ++j) {
            const char* controlling = rp.model.stepname[j].c_str();
            if (!scaled)
                std::fprintf(f, "C(J(%s),%s) = % 6.4le\n", controlled, controlling, rp.model.fcc[i][j]);
            else if (std::fabs(rp.model.flux[i]) < rp.model.ssres)
                std::fprintf(f, "C(J(%s),%s) = %s\n", controlled, controlling,
                             std::fabs(rp.model.flux[j]) < rp.model.ssres ? "not defined" : "infinity");
            else
                std::fprintf(f, "C(J(%s),%s) = % 6.4le\n", controlled, controlling,
                             rp.model.fcc[i][j] * rp.model.flux[j] / rp.model.flux[i]);
        }
    }
}

// The last trial point of a failed search, its derivatives and the fluxes
// last computed.
void writeNoSteadyState(ReportContext& rp, std::FILE* f, int r) {
    const char* cu = rp.model.conc_unit.c_str();
    const char* tu = rp.model.time_unit.c_str();
    std::fputs("\n**** NO STEADY-STATE! ****\n", f);
    switch (r) {
        case 1: std::fputs("\nstuck in local minimum ", f); break;
        case 2: std::fputs("\nno convergence ", f); break;
        case 3: std::fputs("\nsingular jacobian ", f); break;
        default: break;
    }
    std::fprintf(f, "after 1e+10 %s\n", tu);
    for (int m = 0; m < rp.model.nmetab; ++m)
        std::fprintf(f, "[%s] = % .6le %s, tt = % .6le %s, rate = % .3le %s/%s%s\n", rp.model.metname[m].c_str(),
                     rp.model.xss[m], cu, rp.model.tt[m], tu, rateOf(rp, m), cu, tu, bogusFlag(rp.model.xss[m]));
    for (int s = 0; s < rp.model.nsteps; ++s)
        std::fprintf(f, "J(%s) = % .6le\n", rp.model.stepname[s].c_str(), rp.model.flux[s]);
}

}  // namespace

// Steps for a steady state (r = 0): the solution, then the sections the
// report options ask for (the control coefficients only when their matrix
// was invertible, s != 1); for a failed search the NO STEADY-STATE! section.
void reportSteadyState(ReportContext& rp, int r, int s) {
    std::FILE* f = openReport(rp);
    if (!f) return;
    // Only a time course whose events executed leaves a state they changed.
    if (!rp.model.events.run.executed.empty()) std::fputs("\nevents were not applied to the steady state\n", f);
    if (r != 0) {
        writeNoSteadyState(rp, f, r);
        closeReport(rp, f);
        return;
    }
    writeSolution(rp, f);
    if (rp.model.rep_abselast) writeAbsoluteElasticities(rp, f);
    if (rp.model.rep_logelast) writeLogarithmicElasticities(rp, f);
    if (s != 1) {
        if (rp.model.rep_unscaledcc) writeConcentrationControl(rp, f, false);
        if (rp.model.rep_scaledcc) writeConcentrationControl(rp, f, true);
        if (rp.model.rep_unscaledcc) writeFluxControl(rp, f, false);
        if (rp.model.rep_scaledcc) writeFluxControl(rp, f, true);
    }
    closeReport(rp, f);
}

}  // namespace enzolt
