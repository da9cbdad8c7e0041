// The AVX2 kernels of the batch laws: four steps per vector, the
// concentrations and constants of the four gathered into lanes, the formula
// of lawformulas.h on whole vectors (compiled for AVX2 alone: no fused
// multiply-add) and the four rates stored to their steps.
#include "kinetics/ratebatch.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "kinetics/lawformulas.h"

#define ENZOLT_AVX2 __attribute__((target("avx2")))

namespace enzolt {

namespace {

// One past the group's last slot, padding included.
inline int paddedEnd(const RateBatches& b, int g) {
    return b.start[g] + (b.count[g] + BATCH_LANES - 1) / BATCH_LANES * BATCH_LANES;
}

// x at the metabolite positions of slots i .. i+3.
ENZOLT_AVX2 inline __m256d lanes(const double* x, const int* met) {
    return _mm256_set_pd(x[met[3]], x[met[2]], x[met[1]], x[met[0]]);
}

// The first two constants of each of four steps, as two vectors.
ENZOLT_AVX2 inline void twoConstants(const double* const* k, __m256d& k0, __m256d& k1) {
    const __m256d r02 = _mm256_set_m128d(_mm_loadu_pd(k[2]), _mm_loadu_pd(k[0]));  // k0[0] k0[1] k2[0] k2[1]
    const __m256d r13 = _mm256_set_m128d(_mm_loadu_pd(k[3]), _mm_loadu_pd(k[1]));  // k1[0] k1[1] k3[0] k3[1]
    k0 = _mm256_unpacklo_pd(r02, r13);
    k1 = _mm256_unpackhi_pd(r02, r13);
}

// The first four constants of each of four steps, as four vectors (a 4 x 4
// transposition).
ENZOLT_AVX2 inline void fourConstants(const double* const* k, __m256d* out) {
    const __m256d r0 = _mm256_loadu_pd(k[0]), r1 = _mm256_loadu_pd(k[1]);
    const __m256d r2 = _mm256_loadu_pd(k[2]), r3 = _mm256_loadu_pd(k[3]);
    const __m256d lo01 = _mm256_unpacklo_pd(r0, r1), hi01 = _mm256_unpackhi_pd(r0, r1);
    const __m256d lo23 = _mm256_unpacklo_pd(r2, r3), hi23 = _mm256_unpackhi_pd(r2, r3);
    out[0] = _mm256_permute2f128_pd(lo01, lo23, 0x20);
    out[1] = _mm256_permute2f128_pd(hi01, hi23, 0x20);
    out[2] = _mm256_permute2f128_pd(lo01, lo23, 0x31);
    out[3] = _mm256_permute2f128_pd(hi01, hi23, 0x31);
}

// The constants of the steps of slots i .. i+3, read through kconst now.
inline void constantsOf(const KineticsContext& c, const int* step, const double** k) {
    for (int l = 0; l < BATCH_LANES; ++l) k[l] = c.model.kconst[step[l]];
}

// The four lanes of v to the rates of their steps. A NaN lane is taken from
// the step's own law instead: where two NaNs meet in a sum or a product, the
// one that propagates depends on the operand order the compiler chose, which
// need not be the same in the per-step law. (A result that is not a NaN had
// no NaN on its way, and there the order of the operands changes no bit.)
ENZOLT_AVX2 inline void storeRates(const KineticsContext& c, double* x, double* rate, const int* step, __m256d v) {
    alignas(32) double lane[BATCH_LANES];
    _mm256_store_pd(lane, v);
    for (int l = 0; l < BATCH_LANES; ++l) rate[step[l]] = lane[l];
    const int nan = _mm256_movemask_pd(_mm256_cmp_pd(v, v, _CMP_UNORD_Q));
    if (nan == 0) return;
    for (int l = 0; l < BATCH_LANES; ++l)
        if ((nan & (1 << l)) != 0) rate[step[l]] = c.ratefn[step[l]](c, x, step[l]);
}

}  // namespace

ENZOLT_AVX2 void michaelisBatchAvx2(const KineticsContext& c, double* x, const RateBatches& b, int g, double* rate) {
    const int end = paddedEnd(b, g);
    for (int i = b.start[g]; i < end; i += BATCH_LANES) {
        const double* k[BATCH_LANES];
        constantsOf(c, &b.step[i], k);
        __m256d Km, V, v;
        twoConstants(k, Km, V);
        michaelisFormula(v, lanes(x, &b.met[0][i]), Km, V);
        storeRates(c, x, rate, &b.step[i], v);
    }
}

ENZOLT_AVX2 void reversibleBatchAvx2(const KineticsContext& c, double* x, const RateBatches& b, int g, double* rate) {
    const int end = paddedEnd(b, g);
    for (int i = b.start[g]; i < end; i += BATCH_LANES) {
        const double* k[BATCH_LANES];
        constantsOf(c, &b.step[i], k);
        __m256d K[4], v;
        fourConstants(k, K);
        reversibleFormula(v, lanes(x, &b.met[0][i]), lanes(x, &b.met[1][i]), K[0], K[1], K[2], K[3]);
        storeRates(c, x, rate, &b.step[i], v);
    }
}

}  // namespace enzolt

#else

// Without x86 the AVX2 form is never in use; the kernels exist so that the
// table of batch laws links.
namespace enzolt {
void michaelisBatchAvx2(const KineticsContext&, double*, const RateBatches&, int, double*) {}
void reversibleBatchAvx2(const KineticsContext&, double*, const RateBatches&, int, double*) {}
}  // namespace enzolt

#endif
