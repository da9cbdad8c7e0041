#pragma once
// The data file's writers and the layout of the time-course file.
#include <cstdio>

#include "columns/linebuffer.h"
#include "kinetics/context.h"

namespace enzolt {

// Data-file writers: each opens datfile through the context's sink, writes
// and gives the stream back (the default sink keeps it open, flushed, for the
// task's next writer); 0, or -1 when it cannot be opened.
int dat_reset(ModelContext& mc);
int dat_header(ModelContext& mc);
int dat_out(ModelContext& mc);
int dat_error(ModelContext& mc);
int dat_blank(ModelContext& mc);

// Time-course file layout.
char dynSeparator(const Model& model);                  // separator character from dat_sep
void writeDynTitles(const Model& model, std::FILE* f);  // title line
// One data line, gathered in line and written in one piece; a trap while a
// rate is evaluated leaves line holding the cells before it, for the run's
// recovery to write out (linePending).
void writeDynLine(const KineticsContext& kc, LineBuffer& line, std::FILE* f, double t, double* x);

}  // namespace enzolt
