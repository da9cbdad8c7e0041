#pragma once
// SVG charts of a column file: one panel per block (or all blocks in one),
// one line per chosen column, axes with ticks and labels, a legend.

#include <string>
#include <vector>

#include "tools/plot/columnfile.h"

struct PlotOptions {
    std::string xcolumn;                // title or number (from 1); empty: the first column
    std::vector<std::string> ycolumns;  // titles or numbers; empty: every "[...]" column, else all but x
    bool logx = false, logy = false;
    bool overlay = false;  // all blocks in one panel
    enum Style { Lines, Points, Both };
    Style style = Lines;
    std::string title;              // empty: the file name
    std::string xlabel, ylabel;     // empty: from the titles
    int width = 640, height = 360;  // plot area of one panel, in pixels
    // From the model the file belongs to, when it is known:
    std::string modelTitle;                // default title (else the file name)
    std::string timeUnit, concUnit;        // units of the axis labels ("s", "mM")
    std::vector<std::string> blockLabels;  // per block, in place of "block N" (empty: that)
};

// Writes the chart of file into svg. name is the file's name for the titles.
// Returns false with a message when nothing can be drawn; notes receive
// remarks on values left out.
bool renderChart(const ColumnFile& file, const std::string& name, const PlotOptions& options, std::string& svg,
                 std::string& error, std::vector<std::string>& notes);
