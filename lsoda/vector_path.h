#pragma once
// Two forms of the integrator's element-wise loops: its history, corrector
// and norm loops and the level-1 kernels of its linear algebra. The baseline
// form runs on every processor; the AVX2 form does four elements per
// instruction. Both do exactly the same operations on every element in the
// same order (no fused multiply-add, no reordered sum, maxima taken exactly),
// so every count, step and state is bit for bit the same on either.
//
// The form is chosen when the program starts: AVX2 when the processor has
// it, unless the environment variable ENZOLT_VECTOR is "baseline" (the value
// "avx2" asks for the AVX2 form, which a processor without it does not get).
// The choice is the integrator's one process-wide setting; it is written at
// start-up and by forceVectorPath, never during an integration.

namespace enzolt {

enum class VectorPath { baseline = 0, avx2 = 1 };

// Shorter vectors keep the baseline loop even where the AVX2 form is in use:
// below two groups of four the call costs more than the wide instructions
// save (the results are the same either way).
constexpr int AVX2_MIN_LENGTH = 8;

namespace vectorpath_detail {
// The shortest vector the AVX2 form takes: AVX2_MIN_LENGTH where it is in
// use, INT_MAX where the baseline is. Written only at start-up and by
// forceVectorPath.
extern int wideFrom;
}  // namespace vectorpath_detail

// True when the AVX2 form is in use and worth its call for n elements (the
// loops' dispatch: one comparison).
inline bool avx2Path(int n) { return n >= vectorpath_detail::wideFrom; }

// True when the AVX2 form is in use (for loops whose length does not decide).
inline bool avx2InUse() { return vectorpath_detail::wideFrom == AVX2_MIN_LENGTH; }

// The form in use.
VectorPath activeVectorPath();

// True when this processor (and this build) can run the AVX2 form.
bool avx2Supported();

// Makes path the form in use and returns 0; returns -1 and changes nothing
// when the processor cannot run it. Call it only while no integration is in
// progress (between runs: tests and benchmarks that compare the forms).
int forceVectorPath(VectorPath path);

}  // namespace enzolt
