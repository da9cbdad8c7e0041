// Micro-benchmarks of rate-law evaluation. Build and run with:
//   cmake -S . -B build-bench -DENZOLT_BENCHMARKS=ON -DENZOLT_TESTS=OFF && cmake --build build-bench --target kinetics_bench && build-bench/bench/kinetics_bench
// Each benchmark evaluates one bound step of a small hand-made model through
// ratefn/dratefn, the way the integrator and the Newton solver call them.
#include <benchmark/benchmark.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <vector>

#include "kinetics/binding.h"
#include "kinetics/quietmath.h"
#include "kinetics/registry.h"
#include "kinetics/userrate.h"
#include "model/model.h"
#include "tests/support/testengine.h"

using namespace enzolt;

namespace {

std::array<double, MAXMET> x{};

// A one-step model of the given type over metabolites 0 (substrate), 1
// (product), 2 (second product or modifier), bound with bindKinetics.
void bindOneStep(int code, const std::vector<double>& k) {
    freeModelStorage(model);
    allocateModelStorage(model);
    initKineticTypes(model);
    model.nktypes = NBUILTIN_TYPES;
    model.nsteps = 1;
    model.nmetab = 3;
    model.ktype[0] = static_cast<int16_t>(code);
    model.loopmat[0] = {};
    model.modif[0] = {};
    model.loopmat[0][0] = -1;
    model.loopmat[0][1] = 2;
    if (code == 31) model.loopmat[0][2] = 3;
    model.modif[0][2] = 1;
    sizeStepMetabolites(model);
    sizeKineticConstants(model);
    for (size_t j = 0; j < k.size(); ++j) model.kconst[0][j] = k[j];
    bindKinetics(testEngine());
    x[0] = 1.3;
    x[1] = 0.4;
    x[2] = 0.7;
}

// The user-defined k·S/(Km + S), installed as type 35.
void bindSaturable() {
    bindOneStep(3, {1.0});
    UserFunction f;
    const ExprNode nodes[] = {{'F', 43, 1, 0}, {'O', 47, 2, 3}, {'O', 42, 4, 5}, {'O', 43, 6, 5},
                              {'I', 0, 0, 0},  {'I', 1, 0, 0},  {'I', 2, 0, 0}};
    for (int i = 0; i < 7; ++i) f.nodes[i] = nodes[i];
    const int8_t roles[] = {0, 1, 0, 2};
    const char positions[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        f.symbols[i].role = roles[i];
        f.symbols[i].name[0] = positions[i];
    }
    f.nnodes = 7;
    f.nsymbols = 4;
    f.nsubstrates = 1;
    f.nproducts = 1;
    f.nconstants = 2;
    model.udf.push_back(f);
    model.ktype_table.resize(NBUILTIN_TYPES + 1);
    model.ktype_table[NBUILTIN_TYPES] = {1, 1, 0, 2, "saturable", "k\0Km"};
    model.nktypes = NBUILTIN_TYPES + 1;
    model.nudf = 1;
    model.ktype[0] = NBUILTIN_TYPES;
    sizeStepMetabolites(model);
    sizeKineticConstants(model);
    model.kconst[0][0] = 2.5;
    model.kconst[0][1] = 0.4;
    bindKinetics(testEngine());
}

void rate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ratefn[0](testEngine(), x.data(), 0));
}

void derivative(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(dratefn[0][0](testEngine(), x.data(), 0, 0));
}

void BM_MassAction3(benchmark::State& state) {
    bindOneStep(3, {2.0});
    rate(state);
}

void BM_ReversibleMM22(benchmark::State& state) {
    bindOneStep(22, {0.7, 1.3, 2.1, 0.9});
    rate(state);
}

void BM_MixedInhibition25(benchmark::State& state) {
    bindOneStep(25, {0.7, 1.3, 2.1, 0.9, 0.45, 1.7});
    rate(state);
}

void BM_Hill30(benchmark::State& state) {
    bindOneStep(30, {0.8, 2.3, 2.6});
    rate(state);
}

void BM_Hill30Derivative(benchmark::State& state) {
    bindOneStep(30, {0.8, 2.3, 2.6});
    derivative(state);
}

void BM_UniBi31(benchmark::State& state) {
    bindOneStep(31, {0.6, 1.1, 0.8, 0.5, 2.0, 0.7});
    rate(state);
}

void BM_UniBi31Derivative(benchmark::State& state) {
    bindOneStep(31, {0.6, 1.1, 0.8, 0.5, 2.0, 0.7});
    derivative(state);
}

void BM_Allosteric34NumericDerivative(benchmark::State& state) {
    bindOneStep(34, {0.7, 1.3, 2.1, 0.9, 0.45, 2.0});
    derivative(state);
}

void BM_UserSaturable(benchmark::State& state) {
    bindSaturable();
    rate(state);
}

void BM_UserSaturableNumericDerivative(benchmark::State& state) {
    bindSaturable();
    derivative(state);
}

// The cost of the trap-free wrapper on its direct path and on its held path,
// against the bare library call.
void BM_Pow(benchmark::State& state) {
    double a = 1.3, b = 2.6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(std::pow(a, b));
    }
}

void BM_QuietPow(benchmark::State& state) {
    double a = 1.3, b = 2.6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(quietPow(a, b));
    }
}

void BM_QuietPowHeld(benchmark::State& state) {
    double a = -1.3, b = 2.6;  // a domain error: the traps are suspended around the call
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(quietPow(a, b));
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace

BENCHMARK(BM_MassAction3);
BENCHMARK(BM_ReversibleMM22);
BENCHMARK(BM_MixedInhibition25);
BENCHMARK(BM_Hill30);
BENCHMARK(BM_Hill30Derivative);
BENCHMARK(BM_UniBi31);
BENCHMARK(BM_UniBi31Derivative);
BENCHMARK(BM_Allosteric34NumericDerivative);
BENCHMARK(BM_UserSaturable);
BENCHMARK(BM_UserSaturableNumericDerivative);
BENCHMARK(BM_Pow);
BENCHMARK(BM_QuietPow);
BENCHMARK(BM_QuietPowHeld);
