// Shift-register generator with lags 250 and 103 (Kirkpatrick and Stoll),
// its table filled by a linear congruential generator.
#include <cstddef>

#include "engine/random.h"

namespace enzolt {

namespace {

// seed := seed * 22695477 + 1 (mod 2^32); bits 16..30 of the new seed.
unsigned congruentialNext(RandomState& r) {
    r.seed = r.seed * 22695477u + 1u;
    return (r.seed >> 16) & 0x7fffu;
}

}  // namespace

// Steps: fill the 250 words from the congruential generator; set bit 15 of
// each word where a further draw exceeds 16384; make the 16 words 11j+3
// linearly independent (a diagonal of ones with zeros above it).
void randomSeed(RandomState& r, uint16_t s) {
    r.seed = s;
    r.index = 0;
    for (auto& w : r.words) w = static_cast<uint16_t>(congruentialNext(r));
    for (auto& w : r.words)
        if (congruentialNext(r) > 16384) w = static_cast<uint16_t>(w | 0x8000u);
    unsigned mask = 0xffffu, top = 0x8000u;
    for (int j = 0; j < 16; ++j) {
        auto& w = r.words[static_cast<size_t>(11 * j + 3)];
        w = static_cast<uint16_t>((w & mask) | top);
        mask >>= 1;
        top >>= 1;
    }
}

unsigned randomNext(RandomState& r) {
    const int j = r.index >= 147 ? r.index - 147 : r.index + 103;
    const uint16_t v = static_cast<uint16_t>(r.words[static_cast<size_t>(r.index)] ^ r.words[static_cast<size_t>(j)]);
    r.words[static_cast<size_t>(r.index)] = v;
    r.index = r.index >= 249 ? 0 : r.index + 1;
    return v;
}

double randomUniform(RandomState& r) { return randomNext(r) / 65536.0; }

}  // namespace enzolt
