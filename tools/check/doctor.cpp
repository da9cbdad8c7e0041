#include "tools/check/doctor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "base/errors.h"
#include "model/loader.h"
#include "model/model.h"
#include "model/order.h"
#include "model/textscan.h"
#include "tools/check/quantities.h"

using namespace enzolt;

namespace {

using Idx = std::size_t;

constexpr double MAX_TIME_COURSE_LINES = 1e6;
constexpr int MIN_COLUMN_WIDTH = 8;  // room for a number in exponent notation

enum class Kind { Error, Warning, Note };

struct Message {
    std::size_t at;  // text position, npos when the message has no place
    Kind kind;
    std::string text;
    std::vector<std::string> details;  // lines after the caret ("= ...")
};

std::string num(long n) { return std::to_string(n); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A number as C prints it with %g.
std::string real(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

class Doctor {
  public:
    Doctor(ModelContext& mc, const std::string& path, const CheckOptions& options, std::ostream& out)
        : mc_(mc), model(mc.model), path_(path), options_(options), out_(out) {}

    CheckCounts run() {
        LoadDiagnostic diag;
        const int code = loadSimulationFile(mc_, path_, &diag, &record_);
        text_ = &record_.text;
        numberWarnings();
        tabWarnings();
        if (code != 0) {
            loadError(diag);
        } else {
            valueWarnings();
            labelWarning();
            droppedWarnings();
            optionWarnings();
            orderNotes();
            dataColumnNotes();
        }
        print();
        if (code == 0 && options_.order) listOrder();
        if (code == 0 && options_.quantities) listQuantities();
        return counts_;
    }

  private:
    const std::string& text() const { return *text_; }

    void add(std::size_t at, Kind kind, std::string text, std::vector<std::string> details = {}) {
        messages_.push_back({at, kind, std::move(text), std::move(details)});
    }
    void warn(std::size_t at, std::string text, std::vector<std::string> details = {}) {
        add(at, Kind::Warning, std::move(text), std::move(details));
    }
    void note(std::size_t at, std::string text, std::vector<std::string> details = {}) {
        add(at, Kind::Note, std::move(text), std::move(details));
    }

    // ---- the load error

    void loadError(const LoadDiagnostic& d) {
        std::size_t at = std::string::npos;
        if (d.line > 0) at = positionOf(d.line, d.column);
        std::string says = errorMessages[Idx(d.code)];
        says.erase(0, says.find_first_not_of(" *"));
        std::vector<std::string> details = {"the program says: " + quoted(says) + " (code " + num(d.code) + ")"};
        if (!d.hint.empty()) details.push_back("check: " + d.hint);
        add(at, Kind::Error, d.item.empty() ? says : d.item, details);
    }

    std::size_t positionOf(int line, int column) const {
        std::size_t p = 0;
        for (int l = 1; l < line && p < text().size(); ++p)
            if (text()[p] == '\n') ++l;
        return p + Idx(column - 1);
    }

    // ---- what the loader read

    std::size_t lineStartOf(std::size_t p) const {
        while (p > 0 && text()[p - 1] != '\n') --p;
        return p;
    }

    // The text from p up to the next blank, tab, CR, LF or NUL.
    std::string token(std::size_t p) const {
        std::size_t e = p;
        while (e < text().size() && std::string(" \t\r\n\0", 5).find(text()[e]) == std::string::npos) ++e;
        return text().substr(p, e - p);
    }

    // A number followed by anything but a blank, a tab (its own warning), a
    // line end (CR LF counts as one) or the end of the file.
    void numberWarnings() {
        for (const TextSpan& n : record_.numbers) {
            const char c = charAt(text(), n.end);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\0') continue;
            if (c == '\r' && (charAt(text(), n.end + 1) == '\n' || charAt(text(), n.end + 1) == '\0')) continue;
            warn(n.start,
                 quoted(token(n.start)) + " is read as " + text().substr(n.start, n.end - n.start) +
                     ": the characters after the number are not part of it",
                 {"check: a number ends at a blank or at the end of the line; write decimals with a point and "
                  "units nowhere in a number"});
        }
    }

    // Tabs on the lines whose fields are found by their separating blanks,
    // before the end of the last number read there or right after a number.
    void tabWarnings() {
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
        std::set<std::size_t> numberEnds;
        for (const TextSpan& n : record_.numbers) numberEnds.insert(n.end);
        for (std::size_t line : lines) {
            if (line == 0 && line != record_.countsLine) continue;
            const std::size_t end = lineEnd(text(), line);
            std::size_t lastNumber = line;
            for (const TextSpan& n : record_.numbers)
                if (n.start >= line && n.end <= end) lastNumber = std::max(lastNumber, n.end);
            for (std::size_t p = line; p < end; ++p) {
                if (text()[p] != '\t' || (p >= lastNumber && numberEnds.count(p) == 0)) continue;
                warn(p, "a tab separates fields here: the loader finds the next field after a blank only",
                     {"check: separate the fields of this line by blanks"});
                break;
            }
        }
    }

    // ---- a model that loaded

    std::string metWords(int p) const { return "metabolite " + quoted(model.metname[Idx(p)]); }
    std::string stepWords(int j) const {
        return "step " + num(model.steporder[Idx(j)] + 1) + " (" + model.stepname[Idx(j)] + ")";
    }

    void valueWarnings() {
        for (int m = 0; m < model.nmetab; ++m) {
            const int p = metabolitePosition(model, m);
            if (model.x0[Idx(p)] < 0.0)
                warn(skipBlanks(text(), record_.concLine[Idx(m)]),
                     "the starting concentration of " + metWords(p) + " is negative (" + real(model.x0[Idx(p)]) + ")");
        }
        for (const LoadRecord::Constant& c : record_.constants) {
            const double v = model.kconst[Idx(c.step)][c.index];
            if (v < 0.0) {
                const KineticType& t = model.ktype_table[Idx(model.ktype[Idx(c.step)])];
                warn(c.at, "kinetic constant " + std::string(constantName(t, c.index)) + " of " + stepWords(c.step) +
                               " is negative (" + real(v) + ")");
            }
        }
    }

    std::string labelOf(int i) const {
        const std::size_t p = record_.constLine[Idx(i)];
        std::size_t e = p;
        while (e < text().size() && text()[e] != ' ' && text()[e] != '\n' && text()[e] != '\r' && text()[e] != '\0')
            ++e;
        return text().substr(p, e - p);
    }

    // Labels that name steps, but not one to one: the positional reading was kept.
    void labelWarning() {
        if (record_.constByLabel) return;
        const int n = model.nsteps;
        bool names = false;
        for (int i = 0; i < n; ++i) names = names || record_.constLabelMatch[Idx(i)] >= 0;
        if (!names) return;
        std::vector<int> firstLine(Idx(MAXSTEP), -1);
        for (int i = 0; i < n; ++i) {
            const int s = record_.constLabelMatch[Idx(i)];
            std::string why;
            if (s == LoadRecord::NO_STEP) why = "names no step the analysis kept";
            if (s == LoadRecord::SEVERAL_STEPS) why = "names several steps";
            if (s >= 0 && firstLine[Idx(s)] >= 0)
                why =
                    "names " + stepWords(s) + ", as the label of constant line " + num(firstLine[Idx(s)] + 1) + " does";
            if (s >= 0 && firstLine[Idx(s)] < 0) firstLine[Idx(s)] = i;
            if (why.empty()) continue;
            warn(record_.constLine[Idx(i)],
                 "the labels of the kinetic-constant lines name steps, but not one to one: the label " +
                     quoted(labelOf(i)) + " " + why,
                 {"the lines are read in the analysed step order: " + analysedStepList(),
                  "check: give every constant line the name of its step (enzolt-check --order lists them)"});
            return;
        }
    }

    std::string analysedStepList() const {
        std::string l;
        for (int j = 0; j < model.nsteps; ++j) l += (j ? ", " : "") + model.stepname[Idx(j)];
        return l;
    }

    // Internal metabolites in no step (made external) and steps with only
    // external metabolites (dropped).
    void droppedWarnings() {
        for (int p = model.nint; p < model.nmetab; ++p) {
            const int m = model.metorder[Idx(p)];
            if (record_.fileStatus[Idx(m)] == 0) continue;
            warn(record_.metLine[Idx(m)],
                 metWords(p) + " is internal but takes part in no step: the analysis makes it external");
        }
        for (int j = model.nsteps; j < record_.fileSteps; ++j) {
            const int s = model.steporder[Idx(j)];
            warn(skipBlanks(text(), record_.stepLine[Idx(s)]),
                 "step " + num(s + 1) + " (" + model.stepname[Idx(j)] +
                     ") touches only external metabolites: the analysis drops it (no rate, no report line)");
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

    void optionWarnings() {
        const std::size_t a = record_.optionLine[0], c = record_.optionLine[2];
        if (model.opt_dyn != 0) {
            if (model.endtime == 0.0) warn(a, "the end time is 0: the time course has no length");
            if (model.npoints == 0) warn(a, "the number of output intervals is 0: the output step is the end time / 0");
            const double lines = runs() * (double(model.npoints) + 1.0);
            if (lines > MAX_TIME_COURSE_LINES)
                warn(a,
                     "the time course would write " + real(lines) + " lines (" + real(runs()) + " run(s) of " +
                         num(model.npoints + 1L) + " output times)",
                     {"check: fewer output intervals, or a smaller scan"});
        }
        if ((model.opt_dat != 0 || model.opt_dyn != 0) && model.dat_colwidth < MIN_COLUMN_WIDTH)
            warn(c, "the column width " + num(model.dat_colwidth) + " is below " + num(MIN_COLUMN_WIDTH) +
                        ": numbers do not fit their columns");
        if (model.scan_mode == 2 && model.scan_samples == 0)
            warn(record_.scanHeaderLine, "the random scan has 0 samples: nothing runs");
        if (model.scan_mode == 1)
            for (int d = 0; d < model.nscan && Idx(d) < record_.scanLine.size(); ++d)
                if (model.param[Idx(model.scanidx[Idx(d)])].intervals == 0)
                    warn(record_.scanLine[Idx(d)],
                         "scanned parameter " + num(d + 1) + " has 0 intervals: the grid divides its range by 0");
    }

    bool moved(const std::array<int16_t, MAXMET>& order, int n) const {
        for (int i = 0; i < n; ++i)
            if (order[Idx(i)] != i) return true;
        return false;
    }

    void orderNotes() {
        const int nm = model.nmetab, ns = record_.fileSteps;
        if (record_.constByLabel) {
            bool other = false;
            for (int i = 0; i < model.nsteps; ++i) other = other || record_.constStep[Idx(i)] != i;
            if (other)
                note(record_.constLine[0],
                     "the kinetic-constant lines are bound to their steps by label, in an order other than the "
                     "analysed one",
                     {"written: " + constantLineList(), "analysed: " + analysedStepList()});
        }
        if (moved(model.metorder, nm)) {
            std::string file, analysed;
            for (int m = 0; m < nm; ++m) file += (m ? ", " : "") + model.metname[Idx(metabolitePosition(model, m))];
            for (int p = 0; p < nm; ++p) analysed += (p ? ", " : "") + model.metname[Idx(p)];
            note(record_.metLine[0], "the analysis moves metabolites",
                 {"file order:     " + file, "analysed order: " + analysed});
        }
        if (moved(model.steporder, ns)) {
            std::string file, analysed;
            for (int s = 0; s < ns; ++s) file += (s ? ", " : "") + model.stepname[Idx(stepPosition(s))];
            for (int j = 0; j < ns; ++j) analysed += (j ? ", " : "") + model.stepname[Idx(j)];
            note(skipBlanks(text(), record_.stepLine[0]), "the analysis moves steps",
                 {"file order:     " + file, "analysed order: " + analysed});
        }
    }

    int stepPosition(int s) const {
        for (int j = 0; j < record_.fileSteps; ++j)
            if (model.steporder[Idx(j)] == s) return j;
        return s;
    }

    std::string constantLineList() const {
        std::string l;
        for (int i = 0; i < model.nsteps; ++i) l += (i ? ", " : "") + model.stepname[Idx(record_.constStep[Idx(i)])];
        return l;
    }

    void dataColumnNotes() {
        const auto names = quantityNames(mc_);
        for (int i = 0; i < model.ndatcol && Idx(i) < record_.datcolLine.size(); ++i) {
            const auto it = std::find(model.vartab.begin(), model.vartab.end(), model.datcol[Idx(i)]);
            const Idx n = Idx(it - model.vartab.begin());
            if (n >= names.size()) continue;
            note(record_.datcolLine[Idx(i)], "data column " + num(i + 1) + " " + quoted(model.datcol_title[Idx(i)]) +
                                                 " shows quantity " + num(long(n)) + ": " + names[n].name + " (" +
                                                 names[n].meaning + ")");
        }
    }

    // ---- output

    void print() {
        std::stable_sort(messages_.begin(), messages_.end(),
                         [](const Message& a, const Message& b) { return a.at < b.at && b.at != std::string::npos; });
        for (const Message& m : messages_) {
            const bool error = m.kind == Kind::Error || (m.kind == Kind::Warning && options_.strict);
            if (error) ++counts_.errors;
            if (m.kind == Kind::Warning) ++counts_.warnings;
            const char* kind = error ? "error" : m.kind == Kind::Warning ? "warning" : "note";
            std::string tail = m.kind == Kind::Warning && options_.strict ? " [strict]" : "";
            if (m.at == std::string::npos || text_ == nullptr) {
                out_ << path_ << ": " << kind << ": " << m.text << tail << "\n";
                for (const auto& d : m.details) out_ << "      = " << d << "\n";
                continue;
            }
            int line, column;
            lineAndColumnOf(m.at, line, column);
            out_ << path_ << ":" << line << ":" << column << ": " << kind << ": " << m.text << tail << "\n";
            source(m.at, line);
            for (const auto& d : m.details) out_ << "      = " << d << "\n";
        }
    }

    void lineAndColumnOf(std::size_t p, int& line, int& column) const {
        if (p > text().size()) p = text().size();
        if (p == text().size() && p > 0 && text()[p - 1] == '\n') --p;
        line = 1;
        std::size_t start = 0;
        for (std::size_t i = 0; i < p; ++i)
            if (text()[i] == '\n') {
                ++line;
                start = i + 1;
            }
        column = int(p - start) + 1;
    }

    // The line holding p, and a caret under p (tabs kept so that it lines up).
    void source(std::size_t p, int line) {
        if (p > text().size()) p = text().size();
        if (p == text().size() && p > 0 && text()[p - 1] == '\n') --p;
        const std::size_t start = lineStartOf(p);
        std::string l = restOfLine(text(), start, text().size());
        std::string caret;
        for (std::size_t i = start; i < p; ++i) caret += i < text().size() && text()[i] == '\t' ? '\t' : ' ';
        char gutter[16];
        std::snprintf(gutter, sizeof gutter, "%5d | ", line);
        out_ << gutter << l << "\n      | " << caret << "^\n";
    }

    // ---- listings

    void listOrder() {
        out_ << path_ << ": metabolites in analysed order\n";
        for (int p = 0; p < model.nmetab; ++p) {
            const char* role = p < model.nindep ? "internal, independent"
                               : p < model.nint ? "internal, dependent"
                                                : "external";
            out_ << pad(num(p + 1), 5) << "  " << pad(model.metname[Idx(p)], 20, true) << "  file "
                 << pad(num(model.metorder[Idx(p)] + 1), 2, true) << "  " << role << "\n";
        }
        out_ << path_ << ": steps in analysed order\n";
        for (int j = 0; j < record_.fileSteps; ++j) {
            std::string what = "dropped";
            if (j < model.nsteps) {
                const int t = model.ktype[Idx(j)];
                const KineticType& k = model.ktype_table[Idx(t)];
                what = "type " + num(t < NBUILTIN_TYPES ? t : 35) + " (" + (k.name ? k.name : "") + ")";
            }
            out_ << pad(num(j + 1), 5) << "  " << pad(model.stepname[Idx(j)], 20, true) << "  file "
                 << pad(num(model.steporder[Idx(j)] + 1), 2, true) << "  " << what << "\n";
        }
        out_ << path_ << ": kinetic-constant lines as written, "
             << (record_.constByLabel ? "bound by label" : "read in the analysed step order") << "\n";
        for (int i = 0; i < model.nsteps; ++i) {
            const int s = record_.constStep[Idx(i)];
            int line, column;
            lineAndColumnOf(record_.constLine[Idx(i)], line, column);
            std::string names;
            const KineticType& k = model.ktype_table[Idx(model.ktype[Idx(s)])];
            for (int c = 0; c < k.nconstants; ++c) names += std::string(" ") + constantName(k, c);
            out_ << "  line " << pad(num(line), 4, true) << "  " << pad(quoted(labelOf(i)), 22, true) << "  "
                 << "-> " << model.stepname[Idx(s)] << " (analysed " << s + 1 << ", file "
                 << model.steporder[Idx(s)] + 1 << "):" << names << "\n";
        }
    }

    void listQuantities() {
        const auto names = quantityNames(mc_);
        const int shift = dataColumnShift(model);
        out_ << path_ << ": quantity table";
        if (shift == 0)
            out_ << " (version " << real(model.version) << ": a data-column line names quantity n by n)\n";
        else
            out_ << " (version " << real(model.version)
                 << ", below 2.05: a data-column line's number q names quantity q + " << shift
                 << "; the numbers below are as written in the data-column lines)\n";
        std::size_t width = 0;
        for (const auto& q : names) width = std::max(width, q.name.size());
        for (std::size_t n = 0; n < names.size(); ++n) {
            out_ << pad(num(long(n) - shift), 5) << "  " << pad(names[n].name, width, true) << "  " << names[n].meaning;
            if (names[n].parameter >= 0) out_ << " (scan parameter " << names[n].parameter << ")";
            out_ << "\n";
        }
    }

    static std::string pad(const std::string& s, std::size_t w, bool left = false) {
        if (s.size() >= w) return s;
        return left ? s + std::string(w - s.size(), ' ') : std::string(w - s.size(), ' ') + s;
    }

    ModelContext& mc_;
    Model& model;  // the model of mc_
    const std::string& path_;
    const CheckOptions& options_;
    std::ostream& out_;
    LoadRecord record_;
    const std::string* text_ = nullptr;
    std::vector<Message> messages_;
    CheckCounts counts_;
};

}  // namespace

CheckCounts checkFile(ModelContext& mc, const std::string& path, const CheckOptions& options, std::ostream& out) {
    return Doctor(mc, path, options, out).run();
}
