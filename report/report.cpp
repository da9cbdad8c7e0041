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

std::string repfile;

namespace {

// The registry record of a type code, null for a code without one.
const KineticType* kineticType(int code) {
    if (code < 0 || code >= static_cast<int>(model.ktype_table.size())) return nullptr;
    return &model.ktype_table[static_cast<size_t>(code)];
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
void writeTableRows(std::FILE* f, const Matrix45f& a, int rows, int columns) {
    for (int r = 0; r < rows; ++r) {
        std::fprintf(f, "%-10.10s | ", model.metname[r].c_str());
        for (int j = 0; j < columns; ++j) std::fprintf(f, " % 1.0f ", static_cast<double>(a[r][j]));
        std::fputc('\n', f);
    }
}

// Reduced stoicheiometry matrix with its step key, and the inverse of the
// reduction matrix.
void writeStructure(std::FILE* f) {
    std::fputs("\nREDUCED STOICHEIOMETRY MATRIX\n", f);
    std::fputs("\nkey for step (column) numbers:", f);
    for (int j = 0; j < model.nsteps; ++j) std::fprintf(f, "\n%2d - %s", j, model.stepname[j].c_str());
    writeColumnHead(f, model.nsteps);
    writeTableRows(f, model.stoi_red, model.nindep, model.nsteps);
    std::fputs("\nINVERSE OF THE REDUCTION MATRIX\n", f);
    writeColumnHead(f, model.nint);
    writeTableRows(f, model.redinv, model.nint, model.nint);
}

// One line per dependent metabolite with the conserved total, or the note
// that there are none.
void writeConservationRelationships(std::FILE* f) {
    if (model.ncons <= 0) {
        std::fputs("\nNO CONSERVATION RELATIONSHIPS\n", f);
        return;
    }
    std::fputs("\nCONSERVATION RELATIONSHIPS\n", f);
    for (int i = model.nindep; i < model.nint; ++i) {
        writeConservationTerms(f, i, nullptr);
        std::fprintf(f, "= %.4lg %s\n", model.contotal[i], model.conc_unit.c_str());
    }
}

// Every step with its kinetic type and constants.
void writeKineticParameters(std::FILE* f) {
    std::fputs("\nKINETIC PARAMETERS\n", f);
    for (int s = 0; s < model.nsteps; ++s) {
        const KineticType* type = kineticType(model.ktype[s]);
        std::fprintf(f, "%s (%s)\n", model.stepname[s].c_str(), type && type->name ? type->name : "");
        if (!type || !model.kconst[s]) continue;
        for (int k = 0; k < type->nconstants; ++k)
            std::fprintf(f, " %s = % .4le\n", constantName(*type, k), model.kconst[s][k]);
    }
}

}  // namespace

std::FILE* openReport() { return enzolt::runSink().open(enzolt::OutputFile::report, repfile.c_str(), "a"); }

void closeReport(std::FILE* f) { enzolt::runSink().close(enzolt::OutputFile::report, f); }

// The prefix of a term: coefficient 1 "  " (first term) or "+ ", -1 "- ",
// other positive values " 2.0*" after the sign mark, other negative values
// "- 0.5*".
double writeConservationTerms(std::FILE* f, int i, const double* c) {
    double v = 0.0;
    bool first = true;
    for (int j = 0; j < model.nmetab; ++j) {
        const float q = model.conserv[i][j];
        if (model.metstatus[j] == 0 || q == 0.0f) continue;
        const char* sign = first ? " " : "+";
        if (q == 1.0f)
            std::fprintf(f, "%s ", sign);
        else if (q == -1.0f)
            std::fputs("- ", f);
        else if (q > 0.0f)
            std::fprintf(f, "%s %3.1f*", sign, static_cast<double>(q));
        else
            std::fprintf(f, "- %3.1f*", static_cast<double>(-q));
        std::fprintf(f, "[%s] ", model.metname[j].c_str());
        if (c) v += static_cast<double>(q) * c[j];
        first = false;
    }
    return v;
}

const char* bogusFlag(double value) { return value < 0.0 ? " BOGUS!" : ""; }

// Steps: the date under the time zone of the process (24 characters), the
// box width from the longest of banner, release line, file name and date,
// then the four centred lines between two rows of asterisks.
void writeTimeStamp(std::FILE* f) {
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now)) std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", local);
    const char* banner = errorMessages[ERR_BANNER];
    const char* release = errorMessages[ERR_RELEASE];
    const int w =
        static_cast<int>(std::max({std::strlen(banner), std::strlen(release), repfile.size(), std::strlen(date)}));
    writeBoxRule(f, w);
    writeBoxLine(f, banner, w);
    writeBoxLine(f, release, w);
    writeBoxLine(f, date, w);
    writeBoxLine(f, repfile.c_str(), w);
    writeBoxRule(f, w);
}

// Steps: report name from the simulation file's name; open (truncate, or append
// after an empty line with opt_append); time stamp, title, structure when
// asked, conservation relationships, kinetic parameters.
void reportHeader(const std::string& simfile) {
    repfile = simfile;
    replaceExtension(repfile, '.', ".txt");
    std::FILE* f = enzolt::runSink().open(enzolt::OutputFile::report, repfile.c_str(), model.opt_append ? "a" : "w");
    if (!f) return;
    if (model.opt_append) std::fputc('\n', f);
    writeTimeStamp(f);
    std::fprintf(f, "\n%s\n", model.title.c_str());
    if (model.rep_structure) writeStructure(f);
    writeConservationRelationships(f);
    writeKineticParameters(f);
    closeReport(f);
}

// End time, initial and final concentrations, fluxes.
void reportIntegration() {
    std::FILE* f = openReport();
    if (!f) return;
    const char* cu = model.conc_unit.c_str();
    const char* tu = model.time_unit.c_str();
    std::fprintf(f, "\nRESULTS OF INTEGRATION (after %.2le %s)\n", model.tend, tu);
    for (int m = 0; m < model.nmetab; ++m)
        std::fprintf(f, "[%s] initial = % .6le %s, final = % .6le %s%s\n", model.metname[m].c_str(), model.x0[m], cu,
                     model.x[m], cu, bogusFlag(model.x[m]));
    for (int s = 0; s < model.nsteps; ++s)
        std::fprintf(f, "J(%s) = % .6le %s/%s\n", model.stepname[s].c_str(), model.flux[s], cu, tu);
    if (model.moved_times > 0)
        std::fprintf(f,
                     "output times moved: %d (the integrator needed more steps than allowed before them; later times "
                     "follow from each)\n",
                     model.moved_times);
    closeReport(f);
}

// Method and order last used, the counts and the last step size; no final
// newline.
void reportTechnical() {
    std::FILE* f = openReport();
    if (!f) return;
    std::fputs("\n\nTECHNICAL INFORMATION", f);
    std::fprintf(f, "\nlast ODE integration method used: %1d%s order %s", integ.nqu, orderSuffix(integ.nqu),
                 methodName(integ.mused));
    std::fprintf(f, "\nnumber of steps taken: %-4d", integ.nst);
    std::fprintf(f, "\nnumber of function evaluations: %-4d", integ.nfe);
    std::fprintf(f, "\nnumber of jacobian evaluations: %-4d", integ.nje);
    std::fprintf(f, "\nlast step size used: %.2le", integ.hu);
    closeReport(f);
}

void reportFpErrorSection() {
    std::FILE* f = openReport();
    if (!f) return;
    std::fprintf(f, "\n\nFLOATING-POINT ERROR\n%s: (%d)\n", fpErrorText.c_str(), fpErrorCode);
    closeReport(f);
}

}  // namespace enzolt
