#pragma once
// Reading the program's column files (time courses and data files) for
// plotting: every separator, titles at the start, at the end or absent,
// quoted or not, blocks separated by empty lines.

#include <string>
#include <vector>

// One block: consecutive data lines with the titles that belong to them.
struct ColumnBlock {
    std::vector<std::string> titles;        // one per column, padding and quotes removed
    bool titled = false;                    // false: the titles are "column 1", "column 2", ...
    std::vector<std::vector<double>> rows;  // rows[line][column]
    int firstLine = 0;                      // file line of the first data line (from 1)
};

struct ColumnFile {
    char separator = ' ';  // ' ', ',' or '\t'
    std::vector<ColumnBlock> blocks;
};

// Reads text into file. Returns false with a message (naming the line where
// there is one) when the text holds no data or is malformed.
bool readColumnFile(const std::string& text, ColumnFile& file, std::string& error);
