// The data file: one line per run with the quantities chosen as columns.
// Every writer opens the file through the sink, writes and gives it back.
#include "columns/datafile.h"

#include <algorithm>
#include <cstdio>

#include "base/sink.h"
#include "columns/columns.h"
#include "columns/linebuffer.h"

namespace enzolt {

namespace {

// 0 blank, 1 comma, 2 tab, every other value blank.
char dataSeparator(ModelContext& mc) {
    switch (mc.model.dat_sep) {
        case 1: return ',';
        case 2: return '\t';
        default: return ' ';
    }
}

// Opens the data file; on failure prints the writer's message under tracing.
std::FILE* openDataFile(ModelContext& mc, const char* mode, const char* writer) {
    std::FILE* f = runSink(mc).open(enzolt::OutputFile::data, mc.model.datfile.c_str(), mode);
    if (!f && mc.model.opt_trace)
        std::printf("\n  * %s() - fatal error: couldn't open file %s\n", writer, mc.model.datfile.c_str());
    return f;
}

void closeDataFile(ModelContext& mc, std::FILE* f) { runSink(mc).close(enzolt::OutputFile::data, f); }

// Appends one empty line.
int appendEmptyLine(ModelContext& mc, const char* writer) {
    std::FILE* f = openDataFile(mc, "a", writer);
    if (!f) return -1;
    std::fputc('\n', f);
    closeDataFile(mc, f);
    return 0;
}

}  // namespace

int dat_reset(ModelContext& mc) {
    std::FILE* f = openDataFile(mc, "w", "dat_out");
    if (!f) return -1;
    closeDataFile(mc, f);
    return 0;
}

// One title cell per column, each cut to the column width.
int dat_header(ModelContext& mc) {
    std::FILE* f = openDataFile(mc, "a", "dat_out");
    if (!f) return -1;
    const char sep = dataSeparator(mc);
    const int n = std::min(static_cast<int>(mc.model.ndatcol), static_cast<int>(mc.model.datcol_title.size()));
    for (int k = 0; k < n; ++k)
        writeTitleCell(mc.model, f, sep, k == 0, "", mc.model.datcol_title[static_cast<size_t>(k)],
                       mc.model.dat_colwidth, "");
    std::fputc('\n', f);
    closeDataFile(mc, f);
    return 0;
}

int dat_out(ModelContext& mc) {
    std::FILE* f = openDataFile(mc, "a", "dat_out");
    if (!f) return -1;
    const char sep = dataSeparator(mc);
    const int n = std::min(static_cast<int>(mc.model.ndatcol), static_cast<int>(mc.model.datcol.size()));
    LineBuffer line;
    lineStart(line, f);
    for (int k = 0; k < n; ++k) {
        const double* q = mc.model.datcol[static_cast<size_t>(k)];
        lineNumberCell(line, sep, k == 0, q ? *q : 0.0, mc.model.dat_colwidth);
    }
    lineEnd(line);
    closeDataFile(mc, f);
    return 0;
}

int dat_error(ModelContext& mc) { return appendEmptyLine(mc, "dat_error"); }

int dat_blank(ModelContext& mc) { return appendEmptyLine(mc, "dat_out"); }

}  // namespace enzolt
