// enzolt-plot: draws the columns of a time-course or data file as an SVG chart.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/common/readinput.h"
#include "tools/plot/chart.h"
#include "tools/plot/columnfile.h"
#include "tools/plot/modelinfo.h"

namespace {

const char* const USAGE =
    "Usage: enzolt-plot [options] FILE\n"
    "Draws the columns of a time-course (.dyn) or data file as an SVG chart.\n"
    "  -o OUT          write the chart to OUT (\"-\": standard output); default: FILE\n"
    "                  with its extension replaced by .svg (standard output when\n"
    "                  FILE is \"-\", standard input)\n"
    "  -x COLUMN       column of the horizontal axis (default: the first)\n"
    "  -y COLUMNS      columns to draw, separated by commas, each a title or a\n"
    "                  number from 1 (\"A\" also finds \"[A]\" and \"J(A)\"); may be\n"
    "                  repeated (default: every concentration \"[...]\", or every\n"
    "                  column but the horizontal one)\n"
    "  --logx, --logy  logarithmic axes\n"
    "  --overlay       all blocks in one panel (default: one panel per block)\n"
    "  --style STYLE   lines, points or both (default: lines)\n"
    "  --model FILE    the simulation file the columns came from (default: for\n"
    "                  NAME.dyn, NAME.sim beside it when there is one): its title,\n"
    "                  units, title lines and grid-scan values label the chart\n"
    "  --title TEXT    chart title (default: the model's title, else the file name)\n"
    "  --xlabel TEXT, --ylabel TEXT   axis labels (default: from the titles)\n"
    "  --size WxH      plot area of each panel in pixels (default: 640x360)\n"
    "  -h, --help      print this text\n";

// Returns the exit status for a wrong command line, 2; failures while reading, drawing or writing
// give 1.
int usageError(const std::string& message) {
    std::cerr << "enzolt-plot: " << message << "\n" << USAGE;
    return 2;
}

// Appends to out rather than replacing it, which lets a repeated -y add columns in the order
// given. Empty items are dropped: "A,,B" adds A and B.
void splitList(const std::string& list, std::vector<std::string>& out) {
    std::string item;
    std::istringstream in(list);
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(item);
}

std::string svgName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "runs.v2/data" becomes
    // "runs.v2/data.svg", while "runs/a.dyn" becomes "runs/a.svg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".svg";
    return path.substr(0, dot) + ".svg";
}

// Changes o only when the whole text is valid, so a refused size leaves the former one in place.
bool readSize(const std::string& s, PlotOptions& o) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    std::istringstream in(s);
    // Reading extra must fail, which proves that nothing but blanks follows the height: "640x360"
    // passes, "640x360px" does not. Width must lie in 200 to 10000 and height in 120 to 10000.
    if (!(in >> w >> x >> h) || x != 'x' || (in >> extra) || w < 200 || h < 120 || w > 10000 || h > 10000) return false;
    o.width = w;
    o.height = h;
    return true;
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The model named by --model, else NAME.sim beside NAME.dyn when it exists
// and loads; info stays empty without one. False only when the named model
// cannot be loaded.
bool loadModel(const std::string& input, const std::string& named, ModelInfo& info, std::string& error) {
    // A model asked for by name must load, so its failure and message go back to the caller; the
    // guessed one below is optional.
    if (!named.empty()) return readModelInfo(named, info, error);
    if (!endsWith(input, ".dyn")) return true;
    // Drops the four characters of ".dyn": "runs/a.dyn" leads to "runs/a.sim".
    const std::string beside = input.substr(0, input.size() - 4) + ".sim";
    // Opening the file first keeps the model loader from being started when there is no such file.
    std::ifstream probe(beside);
    if (!probe) return true;
    std::string ignored;
    // The message goes to a throwaway string and info is emptied, so a neighbour that does not
    // load costs the chart its labels but not the run.
    if (!readModelInfo(beside, info, ignored)) info = ModelInfo();
    return true;
}

}  // namespace

// Steps: options; read the file; parse it; draw; write the chart; notes.
int main(int argc, char** argv) {
    PlotOptions o;
    std::string input, output, modelPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it. The value is
        // taken as it stands even when it starts with a dash, as in "-o -". Returns false when the
        // option is the last argument.
        auto value = [&](std::string& to) {
            if (i + 1 >= argc) return false;
            to = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            std::cout << USAGE;
            return 0;
        } else if (a == "--logx") {
            o.logx = true;
        } else if (a == "--logy") {
            o.logy = true;
        } else if (a == "--overlay") {
            o.overlay = true;
        } else if (a == "-o" || a == "-x" || a == "-y" || a == "--style" || a == "--title" || a == "--xlabel" ||
                   a == "--ylabel" || a == "--size" || a == "--model") {
            // The value is fetched once here for all these options; the tests below just decide
            // where it goes.
            if (!value(v)) return usageError("option " + a + " needs a value");
            if (a == "-o") output = v;
            if (a == "--model") modelPath = v;
            if (a == "-x") o.xcolumn = v;
            if (a == "-y") splitList(v, o.ycolumns);
            if (a == "--title") o.title = v;
            if (a == "--xlabel") o.xlabel = v;
            if (a == "--ylabel") o.ylabel = v;
            if (a == "--size" && !readSize(v, o)) return usageError("--size takes WIDTHxHEIGHT, e.g. 640x360");
            if (a == "--style") {
                if (v == "lines")
                    o.style = PlotOptions::Lines;
                else if (v == "points")
                    o.style = PlotOptions::Points;
                else if (v == "both")
                    o.style = PlotOptions::Both;
                else
                    return usageError("--style takes lines, points or both");
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option '" + a + "'");
        } else if (!input.empty()) {
            return usageError("only one input file is taken");
        } else {
            // A lone "-" also arrives here, because the option test above asks for more than one
            // character.
            input = a;
        }
    }
    if (input.empty()) return usageError("no input file");

    std::string text, name = input;
    if (input == "-") {
        readStandardInput(text);
        name = "standard input";
        // An output given with -o wins; otherwise a chart from standard input, which has no file
        // name to derive one from, goes to standard output.
        if (output.empty()) output = "-";
    } else {
        if (!readWholeFile(input, text)) {
            std::cerr << "enzolt-plot: cannot read " << input << "\n";
            return 1;
        }
        if (output.empty()) output = svgName(input);
    }
    ColumnFile file;
    std::string error, svg;
    std::vector<std::string> notes;
    const size_t slash = name.find_last_of('/');
    // The short name goes to the chart, "a.dyn" for "runs/a.dyn", while messages keep the full
    // path.
    const std::string shortName = slash == std::string::npos ? name : name.substr(slash + 1);
    ModelInfo info;
    // The model has to be loaded before the columns are parsed, since info.titles tells the parser
    // where the title lines stand. Without a model it stays TitlePlace::Unknown.
    if (!loadModel(input, modelPath, info, error)) {
        std::cerr << "enzolt-plot: " << error << "\n";
        return 1;
    }
    o.modelTitle = info.title;
    o.timeUnit = info.timeUnit;
    o.concUnit = info.concUnit;
    const bool read = readColumnFile(text, file, error, info.titles);
    // Labels need the parsed blocks, so they follow a successful read. Time courses are left out
    // because the scanned column is an index into the data file's columns, not theirs.
    if (read && !endsWith(input, ".dyn")) o.blockLabels = scanLabels(info, file);
    // Swapping with a temporary hands the buffer over to be freed at once, whereas clear() may
    // keep its capacity.
    std::string().swap(text);  // only the values are needed from here on
    // Drawing is skipped when reading failed, so error still holds the parser's message. The chart
    // is built whole in svg before the output is opened, so a failure here leaves an existing file
    // untouched.
    if (!read || !renderChart(file, shortName, o, svg, error, notes)) {
        std::cerr << "enzolt-plot: " << name << ": " << error << "\n";
        return 1;
    }
    // Notes go to standard error, which keeps them out of a chart written to standard output.
    for (const std::string& n : notes) std::cerr << "enzolt-plot: " << name << ": note: " << n << "\n";
    if (output == "-") {
        std::cout << svg;
        return 0;
    }
    std::ofstream out(output, std::ios::binary);
    out << svg;
    // Closing before the test flushes the buffer, so a write that fails only then, as on a full
    // disk, is still reported.
    out.close();
    if (!out) {
        std::cerr << "enzolt-plot: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
