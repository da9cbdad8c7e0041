#pragma once
// Tests of a double's bits, which raise no floating-point exception.
#include <cstdint>
#include <cstring>

namespace enzolt {

constexpr uint64_t EXPONENT_BITS = 0x7ff0000000000000u;
// The sign bit alone: the bits of -0.0, and the carry bit of exponentCarry.
constexpr uint64_t NEGATIVE_ZERO_BITS = 0x8000000000000000u;

inline uint64_t bitsOf(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// The exponent field of v plus one: the top bit is set only for an infinite
// or NaN v.
inline uint64_t exponentCarry(double v) {
    constexpr uint64_t EXPONENT_ONE = 0x0010000000000000u;
    return (bitsOf(v) & EXPONENT_BITS) + EXPONENT_ONE;
}

}  // namespace enzolt
