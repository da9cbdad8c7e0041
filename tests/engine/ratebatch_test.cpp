// The batches of rate laws in a loaded model: the balances are the same bits
// on either vector form, also after the constants changed as a scan changes
// them; and a run whose steps fault differently reports the fault of the
// first faulting step, in step order, on either form, whatever the batches'
// order of steps and lanes.
#include <gtest/gtest.h>

#include <fenv.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core.h"
#include "lsoda/vector_path.h"
#include "rates/rates.h"

using namespace enzolt;

namespace {

struct ChainStep {
    int code;
    std::string constants;
};

// The chain X -> M1 -> ... -> M(n-1) -> Z of the given steps, X (at
// concentration source) and Z external. The run is the steady-state search
// alone, which starts every internal metabolite at 10·ssres = 1 and evaluates
// the balances first; it writes no file.
std::string chain(const std::vector<ChainStep>& steps, const std::string& source) {
    const int n = static_cast<int>(steps.size());
    const int nmetab = n + 1;  // M1 .. M(n-1), X, Z
    std::string s = "version 2.05\ntrapping chain\n" + std::to_string(n) + " " + std::to_string(nmetab) + "\n";
    for (int m = 0; m < nmetab; ++m) {
        for (int k = 0; k < n; ++k) {
            int coef = 0;
            if (m < n - 1) coef = (k == m) ? 1 : (k == m + 1 ? -1 : 0);
            if (m == n - 1) coef = k == 0 ? -1 : 0;  // X
            if (m == n) coef = k == n - 1 ? 1 : 0;   // Z
            s += std::to_string(coef) + (k + 1 < n ? " " : "\n");
        }
    }
    for (int k = 0; k < n; ++k) s += std::to_string(steps[k].code) + " 0 s" + std::to_string(k) + "\n";
    for (int k = 0; k < n; ++k) {
        const int substrate = k == 0 ? n - 1 : k - 1;  // metabolite index, file order
        const int product = k == n - 1 ? n : k;
        s += std::to_string(-(substrate + 1)) + " " + std::to_string(product + 1);
        for (int j = 2; j < 20; ++j) s += " 0";
        s += "\n";
    }
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < nmetab; ++m) s += m + 1 < nmetab ? "0 " : "0\n";
    for (int m = 0; m < n - 1; ++m) s += "1 M" + std::to_string(m + 1) + "\n";
    s += "0 X\n0 Z\n";
    for (int k = 0; k < n; ++k) s += "s" + std::to_string(k) + " " + steps[k].constants + "\n";
    for (int m = 0; m < n - 1; ++m) s += "1\n";
    s += source + "\n0\n";
    s += "mM s\n0 0 10 10.0 1e-6 1e-12 0.1 12 5 1\n0 0 0 0 0 0 0\n0 0 12 0 0 0 0 0 0\nout.dat\n0 0 0 0 0\n";
    return s;
}

// The trap code of one run of text on the given form (0 without a trap).
int trapOf(const std::string& text, VectorPath path) {
    std::unique_ptr<Engine> e = newEngine();
    EXPECT_EQ(startEngine(*e), 0);
    LoadDiagnostic diag;
    EXPECT_EQ(loadModelText(*e, text, diag), 0) << diag.item;
    e->console.quiet = true;
    EXPECT_EQ(forceVectorPath(path), 0);
    testing::internal::CaptureStdout();
    startFileOutputs(*e, "chain.sim");
    const int code = runPoint(*e, "chain.sim", 0);
    finishFileOutputs(*e);
    testing::internal::GetCapturedStdout();
    return code;
}

// Internal substrates and products are 1; X is the substrate of step 0.
const ChainStep fine22{22, "1.0 1.0 1.0 1.0"};
const ChainStep fine21{21, "1.0 1.0"};
const ChainStep divS22{22, "0.0 1.0 1.0 1.0"};         // S/Kms divides by zero
const ChainStep divP22{22, "1.0 0.0 1.0 1.0"};         // P/Kmp divides by zero
const ChainStep overS22{22, "1e-300 1.0 1.0 1.0"};     // S/Kms overflows with S = 1e10
const ChainStep overVf22{22, "1e-300 1.0 1e300 1.0"};  // S/Kms = 1e300, then ·Vf overflows
const ChainStep invalid21{21, "-1.0 0.0"};             // S·0/(S − 1) is 0/0 with S = 1
const ChainStep over3{3, "1e300"};                     // S·k overflows with S = 1e10

TEST(RateBatchTraps, TheFirstFaultingStepNamesTheFault) {
    struct Case {
        const char* what;
        std::vector<ChainStep> steps;
        const char* source;  // X
        int code;
    } cases[] = {
        // Different laws: the batch of code 21 (two steps) comes before that of 22.
        {"22 divides by zero before 21 is invalid", {divS22, invalid21, fine22, fine21}, "1", 131},
        {"21 is invalid before 22 divides by zero", {invalid21, divS22, fine22, fine21}, "1", 129},
        // One instruction: overflow in lane 0, division by zero in lane 1.
        {"overflow in lane 0, division by zero in lane 1", {overS22, divS22, fine22, fine22}, "1e10", 132},
        // Step 0 faults in a product after its divisions, step 1 in a division.
        {"step 0 overflows in S/Kms·Vf, step 1 in S/Kms", {overVf22, divS22, fine22, fine22}, "1", 132},
        {"step 0 overflows in S/Kms·Vf, step 1 in P/Kmp", {overVf22, divP22, fine22, fine22}, "1", 132},
        // A step evaluated on its own, before the batches.
        {"mass action overflows before 22 divides by zero", {over3, divS22, fine22, fine21}, "1e10", 132},
        {"no fault", {fine22, fine21, fine22, fine22, fine21}, "2", 0},
    };
    const VectorPath before = activeVectorPath();
    std::vector<VectorPath> paths = {VectorPath::baseline};
    if (avx2Supported()) paths.push_back(VectorPath::avx2);
    for (const Case& c : cases)
        for (VectorPath path : paths)
            EXPECT_EQ(trapOf(chain(c.steps, c.source), path), c.code)
                << c.what << (path == VectorPath::avx2 ? " (AVX2)" : "");
    ASSERT_EQ(forceVectorPath(before), 0);
}

// Concentrations for the balances: random magnitudes, and now and then a
// zero of either sign, a subnormal, an infinity or a NaN.
void drawConcentrations(std::mt19937_64& rng, Vector45d& x) {
    static const double special[] = {
        0.0, -0.0, 1e-310, std::numeric_limits<double>::infinity(), -1e300, std::numeric_limits<double>::quiet_NaN()};
    std::uniform_int_distribution<int> pick(0, 19);
    std::uniform_real_distribution<double> exponent(-4.0, 4.0);
    for (double& v : x) {
        const int k = pick(rng);
        v = k < 6 ? special[k] : std::pow(10.0, exponent(rng));
    }
}

TEST(RateBatches, BalancesAreTheSameBitsOnBothFormsAndFollowChangedConstants) {
    if (!avx2Supported()) GTEST_SKIP() << "no AVX2 on this processor";
    // 22 steps of codes 21 and 22 and a few others (one mass action, a
    // constant supply).
    std::vector<ChainStep> steps;
    for (int k = 0; k < 22; ++k)
        steps.push_back(k % 3 == 1 ? ChainStep{21, "0.5 2.0"} : ChainStep{22, "1.5 0.7 3.0 1.0"});
    steps[5] = {3, "0.25"};
    steps[0] = {1, "2.0"};
    std::unique_ptr<Engine> e = newEngine();
    ASSERT_EQ(startEngine(*e), 0);
    LoadDiagnostic diag;
    ASSERT_EQ(loadModelText(*e, chain(steps, "1"), diag), 0) << diag.item;
    const VectorPath before = activeVectorPath();
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> exponent(-3.0, 3.0);
    for (int trial = 0; trial < 500; ++trial) {
        // The constants as a scan leaves them: changed in place after the binding.
        for (double& k : e->model.kconst_block) k = std::pow(10.0, exponent(rng));
        Vector45d x{};
        drawConcentrations(rng, x);
        Vector45d dxdt[2], rate[2];
        const VectorPath paths[2] = {VectorPath::baseline, VectorPath::avx2};
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(forceVectorPath(paths[p]), 0);
            computeMassBalances(*e, x.data());
            dxdt[p] = e->model.dxdt;
            rate[p] = e->rate;
        }
        EXPECT_EQ(std::memcmp(dxdt[0].data(), dxdt[1].data(), sizeof dxdt[0]), 0) << "trial " << trial;
        EXPECT_EQ(std::memcmp(rate[0].data(), rate[1].data(), sizeof rate[0]), 0) << "trial " << trial;
    }
    feclearexcept(FE_ALL_EXCEPT);
    ASSERT_EQ(forceVectorPath(before), 0);
}

}  // namespace
