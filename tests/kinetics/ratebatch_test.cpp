// The batch laws: the grouping of their steps, and the AVX2 batches against
// the per-step laws bit for bit, flags included, on random and special inputs
// (zeros of both signs, subnormals, huge values, infinities, NaNs).
#include <gtest/gtest.h>

#include <fenv.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kinetics/ratebatch.h"
#include "kinetics_support.h"
#include "lsoda/vector_path.h"

namespace {

constexpr double SENTINEL = -777.25;

// Steps of the given codes; participants and constants filled per trial.
void stepsOf(const std::vector<int>& codes) {
    resetKineticsModel();
    sizeSteps(codes, MAXMET);
    for (size_t s = 0; s < codes.size(); ++s) ratefn[s] = builtinRate(codes[s]);
}

std::vector<int> allSteps() {
    std::vector<int> steps(static_cast<size_t>(model.nsteps));
    for (int s = 0; s < model.nsteps; ++s) steps[static_cast<size_t>(s)] = s;
    return steps;
}

// A value that is special half of the time and otherwise of random sign and
// magnitude between 1e-6 and 1e6.
double draw(std::mt19937_64& rng) {
    static const double special[] = {0.0,
                                     -0.0,
                                     1.0,
                                     -2.5,
                                     1e-310,
                                     -1e-310,
                                     1e300,
                                     -1e300,
                                     1e-300,
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(),
                                     -std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::min()};
    std::uniform_int_distribution<int> coin(0, 1);
    if (coin(rng) == 0) {
        std::uniform_int_distribution<size_t> pick(0, sizeof special / sizeof special[0] - 1);
        return special[pick(rng)];
    }
    std::uniform_real_distribution<double> exponent(-6.0, 6.0);
    return (coin(rng) == 0 ? -1.0 : 1.0) * std::pow(10.0, exponent(rng));
}

// Random participants (repeats allowed), constants and concentrations.
void randomInputs(std::mt19937_64& rng, std::array<double, MAXMET>& x) {
    std::uniform_int_distribution<int> met(0, MAXMET - 1);
    for (int i = 0; i < model.nstepmet; ++i)
        model.stepmet_block[static_cast<size_t>(i)] = static_cast<int16_t>(met(rng));
    for (double& k : model.kconst_block) k = draw(rng);
    for (double& v : x) v = draw(rng);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RateBatches, GroupTheStepsOfEachBatchLawAndListTheOthersInOrder) {
    stepsOf({22, 3, 21, 22, 22, 4, 21, 22, 22, 22, 21, 1, 22, 22});
    const std::vector<int> steps = allSteps();
    RateBatches b;
    std::array<int, MAXSTEP> rest{};
    const int nrest = groupRateBatches(testEngine(), steps.data(), model.nsteps, b, rest.data());
    ASSERT_EQ(nrest, 3);
    EXPECT_EQ(rest[0], 1);
    EXPECT_EQ(rest[1], 5);
    EXPECT_EQ(rest[2], 11);
    ASSERT_EQ(b.ngroups, 2);
    const std::vector<std::vector<int>> expected = {{2, 6, 10}, {0, 3, 4, 7, 8, 9, 12, 13}};
    for (int g = 0; g < 2; ++g) {
        ASSERT_EQ(b.count[g], static_cast<int>(expected[g].size()));
        for (int i = 0; i < b.count[g]; ++i) EXPECT_EQ(b.step[b.start[g] + i], expected[g][i]) << g << " " << i;
        EXPECT_EQ(b.start[g] % BATCH_LANES, 0);
    }
    // Only the steps passed are grouped, and a law needs two of them: steps
    // 3 and 4 (code 22) form a group, step 10 (code 21) alone does not.
    const int some[] = {3, 4, 5, 10};
    ASSERT_EQ(groupRateBatches(testEngine(), some, 4, b, rest.data()), 2);
    EXPECT_EQ(rest[0], 5);
    EXPECT_EQ(rest[1], 10);
    ASSERT_EQ(b.ngroups, 1);
    EXPECT_EQ(b.count[0], 2);
    EXPECT_EQ(b.step[b.start[0]], 3);
    EXPECT_EQ(b.step[b.start[0] + 1], 4);
    // A step whose ratefn is not the law of its code is not grouped.
    ratefn[0] = builtinRate(3);
    EXPECT_EQ(groupRateBatches(testEngine(), steps.data(), model.nsteps, b, rest.data()), 4);
    EXPECT_EQ(rest[0], 0);
}

TEST(RateBatches, AvxBatchesGiveThePerStepBitsAndFlags) {
    if (!avx2Supported()) GTEST_SKIP() << "no AVX2 on this processor";
    const VectorPath before = activeVectorPath();
    ASSERT_EQ(forceVectorPath(VectorPath::avx2), 0);
    const std::vector<std::vector<int>> models = {
        {22, 3, 21, 22, 22, 4, 21, 22, 22, 22, 21, 1, 22, 22},  // vectors with and without padding
        {21, 3, 21},                                            // two steps, two padded lanes
        {22, 22, 22, 22},                                       // one whole vector
    };
    std::mt19937_64 rng(20261231);
    for (const auto& codes : models) {
        stepsOf(codes);
        const std::vector<int> steps = allSteps();
        for (int trial = 0; trial < 4000; ++trial) {
            std::array<double, MAXMET> x{};
            randomInputs(rng, x);
            RateBatches b;
            std::array<int, MAXSTEP> rest{};
            groupRateBatches(testEngine(), steps.data(), model.nsteps, b, rest.data());

            // The per-step laws of the batch laws' steps, with the flags they raise.
            std::array<double, MAXSTEP> perStep{}, batched{};
            perStep.fill(SENTINEL);
            batched.fill(SENTINEL);
            feclearexcept(FE_ALL_EXCEPT);
            for (int s = 0; s < model.nsteps; ++s)
                if (codes[s] == 21 || codes[s] == 22) perStep[s] = ratefn[s](testEngine(), x.data(), s);
            const int perStepFlags = fetestexcept(FE_ALL_EXCEPT);
            feclearexcept(FE_ALL_EXCEPT);
            evaluateRateBatches(testEngine(), x.data(), b, batched.data());
            const int batchFlags = fetestexcept(FE_ALL_EXCEPT);
            feclearexcept(FE_ALL_EXCEPT);

            for (int s = 0; s < model.nsteps; ++s)
                EXPECT_TRUE(sameBits(batched[s], perStep[s]))
                    << "code " << codes[s] << " step " << s << ": " << batched[s] << " against " << perStep[s];
            EXPECT_EQ(batchFlags, perStepFlags) << "trial " << trial;
        }
    }
    ASSERT_EQ(forceVectorPath(before), 0);
}

}  // namespace
