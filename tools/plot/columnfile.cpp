// Column files as the program writes them:
//
//   [titles]              cells of a fixed width, optionally in double quotes
//   <number> <number> ... one line per output time or per run
//   [titles]              (at the end instead of the start)
//   <empty line>          between the blocks of a scan
//
// separated by blanks, commas or tabs. A title line belongs to the data lines
// after it when the file starts with titles, to those before it otherwise.

#include "tools/plot/columnfile.h"

#include <cctype>
#include <cstdlib>

namespace {

struct Line {
    enum Kind { Empty, Data, Titles };
    Kind kind = Empty;
    int number = 0;  // from 1
    std::string text;
    char separator = ' ';        // of a data line
    std::vector<double> values;  // of a data line
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A cell without its surrounding blanks and quotes (blanks inside quotes are padding).
std::string cellText(const std::string& cell) {
    std::string t = trim(cell);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = trim(t.substr(1, t.size() - 2));
    return t;
}

// True when c occurs in s outside double quotes.
bool hasUnquoted(const std::string& s, char c) {
    bool quoted = false;
    for (char ch : s) {
        if (ch == '"') quoted = !quoted;
        if (ch == c && !quoted) return true;
    }
    return false;
}

// Cells of a line separated by sep (comma or tab), separators inside quotes kept.
std::vector<std::string> splitAt(const std::string& s, char sep) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (char ch : s) {
        if (ch == '"') quoted = !quoted;
        if (ch == sep && !quoted)
            cells.emplace_back();
        else
            cells.back() += ch;
    }
    for (std::string& c : cells) c = cellText(c);
    return cells;
}

// Words of a blank-separated line; a quoted cell is one word.
std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        if (isBlank(s[i])) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (s[i] == '"') {
            while (j < s.size() && s[j] != '"') ++j;
            if (j < s.size()) ++j;
        } else {
            while (j < s.size() && !isBlank(s[j])) ++j;
        }
        words.push_back(cellText(s.substr(i, j - i)));
        i = j;
    }
    return words;
}

std::vector<std::string> splitCells(const std::string& s, char sep) {
    return sep == ' ' ? splitWords(s) : splitAt(s, sep);
}

bool readNumber(const std::string& cell, double& value) {
    if (cell.empty()) return false;
    char* end = nullptr;
    value = std::strtod(cell.c_str(), &end);
    return end == cell.c_str() + cell.size();
}

// Classifies one line. Steps: empty; separator (tab, else comma, else
// blank); all cells numbers: a data line; otherwise a title line.
Line classify(const std::string& text, int number) {
    Line line;
    line.number = number;
    line.text = text;
    if (trim(text).empty()) return line;
    line.separator = hasUnquoted(text, '\t') ? '\t' : hasUnquoted(text, ',') ? ',' : ' ';
    line.kind = Line::Data;
    for (const std::string& cell : splitCells(text, line.separator)) {
        double v = 0.0;
        if (!readNumber(cell, v)) {
            line.kind = Line::Titles;
            line.values.clear();
            return line;
        }
        line.values.push_back(v);
    }
    return line;
}

// Unquoted blank-separated titles cut at fixed cells of width w: n cells of w
// characters with one blank between them (trailing padding may be missing).
bool splitFixed(const std::string& s, size_t n, size_t w, std::vector<std::string>& cells) {
    if (w == 0 || s.size() > n * w + n - 1 || s.size() <= (n - 1) * (w + 1)) return false;
    cells.clear();
    for (size_t k = 0; k < n; ++k) {
        if (k > 0 && s[k * (w + 1) - 1] != ' ') return false;
        cells.push_back(trim(s.substr(k * (w + 1), w)));
    }
    return true;
}

// Titles of a title line for a block of n columns whose first data line is
// first. Steps: comma or tab: split there; quoted: words; else fixed cells
// (width from the title line, else from the data line); else words.
std::vector<std::string> splitTitles(const Line& titles, const Line& first, size_t n) {
    const std::string& s = titles.text;
    if (first.separator != ' ' || s.find('"') != std::string::npos) return splitCells(s, first.separator);
    std::vector<std::string> cells;
    if (n > 1 && (s.size() + 1) % n == 0 && splitFixed(s, n, (s.size() + 1) / n - 1, cells)) return cells;
    const size_t len = first.text.size();
    if (n > 1 && (len + 1) % n == 0 && splitFixed(s, n, (len + 1) / n - 1, cells)) return cells;
    return splitWords(s);
}

std::vector<Line> classifyLines(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string s = text.substr(start, end - start);
        if (!s.empty() && s.back() == '\r') s.pop_back();
        lines.push_back(classify(s, ++number));
        start = end + 1;
    }
    return lines;
}

// The data lines cut into blocks, each with the index of its title line
// (-1 for none). Steps: find where titles stand (first or last non-empty
// line); collect runs of data lines; give each run the title line before it
// (titles first) or after it (titles last); check the value counts.
struct Run {
    std::vector<size_t> lines;
    long titles = -1;
};

bool collectRuns(const std::vector<Line>& lines, std::vector<Run>& runs, std::string& error) {
    long firstLine = -1, lastLine = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind != Line::Empty) {
            if (firstLine < 0) firstLine = static_cast<long>(i);
            lastLine = static_cast<long>(i);
        }
    if (firstLine < 0) {
        error = "the file is empty";
        return false;
    }
    const bool titlesFirst = lines[firstLine].kind == Line::Titles;
    const bool titlesLast = !titlesFirst && lines[lastLine].kind == Line::Titles;
    if (!titlesFirst && !titlesLast)
        for (const Line& l : lines)
            if (l.kind == Line::Titles) {
                error = "line " + std::to_string(l.number) +
                        ": not a line of numbers (titles stand only on the first or the last line)";
                return false;
            }
    long lastTitles = -1;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind != Line::Data) {
            if (l.kind == Line::Titles) {
                if (titlesLast)
                    for (Run& r : runs)
                        if (r.titles < 0) r.titles = static_cast<long>(i);
                lastTitles = static_cast<long>(i);
            }
            open = false;
            continue;
        }
        if (open && l.values.size() != lines[runs.back().lines[0]].values.size()) {
            const Line& f = lines[runs.back().lines[0]];
            error = "line " + std::to_string(l.number) + ": " + std::to_string(l.values.size()) + " values, but line " +
                    std::to_string(f.number) + " has " + std::to_string(f.values.size());
            return false;
        }
        if (!open) {
            runs.emplace_back();
            if (titlesFirst) runs.back().titles = lastTitles;
            open = true;
        }
        runs.back().lines.push_back(i);
    }
    if (runs.empty()) {
        error = "no data lines: the file holds only titles";
        return false;
    }
    return true;
}

// A time course whose time goes back within a block holds several runs
// (a failed time course writes no closing titles or empty line): split there.
void splitAtTimeReset(std::vector<ColumnBlock>& blocks) {
    for (size_t b = 0; b < blocks.size(); ++b) {
        ColumnBlock& block = blocks[b];
        if (!block.titled || block.titles.empty() || block.titles[0] != "time") continue;
        for (size_t r = 1; r < block.rows.size(); ++r) {
            if (!(block.rows[r][0] < block.rows[r - 1][0])) continue;
            ColumnBlock rest;
            rest.titles = block.titles;
            rest.titled = true;
            rest.rows.assign(block.rows.begin() + static_cast<long>(r), block.rows.end());
            rest.firstLine = -1;  // filled below
            block.rows.resize(r);
            blocks.insert(blocks.begin() + static_cast<long>(b) + 1, rest);
            break;
        }
    }
}

}  // namespace

// Steps: classify the lines; cut the data into runs with their title lines;
// split each title line into as many titles as its data has columns; split
// runs whose time goes back.
bool readColumnFile(const std::string& text, ColumnFile& file, std::string& error) {
    file = ColumnFile();
    const std::vector<Line> lines = classifyLines(text);
    std::vector<Run> runs;
    if (!collectRuns(lines, runs, error)) return false;
    file.separator = lines[runs[0].lines[0]].separator;
    std::vector<int> lineOfRow;
    for (const Run& run : runs) {
        const Line& first = lines[run.lines[0]];
        const size_t n = first.values.size();
        ColumnBlock block;
        block.firstLine = first.number;
        for (size_t i : run.lines) block.rows.push_back(lines[i].values);
        if (run.titles >= 0) {
            const Line& t = lines[static_cast<size_t>(run.titles)];
            block.titles = splitTitles(t, first, n);
            block.titled = true;
            if (block.titles.size() != n) {
                error = "line " + std::to_string(t.number) + ": " + std::to_string(block.titles.size()) +
                        " titles, but the data lines from line " + std::to_string(first.number) + " have " +
                        std::to_string(n) + " values";
                return false;
            }
        } else {
            for (size_t k = 0; k < n; ++k) block.titles.push_back("column " + std::to_string(k + 1));
        }
        file.blocks.push_back(block);
        for (size_t i : run.lines) lineOfRow.push_back(lines[i].number);
    }
    splitAtTimeReset(file.blocks);
    size_t row = 0;
    for (ColumnBlock& b : file.blocks) {
        b.firstLine = lineOfRow[row];
        row += b.rows.size();
    }
    return true;
}
