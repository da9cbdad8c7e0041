#include <cstring>

#include "model/loader_parts.h"
#include "model/model.h"
#include "model/textscan.h"

namespace {

using Idx = std::size_t;

constexpr int ERR_TITLE = 13, ERR_NSTEPS = 15, ERR_KTYPE = 16, ERR_NMETAB = 17, ERR_STOI = 18, ERR_LOOP = 19,
              ERR_STATUS = 20;

// "version %f" on the first line (without its LF): the number, or 0.
float scanVersion(const std::string& text, std::size_t lf) {
    static const char word[] = "version";
    const std::size_t n = sizeof word - 1;
    if (lf < n || text.compare(0, n, word) != 0) return 0.0f;
    std::string line = text.substr(0, lf);
    std::size_t r = n;
    float v = 0.0f;
    return readFloat(line, r, v) ? v : 0.0f;
}

// [version <real>]
// <title>
int readTitle(const std::string& text, std::size_t& pos) {
    std::size_t lf;
    if (!findChar(text, 0, '\n', lf)) return ERR_TITLE;
    model.version = scanVersion(text, lf);
    std::size_t start = 0;
    if (model.version != 0.0f) {
        start = lf + 1;
        if (!findChar(text, start, '\n', lf)) return ERR_TITLE;
    }
    model.title = restOfLine(text, start, TITLE_LEN);
    pos = lf + 1;
    return 0;
}

// <nsteps> <nmetab>        (nsteps first on the line)
int readCounts(const std::string& text, std::size_t& pos) {
    std::size_t r = pos;
    if (!readInt16(text, r, model.nsteps) || model.nsteps < 1 || model.nsteps > MAXSTEP) return ERR_NSTEPS;
    if (!nextField(text, pos)) return ERR_NMETAB;
    r = pos;
    if (!readInt16(text, r, model.nmetab) || model.nmetab < 1 || model.nmetab > MAXMET) return ERR_NMETAB;
    return 0;
}

// One row of integers: next line, blanks skipped, the first value; each
// further value after the next field. store(i, value) keeps value i and
// returns false when it is out of range.
template <typename Store>
bool readRow(const std::string& text, std::size_t& pos, int count, Store store) {
    if (!nextLine(text, pos)) return false;
    pos = skipBlanks(text, pos);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !nextField(text, pos)) return false;
        std::size_t r = pos;
        int16_t v;
        if (!readInt16(text, r, v) || !store(i, v)) return false;
    }
    return true;
}

// <kinetic type> <flag> <step name, may contain blanks>
bool readStepLine(const std::string& text, std::size_t& pos, int s) {
    if (!nextLine(text, pos)) return false;
    pos = skipBlanks(text, pos);
    std::size_t r = pos;
    int16_t code, flag;
    if (!readInt16(text, r, code) || code < -1) return false;
    if (!nextField(text, pos)) return false;
    r = pos;
    if (!readInt16(text, r, flag)) return false;
    const std::size_t end = lineEnd(text, pos);
    std::size_t blank;
    if (!findChar(text, pos, ' ', blank) || blank > end) return false;
    model.kinetype[Idx(s)] = code;
    model.stepflag[Idx(s)] = static_cast<uint8_t>(flag);
    model.stepname[Idx(s)] = restOfLine(text, skipBlanks(text, blank), NAME_LEN);
    pos = end;
    return true;
}

// <status> <name>          (name one word; 21 characters read, 20 kept)
bool readMetaboliteLine(const std::string& text, std::size_t& pos, int m) {
    if (!nextLine(text, pos)) return false;
    std::size_t r = pos;
    int16_t status;
    std::string name;
    if (!readInt16(text, r, status) || !readWord(text, r, NAME_LEN + 1, name)) return false;
    model.metstatus[Idx(m)] = status;
    model.metname[Idx(m)] = name.substr(0, NAME_LEN);
    return true;
}

}  // namespace

// Steps: T1/T2 version and title; T3 counts; T4 stoichiometry rows (one per
// metabolite); T5 step lines; T6 interaction loop rows (20 slots per step,
// each naming an existing metabolite); T7 modifier rows (one value per
// metabolite); T8 metabolite lines. The first failing item's code is returned.
int parseTopology(const std::string& text, std::size_t& pos) {
    int code = readTitle(text, pos);
    if (code == 0) code = readCounts(text, pos);
    if (code != 0) return code;
    const int nm = model.nmetab, ns = model.nsteps;

    for (int m = 0; m < nm; ++m) {
        auto store = [m](int s, int16_t v) {
            model.stoi[Idx(m)][Idx(s)] = v;
            return true;
        };
        if (!readRow(text, pos, ns, store)) return ERR_STOI;
    }
    for (int s = 0; s < ns; ++s)
        if (!readStepLine(text, pos, s)) return ERR_KTYPE;
    for (int s = 0; s < ns; ++s) {
        auto store = [s, nm](int slot, int16_t v) {
            const int8_t v8 = static_cast<int8_t>(v);
            model.loopmat[Idx(s)][Idx(slot)] = v8;
            return v8 >= -nm && v8 <= nm;
        };
        if (!readRow(text, pos, MAXSLOT, store)) return ERR_LOOP;
    }
    for (int s = 0; s < ns; ++s) {
        auto store = [s](int m, int16_t v) {
            model.modif[Idx(s)][Idx(m)] = static_cast<uint8_t>(v);
            return true;
        };
        if (!readRow(text, pos, nm, store)) return ERR_LOOP;
    }
    for (int m = 0; m < nm; ++m)
        if (!readMetaboliteLine(text, pos, m)) return ERR_STATUS;
    return 0;
}
