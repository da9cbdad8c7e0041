#pragma once
// The random generator of the random scans.
#include <cstdint>

namespace enzolt {

void randomSeed(uint16_t s);
unsigned randomNext();   // next 16-bit value of the shift-register generator
double randomUniform();  // next value / 65536

}  // namespace enzolt
