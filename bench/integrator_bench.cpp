// The integrator on the 45-equation reversible Michaelis-Menten chain
// (Vf = 10, Vr = 1, Kms = Kmp = 1, X0 = 10, end product 0, all internal
// metabolites 0, rtol 1e-6, atol 1e-12, 100 output intervals to t = 100),
// called as the program's time-course driver calls it, storage included.
// Reports the time per integration and, as counters, per step and per
// right-hand-side evaluation; a second benchmark times the right-hand side
// alone. Two more problems: a stiff chain of 45 reversible first-order steps
// whose constants span four decades, and Robertson's kinetics to t = 4e8
// (rtol 1e-4, atol 1e-6, output times 0.4, 4, ..., 4e8). Median of
// repetitions:
//   cmake -S . -B build-bench -DENZOLT_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target integrator_bench
//   build-bench/bench/integrator_bench --benchmark_repetitions=20
//       --benchmark_report_aggregates_only=true   (one command line)
// bench/integrator_profile.py BUILD counts the instructions per integration.
#include <benchmark/benchmark.h>

#include <vector>

#include "lsoda/lsoda.h"
#include "tests/lsoda/lsoda_problems.h"

using namespace enzolt;

namespace {

constexpr int NPOINTS = 100;

// One time course of the chain (not inlined: the instruction profile counts
// its calls); returns the final y[MMCHAIN_NEQ].
__attribute__((noinline)) double integrateChain(std::vector<double>& y, const std::vector<double>& rtol,
                                                const std::vector<double>& atol) {
    std::fill(y.begin(), y.end(), 0.0);
    double t = 0.0;
    double tout = 0.0;
    const double step = 100.0 / NPOINTS;
    int istate = 1;
    LsodaOptions options;
    options.rtol = rtol.data();
    options.atol = atol.data();
    for (int k = 0; k <= NPOINTS; ++k) {
        lsoda(testIntegrator(), mmChainRhs, MMCHAIN_NEQ, y.data(), &t, tout, &istate, options);
        tout = tout + step;
    }
    releaseIntegratorStorage(testIntegrator());
    return y[MMCHAIN_NEQ];
}

void MmChain45Integration(benchmark::State& state) {
    std::vector<double> y(MMCHAIN_NEQ + 1), rtol(MMCHAIN_NEQ + 1, 1e-6), atol(MMCHAIN_NEQ + 1, 1e-12);
    setIntegratorTrace(testIntegrator(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(integrateChain(y, rtol, atol));
    using benchmark::Counter;
    state.counters["nst"] = integ.nst;
    state.counters["nfe"] = integ.nfe;
    state.counters["nje"] = integ.nje;
    state.counters["per_step"] = Counter(integ.nst, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["per_rhs"] = Counter(integ.nfe, Counter::kIsIterationInvariantRate | Counter::kInvert);
}
BENCHMARK(MmChain45Integration)->Unit(benchmark::kMicrosecond);

// X0 = 1 -> S1 -> ... -> S45 -> P = 0, step j forward k = 10^(j mod 5),
// backward a tenth of it: eigenvalues from about -1e-2 to -2e4.
inline void stiffChainRhs(int, double, double* y, double* ydot, void*) {
    double v[MMCHAIN_NEQ + 1];
    for (int j = 0; j <= MMCHAIN_NEQ; ++j) {
        const double s = j == 0 ? 1.0 : y[j];
        const double p = j == MMCHAIN_NEQ ? 0.0 : y[j + 1];
        const double k = j % 5 == 0 ? 1.0 : j % 5 == 1 ? 10.0 : j % 5 == 2 ? 100.0 : j % 5 == 3 ? 1000.0 : 10000.0;
        v[j] = k * s - 0.1 * k * p;
    }
    for (int i = 1; i <= MMCHAIN_NEQ; ++i) ydot[i] = (0.0 + v[i - 1]) + -1.0 * v[i];
}

__attribute__((noinline)) double integrateStiffChain(std::vector<double>& y, const std::vector<double>& rtol,
                                                     const std::vector<double>& atol) {
    std::fill(y.begin(), y.end(), 0.0);
    double t = 0.0;
    int istate = 1;
    LsodaOptions options;
    options.rtol = rtol.data();
    options.atol = atol.data();
    for (int k = 0; k <= NPOINTS; ++k)
        lsoda(testIntegrator(), stiffChainRhs, MMCHAIN_NEQ, y.data(), &t, k * (100.0 / NPOINTS), &istate, options);
    releaseIntegratorStorage(testIntegrator());
    return y[MMCHAIN_NEQ];
}

void StiffChain45Integration(benchmark::State& state) {
    std::vector<double> y(MMCHAIN_NEQ + 1), rtol(MMCHAIN_NEQ + 1, 1e-6), atol(MMCHAIN_NEQ + 1, 1e-12);
    setIntegratorTrace(testIntegrator(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(integrateStiffChain(y, rtol, atol));
    state.counters["nst"] = integ.nst;
    state.counters["nfe"] = integ.nfe;
    state.counters["nje"] = integ.nje;
}
BENCHMARK(StiffChain45Integration)->Unit(benchmark::kMicrosecond);

__attribute__((noinline)) double integrateRobertson(std::vector<double>& y) {
    y = {0.0, 1.0, 0.0, 0.0};
    const double rtol[2] = {0.0, 1e-4}, atol[2] = {0.0, 1e-6};
    double t = 0.0;
    int istate = 1;
    LsodaOptions options;
    options.rtol = rtol;
    options.atol = atol;
    double tout = 0.4;
    for (int k = 0; k < 10; ++k, tout *= 10.0)
        lsoda(testIntegrator(), robertsonRhs, 3, y.data(), &t, tout, &istate, options);
    releaseIntegratorStorage(testIntegrator());
    return y[3];
}

void RobertsonIntegration(benchmark::State& state) {
    std::vector<double> y(4);
    setIntegratorTrace(testIntegrator(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(integrateRobertson(y));
    state.counters["nst"] = integ.nst;
    state.counters["nfe"] = integ.nfe;
    state.counters["nje"] = integ.nje;
}
BENCHMARK(RobertsonIntegration)->Unit(benchmark::kMicrosecond);

// The right-hand side alone, at the state the integration ends in.
void MmChain45Rhs(benchmark::State& state) {
    std::vector<double> y(MMCHAIN_NEQ + 1), rtol(MMCHAIN_NEQ + 1, 1e-6), atol(MMCHAIN_NEQ + 1, 1e-12),
        ydot(MMCHAIN_NEQ + 1);
    setIntegratorTrace(testIntegrator(), 0);
    integrateChain(y, rtol, atol);
    for (auto _ : state) {
        mmChainRhs(MMCHAIN_NEQ, 0.0, y.data(), ydot.data(), nullptr);
        benchmark::DoNotOptimize(ydot.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MmChain45Rhs)->Unit(benchmark::kNanosecond);

}  // namespace
