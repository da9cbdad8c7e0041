// Binding of the rate laws to the steps of the loaded c.model.
#include "kinetics/binding.h"

#include <functional>

#include "kinetics/lawtable.h"
#include "kinetics/userrate.h"

namespace enzolt {

namespace {

// dv_s/dx[m] as the sum, in increasing position, of the derivatives of the
// positions that metabolite m fills.
double summedDerivative(const KineticsContext& c, double* x, int s, int m) {
    const int16_t* list = c.model.stepmet[s];
    double sum = 0.0;
    for (int p = 0; p < c.npositions[s]; ++p)
        if (list[p] == m) sum += c.positionDerivative[s][p](c, x, s, m);
    return sum;
}

// Bound to a step that has no rate law to evaluate (a code without one, or a
// step without participant room); the loader lets none of these through.
double noRate(const KineticsContext&, double*, int) { return 0.0; }

// Registry record of the step's type, or nullptr when the code is not in use.
const KineticType* stepType(const KineticsContext& c, int s) {
    const int code = c.model.ktype[s];
    if (code < 0 || code >= c.model.nktypes || static_cast<size_t>(code) >= c.model.ktype_table.size()) return nullptr;
    return &c.model.ktype_table[code];
}

// Participant room of step s: substrates + products + modifiers of its type,
// or -1 when the room does not lie inside the participant block.
int participantRoom(const KineticsContext& c, int s) {
    const KineticType* t = stepType(c, s);
    if (t == nullptr) return -1;
    const int room = t->nsubstrates + t->nproducts + t->nmodifiers;
    const int16_t* list = c.model.stepmet[s];
    if (room == 0) return 0;
    const int16_t* begin = c.model.stepmet_block.data();
    const int16_t* end = begin + c.model.stepmet_block.size();
    if (list == nullptr || std::less<const int16_t*>()(list, begin) || std::greater<const int16_t*>()(list + room, end))
        return -1;
    return room;
}

// Pass 1 for step s, into a room of `room` entries:
//  1. substrates: the first nsubstrates negative slots of loopmat row s, in slot order;
//  2. products: the first nproducts positive slots, in slot order;
//  3. modifiers: for ordinals 1..nmodifiers, the metabolites of modif row s
//     carrying that ordinal, by increasing position;
//  4. a room left partly empty (an ordinal that no metabolite carries) is
//     filled with the last participant, so the rate law reads only
//     metabolites of the c.model.
// Slot values that name no metabolite of the model are skipped; the list
// never grows beyond its room.
void buildParticipants(KineticsContext& c, int s, int room) {
    const KineticType& t = *stepType(c, s);
    int16_t* list = c.model.stepmet[s];
    int n = 0;
    const auto& row = c.model.loopmat[s];
    for (int j = 0, taken = 0; j < MAXSLOT && taken < t.nsubstrates; ++j) {
        const int m = -row[j] - 1;
        if (row[j] < 0 && m < c.model.nmetab) {
            list[n++] = static_cast<int16_t>(m);
            ++taken;
        }
    }
    for (int j = 0, taken = 0; j < MAXSLOT && taken < t.nproducts; ++j) {
        const int m = row[j] - 1;
        if (row[j] > 0 && m < c.model.nmetab) {
            list[n++] = static_cast<int16_t>(m);
            ++taken;
        }
    }
    for (int k = 1; k <= t.nmodifiers; ++k)
        for (int m = 0; m < c.model.nmetab && n < room; ++m)
            if (c.model.modif[s][m] == k) list[n++] = static_cast<int16_t>(m);
    const int16_t pad = n > 0 ? list[n - 1] : 0;
    while (n < room) list[n++] = pad;
}

// Pass 3 for a built-in step: its rate law, then each position derivative in
// increasing position. A metabolite that fills two or more positions with
// analytic derivatives gets summedDerivative; numericDerivative already
// perturbs every position of its metabolite and is bound as it is.
void bindBuiltin(KineticsContext& c, int s, int code, int room) {
    const RateFunction rate = builtinRate(code);
    c.ratefn[s] = rate != nullptr ? rate : &noRate;
    if (rate == nullptr) return;
    const int16_t* list = c.model.stepmet[s];
    const int npos = room < MAXLAWPOS ? room : MAXLAWPOS;
    c.npositions[s] = npos;
    for (int p = 0; p < npos; ++p) {
        const DerivativeFunction d = builtinDerivative(code, p);
        c.positionDerivative[s][p] = d != nullptr ? d : &zeroDerivative;
        if (d == nullptr) continue;
        DerivativeFunction& slot = c.dratefn[s][list[p]];
        if (d == &numericDerivative || slot == &zeroDerivative)
            slot = d;
        else
            slot = &summedDerivative;
    }
}

// Pass 3 for a user-defined step: userRate and numericDerivative at every position.
void bindUserDefined(KineticsContext& c, int s, int code, int room) {
    if (static_cast<size_t>(code - NBUILTIN_TYPES) >= c.model.udf.size()) {
        c.ratefn[s] = &noRate;
        return;
    }
    c.ratefn[s] = &userRate;
    const int16_t* list = c.model.stepmet[s];
    for (int p = 0; p < room; ++p) c.dratefn[s][list[p]] = &numericDerivative;
}

}  // namespace

// Binds every step of the model:
//  1. participant lists (buildParticipants);
//  2. zeroDerivative for every step and metabolite;
//  3. rate laws and derivatives by type code (bindBuiltin, bindUserDefined);
//  4. a new binding count.
void bindKinetics(KineticsContext& c) {
    const int nsteps = c.model.nsteps < MAXSTEP ? c.model.nsteps : MAXSTEP;
    const int nmetab = c.model.nmetab < MAXMET ? c.model.nmetab : MAXMET;
    std::array<int, MAXSTEP> room{};
    for (int s = 0; s < nsteps; ++s) {
        room[s] = participantRoom(c, s);
        if (room[s] > 0) buildParticipants(c, s, room[s]);
    }
    for (int s = 0; s < nsteps; ++s)
        for (int m = 0; m < nmetab; ++m) c.dratefn[s][m] = &zeroDerivative;
    for (int s = 0; s < nsteps; ++s) {
        const int code = c.model.ktype[s];
        if (room[s] < 0)
            c.ratefn[s] = &noRate;
        else if (code >= NBUILTIN_TYPES)
            bindUserDefined(c, s, code, room[s]);
        else
            bindBuiltin(c, s, code, room[s]);
    }
    ++c.binding;
}

}  // namespace enzolt
