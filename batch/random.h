#pragma once
// The random generator of the random scans.
#include <array>
#include <cstdint>

namespace enzolt {

void randomSeed(uint16_t s);
unsigned randomNext();   // next 16-bit value of the shift-register generator
double randomUniform();  // next value / 65536

// The generator's whole state, so that a part of a batch can start its
// draws where a whole run would be.
struct RandomState {
    std::array<uint16_t, 250> words{};
    int index = 0;
    uint32_t seed = 0;
};
RandomState randomState();
void setRandomState(const RandomState& s);

}  // namespace enzolt
