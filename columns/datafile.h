#pragma once
// The data file's writers and the layout of the time-course file.
#include <cstdio>

namespace enzolt {

// Data-file writers: each opens datfile, writes and closes; 0, or -1 when it
// cannot be opened.
int dat_reset();
int dat_header();
int dat_out();
int dat_error();
int dat_blank();

// Time-course file layout.
char dynSeparator();                                   // separator character from dat_sep
void writeDynTitles(std::FILE* f);                     // title line
void writeDynLine(std::FILE* f, double t, double* x);  // one data line

}  // namespace enzolt
