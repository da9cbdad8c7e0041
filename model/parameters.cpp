#include <cmath>
#include <new>
#include <string>

#include "base/errorcodes.h"
#include "model/loader.h"
#include "model/loader_parts.h"
#include "model/loadtrace.h"
#include "model/model.h"
#include "model/order.h"
#include "model/textscan.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

std::string num(int n) { return std::to_string(n); }

// Reads the items of one option line in order; false when one is missing.
// failed is the index of the first item that could not be read, at where it
// should stand.
struct OptionLine {
    NumberLog& log;
    const std::string& text;
    std::size_t r;
    bool ok = true;
    int items = 0, failed = -1;
    std::size_t at = 0;
    template <typename T>
    OptionLine& read(T& v, bool (*convert)(NumberLog&, const std::string&, std::size_t&, T&)) {
        if (ok && !convert(log, text, r, v)) {
            ok = false;
            failed = items;
            at = skipWhite(text, r);
        }
        ++items;
        return *this;
    }
    OptionLine& operator()(int16_t& v) { return read(v, readInt16); }
    OptionLine& operator()(int32_t& v) { return read(v, readInt32); }
    OptionLine& operator()(double& v) { return read(v, readDouble); }
};

// The failure of an option line whose item failed (of names, count in all).
// The name of a value of an option line, in a table of characters rather than
// pointers (read-only without relocations in position-independent code).
using OptionName = char[32];

void failOption(LoadTrace& trace, const OptionLine& l, const char* line, const OptionName* names, int count) {
    traceFail(trace, l.at, [&] {
        if (l.failed == 0 && charAt(l.text, l.at) == '\0') return std::string(line) + " is missing: the file ends";
        return std::string(line) + ": value " + num(l.failed + 1) + " of " + num(count) + " (" + names[l.failed] +
               ") " + unreadAt(trace, l.at);
    });
}

// A value of a line that was read but cannot be taken.
void failValue(LoadTrace& trace, std::size_t lineStart, std::string what, std::string hint = {}) {
    traceFail(
        trace, skipBlanks(*trace.text, lineStart), [&] { return what; }, [&] { return hint; });
}

// "step 3 (PGI)": the step at position s, numbered as in the file.
std::string stepWords(Model& model, int s) {
    return "step " + num(model.steporder[Idx(s)] + 1) + " (" + model.stepname[Idx(s)] + ")";
}

// The constant names of kinetic type t, one blank between them.
std::string constantNames(Model& model, int t) {
    const KineticType& type = model.ktype_table[Idx(t)];
    std::string names;
    for (int j = 0; j < type.nconstants; ++j) names += (j ? " " : "") + std::string(constantName(type, j));
    return names;
}

// The label of the constant line at p: the text before its first blank (or
// its end, without CR), compared on at most NAME_LEN characters.
std::string constantLabel(const std::string& text, std::size_t p) {
    std::size_t blank;
    const std::size_t end = lineEnd(text, p);
    const std::size_t stop = findChar(text, p, ' ', blank) && blank < end ? blank : end;
    std::string label = restOfLine(text, p, stop - p);
    if (label.size() > Idx(NAME_LEN)) label.resize(Idx(NAME_LEN));
    return label;
}

// A step name matches a label when it equals it, or when its part before its first blank does.
bool nameMatches(const std::string& name, const std::string& label) {
    if (label.empty()) return false;
    return name == label || name.substr(0, name.find(' ')) == label;
}

// The step position a label names: the one kept step that matches, or NO_STEP / SEVERAL_STEPS.
int labelledStep(Model& model, const std::string& label) {
    int step = LoadRecord::NO_STEP;
    for (int s = 0; s < model.nsteps; ++s) {
        if (!nameMatches(model.stepname[Idx(s)], label)) continue;
        if (step != LoadRecord::NO_STEP) return LoadRecord::SEVERAL_STEPS;
        step = s;
    }
    return step;
}

// Which step each of the nsteps constant lines (the lines after pos) holds:
// the step its label names when every label names exactly one kept step and
// no two the same; otherwise the step at the line's analysed position.
// Returns true when the lines are bound by label.
bool bindConstantLines(Model& model, const std::string& text, std::size_t pos, LoadRecord& at) {
    std::array<bool, MAXSTEP> taken{};
    bool byLabel = true;
    for (int i = 0; i < model.nsteps; ++i) {
        at.constStep[Idx(i)] = i;
        at.constLabelMatch[Idx(i)] = LoadRecord::NO_STEP;
        if (!nextLine(text, pos)) {
            byLabel = false;
            continue;
        }
        at.constLine[Idx(i)] = pos;
        const int s = labelledStep(model, constantLabel(text, pos));
        at.constLabelMatch[Idx(i)] = s;
        if (s < 0 || taken[Idx(s)]) {
            byLabel = false;
            continue;
        }
        taken[Idx(s)] = true;
    }
    if (byLabel)
        for (int i = 0; i < model.nsteps; ++i) at.constStep[Idx(i)] = at.constLabelMatch[Idx(i)];
    at.constByLabel = byLabel;
    return byLabel;
}

// P1: nsteps lines: <label> <constant> <constant> ...
// Steps: bind the lines to steps (by label or by position); per line: next
// line, per constant of the bound step's type: next field, the number.
bool readKineticConstants(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    LoadRecord& at = *trace.record;
    bindConstantLines(model, text, pos, at);
    for (int i = 0; i < model.nsteps; ++i) {
        const int s = at.constStep[Idx(i)];
        auto fail = [&](std::size_t where, int j, const char* how) {
            traceFail(
                trace, where,
                [&] {
                    const int t = model.ktype[Idx(s)];
                    const int nc = model.ktype_table[Idx(t)].nconstants;
                    return stepWords(model, s) + ": kinetic constant " + num(j + 1) + " of " + num(nc) + " (" +
                           constantName(model.ktype_table[Idx(t)], j) + ") " + how + "; type " +
                           num(t < NBUILTIN_TYPES ? t : 35) + " takes " + constantNames(model, t);
                },
                [&] {
                    return std::string(at.constByLabel ? "the constant lines are bound to the steps by their labels"
                                                       : "the constant lines are read in the analysed step order") +
                           "; each line holds a label, then the constants separated by blanks";
                });
            return false;
        };
        if (!nextLine(text, pos)) return fail(text.size(), 0, "is missing: the file ends");
        const std::size_t line = pos, end = lineEnd(text, pos);
        const int nc = model.ktype_table[Idx(model.ktype[Idx(s)])].nconstants;
        for (int j = 0; j < nc; ++j) {
            if (!nextField(text, pos)) return fail(text.size(), j, "is missing: the file ends");
            if (pos > end)
                traceOverrun(trace, line, [&] {
                    return "the constant line of " + stepWords(model, s) + " holds " + num(j) + " of " + num(nc) +
                           " constants";
                });
            std::size_t r = pos;
            if (!readDouble(trace.numbers, text, r, model.kconst[Idx(s)][j])) {
                const std::size_t where = skipWhite(text, pos);
                return fail(where, j, unreadAt(trace, where).c_str());
            }
            if (trace.recording) at.constants.push_back({s, j, skipWhite(text, pos)});
        }
    }
    return true;
}

// The file ends where a line of the parameter section should start.
bool failEnded(LoadTrace& trace, const std::string& what) {
    traceFail(trace, trace.text->size(), [&] { return what + " is missing: the file ends"; });
    return false;
}

constexpr OptionName OPTIONS_A[] = {"trace",
                                    "time course",
                                    "output intervals",
                                    "end time",
                                    "relative tolerance",
                                    "absolute tolerance",
                                    "steady-state resolution",
                                    "Adams order",
                                    "BDF order",
                                    "steady state"};
constexpr OptionName OPTIONS_B[] = {"report",
                                    "structure",
                                    "unused option",
                                    "logarithmic elasticities",
                                    "absolute elasticities",
                                    "scaled coefficients",
                                    "unscaled coefficients"};
constexpr OptionName OPTIONS_C[] = {"data file", "separator",    "column width", "titles", "unscaled data",
                                    "when",      "data columns", "append",       "quotes"};
constexpr OptionName SCAN_HEADER[] = {"scan mode", "random samples", "unused number", "scanned parameters",
                                      "linked parameters"};
constexpr OptionName SCAN_LINE[] = {"parameter number", "minimum", "maximum", "intervals", "logarithmic flag"};
constexpr OptionName LINK_LINE[] = {"parameter number", "master parameter number", "operation", "factor"};

// P2: one line per metabolite in file order: <concentration>; stored at its position.
bool readConcentrations(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    LoadRecord& at = *trace.record;
    for (int m = 0; m < model.nmetab; ++m) {
        const Idx p = Idx(metabolitePosition(model, m));
        auto what = [&] {
            return "the starting concentration of metabolite " + num(m + 1) + " (" + model.metname[p] + ")";
        };
        if (!nextLine(text, pos)) return failEnded(trace, what());
        at.concLine[Idx(m)] = pos;
        std::size_t r = pos;
        double v;
        if (!readDouble(trace.numbers, text, r, v)) {
            traceFail(
                trace, skipWhite(text, pos), [&] { return what() + " " + unreadAt(trace, pos); },
                [] {
                    return std::string("one concentration line per metabolite, in the order of the metabolite lines");
                });
            return false;
        }
        model.x0[p] = v;
        model.x[p] = v;
    }
    return true;
}

// P3: <concentration unit> <time unit>
bool readUnits(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    if (!nextLine(text, pos) || charAt(text, skipWhite(text, pos)) == '\0') return failEnded(trace, "the units line");
    trace.record->unitsLine = pos;
    std::size_t r = pos;
    if (!readWord(text, r, 0, model.conc_unit)) {
        traceFail(trace, skipWhite(text, r),
                  [] { return std::string("the units line: the concentration unit is missing"); });
        return false;
    }
    if (!readWord(text, r, 0, model.time_unit)) {
        traceFail(
            trace, skipWhite(text, r), [] { return std::string("the units line: the time unit is missing"); },
            [] { return std::string("the units line holds two words, e.g. mM s"); });
        return false;
    }
    return true;
}

// P4: <trace> <dyn> <npoints> <endtime> <reltol> <abstol> <ssres> <adams_maxord> <bdf_maxord> <ss>
// P5: <report> <structure> <b3> <logelast> <abselast> <scaledcc> <unscaledcc>
// P6: <dat> <sep> <colwidth> <titles> <unscaled> <when> <ndatcol> <append> <quote>
bool readOptionLines(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    Model& m = model;
    LoadRecord& at = *trace.record;
    if (!nextLine(text, pos)) return failEnded(trace, "option line A (run options)");
    at.optionLine[0] = pos;
    OptionLine a{trace.numbers, text, pos};
    a(m.opt_trace)(m.opt_dyn)(m.npoints)(m.endtime)(m.reltol)(m.abstol)(m.ssres)(m.adams_maxord)(m.bdf_maxord)(
        m.opt_ss);
    if (!a.ok) {
        failOption(trace, a, "option line A (run options)", OPTIONS_A, 10);
        return false;
    }
    if (m.npoints < 0) {
        failValue(trace, pos, "option line A: the number of output intervals " + num(m.npoints) + " is negative");
        return false;
    }
    m.tend = m.endtime;

    if (!nextLine(text, pos)) return failEnded(trace, "option line B (report options)");
    at.optionLine[1] = pos;
    OptionLine b{trace.numbers, text, pos};
    b(m.opt_report)(m.rep_structure)(m.rep_b3)(m.rep_logelast)(m.rep_abselast)(m.rep_scaledcc)(m.rep_unscaledcc);
    if (!b.ok) {
        failOption(trace, b, "option line B (report options)", OPTIONS_B, 7);
        return false;
    }

    if (!nextLine(text, pos)) return failEnded(trace, "option line C (data-file options)");
    at.optionLine[2] = pos;
    OptionLine c{trace.numbers, text, pos};
    c(m.opt_dat)(m.dat_sep)(m.dat_colwidth)(m.dat_titles)(m.dat_unscaled)(m.dat_when)(m.ndatcol)(m.opt_append)(
        m.dat_quote);
    if (!c.ok) {
        failOption(trace, c, "option line C (data-file options)", OPTIONS_C, 9);
        return false;
    }
    if (m.dat_colwidth < 0)
        failValue(trace, pos, "option line C: the column width " + num(m.dat_colwidth) + " is negative");
    if (m.ndatcol < 0)
        failValue(trace, pos, "option line C: the number of data columns " + num(m.ndatcol) + " is negative");
    return m.dat_colwidth >= 0 && m.ndatcol >= 0;
}

// P7: <data file name>          (the line ends with an LF)
bool readDataFileName(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    if (!nextLine(text, pos) || charAt(text, skipWhite(text, pos)) == '\0')
        return failEnded(trace, "the data file name");
    trace.record->datfileLine = pos;
    std::size_t r = pos;
    if (!readWord(text, r, 0, model.datfile)) {
        traceFail(trace, skipWhite(text, pos), [] { return std::string("the data file name is missing"); });
        return false;
    }
    if (nextLine(text, pos)) return true;
    traceFail(trace, text.size(), [] { return std::string("the data file name line has no line feed"); });
    return false;
}

// P8: ndatcol lines, each directly after the previous one:
// <quantity number> <column title, the rest of the line>
bool readDataColumns(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    const int shift = model.version < VERSION_NUMBERED_FROM_ZERO ? model.nmetab : 0;
    LoadRecord& at = *trace.record;
    for (int i = 0; i < model.ndatcol; ++i) {
        if (trace.recording) at.datcolLine.push_back(pos);
        auto what = [&] { return "data column " + num(i + 1) + " of " + num(model.ndatcol); };
        std::size_t r = pos;
        int16_t q;
        if (!readInt16(trace.numbers, text, r, q)) {
            const std::size_t where = skipWhite(text, pos);
            traceFail(trace, where, [&] { return what() + ": the quantity number " + unreadAt(trace, where); });
            return false;
        }
        const int n = q + shift;
        if (n < 0 || n >= model.nvar) {
            traceFail(
                trace, skipWhite(text, pos),
                [&] {
                    return what() + ": quantity number " + num(q) + " is outside " + num(-shift) + ".." +
                           num(model.nvar - 1 - shift);
                },
                [&] {
                    return shift == 0 ? std::string("numbers count from 0 (the first starting concentration)")
                                      : "below version 2.05 the numbers count from -" + num(shift) +
                                            " (the first starting concentration); 0 is the first final concentration";
                });
            return false;
        }
        const std::size_t end = lineEnd(text, pos);
        std::size_t blank;
        if (charAt(text, end) != '\n' || !findChar(text, pos, ' ', blank) || blank > end) {
            traceFail(trace, r, [&] {
                return what() + (charAt(text, end) != '\n' ? ": the line has no line feed"
                                                           : ": the column title is missing after the number");
            });
            return false;
        }
        model.datcol[Idx(i)] = model.vartab[Idx(n)];
        model.datcol_title[Idx(i)] = restOfLine(text, skipBlanks(text, blank), Idx(model.dat_colwidth));
        pos = end + 1;
    }
    return true;
}

bool isParameter(const Model& model, int n) { return n >= 0 && n < model.nparam; }

// "parameter number 9 is outside 0..8"
std::string parameterWords(const Model& model, const char* what, int n) {
    return std::string(what) + " " + num(n) + " is outside 0.." + num(model.nparam - 1);
}

// P9: <scan mode> <samples> <unused> <nscan> <nlink>
bool readScanHeader(Model& model, LoadTrace& trace, const std::string& text, std::size_t pos) {
    Model& m = model;
    trace.record->scanHeaderLine = pos;
    int16_t unused;
    OptionLine h{trace.numbers, text, pos};
    h(m.scan_mode)(m.scan_samples)(unused)(m.nscan)(m.nlink);
    if (!h.ok) {
        failOption(trace, h, "the scan header line", SCAN_HEADER, 5);
        return false;
    }
    auto range = [&](int16_t v, const char* what) {
        if (v >= 0 && v <= m.nparam) return true;
        failValue(trace, pos,
                  "the scan header line: the number of " + std::string(what) + " " + num(v) + " is outside 0.." +
                      num(m.nparam) + " (the number of parameters)");
        return false;
    };
    if (m.scan_samples < 0) {
        failValue(trace, pos,
                  "the scan header line: the number of random samples " + num(m.scan_samples) + " is negative");
        return false;
    }
    return range(m.nscan, "scanned parameters") && range(m.nlink, "linked parameters");
}

// P10: nscan lines: <parameter> <min> <max> <intervals> <logscan>
bool readScans(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    for (int i = 0; i < model.nscan; ++i) {
        const std::string what = "scanned parameter " + num(i + 1) + " of " + num(model.nscan);
        if (!nextLine(text, pos)) return failEnded(trace, "the line of " + what);
        if (trace.recording) trace.record->scanLine.push_back(pos);
        int16_t n, intervals, logscan;
        double min, max;
        OptionLine l{trace.numbers, text, pos};
        l(n)(min)(max)(intervals)(logscan);
        if (!l.ok) {
            failOption(trace, l, what.c_str(), SCAN_LINE, 5);
            return false;
        }
        const int problem = setScanLine(model, i, n, min, max, intervals, logscan);
        if (problem != 0) {
            failValue(trace, pos, what + ": " + scanLineProblem(model, problem, n, intervals));
            return false;
        }
    }
    return true;
}

// P11: nlink lines: <parameter> <master parameter> <operation> <factor>
bool readLinks(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    for (int i = 0; i < model.nlink; ++i) {
        const std::string what = "linked parameter " + num(i + 1) + " of " + num(model.nlink);
        if (!nextLine(text, pos)) return failEnded(trace, "the line of " + what);
        if (trace.recording) trace.record->linkLine.push_back(pos);
        int16_t n, master, op;
        double factor;
        OptionLine l{trace.numbers, text, pos};
        l(n)(master)(op)(factor);
        if (!l.ok) {
            failOption(trace, l, what.c_str(), LINK_LINE, 4);
            return false;
        }
        if (!isParameter(model, n)) failValue(trace, pos, what + ": " + parameterWords(model, "parameter number", n));
        if (isParameter(model, n) && !isParameter(model, master))
            failValue(trace, pos, what + ": " + parameterWords(model, "master parameter number", master));
        if (!isParameter(model, n) || !isParameter(model, master)) return false;
        ScanParameter& p = model.param[Idx(n)];
        p.master = model.param[Idx(master)].value;
        p.linkop = op;
        p.factor = factor;
        model.linkidx[Idx(i)] = n;
    }
    trace.record->parametersEnd = pos;
    return true;
}

// Room for the data columns and their titles.
bool sizeDataColumns(Model& model) {
    if (model.ndatcol == 0) return true;
    try {
        model.datcol.assign(Idx(model.ndatcol), nullptr);
        model.datcol_title.assign(Idx(model.ndatcol), std::string());
    } catch (const std::bad_alloc&) { return false; }
    return true;
}

}  // namespace

// Steps: P1 kinetic constants, P2 concentrations, P3 units, P4..P6 option
// lines, P7 data file name, room for the data columns, P8 data columns, P9
// scan header, P10 scans, P11 links. The first failing item's code is returned.
int parseParameters(Model& model, LoadTrace& trace, const std::string& text, std::size_t pos) {
    if (!readKineticConstants(model, trace, text, pos)) return ERR_CONST;
    if (!readConcentrations(model, trace, text, pos)) return ERR_CONC;
    if (!readUnits(model, trace, text, pos)) return ERR_UNITS;
    if (!readOptionLines(model, trace, text, pos) || !readDataFileName(model, trace, text, pos)) return ERR_OPTION;
    if (!sizeDataColumns(model)) {
        traceFail(trace, std::string::npos, [] { return std::string("memory for the data columns ran out"); });
        return ERR_MEMORY;
    }
    if (!readDataColumns(model, trace, text, pos) || !readScanHeader(model, trace, text, pos) ||
        !readScans(model, trace, text, pos) || !readLinks(model, trace, text, pos))
        return ERR_OPTION;
    return 0;
}

int setScanLine(Model& model, int d, int16_t n, double min, double max, int16_t intervals, int16_t logscan) {
    if (!isParameter(model, n)) return SCAN_NO_PARAMETER;
    if (intervals < 0) return SCAN_NEGATIVE_INTERVALS;
    if (logscan != 0 && !(min > 0.0 && max > 0.0)) return SCAN_LOG_BOUNDS;
    if (d < 0 || Idx(d) >= model.scanidx.size()) return SCAN_NO_DIMENSION;
    ScanParameter& p = model.param[Idx(n)];
    p.min = min;
    p.max = max;
    p.intervals = intervals;
    p.logscan = logscan;
    p.span = logscan != 0 ? std::log10(max) - std::log10(min) : max - min;
    model.scanidx[Idx(d)] = n;
    return 0;
}

std::string scanLineProblem(const Model& model, int problem, int16_t n, int16_t intervals) {
    switch (problem) {
        case SCAN_NO_PARAMETER: return parameterWords(model, "parameter number", n);
        case SCAN_NEGATIVE_INTERVALS: return "the number of intervals " + num(intervals) + " is negative";
        case SCAN_LOG_BOUNDS: return "a logarithmic scan needs both bounds above 0";
        case SCAN_NO_DIMENSION: return "more scanned dimensions than parameters";
        default: return std::string();
    }
}

}  // namespace enzolt
