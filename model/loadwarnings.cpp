#include "model/loadwarnings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "model/loadtrace.h"
#include "model/model.h"
#include "model/order.h"
#include "model/quantities.h"
#include "model/textscan.h"
#include "model/trailingtext.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

constexpr double MAX_TIME_COURSE_LINES = 1e6;
constexpr int MIN_COLUMN_WIDTH = 8;  // room for a number in exponent notation

std::string num(long n) { return std::to_string(n); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A number as C prints it with %g.
std::string real(double v) {
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), "%g", v);
    return buf.data();
}

// The warnings of one file, collected over the loader's record.
class Finder {
  public:
    Finder(const ModelContext& mc, const LoadRecord& record)
        : mc_(mc), model(mc.model), record_(record), text_(record.text) {}

    std::vector<LoadWarning> run(int code) {
        if (record_.analysed) droppedSteps();
        numbers();
        controlCharacters();
        if (code == 0) {
            values();
            labels();
            idleMetabolites();
            options();
            dataColumns();
            TrailingText trailing;
            if (trailingText(record_, trailing))
                warn(trailing.at, "the text after the sections", std::move(trailing.what)).details =
                    std::move(trailing.details);
        }
        std::stable_sort(found_.begin(), found_.end(), [](const LoadWarning& a, const LoadWarning& b) {
            if (a.leading != b.leading) return a.leading;
            return a.at < b.at && b.at != std::string::npos;
        });
        for (LoadWarning& w : found_)
            if (w.at != std::string::npos) lineAndColumn(text_, w.at, w.line, w.column);
        return std::move(found_);
    }

  private:
    LoadWarning& warn(std::size_t at, std::string item, std::string text, std::string hint = "") {
        LoadWarning w;
        w.at = at;
        w.item = std::move(item);
        w.text = std::move(text);
        w.hint = std::move(hint);
        found_.push_back(std::move(w));
        return found_.back();
    }

    // ---- the text as read

    // The text from p up to the next blank, tab, CR, LF or NUL.
    std::string token(std::size_t p) const {
        std::size_t e = p;
        while (e < text_.size() && std::string(" \t\r\n\0", 5).find(text_[e]) == std::string::npos) ++e;
        return text_.substr(p, e - p);
    }

    // A number followed by anything but a blank, a tab (its own warning), a
    // line end (CR LF counts as one) or the end of the file.
    void numbers() {
        for (const TextSpan& n : record_.numbers) {
            const char c = charAt(text_, n.end);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\0') continue;
            if (c == '\r' && (charAt(text_, n.end + 1) == '\n' || charAt(text_, n.end + 1) == '\0')) continue;
            warn(n.start, "the number " + quoted(token(n.start)),
                 quoted(token(n.start)) + " is read as " + text_.substr(n.start, n.end - n.start) +
                     ": the characters after the number are not part of it",
                 "a number ends at a blank or at the end of the line; write decimals with a point and units nowhere "
                 "in a number");
        }
    }

    // The lines whose fields are found by their separating blanks.
    std::set<std::size_t> fieldLines() const {
        std::set<std::size_t> lines = {record_.countsLine};
        auto addLines = [&lines](auto begin, auto end) {
            for (auto it = begin; it != end; ++it) lines.insert(*it);
        };
        // A load that failed early leaves the counts as read, negative ones included.
        const int ns = std::clamp(record_.fileSteps, 0, MAXSTEP), nm = std::clamp<int>(model.nmetab, 0, MAXMET);
        addLines(record_.stoiRow.begin(), record_.stoiRow.begin() + nm);
        addLines(record_.stepLine.begin(), record_.stepLine.begin() + ns);
        addLines(record_.loopRow.begin(), record_.loopRow.begin() + ns);
        addLines(record_.modifRow.begin(), record_.modifRow.begin() + ns);
        addLines(record_.constLine.begin(), record_.constLine.begin() + std::clamp<int>(model.nsteps, 0, ns));
        addLines(record_.datcolLine.begin(), record_.datcolLine.end());
        return lines;
    }

    bool isConstantLine(std::size_t line) const {
        const int n = std::clamp<int>(model.nsteps, 0, std::clamp(record_.fileSteps, 0, MAXSTEP));
        return std::find(record_.constLine.begin(), record_.constLine.begin() + n, line) !=
               record_.constLine.begin() + n;
    }

    // On the lines whose fields are found by their separating blanks: a tab
    // before the end of the last number read there or right after a number,
    // and on the kinetic-constant lines any other control character.
    void controlCharacters() {
        std::set<std::size_t> numberEnds;
        for (const TextSpan& n : record_.numbers) numberEnds.insert(n.end);
        for (std::size_t line : fieldLines()) {
            if (line == 0 && line != record_.countsLine) continue;
            const std::size_t end = lineEnd(text_, line);
            std::size_t lastNumber = line;
            for (const TextSpan& n : record_.numbers)
                if (n.start >= line && n.end <= end) lastNumber = std::max(lastNumber, n.end);
            for (std::size_t p = line; p < end; ++p) {
                const unsigned char c = static_cast<unsigned char>(text_[p]);
                if (c == '\t' && (p < lastNumber || numberEnds.count(p) != 0)) {
                    warn(p, "a tab", "a tab separates fields here: the loader finds the next field after a blank only",
                         "separate the fields of this line by blanks");
                    break;
                }
                if (c != '\t' && c != '\r' && c < 0x20 && isConstantLine(line)) {
                    std::array<char, 8> code{};
                    std::snprintf(code.data(), code.size(), "0x%02X", c);
                    warn(p, "a control character",
                         std::string("a control character (") + code.data() +
                             ") stands in this kinetic-constant line: the loader reads it as part of a label or a "
                             "number",
                         "write the line with letters, digits and blanks only");
                    break;
                }
            }
        }
    }

    // ---- a model that loaded

    std::string metWords(int p) const { return "metabolite " + quoted(model.metname[Idx(p)]); }
    std::string stepWords(int j) const {
        return "step " + num(model.steporder[Idx(j)] + 1) + " (" + model.stepname[Idx(j)] + ")";
    }

    void values() {
        for (int m = 0; m < model.nmetab; ++m) {
            const int p = metabolitePosition(model, m);
            if (model.x0[Idx(p)] < 0.0)
                warn(skipBlanks(text_, record_.concLine[Idx(m)]), "the starting concentration of " + metWords(p),
                     "the starting concentration of " + metWords(p) + " is negative (" + real(model.x0[Idx(p)]) + ")");
        }
        for (const LoadRecord::Constant& c : record_.constants) {
            const double v = model.kconst[Idx(c.step)][c.index];
            if (v >= 0.0) continue;
            const KineticType& t = model.ktype_table[Idx(model.ktype[Idx(c.step)])];
            const std::string item =
                "kinetic constant " + std::string(constantName(t, c.index)) + " of " + stepWords(c.step);
            warn(c.at, item, item + " is negative (" + real(v) + ")");
        }
    }

    std::string labelOf(int i) const {
        const std::size_t p = record_.constLine[Idx(i)];
        std::size_t e = p;
        while (e < text_.size() && text_[e] != ' ' && text_[e] != '\n' && text_[e] != '\r' && text_[e] != '\0') ++e;
        return text_.substr(p, e - p);
    }

    int lineOf(std::size_t p) const {
        int line = 0, column = 0;
        lineAndColumn(text_, p, line, column);
        return line;
    }

    // Why the label of constant line i does not bind it, or "".
    std::string labelFault(int i, const std::vector<int>& firstLine) const {
        const int s = record_.constLabelMatch[Idx(i)];
        if (s == LoadRecord::NO_STEP) return "names no step the analysis kept";
        if (s == LoadRecord::SEVERAL_STEPS) return "names several steps";
        if (firstLine[Idx(s)] != i)
            return "names " + stepWords(s) + ", as the label of constant line " + num(firstLine[Idx(s)] + 1) + " does";
        return "";
    }

    // Labels that name steps, but not one to one: the positional reading was
    // kept. One warning at the first label that does not bind, listing every
    // such label and every step that no label names.
    void labels() {
        if (record_.constByLabel) return;
        const int n = model.nsteps;
        bool names = false;
        for (int i = 0; i < n; ++i) names = names || record_.constLabelMatch[Idx(i)] >= 0;
        if (!names) return;
        std::vector<int> firstLine(Idx(MAXSTEP), -1);
        for (int i = 0; i < n; ++i) {
            const int s = record_.constLabelMatch[Idx(i)];
            if (s >= 0 && firstLine[Idx(s)] < 0) firstLine[Idx(s)] = i;
        }
        LoadWarning* w = nullptr;
        for (int i = 0; i < n; ++i) {
            const std::string why = labelFault(i, firstLine);
            if (why.empty()) continue;
            const std::string label = "the label " + quoted(labelOf(i)) + " " + why;
            if (w == nullptr) {
                w = &warn(record_.constLine[Idx(i)], "the labels of the kinetic-constant lines",
                          "the labels of the kinetic-constant lines name steps, but not one to one: " + label,
                          "give every constant line the name of its step (enzolt-check --order lists them)");
                continue;
            }
            w->details.push_back("line " + num(lineOf(record_.constLine[Idx(i)])) + ": " + label);
        }
        if (w == nullptr) return;
        for (int s = 0; s < n; ++s)
            if (firstLine[Idx(s)] < 0) w->details.push_back(stepWords(s) + " has no line that names it");
        w->details.push_back("the section is read by position: the lines are read in the analysed step order: " +
                             analysedStepList());
    }

    std::string analysedStepList() const {
        std::string l;
        for (int j = 0; j < model.nsteps; ++j) l += (j ? ", " : "") + model.stepname[Idx(j)];
        return l;
    }

    // Whether the loop row of step position j names an internal metabolite.
    bool touchesInternal(int j) const {
        for (const int16_t v : model.loopmat[Idx(j)]) {
            const int p = v < 0 ? -v - 1 : v - 1;
            if (v != 0 && p < model.nint) return true;
        }
        return false;
    }

    // Steps that change no internal metabolite, which the analysis dropped:
    // those that touch only external metabolites, and those whose internal
    // substrates and products balance.
    void droppedSteps() {
        for (int j = model.nsteps; j < record_.fileSteps; ++j) {
            const int s = model.steporder[Idx(j)];
            const std::string step = "step " + num(s + 1) + " (" + model.stepname[Idx(j)] + ")";
            const char* why = touchesInternal(j) ? " changes no internal metabolite (its internal substrates and "
                                                   "products balance)"
                                                 : " touches only external metabolites";
            LoadWarning& w = warn(skipBlanks(text_, record_.stepLine[Idx(s)]), step,
                                  step + why + ": the analysis drops it (no rate, no report line)");
            w.leading = true;
            w.details.push_back("the kinetic-constant section then holds one line per kept step: " + num(model.nsteps) +
                                " lines, not " + num(record_.fileSteps));
        }
    }

    // Internal metabolites in no step (made external).
    void idleMetabolites() {
        for (int p = model.nint; p < model.nmetab; ++p) {
            const int m = model.metorder[Idx(p)];
            if (record_.fileStatus[Idx(m)] == 0) continue;
            warn(record_.metLine[Idx(m)], metWords(p),
                 metWords(p) + " is internal but takes part in no step: the analysis makes it external");
        }
    }

    // Runs of the file: the grid points, the random samples, or one.
    double runs() const {
        if (model.scan_mode == 2) return model.scan_samples;
        if (model.scan_mode != 1 || model.nscan == 0) return 1;
        double n = 1;
        for (int d = 0; d < model.nscan; ++d) n *= model.param[Idx(model.scanidx[Idx(d)])].intervals + 1.0;
        return n;
    }

    void options() {
        const std::size_t a = record_.optionLine[0], c = record_.optionLine[2];
        if (model.opt_dyn != 0) {
            if (model.endtime == 0.0) warn(a, "the end time", "the end time is 0: the time course has no length");
            if (model.npoints == 0)
                warn(a, "the output intervals",
                     "the number of output intervals is 0: the output step is the end time / 0");
            const double lines = runs() * (double(model.npoints) + 1.0);
            if (lines > MAX_TIME_COURSE_LINES)
                warn(a, "the time course",
                     "the time course would write " + real(lines) + " lines (" + real(runs()) + " run(s) of " +
                         num(model.npoints + 1L) + " output times)",
                     "fewer output intervals, or a smaller scan");
        }
        if ((model.opt_dat != 0 || model.opt_dyn != 0) && model.dat_colwidth < MIN_COLUMN_WIDTH)
            warn(c, "the column width",
                 "the column width " + num(model.dat_colwidth) + " is below " + num(MIN_COLUMN_WIDTH) +
                     ": numbers do not fit their columns");
        if (model.scan_mode == 2 && model.scan_samples == 0)
            warn(record_.scanHeaderLine, "the random scan", "the random scan has 0 samples: nothing runs");
        if (model.scan_mode == 1)
            for (int d = 0; d < model.nscan && Idx(d) < record_.scanLine.size(); ++d)
                if (model.param[Idx(model.scanidx[Idx(d)])].intervals == 0)
                    warn(record_.scanLine[Idx(d)], "scanned parameter " + num(d + 1),
                         "scanned parameter " + num(d + 1) + " has 0 intervals: the grid divides its range by 0");
    }

    // ---- data-column titles

    // Letters (in lower case) and digits of s.
    static std::string letters(const std::string& s) {
        std::string l;
        for (const char c : s)
            if (std::isalnum(static_cast<unsigned char>(c)))
                l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
    }

    // A title fits a quantity when its letters and digits begin those of the
    // quantity's name, with the steps named in full or by their first word.
    static bool fits(const std::string& title, const QuantityName& full, const QuantityName& shortName) {
        const std::string t = letters(title);
        if (t.empty() || full.name == "?") return true;
        return letters(full.name).compare(0, t.size(), t) == 0 || letters(shortName.name).compare(0, t.size(), t) == 0;
    }

    // The quantity whose name the title spells out (letters and digits alike),
    // or npos: titles in words name none.
    static Idx namedBy(const std::string& title, const std::vector<QuantityName>& full,
                       const std::vector<QuantityName>& shortNames) {
        const std::string t = letters(title);
        for (Idx q = 0; q < full.size() && !t.empty(); ++q)
            if (letters(full[q].name) == t || letters(shortNames[q].name) == t) return q;
        return std::string::npos;
    }

    // A data column whose title spells out the name of another quantity than
    // the one it shows; below version 2.05 the quantity its number names
    // without the shift is given as the likely cause when the title fits it.
    void dataColumns() {
        if (model.ndatcol <= 0) return;
        const auto names = quantityNames(mc_), shortNames = quantityNames(mc_, true);
        const int shift = model.version < VERSION_NUMBERED_FROM_ZERO ? model.nmetab : 0;
        for (int i = 0; i < model.ndatcol && Idx(i) < record_.datcolLine.size(); ++i) {
            const auto it = std::find(model.vartab.begin(), model.vartab.begin() + model.nvar, model.datcol[Idx(i)]);
            const Idx n = Idx(it - model.vartab.begin());
            const std::string& title = model.datcol_title[Idx(i)];
            if (n >= names.size() || fits(title, names[n], shortNames[n])) continue;
            const Idx other = namedBy(title, names, shortNames);
            if (other == std::string::npos) continue;
            LoadWarning& w = warn(record_.datcolLine[Idx(i)], "data column " + num(i + 1),
                                  "the title of data column " + num(i + 1) + " " + quoted(title) + " names " +
                                      names[other].name + ", but the column shows quantity " + num(long(n)) + ": " +
                                      names[n].name + " (" + names[n].meaning + ")",
                                  "the number of the line chooses the quantity (enzolt-check --quantities lists them)");
            const long unshifted = long(n) - shift;
            if (shift == 0 || unshifted < 0 || !fits(title, names[Idx(unshifted)], shortNames[Idx(unshifted)]))
                continue;
            w.details.push_back(
                "the file has no version line 2.05 or later: a data-column line's number q names quantity q + " +
                num(shift) + ", so " + num(unshifted) + " names quantity " + num(long(n)) + "; from version 2.05 on, " +
                num(unshifted) + " names " + names[Idx(unshifted)].name);
            w.hint = "a first line \"version 2.05\" if the numbers count from 0 (enzolt-check --quantities lists them)";
        }
    }

    const ModelContext& mc_;
    const Model& model;  // the model of mc_
    const LoadRecord& record_;
    const std::string& text_;
    std::vector<LoadWarning> found_;
};

}  // namespace

std::vector<LoadWarning> findLoadWarnings(const ModelContext& mc, int code, const LoadRecord& record) {
    return Finder(mc, record).run(code);
}

}  // namespace enzolt
