/*
 * Gives each vartab entry a name and a meaning by matching addresses. namedValues builds a map
 * from the address of a model or integrator value to its words, and quantityNames looks up each
 * vartab pointer in it. The map is rebuilt on every call, so the names follow the counts, kinetic
 * types and step names the model holds at that moment.
 */
#include "model/quantities.h"

#include <map>

#include "model/model.h"

namespace enzolt {

namespace {

using Idx = std::size_t;

std::string met(const Model& model, int m) { return "[" + model.metname[Idx(m)] + "]"; }

// Every value a quantity can refer to, with its name and meaning.
std::map<const double*, QuantityName> namedValues(const Model& model, const IntegratorStats& integ, bool firstWords) {
    auto step = [&model, firstWords](int s) {
        const std::string& n = model.stepname[Idx(s)];
        // A name without a blank stays whole: find gives npos, which substr takes as "to the end".
        // "E1 fast" becomes "E1".
        return firstWords ? n.substr(0, n.find(' ')) : n;
    };
    std::map<const double*, QuantityName> v;
    const int M = model.nmetab, S = model.nsteps;
    // The data file holds scaled coefficients when it is written and they are not asked unscaled.
    const std::string scaling = model.opt_dat != 0 && model.dat_unscaled == 0 ? "scaled " : "unscaled ";
    for (int m = 0; m < M; ++m) {
        v[&model.x0[Idx(m)]] = {met(model, m) + "0", "starting concentration", -1};
        v[&model.x[Idx(m)]] = {met(model, m), "concentration at the end of the run", -1};
    }
    for (int s = 0; s < S; ++s) {
        v[&model.flux[Idx(s)]] = {"J(" + step(s) + ")", "flux", -1};
        const KineticType& t = model.ktype_table[Idx(model.ktype[Idx(s)])];
        // The number of constants depends on the step's kinetic type, so a pointer past the last
        // one finds no entry here.
        for (int j = 0; j < t.nconstants; ++j)
            v[model.kconst[Idx(s)] + j] = {std::string(constantName(t, j)) + "(" + step(s) + ")", "kinetic constant",
                                           -1};
        for (int m = 0; m < M; ++m) {
            // Mind the index order: elast is step by metabolite, ccc is metabolite by step.
            v[&model.elast[Idx(s)][Idx(m)]] = {"e(" + step(s) + "," + met(model, m) + ")", scaling + "elasticity", -1};
            v[&model.ccc[Idx(m)][Idx(s)]] = {"CX(" + met(model, m) + "," + step(s) + ")",
                                             scaling + "concentration control coefficient", -1};
        }
        for (int j = 0; j < S; ++j)
            v[&model.fcc[Idx(s)][Idx(j)]] = {"CJ(" + step(s) + "," + step(j) + ")",
                                             scaling + "flux control coefficient", -1};
    }
    v[&model.tend] = {"tend", "end time of the time course", -1};
    v[&model.stat_nst] = {"nst", "integrator steps of the last integration", -1};
    v[&model.stat_nfe] = {"nfe", "rate evaluations of the last integration", -1};
    v[&model.stat_nje] = {"nje", "Jacobian evaluations of the last integration", -1};
    v[&integ.hu] = {"hu", "last step size of the integrator", -1};
    v[&model.reltol] = {"reltol", "relative tolerance", -1};
    v[&model.abstol] = {"abstol", "absolute tolerance", -1};
    v[&model.ssres] = {"ssres", "steady-state resolution", -1};
    for (int p = 0; p < model.nparam; ++p) {
        // This has to follow all the assignments above, which set parameter to -1. Using find
        // instead of [] keeps an unnamed parameter value from adding an empty entry. If two
        // parameters point to one value, the higher number stays.
        auto it = v.find(model.param[Idx(p)].value);
        if (it != v.end()) it->second.parameter = p;
    }
    return v;
}

}  // namespace

std::vector<QuantityName> quantityNames(const ModelContext& mc, bool firstWords) {
    const Model& model = mc.model;
    const auto named = namedValues(model, mc.integ, firstWords);
    std::vector<QuantityName> names;
    for (int n = 0; n < model.nvar; ++n) {
        auto it = named.find(model.vartab[Idx(n)]);
        // An unmatched pointer still gets an entry, so that index n in the result remains vartab
        // number n.
        names.push_back(it != named.end() ? it->second : QuantityName{"?", "unknown quantity", -1});
    }
    return names;
}

// With nmetab 4, column number 1 of an older file means quantity 5. A file without a version line
// has version 0 and takes this branch too.
int dataColumnShift(const Model& model) { return model.version < VERSION_NUMBERED_FROM_ZERO ? model.nmetab : 0; }

}  // namespace enzolt
