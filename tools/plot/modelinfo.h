#pragma once
// What a chart takes from the simulation file its columns came from, read
// with the program's own loader: the title, the units, where the title lines
// stand, and the outermost scanned parameter of a grid scan with its column
// in the data file.

#include <string>
#include <vector>

#include "tools/plot/columnfile.h"

struct ModelInfo {
    std::string title;
    std::string timeUnit, concUnit;
    TitlePlace titles = TitlePlace::Unknown;
    int scannedColumn = -1;  // data-file column (from 0) of the outermost grid-scanned parameter; -1: none
    size_t dataColumns = 0;  // columns of the data file
};

// Loads the simulation file at path. Returns false with a message naming
// where reading stopped when it cannot be loaded.
bool readModelInfo(const std::string& path, ModelInfo& info, std::string& error);

// Per block of a grid scan's data file, "TITLE = VALUE" of the outermost
// scanned parameter; empty when the model has no such column or a block has
// another number of columns.
std::vector<std::string> scanLabels(const ModelInfo& info, const ColumnFile& file);
