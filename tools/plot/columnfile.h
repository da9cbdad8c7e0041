#pragma once
// Reading the program's column files (time courses and data files) for
// plotting: every separator, titles at the start, at the end or absent,
// quoted or not, blocks separated by empty lines.

#include <string>
#include <vector>

// One block: consecutive data lines with the titles that belong to them.
struct ColumnBlock {
    std::vector<std::string> titles;  // one per column, padding and quotes removed
    bool titled = false;              // false: the titles are "column 1", "column 2", ...
    size_t columns = 0;
    std::vector<double> values;  // row after row, `columns` values each
    int firstLine = 0;           // file line of the first data line (from 1); row r stands on firstLine + r

    size_t rows() const { return columns == 0 ? 0 : values.size() / columns; }
    double at(size_t row, size_t column) const { return values[row * columns + column]; }
};

struct ColumnFile {
    char separator = ' ';  // ' ', ',' or '\t'
    std::vector<ColumnBlock> blocks;
};

// Where the program wrote the title lines: First, at the start of the file
// (and of every block of a time course); Last, at the end (and at the end of
// every block of a time course); None, nowhere. Unknown: told from the file,
// where a title line made only of numbers cannot be told from data.
enum class TitlePlace { Unknown, First, Last, None };

// Reads text into file. Title lines are the line at the place of the titles
// (the first or the last non-empty line), every line equal to it, and a line
// that opens (First) or closes (Last) a part of an appended data file: no cell
// a number, or (First) a number of cells that differs from the data before it
// and that the next line has. Every other line must hold a number in every
// cell ("inf" and "nan" included). Returns false with a message naming the
// line (and the column) when the text holds no data or is malformed. Time
// and memory are linear in the size of text.
bool readColumnFile(const std::string& text, ColumnFile& file, std::string& error,
                    TitlePlace place = TitlePlace::Unknown);
