#pragma once
// Mathematics library calls that never raise a floating-point trap themselves.
//
// During a run the hardware traps invalid operation, division by zero and
// overflow. The library signals its own domain and range errors (pow of a
// negative number with a non-integral exponent, log of 0, exp of a large
// number) by raising those exceptions; such an error must not abandon the run,
// only a later operation on its result may. Each wrapper calls the library
// directly when its arguments lie where the function raises nothing but
// inexact or underflow (a few comparisons), and otherwise suspends the traps
// and restores the previous floating-point state around the call. The tests
// of the arguments are the quiet comparisons (isless and the like): an
// ordinary < on a NaN would itself raise the invalid-operation trap.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace enzolt {

// The library call with traps suspended; the floating-point state (flags and
// trap masks) is exactly as before when it returns.
double heldPow(double a, double b);
double heldExp(double a);
double heldLog(double a);
double heldLog10(double a);
double heldSin(double a);
double heldCos(double a);

namespace quietmath_detail {
// |log2(a)| < bound for a finite nonzero normal a; 0 for zero, subnormal, inf, NaN.
inline int log2Bound(double a) {
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return 0;
    const int e = biased - 1023;
    return (e < 0 ? -e : e) + 1;
}
}  // namespace quietmath_detail

// pow(a, b): safe for a normal a > 0, or a < 0 with an integral b, when
// |b·log2|a|| stays below 1000 (no overflow possible); also for a zero a
// with b > 0 (the result is a zero) and for b = 0 (the result is 1).
inline double quietPow(double a, double b) {
    const int bound = quietmath_detail::log2Bound(a);
    if (bound != 0 && std::isless(std::fabs(b), 1000.0 / bound) && (std::isgreater(a, 0.0) || std::trunc(b) == b))
        return std::pow(a, b);
    if (b == 0.0 || (a == 0.0 && std::isgreater(b, 0.0))) return std::pow(a, b);
    return heldPow(a, b);
}

// exp(a): overflow starts above 709.78.
inline double quietExp(double a) {
    if (std::isless(a, 709.0)) return std::exp(a);
    return heldExp(a);
}

// log(a), log10(a): a positive argument (infinity included) raises nothing.
inline double quietLog(double a) {
    if (std::isgreater(a, 0.0)) return std::log(a);
    return heldLog(a);
}

inline double quietLog10(double a) {
    if (std::isgreater(a, 0.0)) return std::log10(a);
    return heldLog10(a);
}

// sin(a), cos(a): only an infinite argument is a domain error.
inline double quietSin(double a) {
    if (std::islessequal(std::fabs(a), 1.7976931348623157e308)) return std::sin(a);
    return heldSin(a);
}

inline double quietCos(double a) {
    if (std::islessequal(std::fabs(a), 1.7976931348623157e308)) return std::cos(a);
    return heldCos(a);
}

}  // namespace enzolt
