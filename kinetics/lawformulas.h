#pragma once
// The formulas of the rate laws that also have a batch form (ratebatch.h),
// written once for a double and for a vector of four doubles. Every
// operation of a vector is element by element and correctly rounded, so the
// per-step law and its batch form give the same bits for the same inputs.
// Results and arguments go by reference: a 32-byte vector passed by value
// would be passed differently by the baseline and the AVX2 code.

#if defined(__GNUC__)
#define ENZOLT_FORMULA __attribute__((always_inline)) inline
#else
#define ENZOLT_FORMULA inline
#endif

namespace enzolt {

// Code 21: v = S·V/(S + Km).
template <class T>
ENZOLT_FORMULA void michaelisFormula(T& v, const T& S, const T& Km, const T& V) {
    v = S * V / (S + Km);
}

// Code 22: v = (S/Kms·Vf − P/Kmp·Vr)/(1 + S/Kms + P/Kmp).
template <class T>
ENZOLT_FORMULA void reversibleFormula(T& v, const T& S, const T& P, const T& Kms, const T& Kmp, const T& Vf,
                                      const T& Vr) {
    v = (S / Kms * Vf - P / Kmp * Vr) / (1.0 + S / Kms + P / Kmp);
}

}  // namespace enzolt
