#pragma once
// Cells of the column files (time-course file and data file): the separator
// before every column but the first, numbers in "% -*.*le" with the column
// width W and precision W-8, title cells cut and padded to their room.
#include <cstdio>

#include "model/model.h"
#include <string>

namespace enzolt {

// Writes the separator unless the cell is the first of its line.
void writeSeparator(std::FILE* f, char sep, bool first);

// A number cell of width W = model.dat_colwidth.
void writeNumberCell(const Model& model, std::FILE* f, char sep, bool first, double value);

// The number cells of values[0..n-1], the first of them first on its line
// when first is set.
void writeNumberCells(const Model& model, std::FILE* f, char sep, bool first, const double* values, int n);

// A title cell: open, the first min(len, room) characters of text, close,
// then max(0, room - len) blanks; in double quotes when model.dat_quote is on.
void writeTitleCell(const Model& model, std::FILE* f, char sep, bool first, const char* open, const std::string& text,
                    int room, const char* close);

// A title cell that is not cut: the text left-justified in W characters.
void writeWideTitleCell(const Model& model, std::FILE* f, char sep, bool first, const char* text);

}  // namespace enzolt
