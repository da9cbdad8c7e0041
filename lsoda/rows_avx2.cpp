// The AVX2 form of the element-wise loops. Every function is compiled for
// AVX2 alone (no FMA: a product and a sum stay two roundings, as in the
// baseline form), uses unaligned loads of four elements from index i on and
// finishes the last n mod 4 elements with the baseline's scalar expression.
#include "lsoda/rows_avx2.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cmath>

#define ENZOLT_AVX2 __attribute__((target("avx2")))

namespace enzolt {

namespace {

ENZOLT_AVX2 inline __m256d load(const double* p) { return _mm256_loadu_pd(p); }
ENZOLT_AVX2 inline void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
ENZOLT_AVX2 inline __m256d abs4(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }

}  // namespace

ENZOLT_AVX2 void rowAddAvx2(double* a, const double* b, int n) {
    int i = 1;
    for (; i + 3 <= n; i += 4) store(a + i, _mm256_add_pd(load(a + i), load(b + i)));
    for (; i <= n; ++i) a[i] = a[i] + b[i];
}

ENZOLT_AVX2 void rowSubAvx2(double* a, const double* b, int n) {
    int i = 1;
    for (; i + 3 <= n; i += 4) store(a + i, _mm256_sub_pd(load(a + i), load(b + i)));
    for (; i <= n; ++i) a[i] = a[i] - b[i];
}

ENZOLT_AVX2 void rowAddScaledAvx2(double* a, double e, const double* b, int n) {
    const __m256d e4 = _mm256_set1_pd(e);
    int i = 1;
    for (; i + 3 <= n; i += 4) store(a + i, _mm256_add_pd(load(a + i), _mm256_mul_pd(e4, load(b + i))));
    for (; i <= n; ++i) a[i] = a[i] + e * b[i];
}

ENZOLT_AVX2 void rowSumScaledAvx2(double* d, const double* b, double e, const double* c, int n) {
    const __m256d e4 = _mm256_set1_pd(e);
    int i = 1;
    for (; i + 3 <= n; i += 4) store(d + i, _mm256_add_pd(load(b + i), _mm256_mul_pd(e4, load(c + i))));
    for (; i <= n; ++i) d[i] = b[i] + e * c[i];
}

ENZOLT_AVX2 void rowScaleAvx2(double* a, double r, int n) {
    const __m256d r4 = _mm256_set1_pd(r);
    int i = 1;
    for (; i + 3 <= n; i += 4) store(a + i, _mm256_mul_pd(load(a + i), r4));
    for (; i <= n; ++i) a[i] = a[i] * r;
}

ENZOLT_AVX2 void rowAxpbyAvx2(double* d, double c, const double* y, double s, int n) {
    const __m256d c4 = _mm256_set1_pd(c), s4 = _mm256_set1_pd(s);
    int i = 1;
    for (; i + 3 <= n; i += 4)
        store(d + i, _mm256_add_pd(_mm256_mul_pd(c4, load(y + i)), _mm256_mul_pd(s4, load(d + i))));
    for (; i <= n; ++i) d[i] = c * y[i] + s * d[i];
}

ENZOLT_AVX2 void rowScaledDifferenceAvx2(double* d, const double* f, const double* g, double r, int n) {
    const __m256d r4 = _mm256_set1_pd(r);
    int i = 1;
    for (; i + 3 <= n; i += 4) store(d + i, _mm256_mul_pd(_mm256_sub_pd(load(f + i), load(g + i)), r4));
    for (; i <= n; ++i) d[i] = (f[i] - g[i]) * r;
}

ENZOLT_AVX2 void rowWeightsAvx2(double* w, double rtol, const double* y, double atol, int n) {
    const __m256d r4 = _mm256_set1_pd(rtol), a4 = _mm256_set1_pd(atol);
    int i = 1;
    for (; i + 3 <= n; i += 4) store(w + i, _mm256_add_pd(_mm256_mul_pd(r4, abs4(load(y + i))), a4));
    for (; i <= n; ++i) w[i] = rtol * std::fabs(y[i]) + atol;
}

ENZOLT_AVX2 void rowFunctionalCorrectionAvx2(double* s, double h, const double* p, double* d, const double* c, int n) {
    const __m256d h4 = _mm256_set1_pd(h);
    int i = 1;
    for (; i + 3 <= n; i += 4) {
        const __m256d si = _mm256_sub_pd(_mm256_mul_pd(h4, load(s + i)), load(p + i));
        store(s + i, si);
        store(d + i, _mm256_sub_pd(si, load(c + i)));
    }
    for (; i <= n; ++i) {
        s[i] = h * s[i] - p[i];
        d[i] = s[i] - c[i];
    }
}

ENZOLT_AVX2 void rowChordResidualAvx2(double* d, double h, const double* s, const double* p, const double* c, int n) {
    const __m256d h4 = _mm256_set1_pd(h);
    int i = 1;
    for (; i + 3 <= n; i += 4)
        store(d + i, _mm256_sub_pd(_mm256_mul_pd(h4, load(s + i)), _mm256_add_pd(load(p + i), load(c + i))));
    for (; i <= n; ++i) d[i] = h * s[i] - (p[i] + c[i]);
}

// The maximum of four lanes and of the rest: max_pd(x, m) is x > m ? x : m
// lane by lane, the scalar loop's rule, so a NaN product never wins and the
// result is the largest of the other products (or 0), whichever lane held it.
ENZOLT_AVX2 double vmnormAvx2(int n, const double* v, const double* w) {
    __m256d m4 = _mm256_setzero_pd();
    int i = 1;
    for (; i + 3 <= n; i += 4) m4 = _mm256_max_pd(_mm256_mul_pd(abs4(load(v + i)), load(w + i)), m4);
    double lanes[4];
    _mm256_storeu_pd(lanes, m4);
    double m = 0.0;
    for (double x : lanes) m = x > m ? x : m;
    for (; i <= n; ++i) {
        const double x = std::fabs(v[i]) * w[i];
        m = x > m ? x : m;
    }
    return m;
}

ENZOLT_AVX2 void daxpyUnitAvx2(int n, double da, const double* dx, double* dy) {
    const __m256d a4 = _mm256_set1_pd(da);
    int i = 1;
    for (; i + 3 <= n; i += 4) store(dy + i, _mm256_add_pd(load(dy + i), _mm256_mul_pd(a4, load(dx + i))));
    for (; i <= n; ++i) dy[i] = dy[i] + da * dx[i];
}

ENZOLT_AVX2 void dscalUnitAvx2(int n, double da, double* dx) {
    const __m256d a4 = _mm256_set1_pd(da);
    int i = 1;
    for (; i + 3 <= n; i += 4) store(dx + i, _mm256_mul_pd(a4, load(dx + i)));
    for (; i <= n; ++i) dx[i] = da * dx[i];
}

// Four products at a time, added to the sum one after the other.
ENZOLT_AVX2 double ddotUnitAvx2(int n, const double* dx, const double* dy) {
    double sum = 0.0;
    int i = 1;
    for (; i + 3 <= n; i += 4) {
        double p[4];
        _mm256_storeu_pd(p, _mm256_mul_pd(load(dx + i), load(dy + i)));
        sum = sum + p[0];
        sum = sum + p[1];
        sum = sum + p[2];
        sum = sum + p[3];
    }
    for (; i <= n; ++i) sum = sum + dx[i] * dy[i];
    return sum;
}

}  // namespace enzolt

#else

// Without x86 the AVX2 form is never chosen (avx2Supported() is false); the
// functions exist so that the dispatch links.
namespace enzolt {
void rowAddAvx2(double*, const double*, int) {}
void rowSubAvx2(double*, const double*, int) {}
void rowAddScaledAvx2(double*, double, const double*, int) {}
void rowSumScaledAvx2(double*, const double*, double, const double*, int) {}
void rowScaleAvx2(double*, double, int) {}
void rowAxpbyAvx2(double*, double, const double*, double, int) {}
void rowScaledDifferenceAvx2(double*, const double*, const double*, double, int) {}
void rowWeightsAvx2(double*, double, const double*, double, int) {}
void rowFunctionalCorrectionAvx2(double*, double, const double*, double*, const double*, int) {}
void rowChordResidualAvx2(double*, double, const double*, const double*, const double*, int) {}
double vmnormAvx2(int, const double*, const double*) { return 0.0; }
void daxpyUnitAvx2(int, double, const double*, double*) {}
void dscalUnitAvx2(int, double, double*) {}
double ddotUnitAvx2(int, const double*, const double*) { return 0.0; }
}  // namespace enzolt

#endif
