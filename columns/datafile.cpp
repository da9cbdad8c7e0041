// The data file: one line per run with the quantities chosen as columns.
// Every writer opens the file, writes and closes it again.
#include "columns/datafile.h"

#include <algorithm>
#include <cstdio>

#include "base/sink.h"
#include "model/model.h"
#include "columns/columns.h"
#include "columns/linebuffer.h"

namespace enzolt {

namespace {

// 0 blank, 1 comma, 2 tab, every other value blank.
char dataSeparator() {
    switch (model.dat_sep) {
        case 1: return ',';
        case 2: return '\t';
        default: return ' ';
    }
}

// Opens the data file; on failure prints the writer's message under tracing.
std::FILE* openDataFile(const char* mode, const char* writer) {
    std::FILE* f = enzolt::runSink().open(enzolt::OutputFile::data, model.datfile.c_str(), mode);
    if (!f && model.opt_trace)
        std::printf("\n  * %s() - fatal error: couldn't open file %s\n", writer, model.datfile.c_str());
    return f;
}

void closeDataFile(std::FILE* f) { enzolt::runSink().close(enzolt::OutputFile::data, f); }

// Appends one empty line.
int appendEmptyLine(const char* writer) {
    std::FILE* f = openDataFile("a", writer);
    if (!f) return -1;
    std::fputc('\n', f);
    closeDataFile(f);
    return 0;
}

}  // namespace

int dat_reset() {
    std::FILE* f = openDataFile("w", "dat_out");
    if (!f) return -1;
    closeDataFile(f);
    return 0;
}

// One title cell per column, each cut to the column width.
int dat_header() {
    std::FILE* f = openDataFile("a", "dat_out");
    if (!f) return -1;
    const char sep = dataSeparator();
    const int n = std::min(static_cast<int>(model.ndatcol), static_cast<int>(model.datcol_title.size()));
    for (int k = 0; k < n; ++k)
        writeTitleCell(f, sep, k == 0, "", model.datcol_title[static_cast<size_t>(k)], model.dat_colwidth, "");
    std::fputc('\n', f);
    closeDataFile(f);
    return 0;
}

int dat_out() {
    std::FILE* f = openDataFile("a", "dat_out");
    if (!f) return -1;
    const char sep = dataSeparator();
    const int n = std::min(static_cast<int>(model.ndatcol), static_cast<int>(model.datcol.size()));
    LineBuffer line;
    lineStart(line, f);
    for (int k = 0; k < n; ++k) {
        const double* q = model.datcol[static_cast<size_t>(k)];
        lineNumberCell(line, sep, k == 0, q ? *q : 0.0, model.dat_colwidth);
    }
    lineEnd(line);
    closeDataFile(f);
    return 0;
}

int dat_error() { return appendEmptyLine("dat_error"); }

int dat_blank() { return appendEmptyLine("dat_out"); }

}  // namespace enzolt
