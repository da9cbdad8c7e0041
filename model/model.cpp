#include "model/model.h"

#include <new>

#include "lsoda/lsoda.h"

namespace enzolt {

namespace {

constexpr std::size_t SMALL_BLOCK = 4;  // room of a per-model block before the first load

const KineticType* typeRecord(Model& model, int code) {
    if (code < 0 || code >= model.nktypes || code >= static_cast<int>(model.ktype_table.size())) return nullptr;
    return &model.ktype_table[static_cast<std::size_t>(code)];
}

int constantsOf(Model& model, int code) {
    const KineticType* t = typeRecord(model, code);
    return t ? t->nconstants : 0;
}

int participantsOf(Model& model, int code) {
    const KineticType* t = typeRecord(model, code);
    return t ? t->nsubstrates + t->nproducts + t->nmodifiers : 0;
}

// Re-sizes block to the sum of count(ktype[s]) over the steps in use and
// points table[s] at the part of step s, one after another; the entries
// beyond the steps point at the end of the used part, so no reference is ever
// left dangling. total receives the sum; -1 when memory runs out.
template <typename T, typename Count>
int sizeStepBlock(Model& model, std::vector<T>& block, std::array<T*, MAXSTEP>& table, Count count, int& total) {
    int n = 0;
    for (int s = 0; s < model.nsteps; ++s) n += count(model, model.ktype[static_cast<std::size_t>(s)]);
    try {
        block.assign(static_cast<std::size_t>(n > 0 ? n : 1), T{});
    } catch (const std::bad_alloc&) { return -1; }
    total = n;
    T* at = block.data();
    for (int s = 0; s < MAXSTEP; ++s) {
        table[static_cast<std::size_t>(s)] = at;
        if (s < model.nsteps) at += count(model, model.ktype[static_cast<std::size_t>(s)]);
    }
    return 0;
}

}  // namespace

const char* constantName(const KineticType& type, int j) {
    if (type.constnames == nullptr || j < 0 || j >= type.nconstants) return "";
    const char* p = type.constnames;
    for (int i = 0; i < j; ++i) {
        while (*p != '\0') ++p;
        ++p;
    }
    return p;
}

// Creates the registry block (35 records), the user-function room and the
// per-model blocks at their small starting sizes; on failure releases them.
int allocateModelStorage(Model& model) {
    try {
        model.ktype_table.assign(NBUILTIN_TYPES, KineticType{});
        model.nktypes = NBUILTIN_TYPES;
        model.udf.clear();
        model.ktname_pool.clear();
        model.kconst_block.assign(SMALL_BLOCK, 0.0);
        model.stepmet_block.assign(SMALL_BLOCK, 0);
        model.kconst.fill(nullptr);
        model.stepmet.fill(nullptr);
        model.kconst[0] = model.kconst_block.data();
        model.stepmet[0] = model.stepmet_block.data();
        model.vartab.assign(SMALL_BLOCK, nullptr);
        model.param.assign(SMALL_BLOCK, ScanParameter{});
        model.scanidx.assign(SMALL_BLOCK, 0);
        model.linkidx.assign(SMALL_BLOCK, 0);
        model.datcol.assign(1, nullptr);
        model.datcol_title.assign(1, std::string());
    } catch (const std::bad_alloc&) {
        freeModelStorage(model);
        return -1;
    }
    return 0;
}

// nconst = sum of the constant counts of ktype[0..nsteps-1]; kconst[s] points
// at the constants of step s inside the block.
int sizeKineticConstants(Model& model) {
    return sizeStepBlock(model, model.kconst_block, model.kconst, constantsOf, model.nconst);
}

// nstepmet = sum of substrates + products + modifiers of ktype[0..nsteps-1];
// stepmet[s] points at the participant list of step s inside the block.
int sizeStepMetabolites(Model& model) {
    return sizeStepBlock(model, model.stepmet_block, model.stepmet, participantsOf, model.nstepmet);
}

// Numbers the model quantities and the scannable parameters.
// Keep in order with the quantity and parameter numbering that the data
// columns (P8) and the scan and link lines (P10, P11) of a simulation file use.
//   vartab: x0[M], x[M], flux[S], kconst[NC], elast[S][M], ccc[M][S], fcc[S][S],
//           tend, stat_nst, stat_nfe, stat_nje, hu, reltol, abstol, ssres
//   param:  x0[M], kconst[NC], tend, reltol, abstol, ssres
int buildQuantityTables(Model& model, IntegratorStats& integ) {
    const int M = model.nmetab, S = model.nsteps, NC = model.nconst;
    const int nvar = 2 * M + S + NC + 2 * S * M + S * S + 8;
    const int nparam = M + NC + 4;
    try {
        model.vartab.assign(static_cast<std::size_t>(nvar), nullptr);
        model.param.assign(static_cast<std::size_t>(nparam), ScanParameter{});
        model.scanidx.assign(static_cast<std::size_t>(nparam), 0);
        model.linkidx.assign(static_cast<std::size_t>(nparam), 0);
    } catch (const std::bad_alloc&) { return -1; }
    model.nvar = nvar;
    model.nparam = nparam;

    std::size_t v = 0, p = 0;
    auto both = [&](double* d) {
        model.vartab[v++] = d;
        model.param[p++].value = d;
    };
    for (int m = 0; m < M; ++m) both(&model.x0[static_cast<std::size_t>(m)]);
    for (int m = 0; m < M; ++m) model.vartab[v++] = &model.x[static_cast<std::size_t>(m)];
    for (int s = 0; s < S; ++s) model.vartab[v++] = &model.flux[static_cast<std::size_t>(s)];
    for (int c = 0; c < NC; ++c) both(&model.kconst_block[static_cast<std::size_t>(c)]);
    for (int s = 0; s < S; ++s)
        for (int m = 0; m < M; ++m)
            model.vartab[v++] = &model.elast[static_cast<std::size_t>(s)][static_cast<std::size_t>(m)];
    for (int m = 0; m < M; ++m)
        for (int s = 0; s < S; ++s)
            model.vartab[v++] = &model.ccc[static_cast<std::size_t>(m)][static_cast<std::size_t>(s)];
    for (int i = 0; i < S; ++i)
        for (int j = 0; j < S; ++j)
            model.vartab[v++] = &model.fcc[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    both(&model.tend);
    for (double* d : {&model.stat_nst, &model.stat_nfe, &model.stat_nje, &integ.hu}) model.vartab[v++] = d;
    for (double* d : {&model.reltol, &model.abstol, &model.ssres}) both(d);
    return 0;
}

// Appends udf_work as function k = nudf, registers it as kinetic type 35+k
// (counts, name, constant names in the pool, symbol positions) and gives the
// pending steps t >= s with the file code of step s the code 35+k.
int installUserFunction(Model& model, int s) {
    if (s < 0 || s >= model.nsteps) return 0;
    const int k = model.nudf;
    try {
        if (static_cast<int>(model.udf.size()) <= k) model.udf.emplace_back();
        UserFunction& f = model.udf[static_cast<std::size_t>(k)];
        f = model.udf_work;

        // 1. Constant names to the pool, in table order.
        std::string names;
        for (int i = 0; i < f.nsymbols; ++i) {
            const UserSymbol& sym = f.symbols[static_cast<std::size_t>(i)];
            if (sym.role != 0) continue;
            names += sym.name.data();
            names += '\0';
        }
        model.ktname_pool.push_back(names);

        // 2. Symbol positions: constants from 0, substrates from 0, products
        //    after the substrates, modifiers after the products.
        int next[4] = {0, 0, f.nsubstrates, f.nsubstrates + f.nproducts};
        for (int i = 0; i < f.nsymbols; ++i) {
            UserSymbol& sym = f.symbols[static_cast<std::size_t>(i)];
            if (sym.role < 0 || sym.role > 3) continue;
            sym.name[0] = static_cast<char>(next[sym.role]++);
        }

        // 3. The registry record 35+k.
        model.ktype_table.resize(static_cast<std::size_t>(NBUILTIN_TYPES + k + 1));
        KineticType& t = model.ktype_table[static_cast<std::size_t>(NBUILTIN_TYPES + k)];
        t.nsubstrates = static_cast<uint8_t>(f.nsubstrates);
        t.nproducts = static_cast<uint8_t>(f.nproducts);
        t.nmodifiers = static_cast<uint8_t>(f.nmodifiers);
        t.nconstants = static_cast<uint8_t>(f.nconstants);
        t.name = f.name.data();
        t.constnames = model.ktname_pool.back().c_str();
    } catch (const std::bad_alloc&) { return 4; }
    model.nudf = static_cast<int16_t>(k + 1);
    model.nktypes = static_cast<int16_t>(NBUILTIN_TYPES + k + 1);

    // 4. The pending steps of the same file code take the new type.
    shareUserFunction(model, s, k);
    return 0;
}

void shareUserFunction(Model& model, int s, int k) {
    if (s < 0 || s >= model.nsteps) return;
    const int16_t filecode = model.kinetype[static_cast<std::size_t>(s)];
    for (int t = s; t < model.nsteps; ++t) {
        const std::size_t ti = static_cast<std::size_t>(t);
        if (model.kinetype[ti] == filecode && model.udf_pending[ti]) {
            model.kinetype[ti] = static_cast<int16_t>(NBUILTIN_TYPES + k);
            model.udf_pending[ti] = 0;
        }
    }
}

// Releases every block; the fixed tables stay.
void freeModelStorage(Model& model) {
    std::vector<KineticType>().swap(model.ktype_table);
    model.nktypes = 0;
    model.ktname_pool.clear();
    model.udf.clear();
    model.nudf = 0;
    std::vector<double>().swap(model.kconst_block);
    std::vector<int16_t>().swap(model.stepmet_block);
    model.kconst.fill(nullptr);
    model.stepmet.fill(nullptr);
    model.nconst = 0;
    model.nstepmet = 0;
    std::vector<double*>().swap(model.vartab);
    std::vector<ScanParameter>().swap(model.param);
    std::vector<int16_t>().swap(model.scanidx);
    std::vector<int16_t>().swap(model.linkidx);
    std::vector<double*>().swap(model.datcol);
    std::vector<std::string>().swap(model.datcol_title);
    model.nvar = 0;
    model.nparam = 0;
}

}  // namespace enzolt
