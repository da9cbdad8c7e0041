#include <cmath>
#include <new>

#include "model/loader_parts.h"
#include "model/model.h"
#include "model/order.h"
#include "model/textscan.h"

namespace {

using Idx = std::size_t;

constexpr int ERR_MEMORY = 4, ERR_CONC = 21, ERR_CONST = 22, ERR_UNITS = 25, ERR_OPTION = 26;
constexpr float VERSION_NUMBERED_FROM_ZERO = 2.05f;  // files below it number quantities from x

// Reads the items of one option line in order; false when one is missing.
struct OptionLine {
    const std::string& text;
    std::size_t r;
    bool ok = true;
    OptionLine& operator()(int16_t& v) {
        ok = ok && readInt16(text, r, v);
        return *this;
    }
    OptionLine& operator()(int32_t& v) {
        ok = ok && readInt32(text, r, v);
        return *this;
    }
    OptionLine& operator()(double& v) {
        ok = ok && readDouble(text, r, v);
        return *this;
    }
};

// P1: one line per step position: <anything> <constant> <constant> ...
bool readKineticConstants(const std::string& text, std::size_t& pos) {
    for (int s = 0; s < model.nsteps; ++s) {
        if (!nextLine(text, pos)) return false;
        const int nc = model.ktype_table[Idx(model.ktype[Idx(s)])].nconstants;
        for (int j = 0; j < nc; ++j) {
            if (!nextField(text, pos)) return false;
            std::size_t r = pos;
            if (!readDouble(text, r, model.kconst[Idx(s)][j])) return false;
        }
    }
    return true;
}

// P2: one line per metabolite in file order: <concentration>; stored at its position.
bool readConcentrations(const std::string& text, std::size_t& pos) {
    for (int m = 0; m < model.nmetab; ++m) {
        if (!nextLine(text, pos)) return false;
        std::size_t r = pos;
        double v;
        if (!readDouble(text, r, v)) return false;
        const Idx p = Idx(metabolitePosition(m));
        model.x0[p] = v;
        model.x[p] = v;
    }
    return true;
}

// P3: <concentration unit> <time unit>
bool readUnits(const std::string& text, std::size_t& pos) {
    if (!nextLine(text, pos)) return false;
    std::size_t r = pos;
    return readWord(text, r, 0, model.conc_unit) && readWord(text, r, 0, model.time_unit);
}

// P4: <trace> <dyn> <npoints> <endtime> <reltol> <abstol> <ssres> <adams_maxord> <bdf_maxord> <ss>
// P5: <report> <structure> <b3> <logelast> <abselast> <scaledcc> <unscaledcc>
// P6: <dat> <sep> <colwidth> <titles> <unscaled> <when> <ndatcol> <append> <quote>
bool readOptionLines(const std::string& text, std::size_t& pos) {
    Model& m = model;
    if (!nextLine(text, pos)) return false;
    OptionLine a{text, pos};
    a(m.opt_trace)(m.opt_dyn)(m.npoints)(m.endtime)(m.reltol)(m.abstol)(m.ssres)(m.adams_maxord)(m.bdf_maxord)(
        m.opt_ss);
    if (!a.ok || m.npoints < 0) return false;
    m.tend = m.endtime;

    if (!nextLine(text, pos)) return false;
    OptionLine b{text, pos};
    b(m.opt_report)(m.rep_structure)(m.rep_b3)(m.rep_logelast)(m.rep_abselast)(m.rep_scaledcc)(m.rep_unscaledcc);
    if (!b.ok) return false;

    if (!nextLine(text, pos)) return false;
    OptionLine c{text, pos};
    c(m.opt_dat)(m.dat_sep)(m.dat_colwidth)(m.dat_titles)(m.dat_unscaled)(m.dat_when)(m.ndatcol)(m.opt_append)(
        m.dat_quote);
    return c.ok && m.dat_colwidth >= 0 && m.ndatcol >= 0;
}

// P7: <data file name>          (the line ends with an LF)
bool readDataFileName(const std::string& text, std::size_t& pos) {
    if (!nextLine(text, pos)) return false;
    std::size_t r = pos;
    if (!readWord(text, r, 0, model.datfile)) return false;
    return nextLine(text, pos);
}

// P8: ndatcol lines, each directly after the previous one:
// <quantity number> <column title, the rest of the line>
bool readDataColumns(const std::string& text, std::size_t& pos) {
    const int shift = model.version < VERSION_NUMBERED_FROM_ZERO ? model.nmetab : 0;
    for (int i = 0; i < model.ndatcol; ++i) {
        std::size_t r = pos;
        int16_t q;
        if (!readInt16(text, r, q)) return false;
        const int n = q + shift;
        if (n < 0 || n >= model.nvar) return false;
        const std::size_t end = lineEnd(text, pos);
        std::size_t blank;
        if (charAt(text, end) != '\n' || !findChar(text, pos, ' ', blank) || blank > end) return false;
        model.datcol[Idx(i)] = model.vartab[Idx(n)];
        model.datcol_title[Idx(i)] = restOfLine(text, skipBlanks(text, blank), Idx(model.dat_colwidth));
        pos = end + 1;
    }
    return true;
}

bool isParameter(int n) { return n >= 0 && n < model.nparam; }

// P9: <scan mode> <samples> <unused> <nscan> <nlink>
bool readScanHeader(const std::string& text, std::size_t pos) {
    Model& m = model;
    int16_t unused;
    OptionLine h{text, pos};
    h(m.scan_mode)(m.scan_samples)(unused)(m.nscan)(m.nlink);
    return h.ok && m.scan_samples >= 0 && m.nscan >= 0 && m.nscan <= m.nparam && m.nlink >= 0 && m.nlink <= m.nparam;
}

// P10: nscan lines: <parameter> <min> <max> <intervals> <logscan>
bool readScans(const std::string& text, std::size_t& pos) {
    for (int i = 0; i < model.nscan; ++i) {
        if (!nextLine(text, pos)) return false;
        int16_t n, intervals, logscan;
        double min, max;
        OptionLine l{text, pos};
        l(n)(min)(max)(intervals)(logscan);
        if (!l.ok || !isParameter(n) || intervals < 0) return false;
        if (logscan != 0 && !(min > 0.0 && max > 0.0)) return false;
        ScanParameter& p = model.param[Idx(n)];
        p.min = min;
        p.max = max;
        p.intervals = intervals;
        p.logscan = logscan;
        p.span = logscan != 0 ? std::log10(max) - std::log10(min) : max - min;
        model.scanidx[Idx(i)] = n;
    }
    return true;
}

// P11: nlink lines: <parameter> <master parameter> <operation> <factor>
bool readLinks(const std::string& text, std::size_t& pos) {
    for (int i = 0; i < model.nlink; ++i) {
        if (!nextLine(text, pos)) return false;
        int16_t n, master, op;
        double factor;
        OptionLine l{text, pos};
        l(n)(master)(op)(factor);
        if (!l.ok || !isParameter(n) || !isParameter(master)) return false;
        ScanParameter& p = model.param[Idx(n)];
        p.master = model.param[Idx(master)].value;
        p.linkop = op;
        p.factor = factor;
        model.linkidx[Idx(i)] = n;
    }
    return true;
}

// Room for the data columns and their titles.
bool sizeDataColumns() {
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
int parseParameters(const std::string& text, std::size_t pos) {
    if (!readKineticConstants(text, pos)) return ERR_CONST;
    if (!readConcentrations(text, pos)) return ERR_CONC;
    if (!readUnits(text, pos)) return ERR_UNITS;
    if (!readOptionLines(text, pos) || !readDataFileName(text, pos)) return ERR_OPTION;
    if (!sizeDataColumns()) return ERR_MEMORY;
    if (!readDataColumns(text, pos) || !readScanHeader(text, pos) || !readScans(text, pos) || !readLinks(text, pos))
        return ERR_OPTION;
    return 0;
}
