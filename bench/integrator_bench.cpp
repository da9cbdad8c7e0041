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

#include "bench/integrator_problems.h"

using namespace enzolt;
using namespace enzolt::bench;

namespace {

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

void StiffChain45Integration(benchmark::State& state) {
    std::vector<double> y(MMCHAIN_NEQ + 1), rtol(MMCHAIN_NEQ + 1, 1e-6), atol(MMCHAIN_NEQ + 1, 1e-12);
    setIntegratorTrace(testIntegrator(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(integrateStiffChain(y, rtol, atol));
    state.counters["nst"] = integ.nst;
    state.counters["nfe"] = integ.nfe;
    state.counters["nje"] = integ.nje;
}
BENCHMARK(StiffChain45Integration)->Unit(benchmark::kMicrosecond);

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
