#include "model/loader.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "model/analysis.h"
#include "model/loader_parts.h"
#include "model/model.h"
#include "model/order.h"
#include "model/textscan.h"
#include "model/userfunction_parse.h"

namespace {

using Idx = std::size_t;

constexpr int ERR_MEMORY = 4, ERR_LOAD = 9, ERR_NSTEPS = 11, ERR_NMETAB = 12, ERR_KTYPE = 16, ERR_INCOMPLETE = 24;

// The whole file into text; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char chunk[8192];
    std::size_t n;
    bool ok = true;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

// The kinetic state of the previous model goes: no user functions, the 35
// built-in types, an empty name pool; every step waits for its definition.
void resetKineticState() {
    model.nudf = 0;
    model.udf.clear();
    model.nktypes = NBUILTIN_TYPES;
    model.ktype_table.resize(NBUILTIN_TYPES);
    model.ktname_pool.clear();
    for (int s = 0; s < MAXSTEP; ++s) model.udf_pending[Idx(s)] = s < model.nsteps ? 1 : 0;
}

int installedFunction(const UserFunction& f) {
    for (int k = 0; k < model.nudf; ++k)
        if (std::strcmp(model.udf[Idx(k)].name.data(), f.name.data()) == 0) return k;
    return -1;
}

int countSlots(int s, bool substrates) {
    int n = 0;
    for (int16_t v : model.loopmat[Idx(s)]) n += substrates ? (v < 0) : (v >= 1);
    return n;
}

// Modifiers marked in the row of step s, and those whose ordinal is 1..nm.
void countModifiers(int s, int nm, int& marked, int& inRange) {
    marked = inRange = 0;
    for (int m = 0; m < model.nmetab; ++m) {
        const int k = model.modif[Idx(s)][Idx(m)];
        marked += k != 0;
        inRange += k >= 1 && k <= nm;
    }
}

// The checks of one step; code is overwritten by every check that fails.
void checkStep(int s, int& code) {
    const int t = model.kinetype[Idx(s)];
    if (t < 0 || t == 33 || t >= model.nktypes) {
        code = ERR_KTYPE;
        return;
    }
    const KineticType& r = model.ktype_table[Idx(t)];
    const bool massAction = r.name != nullptr && std::strcmp(r.name, "mass action") == 0;
    const int ns = countSlots(s, true), np = countSlots(s, false);
    if (t == 0) code = ERR_INCOMPLETE;
    if (ns < r.nsubstrates) code = ERR_KTYPE;
    if (ns > r.nsubstrates && massAction) code = ERR_KTYPE;
    if (np < r.nproducts) code = ERR_KTYPE;
    if (np > r.nproducts && massAction) code = ERR_KTYPE;
    if (r.nmodifiers != 0) {
        int marked, inRange;
        countModifiers(s, r.nmodifiers, marked, inRange);
        if (marked != r.nmodifiers) code = ERR_INCOMPLETE;
        if (inRange < r.nmodifiers) code = ERR_INCOMPLETE;
    }
}

}  // namespace

// For each step (file order) with a user code whose definition is pending:
// the next form feed, the block after it parsed into udf_work, then either
// the installed function of the same name shared or the new one installed.
int readDefinitionBlocks(std::string& text, std::size_t& pos) {
    for (int s = 0; s < model.nsteps; ++s) {
        if (model.kinetype[Idx(s)] < NBUILTIN_TYPES || !model.udf_pending[Idx(s)]) continue;
        std::size_t ff;
        if (!findChar(text, pos, '\f', ff)) return ERR_LOAD;
        if (parseUserFunction(text, ff + 1, pos) != 0) return ERR_LOAD;
        const int k = installedFunction(model.udf_work);
        if (k >= 0) {
            shareUserFunction(s, k);
        } else {
            const int code = installUserFunction(s);
            if (code != 0) return code;
        }
    }
    return 0;
}

// Counts in range, then per step: a kinetic type that exists, not type 0,
// substrate and product slots that fit the type (exactly for mass action),
// the type's number of modifiers marked with ordinals 1..that number.
int checkTopology() {
    int code = 0;
    if (model.nsteps < 1 || model.nsteps > MAXSTEP) code = ERR_NSTEPS;
    if (model.nmetab < 1 || model.nmetab > MAXMET) code = ERR_NMETAB;
    if (code != 0) return code;
    for (int s = 0; s < model.nsteps; ++s) checkStep(s, code);
    return code;
}

// Steps: read the file; topology; reset the kinetic state; definition blocks;
// topology checks; stoichiometric analysis and the analysed order carried to
// every table; sizing of the per-model blocks; parameter section.
int loadSimulationFile(const std::string& path) {
    try {
        std::string text;
        if (!readWholeFile(path, text)) return ERR_LOAD;

        std::size_t pos = 0;
        int code = parseTopology(text, pos);
        if (code != 0) return code;

        resetKineticState();
        code = readDefinitionBlocks(text, pos);
        if (code != 0) return code;

        code = checkTopology();
        if (code != 0) return code;

        const int filesteps = model.nsteps;
        analyseStoichiometry();
        applyAnalysedOrder(filesteps);

        if (sizeKineticConstants() != 0 || sizeStepMetabolites() != 0 || buildQuantityTables() != 0) return ERR_MEMORY;
        return parseParameters(text, pos);
    } catch (const std::bad_alloc&) { return ERR_MEMORY; }
}
