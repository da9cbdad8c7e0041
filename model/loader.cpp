#include "model/loader.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/errorcodes.h"
#include "base/textfile.h"
#include "model/analysis.h"
#include "model/events.h"
#include "model/loader_parts.h"
#include "model/loadwarnings.h"
#include "model/loadtrace.h"
#include "model/model.h"
#include "model/order.h"
#include "model/textscan.h"
#include "model/userfunction_parse.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

// The kinetic state of the previous model goes: no user functions, the 35
// built-in types, an empty name pool; every step waits for its definition.
void resetKineticState(Model& model) {
    model.nudf = 0;
    model.udf.clear();
    model.nktypes = NBUILTIN_TYPES;
    model.ktype_table.resize(NBUILTIN_TYPES);
    model.ktname_pool.clear();
    for (int s = 0; s < MAXSTEP; ++s) model.udf_pending[Idx(s)] = s < model.nsteps ? 1 : 0;
}

int installedFunction(Model& model, const UserFunction& f) {
    for (int k = 0; k < model.nudf; ++k)
        if (std::strcmp(model.udf[Idx(k)].name.data(), f.name.data()) == 0) return k;
    return -1;
}

int countSlots(Model& model, int s, bool substrates) {
    int n = 0;
    for (int16_t v : model.loopmat[Idx(s)]) n += substrates ? (v < 0) : (v >= 1);
    return n;
}

// Modifiers marked in the row of step s, and those whose ordinal is 1..nm.
void countModifiers(Model& model, int s, int nm, int& marked, int& inRange) {
    marked = inRange = 0;
    for (int m = 0; m < model.nmetab; ++m) {
        const int k = model.modif[Idx(s)][Idx(m)];
        marked += k != 0;
        inRange += k >= 1 && k <= nm;
    }
}

std::string num(int n) { return std::to_string(n); }

// "step 2 (removal), type 3 (mass action)" for the step of file index s.
std::string stepTypeWords(Model& model, int s) {
    const int t = model.kinetype[Idx(s)];
    const KineticType& r = model.ktype_table[Idx(t)];
    return "step " + num(s + 1) + " (" + model.stepname[Idx(s)] + "), type " + num(t < NBUILTIN_TYPES ? t : 35) + " (" +
           (r.name != nullptr ? r.name : "") + ")";
}

// A failed check of step s: its code, and the line it concerns.
void failCheck(LoadTrace& trace, int& code, int fail, std::size_t at, std::string what) {
    code = fail;
    traceFail(trace, at, [&] { return what; });
}

// The checks of one step; code is overwritten by every check that fails.
void checkStep(Model& model, LoadTrace& trace, int s, int& code) {
    const LoadRecord& at = *trace.record;
    const int t = model.kinetype[Idx(s)];
    if (t < 0 || t == 33 || t >= model.nktypes) {
        code = ERR_KTYPE;
        traceFail(
            trace, skipBlanks(*trace.text, at.stepLine[Idx(s)]),
            [&] { return "step " + num(s + 1) + " (" + model.stepname[Idx(s)] + "): no kinetic type " + num(t); },
            [] { return std::string("built-in types are 1..32 and 34; 35 and up name a definition block"); });
        return;
    }
    const KineticType& r = model.ktype_table[Idx(t)];
    const bool massAction = r.name != nullptr && std::strcmp(r.name, "mass action") == 0;
    const int ns = countSlots(model, s, true), np = countSlots(model, s, false);
    const bool describe = trace.describe;
    auto slots = [&](int want, int have, const char* what, bool exactly) {
        return describe ? stepTypeWords(model, s) + " takes " + (exactly ? "exactly " : "at least ") + num(want) + " " +
                              what + ", its interaction loop row names " + num(have)
                        : std::string();
    };
    const std::size_t loop = at.loopRow[Idx(s)], modif = at.modifRow[Idx(s)];
    if (t == 0)
        failCheck(trace, code, ERR_INCOMPLETE, at.stepLine[Idx(s)],
                  describe ? stepTypeWords(model, s) + ": the type is not defined" : "");
    if (ns < r.nsubstrates)
        failCheck(trace, code, ERR_KTYPE, loop, slots(r.nsubstrates, ns, "substrate(s)", massAction));
    if (ns > r.nsubstrates && massAction)
        failCheck(trace, code, ERR_KTYPE, loop, slots(r.nsubstrates, ns, "substrate(s)", true));
    if (np < r.nproducts) failCheck(trace, code, ERR_KTYPE, loop, slots(r.nproducts, np, "product(s)", massAction));
    if (np > r.nproducts && massAction)
        failCheck(trace, code, ERR_KTYPE, loop, slots(r.nproducts, np, "product(s)", true));
    if (r.nmodifiers != 0) {
        int marked, inRange;
        countModifiers(model, s, r.nmodifiers, marked, inRange);
        auto mods = [&](const char* how, int have) {
            return describe
                       ? stepTypeWords(model, s) + " takes " + num(r.nmodifiers) + " modifier(s) with ordinals 1.." +
                             num(r.nmodifiers) + "; its modifier row " + how + " " + num(have)
                       : std::string();
        };
        if (marked != r.nmodifiers) failCheck(trace, code, ERR_INCOMPLETE, modif, mods("marks", marked));
        if (inRange < r.nmodifiers) {
            code = ERR_INCOMPLETE;
            if (marked == r.nmodifiers)
                failCheck(trace, code, ERR_INCOMPLETE, modif, mods("has in that range", inRange));
        }
    }
}

// The start of the first line from pos on that begins with a written-out
// form feed ("<FF>", "^L", "\\f", ...; the block's name may follow it) or
// holds only one ("FF", "form feed"), or npos.
std::size_t spelledFormFeed(const std::string& text, std::size_t pos) {
    static constexpr char leading[][12] = {"<ff>", "^l", "\\f", "<formfeed>", "<form feed>", "\\x0c", "<np>"};
    static constexpr char whole[][12] = {"ff", "formfeed", "form feed"};
    for (std::size_t p = pos; p < text.size() && text[p] != '\0';) {
        std::string line = restOfLine(text, p, lineEnd(text, p) - p);
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t") + 1);
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* s : leading)
            if (line.compare(0, std::strlen(s), s) == 0) return p;
        for (const char* s : whole)
            if (line == s) return p;
        if (!nextLine(text, p)) break;
    }
    return std::string::npos;
}

}  // namespace

// For each step (file order) with a user code whose definition is pending:
// the next form feed, the block after it parsed into udf_work, then either
// the installed function of the same name shared or the new one installed.
int readDefinitionBlocks(Model& model, LoadTrace& trace, std::string& text, std::size_t& pos) {
    for (int s = 0; s < model.nsteps; ++s) {
        if (model.kinetype[Idx(s)] < NBUILTIN_TYPES || !model.udf_pending[Idx(s)]) continue;
        auto step = [&model, s] {
            return "step " + num(s + 1) + " (" + model.stepname[Idx(s)] + ") of type code " +
                   num(model.kinetype[Idx(s)]);
        };
        std::size_t ff;
        if (!findChar(text, pos, '\f', ff)) {
            const std::size_t spelt = spelledFormFeed(text, pos);
            if (spelt != std::string::npos) {
                traceFail(
                    trace, spelt,
                    [&] { return "no definition block is left for " + step() + ": this line spells out a form feed"; },
                    [] {
                        return std::string(
                            "a definition block starts after a form feed character (byte 12, Ctrl-L), not after its name "
                            "written out");
                    });
                return ERR_LOAD;
            }
            traceFail(
                trace, text.size(), [&] { return "no definition block is left for " + step(); },
                [] { return std::string("each user type code needs a block after a form feed"); });
            return ERR_LOAD;
        }
        if (parseUserFunction(model, trace, text, ff + 1, pos) != 0) {
            traceFail(
                trace, ff + 1, [&] { return "the definition block for " + step() + " cannot be read"; },
                [] {
                    return std::string(
                        "a block holds the name line, the counts line, the node line, the symbol lines and the number "
                        "lines; the counts must agree with the symbols' roles");
                });
            return ERR_LOAD;
        }
        if (trace.recording) trace.record->blocks.push_back({ff, pos});
        const int k = installedFunction(model, model.udf_work);
        if (k >= 0) {
            shareUserFunction(model, s, k);
        } else {
            const int code = installUserFunction(model, s);
            if (code != 0) return code;
        }
    }
    return 0;
}

// Counts in range, then per step: a kinetic type that exists, not type 0,
// substrate and product slots that fit the type (exactly for mass action),
// the type's number of modifiers marked with ordinals 1..that number.
int checkTopology(Model& model, LoadTrace& trace) {
    int code = 0;
    if (model.nsteps < 1 || model.nsteps > MAXSTEP) code = ERR_NSTEPS_CHECK;
    if (model.nmetab < 1 || model.nmetab > MAXMET) code = ERR_NMETAB_CHECK;
    if (code != 0) return code;
    for (int s = 0; s < model.nsteps; ++s) checkStep(model, trace, s, code);
    return code;
}

namespace {

// Steps: read the file; topology; reset the kinetic state; definition blocks;
// topology checks; stoichiometric analysis and the analysed order carried to
// every table; sizing of the per-model blocks; parameter section.
int parseText(ModelContext& c, std::string& text) {
    Model& model = c.model;
    LoadTrace& trace = c.trace;
    traceText(trace, text);

    std::size_t pos = 0;
    if (trace.recording) trace.numbers.spans = &trace.record->numbers;
    int code = parseTopology(model, trace, text, pos);
    trace.numbers.spans = nullptr;
    if (code != 0) return code;

    resetKineticState(model);
    code = readDefinitionBlocks(model, trace, text, pos);
    if (code != 0) return code;

    code = checkTopology(model, trace);
    if (code != 0) return code;

    const int filesteps = model.nsteps;
    analyseStoichiometry(model);
    applyAnalysedOrder(model, filesteps);
    trace.record->analysed = true;

    if (sizeKineticConstants(model) != 0 || sizeStepMetabolites(model) != 0 ||
        buildQuantityTables(model, c.integ) != 0) {
        traceFail(trace, std::string::npos, [] { return std::string("memory for the model tables ran out"); });
        return ERR_MEMORY;
    }
    if (trace.recording) trace.numbers.spans = &trace.record->numbers;
    code = parseParameters(model, trace, text, pos);
    trace.numbers.spans = nullptr;
    if (code != 0) return code;
    return parseEventSection(model, trace, text, trace.record->parametersEnd);
}

int loadText(ModelContext& c, const std::string& path, std::string& text) {
    if (!readWholeFile(path, text)) {
        traceFail(c.trace, std::string::npos, [&] { return "the file " + path + " cannot be opened or read"; });
        return ERR_LOAD;
    }
    return parseText(c, text);
}

// One load with its account: text is filled by fill (from a file or a copy
// of a given text) and parsed; running out of memory gives ERR_MEMORY.
// A diagnostic asked for gets the file's warnings, found over a record (the
// caller's, or one of its own).
template <typename Fill>
int tracedLoad(ModelContext& c, LoadDiagnostic* diag, LoadRecord* record, Fill fill) {
    LoadTrace& trace = c.trace;
    int code;
    std::string text;
    LoadRecord own;
    if (diag != nullptr && record == nullptr) record = &own;
    if (record != nullptr) *record = LoadRecord();
    traceStart(trace, text, diag != nullptr, record);
    try {
        code = fill(text);
    } catch (const std::bad_alloc&) {
        trace.numbers.spans = nullptr;
        traceFail(trace, std::string::npos, [] { return std::string("memory ran out"); });
        code = ERR_MEMORY;
    }
    if (diag != nullptr) {
        traceFinish(trace, code, *diag);
        try {
            diag->warnings = findLoadWarnings(c, code, *record);
        } catch (const std::bad_alloc&) { diag->warnings.clear(); }
    }
    traceStop(trace);
    return code;
}

}  // namespace

int loadSimulationFile(ModelContext& c, const std::string& path, LoadDiagnostic* diag, LoadRecord* record) {
    return tracedLoad(c, diag, record, [&](std::string& text) { return loadText(c, path, text); });
}

int loadSimulationText(ModelContext& c, const std::string& source, LoadDiagnostic* diag, LoadRecord* record) {
    return tracedLoad(c, diag, record, [&](std::string& text) {
        text = source;
        return parseText(c, text);
    });
}

}  // namespace enzolt
