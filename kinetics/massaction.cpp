// Constant rate (codes 1, 2) and mass action (codes 3..20).
#include <utility>

#include "kinetics/context.h"
#include "kinetics/lawtable.h"

namespace enzolt {

namespace {

// v = k; the single participant does not enter.
double constantRate(const KineticsContext& c, double*, int s) { return c.model.kconst[s][0]; }

// Product of the concentrations at positions First .. First+Count-1, taken in
// position order, leaving out position Skip (the leading 1.0 changes no bit).
template <int First, int Count, int Skip = -1>
inline double productOf(const double* x, const int16_t* p) {
    double v = 1.0;
    for (int i = First; i < First + Count; ++i)
        if (i != Skip) v *= x[p[i]];
    return v;
}

// Irreversible: v = S1·…·Sn·k.
template <int NS>
double massActionRate(const KineticsContext& c, double* x, int s) {
    return productOf<0, NS>(x, c.model.stepmet[s]) * c.model.kconst[s][0];
}

// Reversible: v = S1·…·Sn·k1 − P1·…·Pq·k2.
template <int NS, int NP>
double reversibleMassActionRate(const KineticsContext& c, double* x, int s) {
    const int16_t* p = c.model.stepmet[s];
    const double* k = c.model.kconst[s];
    return productOf<0, NS>(x, p) * k[0] - productOf<NS, NP>(x, p) * k[1];
}

// dv/dSi: the other substrates times k (or k1); k alone for one substrate.
template <int NS, int Pos>
double substrateDerivative(const KineticsContext& c, double* x, int s, int) {
    if (NS == 1) return c.model.kconst[s][0];
    return productOf<0, NS, Pos>(x, c.model.stepmet[s]) * c.model.kconst[s][0];
}

// dv/dPi: minus the other products times k2; −k2 alone for one product.
template <int NS, int NP, int Pos>
double productDerivative(const KineticsContext& c, double* x, int s, int) {
    if (NP == 1) return -c.model.kconst[s][1];
    return -(productOf<NS, NP, Pos>(x, c.model.stepmet[s]) * c.model.kconst[s][1]);
}

template <int NS, std::size_t... I>
void setSubstrateDerivatives(RateLaw& law, std::index_sequence<I...>) {
    ((law.deriv[I] = &substrateDerivative<NS, static_cast<int>(I)>), ...);
}

template <int NS, int NP, std::size_t... I>
void setProductDerivatives(RateLaw& law, std::index_sequence<I...>) {
    ((law.deriv[NS + I] = &productDerivative<NS, NP, NS + static_cast<int>(I)>), ...);
}

// The pair of codes for n substrates and q products: code (odd) irreversible,
// code + 1 reversible.
template <int NS, int NP>
void addPair(RateLawTable& table, int code) {
    RateLaw& irr = table[code];
    irr.rate = &massActionRate<NS>;
    setSubstrateDerivatives<NS>(irr, std::make_index_sequence<NS>{});
    RateLaw& rev = table[code + 1];
    rev.rate = &reversibleMassActionRate<NS, NP>;
    setSubstrateDerivatives<NS>(rev, std::make_index_sequence<NS>{});
    setProductDerivatives<NS, NP>(rev, std::make_index_sequence<NP>{});
}

}  // namespace

// Keep in order with the registry table of registry.cpp (codes 1..20).
void addMassActionLaws(RateLawTable& table) {
    table[1].rate = &constantRate;
    table[2].rate = &constantRate;
    addPair<1, 1>(table, 3);
    addPair<2, 1>(table, 5);
    addPair<1, 2>(table, 7);
    addPair<3, 1>(table, 9);
    addPair<1, 3>(table, 11);
    addPair<2, 2>(table, 13);
    addPair<3, 2>(table, 15);
    addPair<2, 3>(table, 17);
    addPair<3, 3>(table, 19);
}

}  // namespace enzolt
