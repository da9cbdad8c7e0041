/*
 * Loads one simulation file with the program's own loader and reports what the loader found, each
 * message with its line, column and a caret where it has a place. The load fills a record with the
 * file's text and the positions of its lines, and messages refer to that text by offset until they
 * are printed. Notes on reordering and data columns, and the optional listings, need a loaded
 * model, so a failed load yields only the error and the loader's warnings. Messages are collected
 * first and printed together, before the listings.
 */
#include "tools/check/doctor.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core.h"
#include "model/loader.h"
#include "model/loadwarnings.h"
#include "model/model.h"
#include "model/order.h"
#include "model/quantities.h"
#include "model/textscan.h"

using namespace enzolt;

namespace {

using Idx = std::size_t;

// A warning keeps its kind under the strict option; only print() then treats it as an error.
enum class Kind { Error, Warning, Note };

struct Message {
    std::size_t at;  // text position, npos when the message has no place
    Kind kind;
    std::string text;
    std::vector<std::string> details;  // lines after the caret ("= ...")
    bool leading = false;              // printed before the file's other messages
};

std::string num(long n) { return std::to_string(n); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A number as C prints it with %g.
std::string real(double v) {
    // %g gives six significant digits, so 2.05 prints as "2.05" and the buffer has ample room.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Serves one file and one call of run(). It keeps references to the path, the options and the
// stream, which have to outlive it.
class Doctor {
  public:
    Doctor(ModelContext& mc, const std::string& path, const CheckOptions& options, std::ostream& out)
        : mc_(mc), model(mc.model), path_(path), options_(options), out_(out) {}

    CheckCounts run() {
        LoadDiagnostic diag;
        const int code = loadSimulationFile(mc_, path_, &diag, &record_);
        // Set before any message is made, since positionOf and the notes read the text through
        // this pointer.
        text_ = &record_.text;
        // Warnings are taken over even when the load failed, as they may have been found before
        // the error.
        for (const LoadWarning& w : diag.warnings) loadWarning(w);
        if (code != 0) {
            loadError(diag);
        } else {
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
    void note(std::size_t at, std::string text, std::vector<std::string> details = {}) {
        add(at, Kind::Note, std::move(text), std::move(details));
    }

    // ---- the load error

    void loadError(const LoadDiagnostic& d) {
        std::size_t at = std::string::npos;
        // Without a line number the position stays npos, and print() then names only the file.
        if (d.line > 0) at = positionOf(d.line, d.column);
        std::string says = errorText(d.code);
        // Strips the leading blanks and asterisks of the program's message. If nothing else is in
        // it, find_first_not_of gives npos and the whole string is erased.
        says.erase(0, says.find_first_not_of(" *"));
        std::vector<std::string> details = {"the program says: " + quoted(says) + " (code " + num(d.code) + ")"};
        if (!d.hint.empty()) details.push_back("check: " + d.hint);
        add(at, Kind::Error, d.item.empty() ? says : d.item, details);
    }

    // A warning of the loader, with what to check as its last line.
    void loadWarning(const LoadWarning& w) {
        std::vector<std::string> details = w.details;
        if (!w.hint.empty()) details.push_back("check: " + w.hint);
        add(w.at, Kind::Warning, w.text, details);
        messages_.back().leading = w.leading;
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

    // ---- a model that loaded

    std::string labelOf(int i) const {
        // The label is the first word of the i-th constants line as written. A tab doesn't end it.
        const std::size_t p = record_.constLine[Idx(i)];
        std::size_t e = p;
        while (e < text().size() && text()[e] != ' ' && text()[e] != '\n' && text()[e] != '\r' && text()[e] != '\0')
            ++e;
        return text().substr(p, e - p);
    }

    // Covers the first nsteps steps only; steps the analysis dropped come after them.
    std::string analysedStepList() const {
        std::string l;
        for (int j = 0; j < model.nsteps; ++j) l += (j ? ", " : "") + model.stepname[Idx(j)];
        return l;
    }

    // order[i] is the file index of the item now at place i, so an untouched order is 0, 1, 2 and
    // so on.
    bool moved(const std::array<int16_t, MAXMET>& order, int n) const {
        for (int i = 0; i < n; ++i)
            if (order[Idx(i)] != i) return true;
        return false;
    }

    // Reports only what differs from the file, so a model that keeps its order gets no note here.
    void orderNotes() {
        const int nm = model.nmetab, ns = record_.fileSteps;
        if (record_.constByLabel) {
            bool other = false;
            // constStep[i] is the analysed step that the i-th constants line belongs to; one line
            // out of place is enough for the note.
            for (int i = 0; i < model.nsteps; ++i) other = other || record_.constStep[Idx(i)] != i;
            if (other)
                note(record_.constLine[0],
                     "the kinetic-constant lines are bound to their steps by label, in an order other than the "
                     "analysed one",
                     {"written: " + constantLineList(), "analysed: " + analysedStepList()});
        }
        if (moved(model.metorder, nm)) {
            std::string file, analysed;
            // metname is in analysed order, so each file index is first turned into its analysed
            // position.
            for (int m = 0; m < nm; ++m) file += (m ? ", " : "") + model.metname[Idx(metabolitePosition(model, m))];
            for (int p = 0; p < nm; ++p) analysed += (p ? ", " : "") + model.metname[Idx(p)];
            note(record_.metLine[0], "the analysis moves metabolites",
                 {"file order:     " + file, "analysed order: " + analysed});
        }
        // Compares all steps of the file, including dropped ones, which still have a place in
        // steporder.
        if (moved(model.steporder, ns)) {
            std::string file, analysed;
            for (int s = 0; s < ns; ++s) file += (s ? ", " : "") + model.stepname[Idx(stepPosition(s))];
            for (int j = 0; j < ns; ++j) analysed += (j ? ", " : "") + model.stepname[Idx(j)];
            note(skipBlanks(text(), record_.stepLine[0]), "the analysis moves steps",
                 {"file order:     " + file, "analysed order: " + analysed});
        }
    }

    // The inverse of steporder, found by search: with steporder 2, 0, 1 file step 0 stands at
    // place 1. A step that isn't found gives its own number.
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
            // A column is identified by finding its entry in vartab; the index there also selects
            // the name and meaning.
            const auto it = std::find(model.vartab.begin(), model.vartab.end(), model.datcol[Idx(i)]);
            const Idx n = Idx(it - model.vartab.begin());
            // An index without a name gets no note.
            if (n >= names.size()) continue;
            note(record_.datcolLine[Idx(i)], "data column " + num(i + 1) + " " + quoted(model.datcol_title[Idx(i)]) +
                                                 " shows quantity " + num(long(n)) + ": " + names[n].name + " (" +
                                                 names[n].meaning + ")");
        }
    }

    // ---- output

    void print() {
        std::stable_sort(messages_.begin(), messages_.end(), [](const Message& a, const Message& b) {
            if (a.leading != b.leading) return a.leading;
            return a.at < b.at && b.at != std::string::npos;
        });
        for (const Message& m : messages_) {
            // Under the strict option a warning adds to both counts, one error and one warning.
            // Notes add to neither.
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
        // The same limits as in lineAndColumnOf, so that the line shown is the one named in the
        // heading.
        if (p > text().size()) p = text().size();
        if (p == text().size() && p > 0 && text()[p - 1] == '\n') --p;
        const std::size_t start = lineStartOf(p);
        std::string l = restOfLine(text(), start, text().size());
        std::string caret;
        for (std::size_t i = start; i < p; ++i) caret += i < text().size() && text()[i] == '\t' ? '\t' : ' ';
        char gutter[16];
        // The gutter is eight characters wide for line numbers up to 99999, the same as the blank
        // gutter of the caret line; a change to one needs the other.
        std::snprintf(gutter, sizeof gutter, "%5d | ", line);
        out_ << gutter << l << "\n      | " << caret << "^\n";
    }

    // ---- listings

    void listOrder() {
        out_ << path_ << ": metabolites in analysed order\n";
        for (int p = 0; p < model.nmetab; ++p) {
            // The analysed order puts independent internal metabolites first, then dependent ones,
            // then externals. With nindep 2 and nint 3, places 0 and 1 are independent, 2 is
            // dependent and the rest are external.
            const char* role = p < model.nindep ? "internal, independent"
                               : p < model.nint ? "internal, dependent"
                                                : "external";
            out_ << pad(num(p + 1), 5) << "  " << pad(model.metname[Idx(p)], 20, true) << "  file "
                 << pad(num(model.metorder[Idx(p)] + 1), 2, true) << "  " << role << "\n";
        }
        out_ << path_ << ": steps in analysed order\n";
        for (int j = 0; j < record_.fileSteps; ++j) {
            std::string what = "dropped";
            // Places from nsteps on hold dropped steps, for which no type is looked up.
            if (j < model.nsteps) {
                const int t = model.ktype[Idx(j)];
                const KineticType& k = model.ktype_table[Idx(t)];
                // Table entries past the built-in types are shown as 35, the number a file uses
                // for a compiled rate law. An entry may have no name.
                what = "type " + num(t < NBUILTIN_TYPES ? t : 35) + " (" + (k.name ? k.name : "") + ")";
            }
            out_ << pad(num(j + 1), 5) << "  " << pad(model.stepname[Idx(j)], 20, true) << "  file "
                 << pad(num(model.steporder[Idx(j)] + 1), 2, true) << "  " << what << "\n";
        }
        out_ << path_ << ": kinetic-constant lines as written, "
             << (record_.constByLabel ? "bound by label" : "read in the analysed step order") << "\n";
        // Goes through the lines as written and shows the step each one feeds, with its constants
        // in the order of the values on the line.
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
        // The shift is the difference between a number written in a data-column line and the index
        // in the table; 0 means they agree.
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
            // The conversion to long keeps the subtraction signed: with a shift of 2, entry 5
            // prints as 3 and entry 0 as -2.
            out_ << pad(num(long(n) - shift), 5) << "  " << pad(names[n].name, width, true) << "  " << names[n].meaning;
            if (names[n].parameter >= 0) out_ << " (scan parameter " << names[n].parameter << ")";
            out_ << "\n";
        }
    }

    // Fills with blanks up to width w, on the right when left is set. Longer text is returned
    // whole, never cut, so a long name only pushes its own row out of line.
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
    // Points into record_, so a copied Doctor would still read the text of the first one.
    const std::string* text_ = nullptr;
    std::vector<Message> messages_;
    CheckCounts counts_;
};

}  // namespace

// Each call starts with empty messages and counts. The loaded model stays in mc after the return.
CheckCounts checkFile(ModelContext& mc, const std::string& path, const CheckOptions& options, std::ostream& out) {
    return Doctor(mc, path, options, out).run();
}
