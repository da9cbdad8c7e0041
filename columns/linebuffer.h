#pragma once
// A line of number cells gathered in a buffer and written in one piece, with
// exactly the characters, in the same order, that writing the cells one by
// one gives. A line that is cut short (a floating-point trap while a cell's
// value is computed) keeps what it gathered until linePending writes it out,
// so that the stream then holds what cell-by-cell writes would have left.
#include <array>
#include <cstddef>
#include <cstdio>

#include "columns/numberformat.h"

namespace enzolt {

// Room of the buffer: 96 cells of the widest text formatNumber writes, with
// their separators. Longer lines go out in several writes.
constexpr std::size_t LINE_BUFFER_ROOM = 96 * (NUMBER_TEXT_MAX + 1);

struct LineBuffer {
    std::FILE* f = nullptr;  // the stream of the line being gathered; null when none is
    std::size_t used = 0;    // characters gathered and not yet written
    std::array<char, LINE_BUFFER_ROOM> text;  // only the gathered part is ever read
};

// Starts a line for stream f: nothing gathered.
void lineStart(LineBuffer& line, std::FILE* f);

// Appends the separator (unless the cell is the first of its line) and the
// number cell of value at column width `width`, the text writeNumberCell
// writes. A cell formatNumber refuses (a width past its room) goes out with
// what was gathered before it, through printf as writeNumberCell does.
void lineNumberCell(LineBuffer& line, char sep, bool first, double value, int width);

// Appends the newline and writes the line; the buffer is free again.
void lineEnd(LineBuffer& line);

// Writes out what an unfinished line gathered and forgets the line; nothing
// when no line is being gathered.
void linePending(LineBuffer& line);

}  // namespace enzolt
