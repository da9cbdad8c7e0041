#include <cstring>

#include <string>

#include "base/errorcodes.h"
#include "model/loader_parts.h"
#include "model/loadtrace.h"
#include "model/model.h"
#include "model/textscan.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

// "version %f" on the first line (without its LF): the number, or 0.
float scanVersion(LoadTrace& trace, const std::string& text, std::size_t lf) {
    static const char word[] = "version";
    const std::size_t n = sizeof word - 1;
    if (lf < n || text.compare(0, n, word) != 0) return 0.0f;
    std::string line = text.substr(0, lf);
    std::size_t r = n;
    float v = 0.0f;
    return readFloat(trace.numbers, line, r, v) ? v : 0.0f;
}

std::string num(int n) { return std::to_string(n); }

// "step 2 (removal)" for the step of file index s once its line is read.
std::string stepWords(Model& model, int s) { return "step " + num(s + 1) + " (" + model.stepname[Idx(s)] + ")"; }

// [version <real>]
// <title>
int readTitle(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    std::size_t lf;
    if (!findChar(text, 0, '\n', lf)) {
        traceFail(trace, text.size(), [] { return std::string("the first line (version or title) has no line feed"); });
        return ERR_TITLE;
    }
    model.version = scanVersion(trace, text, lf);
    std::size_t start = 0;
    if (model.version != 0.0f) {
        start = lf + 1;
        if (!findChar(text, start, '\n', lf)) {
            traceFail(trace, text.size(),
                      [] { return std::string("the title line after the version line has no line feed"); });
            return ERR_TITLE;
        }
    }
    model.title = restOfLine(text, start, TITLE_LEN);
    pos = lf + 1;
    return 0;
}

// <nsteps> <nmetab>        (nsteps first on the line)
int readCounts(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    auto count = [&trace, &text](std::size_t at, int16_t& n, int code, const char* what, int limit) {
        std::size_t r = at;
        const bool read = readInt16(trace.numbers, text, r, n);
        if (read && n >= 1 && n <= limit) return 0;
        traceFail(
            trace, skipWhite(text, at),
            [&] {
                return std::string("the number of ") + what +
                       (read ? " is " + num(n) + ", outside 1.." + num(limit) : " " + unreadAt(trace, at));
            },
            [] { return std::string("the counts line holds the number of steps, then the number of metabolites"); });
        return code;
    };
    const std::size_t line = pos;
    int code = count(pos, model.nsteps, ERR_NSTEPS, "steps", MAXSTEP);
    if (code != 0) return code;
    if (!nextField(text, pos)) {
        traceFail(
            trace, lineEnd(text, line), [] { return std::string("the number of metabolites is missing"); },
            [] { return std::string("the counts line holds the number of steps, then the number of metabolites"); });
        return ERR_NMETAB;
    }
    return count(pos, model.nmetab, ERR_NMETAB, "metabolites", MAXMET);
}

// Why a row stopped at value i: the text ended, a value is not a number, or
// (value read) it is out of range.
struct RowStop {
    int value = -1;  // index of the failing value, -1 when the row was read
    std::size_t at = 0;
    bool outOfRange = false;
    bool ended = false;  // no next line
};

// One row of integers: next line, blanks skipped, the first value; each
// further value after the next field. store(i, value) keeps value i and
// returns false when it is out of range. rowStart gets the row's first
// character; stop tells where a failing row stopped; what(), the row in
// words, is asked for when a value came from the next line.
template <typename Store, typename What>
bool readRow(LoadTrace& trace, const std::string& text, std::size_t& pos, int count, Store store, std::size_t& rowStart,
             RowStop& stop, What what) {
    stop = RowStop();
    if (!nextLine(text, pos)) {
        stop = {0, text.size(), false, true};
        return false;
    }
    rowStart = pos;
    const std::size_t end = lineEnd(text, pos);
    pos = skipBlanks(text, pos);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !nextField(text, pos)) {
            stop = {i, text.size(), false, true};
            return false;
        }
        if (pos > end)
            traceOverrun(trace, rowStart,
                         [&] { return what() + " holds " + num(i) + " of " + num(count) + " values"; });
        std::size_t r = pos;
        int16_t v;
        const bool read = readInt16(trace.numbers, text, r, v);
        if (!read || !store(i, v)) {
            stop = {i, skipWhite(text, pos), read, false};
            return false;
        }
    }
    return true;
}

// The failing value of a row in words: "value 2 of 20 is not a number (found "x")".
std::string stopWords(LoadTrace& trace, const std::string& text, const RowStop& stop, const char* value, int count) {
    std::string w = std::string(value) + " " + num(stop.value + 1) + " of " + num(count);
    if (stop.ended) return w + " is missing: the file ends";
    if (stop.outOfRange) return w + " is out of range";
    (void)text;
    return w + " " + unreadAt(trace, stop.at);
}

// <kinetic type> <flag> <step name, may contain blanks>
bool readStepLine(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos, int s,
                  std::size_t& lineStart) {
    const int ns = model.nsteps;
    auto fail = [&trace, s, ns](std::size_t at, std::string what) {
        traceFail(
            trace, at, [&] { return "step line " + num(s + 1) + " of " + num(ns) + ": " + what; },
            [] { return std::string("a step line holds the kinetic type code, a flag (0) and the step name"); });
        return false;
    };
    if (!nextLine(text, pos)) return fail(text.size(), "missing: the file ends");
    lineStart = pos;
    pos = skipBlanks(text, pos);
    std::size_t r = pos;
    int16_t code, flag;
    if (!readInt16(trace.numbers, text, r, code))
        return fail(skipWhite(text, pos), "the kinetic type code " + unreadAt(trace, pos));
    if (code < -1) return fail(skipWhite(text, pos), "the kinetic type code " + num(code) + " is below -1");
    if (!nextField(text, pos)) return fail(lineEnd(text, pos), "the flag is missing");
    r = pos;
    if (!readInt16(trace.numbers, text, r, flag)) return fail(skipWhite(text, pos), "the flag " + unreadAt(trace, pos));
    const std::size_t end = lineEnd(text, pos);
    std::size_t blank;
    if (!findChar(text, pos, ' ', blank) || blank > end) return fail(end, "the step name is missing after the flag");
    model.kinetype[Idx(s)] = code;
    model.stepflag[Idx(s)] = static_cast<uint8_t>(flag);
    model.stepname[Idx(s)] = restOfLine(text, skipBlanks(text, blank), NAME_LEN);
    pos = end;
    return true;
}

// <status> <name>          (name one word; 21 characters read, 20 kept)
bool readMetaboliteLine(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos, int m,
                        std::size_t& lineStart) {
    const int nm = model.nmetab;
    auto fail = [&trace, m, nm](std::size_t at, std::string what) {
        traceFail(
            trace, at, [&] { return "metabolite line " + num(m + 1) + " of " + num(nm) + ": " + what; },
            [] {
                return std::string("a metabolite line holds the status (1 internal, 0 external) and a one-word name");
            });
        return false;
    };
    if (!nextLine(text, pos)) return fail(text.size(), "missing: the file ends");
    lineStart = pos;
    std::size_t r = pos;
    int16_t status;
    std::string name;
    if (!readInt16(trace.numbers, text, r, status))
        return fail(skipWhite(text, pos), "the status " + unreadAt(trace, pos));
    if (!readWord(text, r, NAME_LEN + 1, name)) return fail(skipWhite(text, r), "the name is missing");
    model.metstatus[Idx(m)] = status;
    model.metname[Idx(m)] = name.substr(0, NAME_LEN);
    return true;
}

}  // namespace

// Steps: T1/T2 version and title; T3 counts; T4 stoichiometry rows (one per
// metabolite); T5 step lines; T6 interaction loop rows (20 slots per step,
// each naming an existing metabolite); T7 modifier rows (one value per
// metabolite); T8 metabolite lines. The first failing item's code is returned.
int parseTopology(Model& model, LoadTrace& trace, const std::string& text, std::size_t& pos) {
    int code = readTitle(model, trace, text, pos);
    trace.record->countsLine = pos;
    if (code == 0) code = readCounts(model, trace, text, pos);
    if (code != 0) return code;
    const int nm = model.nmetab, ns = model.nsteps;
    LoadRecord& at = *trace.record;
    RowStop stop;

    for (int m = 0; m < nm; ++m) {
        auto store = [&model, m](int s, int16_t v) {
            model.stoi[Idx(m)][Idx(s)] = v;
            return true;
        };
        auto what = [m] { return "the stoichiometry row of metabolite " + num(m + 1); };
        if (!readRow(trace, text, pos, ns, store, at.stoiRow[Idx(m)], stop, what)) {
            traceFail(
                trace, stop.at,
                [&] { return what() + " of " + num(nm) + ": " + stopWords(trace, text, stop, "coefficient", ns); },
                [ns, nm] {
                    return "the matrix has one row per metabolite (" + num(nm) + ") with one coefficient per step (" +
                           num(ns) + ")";
                });
            return ERR_STOI;
        }
    }
    for (int s = 0; s < ns; ++s)
        if (!readStepLine(model, trace, text, pos, s, at.stepLine[Idx(s)])) return ERR_KTYPE;
    for (int s = 0; s < ns; ++s) {
        auto store = [&model, s, nm](int slot, int16_t v) {
            const int8_t v8 = static_cast<int8_t>(v);
            model.loopmat[Idx(s)][Idx(slot)] = v8;
            return v8 >= -nm && v8 <= nm;
        };
        auto what = [&model, s] { return "the interaction loop row of " + stepWords(model, s); };
        if (!readRow(trace, text, pos, MAXSLOT, store, at.loopRow[Idx(s)], stop, what)) {
            traceFail(
                trace, stop.at,
                [&] {
                    std::string w = what() + ": " + stopWords(trace, text, stop, "slot", MAXSLOT);
                    if (stop.outOfRange) w += ": it names metabolite " + num(model.loopmat[Idx(s)][Idx(stop.value)]);
                    return w;
                },
                [nm] {
                    return "a slot holds -m for substrate m, +m for product m (m = 1.." + num(nm) +
                           ") or 0; each row has 20 slots";
                });
            return ERR_LOOP;
        }
    }
    for (int s = 0; s < ns; ++s) {
        auto store = [&model, s](int m, int16_t v) {
            model.modif[Idx(s)][Idx(m)] = static_cast<uint8_t>(v);
            return true;
        };
        auto what = [&model, s] { return "the modifier row of " + stepWords(model, s); };
        if (!readRow(trace, text, pos, nm, store, at.modifRow[Idx(s)], stop, what)) {
            traceFail(
                trace, stop.at, [&] { return what() + ": " + stopWords(trace, text, stop, "entry", nm); },
                [nm] {
                    return "a modifier row holds one entry per metabolite (" + num(nm) +
                           "): 0, or the modifier's ordinal";
                });
            return ERR_LOOP;
        }
    }
    for (int m = 0; m < nm; ++m) {
        if (!readMetaboliteLine(model, trace, text, pos, m, at.metLine[Idx(m)])) return ERR_STATUS;
        at.fileStatus[Idx(m)] = model.metstatus[Idx(m)];
    }
    at.fileSteps = ns;
    return 0;
}

}  // namespace enzolt
