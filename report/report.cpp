// The text report: header with the time stamp, structure, conservation
// relationships, kinetic parameters, the time course, the technical section
// and the floating-point error section. Each writer opens the file, appends
// its part and closes it again; a file that cannot be opened is skipped.
#include "report/report.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/errors.h"
#include "base/filename.h"
#include "base/runstate.h"
#include "base/sink.h"
#include "lsoda/lsoda.h"
#include "model/model.h"
#include "drivers/methodtext.h"
#include "report/report_parts.h"

namespace enzolt {

namespace {

// The registry record of a type code, null for a code without one.
const KineticType* kineticType(const ReportContext& rp, int code) {
    if (code < 0 || code >= static_cast<int>(rp.model.ktype_table.size())) return nullptr;
    return &rp.model.ktype_table[static_cast<size_t>(code)];
}

// One line of the time-stamp box: text centred in w characters between
// "* " and " *".
void writeBoxLine(std::FILE* f, const char* text, int w) {
    const int len = static_cast<int>(std::strlen(text));
    const int left = (w - len) / 2;
    std::fprintf(f, "* %*s%s%*s *\n", left, "", text, w - left - len, "");
}

// A row of asterisks as wide as the box.
void writeBoxRule(std::FILE* f, int w) {
    for (int k = 0; k < w + 4; ++k) std::fputc('*', f);
    std::fputc('\n', f);
}

// Column numbers over a table of n columns and the rule under them.
void writeColumnHead(std::FILE* f, int n) {
    std::fprintf(f, "\n%14s", "");
    for (int j = 0; j < n; ++j) std::fprintf(f, "%2d  ", j);
    std::fprintf(f, "\n%11s-", "");
    for (int j = 0; j < n; ++j) std::fputs("----", f);
    std::fputs("-\n", f);
}

// Rows of a whole-number table: name in ten characters, then the entries.
void writeTableRows(ReportContext& rp, std::FILE* f, const Matrix45f& a, int rows, int columns) {
    for (int r = 0; r < rows; ++r) {
        std::fprintf(f, "%-10.10s | ", rp.model.metname[r].c_str());
        for (int j = 0; j < columns; ++j) std::fprintf(f, " % 1.0f ", static_cast<double>(a[r][j]));
        std::fputc('\n', f);
    }
}

// Reduced stoicheiometry matrix with its step key, and the inverse of the
// reduction matrix.
void writeStructure(ReportContext& rp, std::FILE* f) {
    std::fputs("\nREDUCED STOICHEIOMETRY MATRIX\n", f);
    std::fputs("\nkey for step (column) numbers:", f);
    for (int j = 0; j < rp.model.nsteps; ++j) std::fprintf(f, "\n%2d - %s", j, rp.model.stepname[j].c_str());
    writeColumnHead(f, rp.model.nsteps);
    writeTableRows(rp, f, rp.model.stoi_red, rp.model.nindep, rp.model.nsteps);
    std::fputs("\nINVERSE OF THE REDUCTION MATRIX\n", f);
    writeColumnHead(f, rp.model.nint);
    writeTableRows(rp, f, rp.model.redinv, rp.model.nint, rp.model.nint);
}

// One line per dependent metabolite with the conserved total, or the note
// that there are none.
void writeConservationRelationships(ReportContext& rp, std::FILE* f) {
    if (rp.model.ncons <= 0) {
        std::fputs("\nNO CONSERVATION RELATIONSHIPS\n", f);
        return;
    }
    std::fputs("\nCONSERVATION RELATIONSHIPS\n", f);
    for (int i = rp.model.nindep; i < rp.model.nint; ++i) {
        writeConservationTerms(rp, f, i, nullptr);
        std::fprintf(f, "= %.4lg %s\n", rp.model.contotal[i], rp.model.conc_unit.c_str());
    }
}

// Every step with its kinetic type and constants.
void writeKineticParameters(ReportContext& rp, std::FILE* f) {
    std::fputs("\nKINETIC PARAMETERS\n", f);
    for (int s = 0; s < rp.model.nsteps; ++s) {
        const KineticType* type = kineticType(rp, rp.model.ktype[s]);
        std::fprintf(f, "%s (%s)\n", rp.model.stepname[s].c_str(), type && type->name ? type->name : "");
        if (!type || !rp.model.kconst[s]) continue;
        for (int k = 0; k < type->nconstants; ++k)
            std::fprintf(f, " %s = % .4le\n", constantName(*type, k), rp.model.kconst[s][k]);
    }
}

}  // namespace

std::FILE* openReport(ReportContext& rp) {
    return runSink(rp).open(enzolt::OutputFile::report, rp.repfile.c_str(), "a");
}

void closeReport(ReportContext& rp, std::FILE* f) { runSink(rp).close(enzolt::OutputFile::report, f); }

// The prefix of a term: coefficient 1 "  " (first term) or "+ ", -1 "- ",
// other positive values " 2.0*" after the sign mark, other negative values
// "- 0.5*".
double writeConservationTerms(ReportContext& rp, std::FILE* f, int i, const double* c) {
    double v = 0.0;
    bool first = true;
    for (int j = 0; j < rp.model.nmetab; ++j) {
        const float q = rp.model.conserv[i][j];
        if (rp.model.metstatus[j] == 0 || q == 0.0f) continue;
        const char* sign = first ? " " : "+";
        if (q == 1.0f)
            std::fprintf(f, "%s ", sign);
        else if (q == -1.0f)
            std::fputs("- ", f);
        else if (q > 0.0f)
            std::fprintf(f, "%s %3.1f*", sign, static_cast<double>(q));
        else
            std::fprintf(f, "- %3.1f*", static_cast<double>(-q));
        std::fprintf(f, "[%s] ", rp.model.metname[j].c_str());
        if (c) v += static_cast<double>(q) * c[j];
        first = false;
    }
    return v;
}

const char* bogusFlag(double value) { return value < 0.0 ? " BOGUS!" : ""; }

// Steps: the date under the time zone of the process (24 characters), the
// box width from the longest of banner, release line, file name and date,
// then the four centred lines between two rows of asterisks.
void writeTimeStamp(ReportContext& rp, std::FILE* f) {
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now)) std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", local);
    const char* banner = errorMessages[ERR_BANNER];
    const char* release = errorMessages[ERR_RELEASE];
    const int w =
        static_cast<int>(std::max({std::strlen(banner), std::strlen(release), rp.repfile.size(), std::strlen(date)}));
    writeBoxRule(f, w);
    writeBoxLine(f, banner, w);
    writeBoxLine(f, release, w);
    writeBoxLine(f, date, w);
    writeBoxLine(f, rp.repfile.c_str(), w);
    writeBoxRule(f, w);
}

// Steps: report name from the simulation file's name; open (truncate, or append
// after an empty line with opt_append); time stamp, title, structure when
// asked, conservation relationships, kinetic parameters.
void reportHeader(ReportContext& rp, const std::string& simfile) {
    rp.repfile = simfile;
    replaceExtension(rp.repfile, '.', ".txt");
    std::FILE* f = runSink(rp).open(enzolt::OutputFile::report, rp.repfile.c_str(), rp.model.opt_append ? "a" : "w");
    if (!f) return;
    if (rp.model.opt_append) std::fputc('\n', f);
    writeTimeStamp(rp, f);
    std::fprintf(f, "\n%s\n", rp.model.title.c_str());
    if (rp.model.rep_structure) writeStructure(rp, f);
    writeConservationRelationships(rp, f);
    writeKineticParameters(rp, f);
    closeReport(rp, f);
}

// End time, initial and final concentrations, fluxes.
void reportIntegration(ReportContext& rp) {
    std::FILE* f = openReport(rp);
    if (!f) return;
    const char* cu = rp.model.conc_unit.c_str();
    const char* tu = rp.model.time_unit.c_str();
    std::fprintf(f, "\nRESULTS OF INTEGRATION (after %.2le %s)\n", rp.model.tend, tu);
    for (int m = 0; m < rp.model.nmetab; ++m)
        std::fprintf(f, "[%s] initial = % .6le %s, final = % .6le %s%s\n", rp.model.metname[m].c_str(), rp.model.x0[m],
                     cu, rp.model.x[m], cu, bogusFlag(rp.model.x[m]));
    for (int s = 0; s < rp.model.nsteps; ++s)
        std::fprintf(f, "J(%s) = % .6le %s/%s\n", rp.model.stepname[s].c_str(), rp.model.flux[s], cu, tu);
    if (rp.model.moved_times > 0)
        std::fprintf(f,
                     "output times moved: %d (the integrator needed more steps than allowed before them; later times "
                     "follow from each)\n",
                     rp.model.moved_times);
    closeReport(rp, f);
}

// Method and order last used, the counts and the last step size; no final
// newline.
void reportTechnical(ReportContext& rp) {
    std::FILE* f = openReport(rp);
    if (!f) return;
    std::fputs("\n\nTECHNICAL INFORMATION", f);
    std::fprintf(f, "\nlast ODE integration method used: %1d%s order %s", rp.integ.nqu, orderSuffix(rp.integ.nqu),
                 methodName(rp.integ.mused));
    std::fprintf(f, "\nnumber of steps taken: %-4d", rp.integ.nst);
    std::fprintf(f, "\nnumber of function evaluations: %-4d", rp.integ.nfe);
    std::fprintf(f, "\nnumber of jacobian evaluations: %-4d", rp.integ.nje);
    std::fprintf(f, "\nlast step size used: %.2le", rp.integ.hu);
    closeReport(rp, f);
}

void reportFpErrorSection(ReportContext& rp) {
    std::FILE* f = openReport(rp);
    if (!f) return;
    std::fprintf(f, "\n\nFLOATING-POINT ERROR\n%s: (%d)\n", rp.run.fpErrorText.c_str(), rp.run.fpErrorCode);
    closeReport(rp, f);
}

}  // namespace enzolt
