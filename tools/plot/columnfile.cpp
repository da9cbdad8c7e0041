// Column files as the program writes them:
//
//   [titles]              cells of a fixed width, optionally in double quotes
//   <number> <number> ... one line per output time or per run
//   [titles]              (at the end instead of the start)
//   <empty line>          between the blocks of a scan
//
// separated by blanks, commas or tabs. A title line belongs to the data lines
// after it when the file starts with titles, to those before it otherwise.
// The text is read once, line by line; only the values are kept.

#include "tools/plot/columnfile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t MAX_QUOTED = 40;  // characters of a cell quoted in a message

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

// One line of the text, without its line end (LF, or CR LF).
struct LineView {
    const char* p = nullptr;
    size_t n = 0;
    int number = 0;  // from 1
    std::string str() const { return std::string(p, n); }
    bool empty() const {
        for (size_t i = 0; i < n; ++i)
            if (!isBlank(p[i])) return false;
        return true;
    }
    bool equals(const std::string& s) const { return s.size() == n && (n == 0 || std::memcmp(s.data(), p, n) == 0); }
};

class LineCursor {
  public:
    explicit LineCursor(const std::string& text) : text_(text) {}
    bool next(LineView& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string::npos) end = text_.size();
        line.p = text_.data() + pos_;
        line.n = end - pos_;
        if (line.n > 0 && line.p[line.n - 1] == '\r') --line.n;
        line.number = ++number_;
        pos_ = end + 1;
        return true;
    }

  private:
    const std::string& text_;
    size_t pos_ = 0;
    int number_ = 0;
};

// True when c occurs in the line outside double quotes.
bool hasUnquoted(const char* p, size_t n, char c) {
    bool quoted = false;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '"') quoted = !quoted;
        if (p[i] == c && !quoted) return true;
    }
    return false;
}

char separatorOf(const char* p, size_t n) {
    return hasUnquoted(p, n, '\t') ? '\t' : hasUnquoted(p, n, ',') ? ',' : ' ';
}

// A cell: offsets into its line, blanks around it removed (quotes kept).
struct Cell {
    size_t b = 0, e = 0;
};

// Cells of a line: at sep (comma or tab) outside quotes, or the words of a
// blank-separated line (a quoted cell is one word).
void splitLine(const char* p, size_t n, char sep, std::vector<Cell>& cells) {
    cells.clear();
    if (sep != ' ') {
        size_t start = 0;
        bool quoted = false;
        for (size_t i = 0; i <= n; ++i) {
            if (i < n && p[i] == '"') quoted = !quoted;
            if (i < n && (p[i] != sep || quoted)) continue;
            Cell c{start, i};
            while (c.b < c.e && isBlank(p[c.b])) ++c.b;
            while (c.e > c.b && isBlank(p[c.e - 1])) --c.e;
            cells.push_back(c);
            start = i + 1;
        }
        return;
    }
    size_t i = 0;
    while (i < n) {
        if (isBlank(p[i])) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (p[i] == '"') {
            while (j < n && p[j] != '"') ++j;
            if (j < n) ++j;
        } else {
            while (j < n && !isBlank(p[j])) ++j;
        }
        cells.push_back(Cell{i, j});
        i = j;
    }
}

// The value of a cell that is a number as strtod reads it ("inf" and "nan"
// included). The character after a cell (a separator, blank, line end or the
// text's closing NUL) cannot continue a number, so strtod stops inside the line.
bool readNumber(const char* b, const char* e, double& value) {
    if (b == e || std::isspace(static_cast<unsigned char>(*b))) return false;
    char* end = nullptr;
    value = std::strtod(b, &end);
    return end == e;
}

bool hasControl(const LineView& l) {
    for (size_t i = 0; i < l.n; ++i) {
        const unsigned char c = static_cast<unsigned char>(l.p[i]);
        if ((c < 32 && c != '\t') || c == 127) return true;
    }
    return false;
}

// A cell for a message: control bytes as \xNN, a long one cut.
std::string quoteCell(const char* b, const char* e) {
    std::string out;
    static const char HEX[] = "0123456789abcdef";
    for (const char* c = b; c < e && out.size() < MAX_QUOTED; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 32 || u == 127) {
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 15];
        } else {
            out += *c;
        }
    }
    if (out.size() >= MAX_QUOTED) out += "...";
    return "'" + out + "'";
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

// Titles of a title line for a block of n columns whose first data line has
// the given separator and length. Steps: comma or tab: split there; quoted:
// words; else fixed cells (width from the title line, else from the data
// line); else words.
std::vector<std::string> splitTitles(const std::string& s, char separator, size_t dataLength, size_t n) {
    std::vector<std::string> cells;
    if (separator == ' ' && s.find('"') == std::string::npos && n > 1) {
        if ((s.size() + 1) % n == 0 && splitFixed(s, n, (s.size() + 1) / n - 1, cells)) return cells;
        if ((dataLength + 1) % n == 0 && splitFixed(s, n, (dataLength + 1) / n - 1, cells)) return cells;
    }
    cells.clear();  // a failed fixed split leaves some cells
    std::vector<Cell> parts;
    const char sep = separator != ' '                   ? separator
                     : s.find('"') != std::string::npos ? ' '
                                                        : separatorOf(s.data(), s.size());
    splitLine(s.data(), s.size(), sep, parts);
    for (const Cell& c : parts) cells.push_back(cellText(s.substr(c.b, c.e - c.b)));
    return cells;
}

std::string at(int line) { return "line " + std::to_string(line); }

// Builds the blocks while the lines go by. Title lines of a file with
// titles first give their titles to the blocks after them; with titles last,
// to the blocks before them back to the previous title line.
class Reader {
  public:
    Reader(const std::string& text, TitlePlace place, const std::string& placed, ColumnFile& file, std::string& error)
        : text_(text), place_(place), placed_(placed), file_(file), error_(error) {}

    // Steps: per line: empty lines close the open block; a known title
    // line, a data line, a new title line, else the first cell that is not
    // a number is refused. Then the blocks left without titles.
    bool run() {
        LineCursor lines(text_);
        LineView l;
        while (lines.next(l)) {
            if (l.empty()) {
                open_ = false;
                continue;
            }
            if (place_ != TitlePlace::None && (l.equals(placed_) || l.equals(recent_))) {
                if (!titleLine(l)) return false;
                continue;
            }
            const char sep = separatorOf(l.p, l.n);
            splitLine(l.p, l.n, sep, cells_);
            size_t bad = cells_.size();
            values_.clear();
            for (size_t k = 0; k < cells_.size(); ++k) {
                double v = 0.0;
                if (!readNumber(l.p + cells_[k].b, l.p + cells_[k].e, v)) {
                    if (bad == cells_.size()) bad = k;
                    continue;
                }
                values_.push_back(v);
            }
            if (bad == cells_.size()) {
                if (!dataLine(l, sep)) return false;
                continue;
            }
            if (!newTitles(l, lines)) {
                error_ = at(l.number) + ", column " + std::to_string(bad + 1) + ": " +
                         quoteCell(l.p + cells_[bad].b, l.p + cells_[bad].e) + " is not a number";
                return false;
            }
            if (!titleLine(l)) return false;
        }
        if (file_.blocks.empty()) {
            error_ = "no data lines: the file holds only titles";
            return false;
        }
        for (size_t b = untitled_; b < file_.blocks.size(); ++b) numberTitles(file_.blocks[b]);
        return true;
    }

  private:
    const std::string& text_;
    const TitlePlace place_;
    const std::string& placed_;  // the title line at the place of the titles
    std::string recent_;         // the title line read last
    int recentNumber_ = 0;
    ColumnFile& file_;
    std::string& error_;
    std::vector<Cell> cells_;
    std::vector<double> values_;
    bool open_ = false;    // the last block takes the next data line
    size_t untitled_ = 0;  // blocks from here on wait for a title line (titles last)
    // Titles of the blocks after the last title line (titles first), split
    // once per width of block.
    std::vector<std::string> titles_;
    size_t titlesFor_ = 0;
    int titlesDataLength_ = -1;
    char titlesSep_ = 0;
    std::vector<char> firstSep_;    // per block: separator of its first data line
    std::vector<int> firstLength_;  // per block: length of its first data line

    static void numberTitles(ColumnBlock& block) {
        block.titles.clear();
        for (size_t k = 0; k < block.columns; ++k) block.titles.push_back("column " + std::to_string(k + 1));
    }

    // A line with a cell that is not a number opens a part of an appended
    // data file (titles first) when it is free of control characters and
    // either no cell is a number or it has another number of cells than the
    // block before it and the same as the data line after it.
    bool newTitles(const LineView& l, const LineCursor& lines) {
        if (place_ == TitlePlace::None || hasControl(l)) return false;
        if (values_.empty()) return true;
        if (place_ != TitlePlace::First || !open_ || cells_.size() == file_.blocks.back().columns) return false;
        LineCursor ahead = lines;
        LineView next;
        if (!ahead.next(next) || next.empty()) return false;
        std::vector<Cell> cells;
        splitLine(next.p, next.n, separatorOf(next.p, next.n), cells);
        if (cells.size() != cells_.size()) return false;
        for (const Cell& c : cells) {
            double v = 0.0;
            if (!readNumber(next.p + c.b, next.p + c.e, v)) return false;
        }
        return true;
    }

    bool titleLine(const LineView& l) {
        open_ = false;
        if (!l.equals(recent_)) {
            recent_ = l.str();
            titlesDataLength_ = -1;
        }
        recentNumber_ = l.number;
        if (place_ != TitlePlace::Last) return true;
        for (size_t b = untitled_; b < file_.blocks.size(); ++b)
            if (!giveTitles(b)) return false;
        untitled_ = file_.blocks.size();
        return true;
    }

    // Gives block b the titles of the last title line, split once per
    // width, separator and length of the first data line.
    bool giveTitles(size_t b) {
        ColumnBlock& block = file_.blocks[b];
        if (titlesFor_ != block.columns || titlesSep_ != firstSep_[b] || titlesDataLength_ != firstLength_[b]) {
            titles_ = splitTitles(recent_, firstSep_[b], static_cast<size_t>(firstLength_[b]), block.columns);
            titlesFor_ = block.columns;
            titlesSep_ = firstSep_[b];
            titlesDataLength_ = firstLength_[b];
        }
        if (titles_.size() != block.columns) {
            error_ = at(recentNumber_) + ": " + std::to_string(titles_.size()) + " titles, but the data lines from " +
                     at(block.firstLine) + " have " + std::to_string(block.columns) + " values";
            return false;
        }
        block.titles = titles_;
        block.titled = true;
        return true;
    }

    bool dataLine(const LineView& l, char sep) {
        if (open_) {
            ColumnBlock& block = file_.blocks.back();
            if (values_.size() != block.columns) {
                error_ = at(l.number) + ": " + std::to_string(values_.size()) + " values, but " + at(block.firstLine) +
                         " has " + std::to_string(block.columns);
                return false;
            }
            block.values.insert(block.values.end(), values_.begin(), values_.end());
            return true;
        }
        if (file_.blocks.empty()) file_.separator = sep;
        file_.blocks.emplace_back();
        firstSep_.push_back(sep);
        firstLength_.push_back(static_cast<int>(l.n));
        ColumnBlock& block = file_.blocks.back();
        block.columns = values_.size();
        block.firstLine = l.number;
        block.values = values_;
        open_ = true;
        if (place_ == TitlePlace::First && !recent_.empty()) {
            if (!giveTitles(file_.blocks.size() - 1)) return false;
            untitled_ = file_.blocks.size();
        }
        return true;
    }
};

// The first or the last non-empty line of text.
LineView endLine(const std::string& text, bool last) {
    LineCursor lines(text);
    LineView l, found;
    while (lines.next(l))
        if (!l.empty()) {
            found = l;
            if (!last) break;
        }
    return found;
}

bool holdsText(const LineView& l) {
    std::vector<Cell> cells;
    splitLine(l.p, l.n, separatorOf(l.p, l.n), cells);
    for (const Cell& c : cells) {
        double v = 0.0;
        if (!readNumber(l.p + c.b, l.p + c.e, v)) return true;
    }
    return false;
}

// A time course whose time goes back within a block holds several runs
// (a failed time course writes no closing titles or empty line): split
// there. Each block's values are moved once.
void splitAtTimeReset(std::vector<ColumnBlock>& blocks) {
    std::vector<ColumnBlock> out;
    out.reserve(blocks.size());
    for (ColumnBlock& block : blocks) {
        const size_t n = block.columns, rows = block.rows();
        const bool timed = block.titled && !block.titles.empty() && block.titles[0] == "time";
        size_t start = 0;
        for (size_t r = 1; timed && r < rows; ++r) {
            if (!(block.values[r * n] < block.values[(r - 1) * n])) continue;
            ColumnBlock part;
            part.titles = block.titles;
            part.titled = true;
            part.columns = n;
            part.firstLine = block.firstLine + static_cast<int>(start);
            part.values.assign(block.values.begin() + static_cast<long>(start * n),
                               block.values.begin() + static_cast<long>(r * n));
            out.push_back(std::move(part));
            start = r;
        }
        if (start > 0) {
            block.values.erase(block.values.begin(), block.values.begin() + static_cast<long>(start * n));
            block.values.shrink_to_fit();
            block.firstLine += static_cast<int>(start);
        }
        out.push_back(std::move(block));
    }
    blocks.swap(out);
}

}  // namespace

// Steps: the place of the titles (given, else from the first and the last
// non-empty line); read the lines; split blocks whose time goes back.
bool readColumnFile(const std::string& text, ColumnFile& file, std::string& error, TitlePlace place) {
    file = ColumnFile();
    const LineView first = endLine(text, false);
    if (first.p == nullptr) {
        error = "the file is empty";
        return false;
    }
    const LineView last = endLine(text, true);
    if (place == TitlePlace::Unknown)
        place = holdsText(first) ? TitlePlace::First : holdsText(last) ? TitlePlace::Last : TitlePlace::None;
    const std::string placed = place == TitlePlace::First  ? first.str()
                               : place == TitlePlace::Last ? last.str()
                                                           : std::string();
    Reader reader(text, place, placed, file, error);
    if (!reader.run()) return false;
    splitAtTimeReset(file.blocks);
    return true;
}
