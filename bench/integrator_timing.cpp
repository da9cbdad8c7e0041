// One problem of the integrator benchmark, integrated again and again, each
// integration timed on its own: the command the comparison with other
// integrators runs (bench/reference_integrator.py), one process per problem
// and form so that it can be pinned to a core and alternated with others.
// Prints one line of JSON: the problem, the form of the element-wise loops in
// use (ENZOLT_VECTOR=baseline forces the baseline), the counts of the last
// integration (steps, right-hand sides, Jacobians), its final state as
// hexadecimal floating-point numbers (exact) and the time of each
// integration in microseconds.
// Usage: integrator_timing mm|stiff|robertson [INTEGRATIONS] [WARM-UP]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/integrator_problems.h"
#include "lsoda/vector_path.h"

using namespace enzolt;
using namespace enzolt::bench;

namespace {

// Integrates the named problem once, leaving its final state in y (1-based).
bool integrateOnce(const std::string& problem, std::vector<double>& y, const std::vector<double>& rtol,
                   const std::vector<double>& atol) {
    if (problem == "mm") {
        integrateChain(y, rtol, atol);
    } else if (problem == "stiff") {
        integrateStiffChain(y, rtol, atol);
    } else if (problem == "robertson") {
        integrateRobertson(y);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: integrator_timing mm|stiff|robertson [INTEGRATIONS] [WARM-UP]\n");
        return 2;
    }
    const std::string problem = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 200;
    const int warmup = argc > 3 ? std::atoi(argv[3]) : 20;
    setIntegratorTrace(testIntegrator(), 0);
    std::vector<double> y(MMCHAIN_NEQ + 1), rtol(MMCHAIN_NEQ + 1, 1e-6), atol(MMCHAIN_NEQ + 1, 1e-12);
    for (int k = 0; k < warmup; ++k) {
        if (!integrateOnce(problem, y, rtol, atol)) {
            std::fprintf(stderr, "integrator_timing: unknown problem %s\n", problem.c_str());
            return 2;
        }
    }
    std::vector<double> micros;
    micros.reserve(runs);
    for (int k = 0; k < runs; ++k) {
        const auto start = std::chrono::steady_clock::now();
        integrateOnce(problem, y, rtol, atol);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::printf("{\"problem\": \"%s\", \"path\": \"%s\", \"nst\": %d, \"nfe\": %d, \"nje\": %d, \"y\": [",
                problem.c_str(), activeVectorPath() == VectorPath::avx2 ? "avx2" : "baseline", integ.nst, integ.nfe,
                integ.nje);
    const int neq = problem == "robertson" ? 3 : MMCHAIN_NEQ;
    for (int i = 1; i <= neq; ++i) std::printf("%s\"%a\"", i > 1 ? ", " : "", y[i]);
    std::printf("], \"micros\": [");
    for (int k = 0; k < runs; ++k) std::printf("%s%.3f", k ? ", " : "", micros[k]);
    std::printf("]}\n");
    return 0;
}
