/*
 * Writes a model's state as plain text: sizes, orderings, matrices, constants, tables, options and
 * user functions. dumpModel sets the section order and passes one stream through the helpers, each
 * of which takes its loop bounds from the counts held in the model. Doubles and floats go through
 * shortest round-trip formatting, so equal text means equal finite values. Where the model holds a
 * pointer to one of its own quantities, quantityName turns the address back into a name such as
 * "x0[1]", which keeps raw addresses out of the text. Matrices and orderings are read as
 * analyseStoichiometry leaves them, so that function has to run first.
 */
#include "model/dump.h"

#include <charconv>
#include <functional>
#include <ostream>
#include <string>

#include "lsoda/lsoda.h"
#include "model/model.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

// Shortest text that reads back as the same value.
std::string num(double v) {
    // The shortest form of a double needs at most 24 characters, so 64 always suffice. to_chars
    // writes no terminating null, hence the string is built from r.ptr. It also ignores locale and
    // stream precision.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string numf(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Tests the half-open range [base, base + n) and sets i only on success. std::less gives a total
// order even for pointers into unrelated arrays, where the built-in < promises no result; the
// subtraction is reached only once d is known to lie inside the range.
bool within(const double* d, const double* base, std::size_t n, std::size_t& i) {
    std::less<const double*> lt;
    if (lt(d, base) || !lt(d, base + n)) return false;
    i = static_cast<std::size_t>(d - base);
    return true;
}

// Name of the model double that d refers to ("x0[1]", "kconst[0][1]", "hu", ...).
std::string quantityName(Model& model, const IntegratorStats& integ, const double* d) {
    if (d == nullptr) return "null";
    std::size_t i;
    const std::size_t M = MAXMET;
    if (within(d, model.x0.data(), M, i)) return "x0[" + std::to_string(i) + "]";
    if (within(d, model.x.data(), M, i)) return "x[" + std::to_string(i) + "]";
    if (within(d, model.flux.data(), M, i)) return "flux[" + std::to_string(i) + "]";
    // The rows are treated as one run of M * M doubles, so a flat offset splits into row and
    // column: offset M + 2 gives elast[1][2].
    if (within(d, model.elast[0].data(), M * M, i))
        return "elast[" + std::to_string(i / M) + "][" + std::to_string(i % M) + "]";
    if (within(d, model.ccc[0].data(), M * M, i))
        return "ccc[" + std::to_string(i / M) + "][" + std::to_string(i % M) + "]";
    if (within(d, model.fcc[0].data(), M * M, i))
        return "fcc[" + std::to_string(i / M) + "][" + std::to_string(i % M) + "]";
    if (within(d, model.kconst_block.data(), model.kconst_block.size(), i)) {
        // Searching from the last step down finds the highest-numbered step whose constants start
        // at or before d. This relies on the blocks lying in ascending step order. If steps 0, 1
        // and 2 start at offsets 0, 3 and 5, offset 4 fails for step 2, matches step 1 and gives
        // kconst[1][1].
        for (int s = model.nsteps - 1; s >= 0; --s) {
            const double* k = model.kconst[Idx(s)];
            if (!std::less<const double*>()(d, k))
                return "kconst[" + std::to_string(s) + "][" + std::to_string(d - k) + "]";
        }
    }
    // Single quantities are matched by address, not by value, so two that hold the same number
    // still get their own names. hu belongs to the integrator's statistics, which is why integ is
    // passed along.
    const std::pair<const double*, const char*> scalars[] = {{&model.tend, "tend"},
                                                             {&model.stat_nst, "stat_nst"},
                                                             {&model.stat_nfe, "stat_nfe"},
                                                             {&model.stat_nje, "stat_nje"},
                                                             {&integ.hu, "hu"},
                                                             {&model.reltol, "reltol"},
                                                             {&model.abstol, "abstol"},
                                                             {&model.ssres, "ssres"},
                                                             {&model.endtime, "endtime"}};
    for (const auto& [p, name] : scalars)
        if (p == d) return name;
    return "?";
}

// Adds the enclosing marks only; the characters of s pass through unchanged.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Row is the type of the whole matrix, and fmt turns one element into text. Row numbers are not
// printed, so the first line under the title is row rows0; when rows0 equals rows, only the title
// appears.
template <typename Row, typename Fmt>
void matrix(std::ostream& out, const char* title, int rows0, int rows, int cols, const Row& m, Fmt fmt) {
    out << title << "\n";
    for (int r = rows0; r < rows; ++r) {
        out << " ";
        for (int c = 0; c < cols; ++c) out << " " << fmt(m[Idx(r)][Idx(c)]);
        out << "\n";
    }
}

void dumpMetabolitesAndSteps(Model& model, std::ostream& out) {
    out << "metabolites (position <- file index: status name x0 x)\n";
    for (int p = 0; p < model.nmetab; ++p)
        out << "  " << p << " <- " << model.metorder[Idx(p)] << ": " << model.metstatus[Idx(p)] << " "
            << quoted(model.metname[Idx(p)]) << " " << num(model.x0[Idx(p)]) << " " << num(model.x[Idx(p)]) << "\n";
    out << "steps (position <- file index: ktype kinetype flag name)\n";
    for (int j = 0; j < model.nsteps; ++j)
        out << "  " << j << " <- " << model.steporder[Idx(j)] << ": " << model.ktype[Idx(j)] << " "
            << model.kinetype[Idx(j)] << " " << int(model.stepflag[Idx(j)]) << " " << quoted(model.stepname[Idx(j)])
            << "\n";
}

void dumpTopology(Model& model, std::ostream& out) {
    const int filesteps = model.nsteps;
    auto i16 = [](int16_t v) { return std::to_string(v); };
    auto u8 = [](uint8_t v) { return std::to_string(v); };
    matrix(out, "stoi", 0, model.nmetab, filesteps, model.stoi, i16);
    matrix(out, "loopmat", 0, filesteps, MAXSLOT, model.loopmat, i16);
    matrix(out, "modif", 0, filesteps, model.nmetab, model.modif, u8);
    // Unlike stoi, this matrix is arranged by position. For an internal row p the analysis leaves
    // stoi_an[p][j] equal to stoi[metorder[p]][steporder[j]]: with metorder[0] = 2 and
    // steporder[1] = 3, entry [0][1] is stoi[2][3].
    matrix(out, "stoi_an", 0, model.nmetab, model.nsteps, model.stoi_an, i16);
}

void dumpAnalysis(Model& model, std::ostream& out) {
    matrix(out, "stoi_red", 0, model.nint, model.nsteps, model.stoi_red, numf);
    matrix(out, "redinv", 0, model.nint, model.nint, model.redinv, numf);
    matrix(out, "lead_inv", 0, model.nindep, model.nindep, model.lead_inv, numf);
    // Starts at nindep because buildConservation fills only the dependent rows. With nint 3 and
    // nindep 2 one row of three columns is printed, its last entry 1. A zero multiplier can show
    // as -0, since the stored value is the negated sum.
    matrix(out, "conserv", model.nindep, model.nint, model.nint, model.conserv, numf);
}

void dumpConstants(Model& model, std::ostream& out) {
    out << "kconst (nconst " << model.nconst << ", nstepmet " << model.nstepmet << ")\n";
    for (int s = 0; s < model.nsteps; ++s) {
        // The kinetic type decides how many constants are read from the step's block, so ktype and
        // kconst must agree for position s. The null test below matters because a std::string
        // cannot be built from a null pointer.
        const KineticType& t = model.ktype_table[Idx(model.ktype[Idx(s)])];
        out << "  " << s << " " << quoted(t.name ? t.name : "") << ":";
        for (int j = 0; j < t.nconstants; ++j) out << " " << constantName(t, j) << "=" << num(model.kconst[Idx(s)][j]);
        out << "\n";
    }
}

void dumpTables(Model& model, const IntegratorStats& integ, std::ostream& out) {
    out << "vartab (nvar " << model.nvar << ")\n";
    for (int v = 0; v < model.nvar; ++v)
        out << "  " << v << " " << quantityName(model, integ, model.vartab[Idx(v)]) << "\n";
    out << "param (nparam " << model.nparam << ": value min max span intervals logscan master factor linkop)\n";
    for (int p = 0; p < model.nparam; ++p) {
        // value and master are pointers and are printed as names; a null one comes out as the word
        // null.
        const ScanParameter& r = model.param[Idx(p)];
        out << "  " << p << " " << quantityName(model, integ, r.value) << " " << num(r.min) << " " << num(r.max) << " "
            << num(r.span) << " " << r.intervals << " " << r.logscan << " " << quantityName(model, integ, r.master)
            << " " << num(r.factor) << " " << r.linkop << "\n";
    }
}

void dumpOptions(Model& model, const IntegratorStats& integ, std::ostream& out) {
    // A const view for the plain fields; quantityName takes a non-const Model&, so model itself is
    // still needed for the datcol lines.
    const Model& m = model;
    out << "options\n";
    out << "  trace " << m.opt_trace << " dyn " << m.opt_dyn << " npoints " << m.npoints << " endtime "
        << num(m.endtime) << " tend " << num(m.tend) << " reltol " << num(m.reltol) << " abstol " << num(m.abstol)
        << " ssres " << num(m.ssres) << " adams_maxord " << m.adams_maxord << " bdf_maxord " << m.bdf_maxord << " ss "
        << m.opt_ss << "\n";
    out << "  report " << m.opt_report << " structure " << m.rep_structure << " b3 " << m.rep_b3 << " logelast "
        << m.rep_logelast << " abselast " << m.rep_abselast << " scaledcc " << m.rep_scaledcc << " unscaledcc "
        << m.rep_unscaledcc << "\n";
    out << "  dat " << m.opt_dat << " sep " << m.dat_sep << " colwidth " << m.dat_colwidth << " titles " << m.dat_titles
        << " unscaled " << m.dat_unscaled << " when " << m.dat_when << " ndatcol " << m.ndatcol << " append "
        << m.opt_append << " quote " << m.dat_quote << "\n";
    out << "  units " << quoted(m.conc_unit) << " " << quoted(m.time_unit) << " datfile " << quoted(m.datfile) << "\n";
    for (int i = 0; i < m.ndatcol; ++i)
        out << "  datcol " << i << " " << quantityName(model, integ, m.datcol[Idx(i)]) << " "
            << quoted(m.datcol_title[Idx(i)]) << "\n";
    out << "  scan_mode " << m.scan_mode << " scan_samples " << m.scan_samples << " nscan " << m.nscan << " nlink "
        << m.nlink << "\n";
    for (int i = 0; i < m.nscan; ++i) out << "  scanidx " << m.scanidx[Idx(i)] << "\n";
    for (int i = 0; i < m.nlink; ++i) out << "  linkidx " << m.linkidx[Idx(i)] << "\n";
}

void dumpUserFunctions(Model& model, std::ostream& out) {
    out << "user functions (nudf " << model.nudf << ", nktypes " << model.nktypes << ")\n";
    for (int k = 0; k < model.nudf; ++k) {
        const UserFunction& f = model.udf[Idx(k)];
        // User function k owns entry NBUILTIN_TYPES + k of the type table, after the built-in
        // types. The counts and constant names come from that entry, the expression from udf[k].
        const KineticType& t = model.ktype_table[Idx(NBUILTIN_TYPES + k)];
        out << "  " << NBUILTIN_TYPES + k << " " << quoted(f.name.data()) << " S " << int(t.nsubstrates) << " P "
            << int(t.nproducts) << " M " << int(t.nmodifiers) << " C " << int(t.nconstants) << " constants:";
        for (int j = 0; j < t.nconstants; ++j) out << " " << constantName(t, j);
        out << "\n    nodes";
        for (int i = 0; i < f.nnodes; ++i) {
            const ExprNode& n = f.nodes[Idx(i)];
            out << " " << n.kind << " " << int(n.op) << " " << int(n.left) << " " << int(n.right) << ",";
        }
        out << "\n    symbols";
        for (int i = 0; i < f.nsymbols; ++i) {
            const UserSymbol& sym = f.symbols[Idx(i)];
            // The first byte of a symbol's name is a number and the text starts at the second, so
            // bytes 3, K, m, 0 print as "@3 Km". Going through unsigned char keeps values above
            // 127 from printing as negative.
            out << " (" << int(sym.role) << " @" << int(static_cast<unsigned char>(sym.name[0])) << " "
                << std::string(sym.name.data() + 1) << ")";
        }
        out << "\n    numbers";
        for (int i = 0; i < f.nnumbers; ++i) out << " " << numf(f.numbers[Idx(i)]);
        out << "\n";
    }
}

}  // namespace

// Takes the whole context because the names need both the model and the integrator's statistics.
// The counts go out first, as the matrix sections do not state their own dimensions.
void dumpModel(ModelContext& c, std::ostream& out) {
    Model& model = c.model;
    out << "title " << quoted(model.title) << "\n";
    out << "version " << numf(model.version) << "\n";
    out << "nmetab " << model.nmetab << " nsteps " << model.nsteps << " nint " << model.nint << " next " << model.next
        << " nindep " << model.nindep << " ncons " << model.ncons << "\n";
    dumpMetabolitesAndSteps(model, out);
    dumpTopology(model, out);
    dumpAnalysis(model, out);
    dumpConstants(model, out);
    dumpTables(model, c.integ, out);
    dumpOptions(model, c.integ, out);
    dumpUserFunctions(model, out);
}

}  // namespace enzolt
