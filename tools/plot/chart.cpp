// The SVG chart: panels stacked from top to bottom, each with a frame, grid,
// ticks, axis labels, one path per drawn column and a legend on its right.

#include "tools/plot/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "tools/plot/axis.h"
#include "tools/plot/columnselect.h"

namespace {

// Series colours; after the last one they repeat with the next dash pattern.
const char* const COLOURS[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                               "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
// Has to equal the number of entries in COLOURS, since colour indices are reduced modulo this
// value before the table is read.
constexpr int NCOLOURS = 10;
// The empty first entry means a solid line. Ten colours with four patterns give 40 distinct line
// styles before the first one returns.
const char* const DASHES[] = {"", "8,4", "2,3", "8,3,2,3"};
constexpr int NDASHES = 4;

constexpr int TOP = 36;     // room for the panel title
constexpr int BOTTOM = 52;  // tick labels and x-axis label
constexpr int GAP = 24;     // between panels
// Used both to place the legend entries and to work out the panel height; the two have to agree or
// a long legend would run out of its panel.
constexpr int LEGEND_ROW = 18;
// Label widths are estimated as byte count times this value, so a label with multi-byte characters
// gets more room than it needs.
constexpr double CHAR_WIDTH = 7.2;  // of 12-pixel text, for laying out
constexpr size_t MAX_PANELS = 50;   // more blocks are drawn overlaid in one panel
constexpr size_t MAX_NOTES = 20;    // notes printed in full

// One drawn column of one block. planPanels fills in everything except the point count, which
// fillPanels adds before the path is written.
struct Series {
    std::string title;  // of the column
    std::string label;  // in the legend; series of one label share a colour
    // Counts on past the colour table; the drawing code takes it modulo NCOLOURS for the colour
    // and uses the quotient for the dash pattern.
    int colour = 0;
    size_t block = 0;
    int xcolumn = 0;  // column of the horizontal axis
    int column = 0;
    size_t points = 0;  // rows drawn
};

// One frame of the chart. Its blocks are listed once each, in file order, and it counts as empty
// until fillPanels finds a point that can be drawn.
struct Panel {
    std::vector<size_t> blocks;
    std::vector<Series> series;
    Axis xaxis, yaxis;
    bool empty = true;
};

// Coordinates are written to a hundredth of a pixel, which keeps the path data short.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Text for an XML document: markup characters escaped, control characters
// and bytes that are not UTF-8 replaced by '?'.
std::string xmlText(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The sequence length follows from the lead byte: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3
        // and 0xF0 gives 4. A stray continuation byte such as 0x80 gives 0, which marks it as
        // invalid.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Each following byte must exist and start with the bits 10. Setting len to 0 on a
        // mismatch also ends the loop.
        for (size_t k = 1; len && k < len; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) len = 0;
        // Just one byte is skipped, so that valid text after a broken sequence survives: 0xC3
        // followed by 'A' becomes "?A". Tabs and line breaks are below 32 and are replaced as
        // well.
        if (len == 0 || (len == 1 && (c < 32 || c == 127))) {
            out += '?';
            ++i;
            continue;
        }
        // Quotes are escaped too because the result is also used inside attribute values, such as
        // data-title in path.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else
            out.append(s, i, len);
        i += len;
    }
    return out;
}

std::string columnList(const ColumnBlock& block) {
    std::string list;
    for (size_t k = 0; k < block.titles.size(); ++k) list += (k ? ", " : "") + block.titles[k];
    return list;
}

// The leading space is part of the result, so callers can append it to a word directly and get no
// trailing space when the unit is unknown.
std::string unitText(const std::string& unit) { return unit.empty() ? "" : " (" + unit + ")"; }

// The name of block b in legends and headings.
std::string blockName(const PlotOptions& o, size_t b) {
    if (b < o.blockLabels.size() && !o.blockLabels[b].empty()) return o.blockLabels[b];
    return "block " + std::to_string(b + 1);
}

// The column that wanted names in at least one block and names alone in
// every block, or the reason why not.
bool checkColumn(const ColumnFile& file, const std::string& wanted, std::string& error) {
    // One block with the column is enough for success, but an ambiguous title in any block ends
    // the check at once.
    bool found = false;
    for (size_t b = 0; b < file.blocks.size(); ++b) {
        const std::vector<int> columns = matchColumns(file.blocks[b], wanted);
        if (columns.size() > 1) {
            // Builds the list as a phrase with numbers counted from 1: the indices 0, 2 and 3
            // become "1, 3 and 4".
            std::string list;
            for (size_t k = 0; k < columns.size(); ++k)
                list += (k == 0 ? "" : k + 1 == columns.size() ? " and " : ", ") + std::to_string(columns[k] + 1);
            error = "columns " + list + " share the title '" + file.blocks[b].titles[columns[0]] + "'" +
                    (file.blocks.size() > 1 ? " (block " + std::to_string(b + 1) + ")" : "") +
                    ": choose one by its number";
            return false;
        }
        found = found || !columns.empty();
    }
    // The message lists the titles of the first block, so the file must hold at least one block.
    if (!found)
        error = "no column '" + wanted + "' (the columns are " + columnList(file.blocks[0]) + "; numbers count from 1)";
    return found;
}

// Steps: check the chosen columns; per block the x column and the drawn
// columns; more than MAX_PANELS blocks overlaid; labels; colours by label in
// order of appearance.
bool planPanels(const ColumnFile& file, const PlotOptions& o, std::vector<Panel>& panels, std::string& error,
                std::vector<std::string>& notes) {
    // Choices are checked against the whole file first. After that, a column that one block lacks
    // is known to exist in another and merely earns a note below.
    if (!o.xcolumn.empty() && !checkColumn(file, o.xcolumn, error)) return false;
    for (const std::string& wanted : o.ycolumns)
        if (!checkColumn(file, wanted, error)) return false;
    // Series are collected before panels are made, because whether blocks share a panel depends on
    // the number of blocks drawn, which is known after the loop.
    std::vector<Series> planned;  // the series of every block drawn, block after block
    size_t drawnBlocks = 0;
    for (size_t b = 0; b < file.blocks.size(); ++b) {
        const ColumnBlock& block = file.blocks[b];
        const std::string where = "block " + std::to_string(b + 1) + " (line " + std::to_string(block.firstLine) + ")";
        const int x = o.xcolumn.empty() ? 0 : findColumn(block, o.xcolumn);
        if (x < 0) {
            notes.push_back(where + " has no column '" + o.xcolumn + "' and is left out");
            continue;
        }
        std::vector<int> ys;
        for (const std::string& wanted : o.ycolumns) {
            const int y = findColumn(block, wanted);
            if (y < 0)
                notes.push_back(where + " has no column '" + wanted + "'");
            else
                ys.push_back(y);
        }
        // Defaults apply when no columns were asked for. A block that has none of the requested
        // columns therefore stays without series and is not counted as drawn.
        if (o.ycolumns.empty()) ys = defaultColumns(block, x);
        if (ys.empty()) continue;
        ++drawnBlocks;
        for (int y : ys) {
            Series s;
            s.title = s.label = block.titles[y];
            s.block = b;
            s.xcolumn = x;
            s.column = y;
            planned.push_back(std::move(s));
        }
    }
    const bool many = drawnBlocks > MAX_PANELS;
    // Put in front of the other notes so that capNotes, which keeps the first ones, does not drop
    // it.
    if (many && !o.overlay)
        notes.insert(notes.begin(), std::to_string(drawnBlocks) +
                                        " blocks are drawn overlaid in one panel (more than " +
                                        std::to_string(MAX_PANELS) + " panels)");
    for (Series& s : planned) {
        // A change of block opens a new panel unless blocks are overlaid; this relies on the
        // series being in block order. Reading blocks.back() is valid because each panel receives
        // a block right after it is created.
        if (panels.empty() || (!o.overlay && !many && panels.back().blocks.back() != s.block)) panels.emplace_back();
        Panel& p = panels.back();
        if (p.blocks.empty() || p.blocks.back() != s.block) p.blocks.push_back(s.block);
        p.series.push_back(std::move(s));
    }
    // A few overlaid blocks of one column each are told apart by block.
    bool oneEach = panels.size() == 1 && panels[0].blocks.size() > 1 && panels[0].blocks.size() <= MAX_PANELS;
    // Each listed block has at least one series, so equal counts mean exactly one series per
    // block.
    if (oneEach) oneEach = panels[0].series.size() == panels[0].blocks.size();
    std::unordered_map<std::string, int> colourOf;
    for (Panel& p : panels)
        for (Series& s : p.series) {
            // The label has to be final before the colour lookup: with the block name added,
            // overlaid curves of the same column get different colours.
            if (oneEach) s.label = s.title + " \xe2\x80\x94 " + blockName(o, s.block);
            // A new label gets the number of labels seen so far, a known one keeps its entry: A,
            // B, A receive 0, 1, 0. The map spans the panels, so a label has the same colour in
            // each of them.
            const auto known = colourOf.emplace(s.label, static_cast<int>(colourOf.size())).first;
            s.colour = known->second;
        }
    if (panels.empty()) {
        error = file.blocks[0].titles.size() < 2 ? "the file has only one column: nothing to draw against it"
                                                 : "no block holds the chosen columns";
        return false;
    }
    // On success there is at least one panel and each panel has at least one series; axisLabelY
    // and renderChart index the first of each without checking.
    return true;
}

// Zero and negative values have no logarithm, so they cannot be placed on a logarithmic axis.
bool drawable(double v, bool log) { return std::isfinite(v) && (!log || v > 0.0); }

// Counts each series' points and fills each panel's axes. Steps: per row
// count the points both of whose values can be drawn on the axes; note the
// rest; range over the counted points; axes.
void fillPanels(const ColumnFile& file, const PlotOptions& o, std::vector<Panel>& panels,
                std::vector<std::string>& notes) {
    for (Panel& p : panels) {
        // The limits start inverted, so the first counted point sets both ends, and a panel
        // without points is recognised by xmin still being above xmax.
        double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
        for (Series& s : p.series) {
            const ColumnBlock& block = file.blocks[s.block];
            const size_t x = static_cast<size_t>(s.xcolumn), y = static_cast<size_t>(s.column), rows = block.rows();
            for (size_t r = 0; r < rows; ++r) {
                const double vx = block.at(r, x), vy = block.at(r, y);
                // Both values have to be drawable, so a row with a missing y does not stretch the
                // x axis. The test matches the one in path, which keeps the count equal to the
                // points written there.
                if (!drawable(vx, o.logx) || !drawable(vy, o.logy)) continue;
                ++s.points;
                xmin = std::min(xmin, vx);
                xmax = std::max(xmax, vx);
                ymin = std::min(ymin, vy);
                ymax = std::max(ymax, vy);
            }
            // With 10 rows and 7 counted points the note reads "3 of 10 points left out".
            if (s.points < rows)
                notes.push_back("block " + std::to_string(s.block + 1) + ", column '" + s.title + "': " +
                                std::to_string(rows - s.points) + " of " + std::to_string(rows) + " points left out (" +
                                (o.logx || o.logy ? "not finite or not positive" : "not finite") + ")");
        }
        p.empty = xmin > xmax;
        // 1.0 suits linear and logarithmic axes alike, so an empty panel still gets a valid frame
        // with ticks.
        if (p.empty) xmin = xmax = ymin = ymax = 1.0;
        p.xaxis = makeAxis(xmin, xmax, o.logx);
        p.yaxis = makeAxis(ymin, ymax, o.logy);
    }
}

// An explicit label wins. Otherwise the titles decide: if all look like [X] the axis is a
// concentration, if all look like J(X) a rate; failing that, a title common to all series is used,
// or "value".
std::string axisLabelY(const std::vector<Panel>& panels, const PlotOptions& o) {
    if (!o.ylabel.empty()) return o.ylabel;
    bool conc = true, rate = true, same = true;
    const std::string& first = panels[0].series[0].title;
    for (const Panel& p : panels)
        for (const Series& s : p.series) {
            // The length is tested first because front and back need a non-empty string.
            conc = conc && s.title.size() >= 2 && s.title.front() == '[' && s.title.back() == ']';
            rate = rate && s.title.size() >= 3 && s.title.compare(0, 2, "J(") == 0 && s.title.back() == ')';
            same = same && s.title == first;
        }
    if (conc) return "concentration" + unitText(o.concUnit);
    // The unit of a rate needs both parts: mM and min give "rate (mM/min)", while one of them
    // alone gives plain "rate".
    if (rate) return "rate" + unitText(o.concUnit.empty() || o.timeUnit.empty() ? "" : o.concUnit + "/" + o.timeUnit);
    return same ? first : "value";
}

// Geometry shared by all panels.
struct Frame {
    // Pixels. legendX is measured from the left edge of the image, not from the plot area, and
    // total is the width of the whole image.
    double left = 0, width = 0, height = 0, legendX = 0, total = 0;
};

// Appends SVG text to the caller's string. It keeps references to the file, the options and that
// string, so all three must outlive it. When the style uses dots, markers has to be called as
// well, since the paths refer to the ids it defines.
class SvgWriter {
  public:
    SvgWriter(const ColumnFile& file, const PlotOptions& o, std::string& out) : file_(file), o_(o), out_(out) {}

    // One panel at vertical offset top. Steps: title; clip area; grid and
    // ticks; frame; axis labels; the series paths; the legend.
    void panel(const Panel& p, size_t index, size_t count, const std::string& title, const std::string& xlabel,
               const std::string& ylabel, const Frame& f, double top) {
        const double x0 = f.left, y0 = top + TOP, w = f.width, h = f.height;
        out_ += "<g class=\"panel\" data-panel=\"" + std::to_string(index + 1) + "\">\n";
        std::string heading = title;
        // Several panels occur only when blocks are not overlaid, so each then holds a single
        // block and blocks[0] names it fully.
        if (count > 1)
            heading += " \xe2\x80\x94 " + (p.blocks[0] < o_.blockLabels.size() && !o_.blockLabels[p.blocks[0]].empty()
                                               ? o_.blockLabels[p.blocks[0]]
                                               : "block " + std::to_string(p.blocks[0] + 1) + " of " +
                                                     std::to_string(file_.blocks.size()));
        else if (p.blocks.size() > 1)
            heading += " \xe2\x80\x94 " + std::to_string(p.blocks.size()) + " blocks";
        text(x0 + w / 2, top + 22, "panel-title", "middle", heading, " font-size=\"14\" font-weight=\"bold\"");
        // Ids must be unique within an SVG document, hence the panel number in the name.
        const std::string clip = "plot-area-" + std::to_string(index + 1);
        out_ += "<clipPath id=\"" + clip + "\"><rect x=\"" + number(x0) + "\" y=\"" + number(y0) + "\" width=\"" +
                number(w) + "\" height=\"" + number(h) + "\"/></clipPath>\n";
        // SVG paints in document order: the grid comes first so that the frame and the curves lie
        // on top of it.
        ticks(p.xaxis, true, x0, y0, w, h);
        ticks(p.yaxis, false, x0, y0, w, h);
        out_ += "<rect class=\"frame\" x=\"" + number(x0) + "\" y=\"" + number(y0) + "\" width=\"" + number(w) +
                "\" height=\"" + number(h) + "\" fill=\"none\" stroke=\"#000\"/>\n";
        text(x0 + w / 2, y0 + h + 42, "x-label", "middle", xlabel, " font-size=\"13\"");
        // The label is turned about its own anchor point, which keeps it centred on the height of
        // the plot area.
        const double ly = y0 + h / 2, lx = x0 - f.left + 18;
        out_ += "<text class=\"y-label\" x=\"" + number(lx) + "\" y=\"" + number(ly) +
                "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 " + number(lx) + " " + number(ly) +
                ")\">" + xmlText(ylabel) + "</text>\n";
        if (p.empty) text(x0 + w / 2, y0 + h / 2, "no-data", "middle", "no values to draw", " fill=\"#888\"");
        // The clip applies to the curves and their dots; the legend is written after the group
        // closes because it lies outside the plot area.
        out_ += "<g clip-path=\"url(#" + clip + ")\">\n";
        for (const Series& s : p.series) path(p, s, x0, y0, w, h);
        out_ += "</g>\n";
        legend(p, f.legendX, y0);
        out_ += "</g>\n";
    }

    // One marker per colour is needed because a marker does not take over the colour of the path
    // that uses it. The userSpaceOnUse units keep the dots the same size whatever the stroke
    // width.
    void markers() {
        out_ += "<defs>\n";
        for (int c = 0; c < NCOLOURS; ++c)
            out_ += std::string("<marker id=\"dot-") + std::to_string(c) +
                    "\" viewBox=\"0 0 6 6\" refX=\"3\" refY=\"3\" markerWidth=\"6\" markerHeight=\"6\" "
                    "markerUnits=\"userSpaceOnUse\"><circle cx=\"3\" cy=\"3\" r=\"2.5\" fill=\"" +
                    COLOURS[c] + "\"/></marker>\n";
        out_ += "</defs>\n";
    }

  private:
    const ColumnFile& file_;
    const PlotOptions& o_;
    std::string& out_;

    // The string s is escaped here, but extra is written as it stands and has to be ready
    // attribute text with a leading space.
    void text(double x, double y, const char* cls, const char* anchor, const std::string& s,
              const std::string& extra = "") {
        out_ += std::string("<text class=\"") + cls + "\" x=\"" + number(x) + "\" y=\"" + number(y) +
                "\" text-anchor=\"" + anchor + "\"" + extra + ">" + xmlText(s) + "</text>\n";
    }

    void line(double x1, double y1, double x2, double y2, const char* stroke) {
        out_ += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" +
                number(y2) + "\" stroke=\"" + stroke + "\"/>\n";
    }

    // Grid lines, tick marks and tick labels of one axis.
    void ticks(const Axis& a, bool horizontal, double x0, double y0, double w, double h) {
        out_ += std::string("<g class=\"") + (horizontal ? "x-ticks" : "y-ticks") + "\" font-size=\"12\">\n";
        // SVG y grows downwards, so the vertical fraction is reversed: the low end of the axis
        // lands at y0 + h and the high end at y0.
        auto at = [&](double v) {
            return horizontal ? x0 + axisFraction(a, v) * w : y0 + (1 - axisFraction(a, v)) * h;
        };
        // Minor ticks get a shorter mark of 3 pixels, without a grid line or label.
        for (double v : a.minor) {
            const double p = at(v);
            if (horizontal)
                line(p, y0 + h, p, y0 + h + 3, "#000");
            else
                line(x0 - 3, p, x0, p, "#000");
        }
        for (size_t i = 0; i < a.ticks.size(); ++i) {
            const double p = at(a.ticks[i]);
            if (horizontal) {
                line(p, y0, p, y0 + h, "#e4e4e4");
                line(p, y0 + h, p, y0 + h + 5, "#000");
                text(p, y0 + h + 18, "tick-label", "middle", a.labels[i]);
            } else {
                line(x0, p, x0 + w, p, "#e4e4e4");
                line(x0 - 5, p, x0, p, "#000");
                // The 4 pixels move the baseline down so that the 12-pixel text looks centred on
                // its tick.
                text(x0 - 8, p + 4, "tick-label", "end", a.labels[i]);
            }
        }
        out_ += "</g>\n";
    }

    // Colour 23 gives table entry 3 with dash pattern 2, that is "#ff7f0e" drawn as "2,3".
    std::string stroke(int colour) const {
        std::string s = std::string(" stroke=\"") + COLOURS[colour % NCOLOURS] + "\"";
        const char* dash = DASHES[(colour / NCOLOURS) % NDASHES];
        if (*dash) s += std::string(" stroke-dasharray=\"") + dash + "\"";
        return s;
    }

    // The path of a series, written from the block's values: a stretch of
    // line per run of drawable rows; a lone point of a stretch gets a dot.
    void path(const Panel& p, const Series& s, double x0, double y0, double w, double h) {
        const ColumnBlock& block = file_.blocks[s.block];
        const size_t x = static_cast<size_t>(s.xcolumn), y = static_cast<size_t>(s.column), rows = block.rows();
        // The bound on r is part of the test so that the search for lone points can ask about the
        // row after the last one.
        auto drawn = [&](size_t r) {
            return r < rows && drawable(block.at(r, x), o_.logx) && drawable(block.at(r, y), o_.logy);
        };
        auto px = [&](size_t r) { return number(x0 + axisFraction(p.xaxis, block.at(r, x)) * w); };
        auto py = [&](size_t r) { return number(y0 + (1 - axisFraction(p.yaxis, block.at(r, y))) * h); };
        const std::string dot = "url(#dot-" + std::to_string(s.colour % NCOLOURS) + ")";
        out_ += "<path class=\"series\" data-block=\"" + std::to_string(s.block + 1) + "\" data-column=\"" +
                std::to_string(s.column + 1) + "\" data-title=\"" + xmlText(s.title) + "\" data-points=\"" +
                std::to_string(s.points) + "\" d=\"";
        // Here gap decides between starting a new stretch with M and continuing with L, while
        // first merely suppresses the leading space. If rows 0, 1 and 3 can be drawn but row 2
        // cannot, the commands are M, L, M.
        bool first = true, gap = true;
        for (size_t r = 0; r < rows; ++r) {
            if (!drawn(r)) {
                gap = true;
                continue;
            }
            if (!first) out_ += ' ';
            out_ += gap ? 'M' : 'L';
            out_ += px(r);
            out_ += ',';
            out_ += py(r);
            first = gap = false;
        }
        // Without fill none the area under the curve would be painted black, the SVG default. In
        // the points style the stroke is switched off, and the dots remain because the markers
        // have their own fill.
        out_ += "\" fill=\"none\"" +
                (o_.style == PlotOptions::Points ? std::string(" stroke=\"none\"") : stroke(s.colour)) +
                " stroke-width=\"1.6\" stroke-linejoin=\"round\"" +
                (o_.style == PlotOptions::Lines
                     ? std::string()
                     : " marker-start=\"" + dot + "\" marker-mid=\"" + dot + "\" marker-end=\"" + dot + "\"") +
                "/>\n";
        if (o_.style != PlotOptions::Lines) return;  // markers show every point
        // A stretch made of a single M command paints no line, so a point with no drawable
        // neighbour would vanish. The test on r > 0 comes before r - 1, which would wrap around
        // for an unsigned row number.
        for (size_t r = 0; r < rows; ++r) {
            if (!drawn(r) || (r > 0 && drawn(r - 1)) || drawn(r + 1)) continue;
            out_ += "<circle class=\"lone-point\" cx=\"" + px(r) + "\" cy=\"" + py(r) + "\" r=\"2\" fill=\"" +
                    COLOURS[s.colour % NCOLOURS] + "\"/>\n";
        }
    }

    // One row per distinct label: a short line in its style and the label.
    void legend(const Panel& p, double x, double y) {
        out_ += "<g class=\"legend\" font-size=\"12\">\n";
        std::unordered_set<std::string> shown;
        for (const Series& s : p.series) {
            // The row is worked out before the label is inserted, so it equals the number of
            // entries already written, and a repeated label takes up no space.
            const double ry = y + 10 + LEGEND_ROW * static_cast<double>(shown.size());
            if (!shown.insert(s.label).second) continue;
            // The line sample is left out for the points style and the dot for the lines style; a
            // style that is neither shows both.
            if (o_.style != PlotOptions::Points)
                out_ += "<line x1=\"" + number(x) + "\" y1=\"" + number(ry) + "\" x2=\"" + number(x + 24) + "\" y2=\"" +
                        number(ry) + "\"" + stroke(s.colour) + " stroke-width=\"2\"/>\n";
            if (o_.style != PlotOptions::Lines)
                out_ += "<circle cx=\"" + number(x + 12) + "\" cy=\"" + number(ry) + "\" r=\"2.5\" fill=\"" +
                        COLOURS[s.colour % NCOLOURS] + "\"/>\n";
            text(x + 30, ry + 4, "legend-entry", "start", s.label);
        }
        out_ += "</g>\n";
    }
};

// Counts distinct labels the way legend does, so that renderChart reserves the height the legend
// will take.
size_t legendRows(const Panel& p) {
    std::unordered_set<std::string> shown;
    for (const Series& s : p.series) shown.insert(s.label);
    return shown.size();
}

// Notes beyond the first MAX_NOTES are counted in one last note.
void capNotes(std::vector<std::string>& notes) {
    if (notes.size() <= MAX_NOTES) return;
    // With 25 notes the first 20 stay and the last line reports 5 more, so at most 21 are
    // returned.
    const size_t more = notes.size() - MAX_NOTES;
    notes.resize(MAX_NOTES);
    notes.push_back(std::to_string(more) + " more notes like these are left out");
}

}  // namespace

// Steps: plan the panels; fill their points and axes; refuse a chart with
// nothing to draw; lay out the frame (left margin from the widest tick
// label, legend width from the longest title); write the document.
bool renderChart(const ColumnFile& file, const std::string& name, const PlotOptions& o, std::string& svg,
                 std::string& error, std::vector<std::string>& notes) {
    std::vector<Panel> panels;
    if (!planPanels(file, o, panels, error, notes)) return false;
    fillPanels(file, o, panels, notes);
    // Comes after both calls that add notes, so the limit covers their sum.
    capNotes(notes);
    // One panel with points is enough. The empty ones beside it are still drawn, with the text "no
    // values to draw".
    bool any = false;
    for (const Panel& p : panels) any = any || !p.empty;
    if (!any) {
        error = std::string("nothing to draw: the chosen columns hold no ") +
                (o.logx || o.logy ? "finite positive values for the logarithmic axes" : "finite values");
        return false;
    }
    Frame f;
    // Requested sizes are raised to at least 200 by 120 pixels.
    f.width = std::max(200, o.width);
    f.height = std::max(120, o.height);
    size_t widestLabel = 0, longestTitle = 0, rows = 0;
    for (const Panel& p : panels) {
        for (const std::string& l : p.yaxis.labels) widestLabel = std::max(widestLabel, l.size());
        for (const Series& s : p.series) longestTitle = std::max(longestTitle, s.label.size());
        rows = std::max(rows, legendRows(p));
    }
    // Four characters in the widest label give 40 + 28.8 = 68.8 pixels.
    f.left = 40 + CHAR_WIDTH * static_cast<double>(widestLabel);
    f.legendX = f.left + f.width + 20;
    // Room for legend text is capped at 60 characters, or 432 pixels, so one very long title
    // cannot blow up the image width.
    f.total = f.legendX + 40 + CHAR_WIDTH * static_cast<double>(std::min<size_t>(longestTitle, 60));
    // A panel grows when its legend is taller than the plot: for a plot of 300 pixels, 5 rows need
    // 100 and change nothing, 20 rows need 370 and set the height. All panels use the largest row
    // count.
    const double panelHeight = TOP + std::max(f.height, static_cast<double>(rows) * LEGEND_ROW + 10) + BOTTOM;
    // The gap after the last panel is taken off again: two panels of 388 pixels give 2 * 412 - 24
    // = 800.
    const double height = static_cast<double>(panels.size()) * (panelHeight + GAP) - GAP;

    const std::string title = !o.title.empty() ? o.title : !o.modelTitle.empty() ? o.modelTitle : name;
    // All panels share the axis labels, and the x label comes from the first series; the time unit
    // is added when that column is titled exactly "time".
    const Series& first = panels[0].series[0];
    const std::string& xtitle = file.blocks[first.block].titles[first.xcolumn];
    const std::string xlabel = !o.xlabel.empty() ? o.xlabel : xtitle == "time" ? "time" + unitText(o.timeUnit) : xtitle;
    const std::string ylabel = axisLabelY(panels, o);

    // Room for the whole document at once: about 16 characters per point and
    // 300 per series, plus the frames.
    size_t room = 4096 * panels.size();
    for (const Panel& p : panels)
        for (const Series& s : p.series) room += 300 + 16 * s.points;
    // The output string is left alone until this point, so a failed call does not change it.
    svg.clear();
    svg.reserve(room);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(f.total) + "\" height=\"" + number(height) +
           "\" viewBox=\"0 0 " + number(f.total) + " " + number(height) +
           "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    svg += "<title>" + xmlText(title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    SvgWriter writer(file, o, svg);
    if (o.style != PlotOptions::Lines) writer.markers();
    // The offset uses the same step as the total height above, which makes the last panel end at
    // the bottom edge of the image.
    for (size_t i = 0; i < panels.size(); ++i)
        writer.panel(panels[i], i, panels.size(), title, xlabel, ylabel, f,
                     static_cast<double>(i) * (panelHeight + GAP));
    svg += "</svg>\n";
    return true;
}
