// Binding of the rate laws to the steps of the loaded model.
#include "kinetics/binding.h"

#include <functional>

#include "kinetics/lawtable.h"
#include "kinetics/userrate.h"

namespace enzolt {

std::array<RateFunction, MAXSTEP> ratefn{};
std::array<std::array<DerivativeFunction, MAXMET>, MAXSTEP> dratefn{};

namespace {

// For a step in which one metabolite fills several positions that have
// analytic derivatives: the derivative of every position (zeroDerivative
// where the rate does not depend on it) and the number of positions.
std::array<std::array<DerivativeFunction, MAXLAWPOS>, MAXSTEP> positionDerivative{};
std::array<int, MAXSTEP> npositions{};

// dv_s/dx[m] as the sum, in increasing position, of the derivatives of the
// positions that metabolite m fills.
double summedDerivative(double* x, int s, int m) {
    const int16_t* list = model.stepmet[s];
    double sum = 0.0;
    for (int p = 0; p < npositions[s]; ++p)
        if (list[p] == m) sum += positionDerivative[s][p](x, s, m);
    return sum;
}

// Bound to a step that has no rate law to evaluate (a code without one, or a
// step without participant room); the loader lets none of these through.
double noRate(double*, int) { return 0.0; }

// Registry record of the step's type, or nullptr when the code is not in use.
const KineticType* stepType(int s) {
    const int code = model.ktype[s];
    if (code < 0 || code >= model.nktypes || static_cast<size_t>(code) >= model.ktype_table.size()) return nullptr;
    return &model.ktype_table[code];
}

// Participant room of step s: substrates + products + modifiers of its type,
// or -1 when the room does not lie inside the participant block.
int participantRoom(int s) {
    const KineticType* t = stepType(s);
    if (t == nullptr) return -1;
    const int room = t->nsubstrates + t->nproducts + t->nmodifiers;
    const int16_t* list = model.stepmet[s];
    if (room == 0) return 0;
    const int16_t* begin = model.stepmet_block.data();
    const int16_t* end = begin + model.stepmet_block.size();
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
//     metabolites of the model.
// Slot values that name no metabolite of the model are skipped; the list
// never grows beyond its room.
void buildParticipants(int s, int room) {
    const KineticType& t = *stepType(s);
    int16_t* list = model.stepmet[s];
    int n = 0;
    const auto& row = model.loopmat[s];
    for (int j = 0, taken = 0; j < MAXSLOT && taken < t.nsubstrates; ++j) {
        const int m = -row[j] - 1;
        if (row[j] < 0 && m < model.nmetab) {
            list[n++] = static_cast<int16_t>(m);
            ++taken;
        }
    }
    for (int j = 0, taken = 0; j < MAXSLOT && taken < t.nproducts; ++j) {
        const int m = row[j] - 1;
        if (row[j] > 0 && m < model.nmetab) {
            list[n++] = static_cast<int16_t>(m);
            ++taken;
        }
    }
    for (int k = 1; k <= t.nmodifiers; ++k)
        for (int m = 0; m < model.nmetab && n < room; ++m)
            if (model.modif[s][m] == k) list[n++] = static_cast<int16_t>(m);
    const int16_t pad = n > 0 ? list[n - 1] : 0;
    while (n < room) list[n++] = pad;
}

// Pass 3 for a built-in step: its rate law, then each position derivative in
// increasing position. A metabolite that fills two or more positions with
// analytic derivatives gets summedDerivative; numericDerivative already
// perturbs every position of its metabolite and is bound as it is.
void bindBuiltin(int s, int code, int room) {
    const RateFunction rate = builtinRate(code);
    ratefn[s] = rate != nullptr ? rate : &noRate;
    if (rate == nullptr) return;
    const int16_t* list = model.stepmet[s];
    const int npos = room < MAXLAWPOS ? room : MAXLAWPOS;
    npositions[s] = npos;
    for (int p = 0; p < npos; ++p) {
        const DerivativeFunction d = builtinDerivative(code, p);
        positionDerivative[s][p] = d != nullptr ? d : &zeroDerivative;
        if (d == nullptr) continue;
        DerivativeFunction& slot = dratefn[s][list[p]];
        if (d == &numericDerivative || slot == &zeroDerivative)
            slot = d;
        else
            slot = &summedDerivative;
    }
}

// Pass 3 for a user-defined step: userRate and numericDerivative at every position.
void bindUserDefined(int s, int code, int room) {
    if (static_cast<size_t>(code - NBUILTIN_TYPES) >= model.udf.size()) {
        ratefn[s] = &noRate;
        return;
    }
    ratefn[s] = &userRate;
    const int16_t* list = model.stepmet[s];
    for (int p = 0; p < room; ++p) dratefn[s][list[p]] = &numericDerivative;
}

}  // namespace

// Binds every step of the model:
//  1. participant lists (buildParticipants);
//  2. zeroDerivative for every step and metabolite;
//  3. rate laws and derivatives by type code (bindBuiltin, bindUserDefined).
void bindKinetics() {
    const int nsteps = model.nsteps < MAXSTEP ? model.nsteps : MAXSTEP;
    const int nmetab = model.nmetab < MAXMET ? model.nmetab : MAXMET;
    std::array<int, MAXSTEP> room{};
    for (int s = 0; s < nsteps; ++s) {
        room[s] = participantRoom(s);
        if (room[s] > 0) buildParticipants(s, room[s]);
    }
    for (int s = 0; s < nsteps; ++s)
        for (int m = 0; m < nmetab; ++m) dratefn[s][m] = &zeroDerivative;
    for (int s = 0; s < nsteps; ++s) {
        const int code = model.ktype[s];
        if (room[s] < 0)
            ratefn[s] = &noRate;
        else if (code >= NBUILTIN_TYPES)
            bindUserDefined(s, code, room[s]);
        else
            bindBuiltin(s, code, room[s]);
    }
}

}  // namespace enzolt
