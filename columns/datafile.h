#pragma once
// The data file's writers and the layout of the time-course file.
#include <cstdio>

#include "kinetics/context.h"

namespace enzolt {

// Data-file writers: each opens datfile, writes and closes; 0, or -1 when it
// cannot be opened. They write through the context's sink.
int dat_reset(ModelContext& mc);
int dat_header(ModelContext& mc);
int dat_out(ModelContext& mc);
int dat_error(ModelContext& mc);
int dat_blank(ModelContext& mc);

// Time-course file layout.
char dynSeparator(const Model& model);                                            // separator character from dat_sep
void writeDynTitles(const Model& model, std::FILE* f);                            // title line
void writeDynLine(const KineticsContext& kc, std::FILE* f, double t, double* x);  // one data line

}  // namespace enzolt
