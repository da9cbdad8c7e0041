#pragma once
#include <cstdint>

extern uint32_t scanPointCounter;
void nestedScan(int d, int i);
void randomSampleScan(int i);
void randomSeed(uint16_t s);
unsigned randomNext();     // next 16-bit value of the shift-register generator
double randomUniform();    // next value / 65536
