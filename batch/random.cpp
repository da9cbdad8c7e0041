// Shift-register generator with lags 250 and 103 (Kirkpatrick and Stoll),
// its table filled by a linear congruential generator.
#include <array>
#include <cstddef>

#include "batch/random.h"

namespace enzolt {

namespace {

std::array<uint16_t, 250> words{};
int wordIndex = 0;
uint32_t lcgSeed = 0;

// seed := seed * 22695477 + 1 (mod 2^32); bits 16..30 of the new seed.
unsigned congruentialNext() {
    lcgSeed = lcgSeed * 22695477u + 1u;
    return (lcgSeed >> 16) & 0x7fffu;
}

}  // namespace

// Steps: fill the 250 words from the congruential generator; set bit 15 of
// each word where a further draw exceeds 16384; make the 16 words 11j+3
// linearly independent (a diagonal of ones with zeros above it).
void randomSeed(uint16_t s) {
    lcgSeed = s;
    wordIndex = 0;
    for (auto& w : words) w = static_cast<uint16_t>(congruentialNext());
    for (auto& w : words)
        if (congruentialNext() > 16384) w = static_cast<uint16_t>(w | 0x8000u);
    unsigned mask = 0xffffu, top = 0x8000u;
    for (int j = 0; j < 16; ++j) {
        auto& w = words[static_cast<size_t>(11 * j + 3)];
        w = static_cast<uint16_t>((w & mask) | top);
        mask >>= 1;
        top >>= 1;
    }
}

unsigned randomNext() {
    const int j = wordIndex >= 147 ? wordIndex - 147 : wordIndex + 103;
    const uint16_t v = static_cast<uint16_t>(words[static_cast<size_t>(wordIndex)] ^ words[static_cast<size_t>(j)]);
    words[static_cast<size_t>(wordIndex)] = v;
    wordIndex = wordIndex >= 249 ? 0 : wordIndex + 1;
    return v;
}

double randomUniform() { return randomNext() / 65536.0; }

RandomState randomState() { return RandomState{words, wordIndex, lcgSeed}; }

void setRandomState(const RandomState& s) {
    words = s.words;
    wordIndex = s.index;
    lcgSeed = s.seed;
}

}  // namespace enzolt
