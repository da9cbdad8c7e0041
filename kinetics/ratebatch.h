#pragma once
// Rate laws evaluated in batches: the steps of one built-in law are grouped
// when the rate index is built, and the right-hand side evaluates each group
// in one loop over contiguous arrays instead of one call through ratefn per
// step. A group holds each step's participant positions; the constants are
// read through kconst at every evaluation, so a scan or a link that changes
// them is seen at once. The per-step laws stay bound in ratefn (the fluxes,
// the numeric derivatives and every other caller use them) and give the same
// bits as the batches: both evaluate the formulas of lawformulas.h.
//
// The AVX2 form is the only one that evaluates batches: on the baseline
// form the per-step calls are faster than the same formulas in one loop.
//
// The batches run in another order than the steps, and a vector instruction
// can fault in several lanes at once, so a floating-point trap in a batch
// could name another fault than the first faulting step does. The caller
// therefore sets a recovery point of its own around the batches (see
// rates/context.h): a trap inside them returns there, and the rates are
// evaluated again one by one in step order, where the first faulting step
// traps as it always did.
#include <array>

#include "kinetics/context.h"
#include "lsoda/vector_path.h"

namespace enzolt {

constexpr int BATCH_LANES = 4;   // steps per vector of the AVX2 form
constexpr int MAXBATCHLAWS = 2;  // laws with a batch form (codes 21 and 22)
constexpr int MAXBATCHPOS = 2;   // participant positions those laws read
constexpr int MAXBATCHSLOTS = MAXSTEP + MAXBATCHLAWS * (BATCH_LANES - 1);
constexpr int MIN_BATCH_STEPS = 2;  // fewer steps of a law keep their per-step calls

struct RateBatches;

// Evaluates group g of b at the concentrations x into rate[step] for each of
// its steps (x is not changed; it is passed on to the per-step laws, whose
// form takes it writable).
using BatchKernel = void (*)(const KineticsContext& c, double* x, const RateBatches& b, int g, double* rate);

// The groups of one rate index. Group g covers the slots start[g] ..
// start[g] + count[g] - 1, one step each, increasing; its slots are padded to
// a whole number of vectors by repeating its last step (padded lanes compute
// that step's rate again, raise the same flags and store the same value).
struct RateBatches {
    int ngroups = 0;
    std::array<int, MAXBATCHLAWS> start{};
    std::array<int, MAXBATCHLAWS> count{};
    std::array<BatchKernel, MAXBATCHLAWS> kernel{};  // four steps per vector (AVX2)
    std::array<int, MAXBATCHSLOTS> step{};
    std::array<std::array<int, MAXBATCHSLOTS>, MAXBATCHPOS> met{};  // [position][slot]: stepmet of the slot's step
};

// Groups the steps steps[0..n-1] (increasing, each < nsteps and bound) whose
// ratefn is a built-in law with a batch form into b, one group per law of at
// least MIN_BATCH_STEPS of them, and writes the others,
// in their order, to rest. Returns the number written to rest.
int groupRateBatches(const KineticsContext& c, const int* steps, int n, RateBatches& b, int* rest);

// True when the right-hand side evaluates the batches (the AVX2 form is in use).
inline bool rateBatchesInUse() { return avx2InUse(); }

// Evaluates every group of b at x into rate[step] (AVX2 form; call it only
// where rateBatchesInUse() is true). The traps stay as they are.
void evaluateRateBatches(const KineticsContext& c, double* x, const RateBatches& b, double* rate);

// The AVX2 kernels of the batch laws (ratebatch_avx2.cpp); call them only
// where the AVX2 form is in use.
void michaelisBatchAvx2(const KineticsContext& c, double* x, const RateBatches& b, int g, double* rate);
void reversibleBatchAvx2(const KineticsContext& c, double* x, const RateBatches& b, int g, double* rate);

}  // namespace enzolt
