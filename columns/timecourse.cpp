// Layout of the time-course file: the title line and the data lines.
#include <cstdio>

#include "kinetics/context.h"
#include "columns/columns.h"
#include "columns/datafile.h"
#include "columns/linebuffer.h"

namespace enzolt {

// 0 blank, 1 comma, 2 and every other value tab.
char dynSeparator(const Model& model) {
    switch (model.dat_sep) {
        case 0: return ' ';
        case 1: return ',';
        default: return '\t';
    }
}

// "time", then "[name]" per internal metabolite, "J(name)" per step.
void writeDynTitles(const Model& model, std::FILE* f) {
    const char sep = dynSeparator(model);
    const int w = model.dat_colwidth;
    writeWideTitleCell(model, f, sep, true, "time");
    for (int i = 0; i < model.nint; ++i) writeTitleCell(model, f, sep, false, "[", model.metname[i], w - 2, "]");
    for (int j = 0; j < model.nsteps; ++j) writeTitleCell(model, f, sep, false, "J(", model.stepname[j], w - 3, ")");
    std::fputc('\n', f);
}

// The time, the internal concentrations, then every step's rate evaluated
// at x now (rates are not stored), gathered in line and written in one piece.
// Each rate is evaluated just before its cell: a trap in one leaves line
// holding the cells before it.
void writeDynLine(const KineticsContext& kc, LineBuffer& line, std::FILE* f, double t, double* x) {
    const Model& model = kc.model;
    const char sep = dynSeparator(model);
    const int w = model.dat_colwidth;
    lineStart(line, f);
    lineNumberCell(line, sep, true, t, w);
    for (int i = 0; i < model.nint; ++i) lineNumberCell(line, sep, false, x[i], w);
    for (int j = 0; j < model.nsteps; ++j) lineNumberCell(line, sep, false, kc.ratefn[j](kc, x, j), w);
    lineEnd(line);
}

}  // namespace enzolt
