#pragma once
// The random generator of the random scans.
#include "engine/engine.h"

namespace enzolt {

void randomSeed(RandomState& r, uint16_t s);
unsigned randomNext(RandomState& r);   // next 16-bit value of the shift-register generator
double randomUniform(RandomState& r);  // next value / 65536

}  // namespace enzolt
