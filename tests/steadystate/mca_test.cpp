// Control analysis on hand models: transition times, elasticities, the zero-row
// Dxv, scaling and the equilibrium test.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "rates/rates.h"
#include "support/handmodel.h"
#include "steadystate/mca.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

using hand::MASS;
using hand::MM;

constexpr double SENTINEL = -777.0;

TEST(Mca, TransitionTimes) {
    // A: made by s0 (2) and s5 (-1, counted by magnitude), used by s1.
    // B: made only by s2 at rate 0, so the consuming s3 counts.
    // C, D: only s4 at rate 0; C did not move, D did. X external.
    hand::Setup sp;
    sp.nmetab = 5;
    sp.nint = 4;
    sp.nindep = 4;
    sp.stoi = {{1, -1, 0, 0, 0, 1}, {0, 0, 1, -1, 0, 0}, {0, 0, 0, 0, -1, 0}, {0, 0, 0, 0, 1, 0}};
    sp.steps = {{MASS, -1, -1, 2.0, 0.0}, {MASS, 0, 4, 1.0, 0.0}, {MASS, -1, -1, 0.0, 0.0},
                {MASS, 1, 4, 0.5, 0.0},   {MASS, 2, 3, 0.0, 0.0}, {MASS, -1, -1, -1.0, 0.0}};
    sp.x0 = {1.0, 1.0, 1.0, 1.0, 1.0};
    hand::setUp(sp);
    model.xss = {1.5, 3.0, 1.0, 2.0, 1.0};
    model.tt.fill(SENTINEL);
    computeTransitionTimes(testEngine());
    EXPECT_EQ(model.tt[0], 1.5 / 3.0);
    EXPECT_EQ(model.tt[1], 3.0 / 1.5);
    EXPECT_EQ(model.tt[2], 0.0);
    EXPECT_EQ(model.tt[3], 1e308);
    EXPECT_EQ(model.tt[4], 0.0);
    EXPECT_EQ(model.tt[5], SENTINEL);
}

TEST(Mca, ElasticitiesOfExternalMetabolitesAreZero) {
    hand::setUp(hand::branched());
    model.xss = {0.8, 1.7, 2.0, 0.0, 0.0};
    computeElasticities(testEngine());
    for (int s = 0; s < model.nsteps; s++)
        for (int m = 0; m < model.nmetab; m++) {
            double expected = m < model.nint ? hand::deriv(testEngine(), model.xss.data(), s, m) : 0.0;
            EXPECT_EQ(model.elast[s][m], expected) << s << "," << m;
        }
    // The supply does depend on X0 (position 2), yet its elasticity is 0.
    EXPECT_NE(hand::deriv(testEngine(), model.xss.data(), 0, 2), 0.0);
}

TEST(Mca, ZeroRowInDxvIsReportedAndLeavesTheCoefficients) {
    // Constant supply and constant drain: no elasticity, Dxv = [0].
    hand::Setup sp;
    sp.nmetab = 2;
    sp.nint = 1;
    sp.nindep = 1;
    sp.stoi = {{1, -1}};
    sp.steps = {{MASS, -1, -1, 2.0, 0.0}, {MASS, -1, 1, 2.0, 0.0}};
    sp.x0 = {1.0, 0.0};
    hand::setUp(sp);
    model.xss = model.x;
    computeElasticities(testEngine());
    for (auto& row : model.ccc) row.fill(SENTINEL);
    testing::internal::CaptureStdout();
    EXPECT_EQ(computeConcentrationControl(testEngine()), 1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  * non-invertible Dxv\n");
    for (auto& row : model.ccc)
        for (double c : row) EXPECT_EQ(c, SENTINEL);
}

TEST(Mca, ExternalRowsOfTheConcentrationControlAreZero) {
    hand::setUp(hand::branched());
    for (auto& row : model.ccc) row.fill(SENTINEL);
    hand::analyseSteadyState();
    for (int m = model.nint; m < model.nmetab; m++)
        for (int j = 0; j < model.nsteps; j++) EXPECT_EQ(model.ccc[m][j], 0.0) << m << "," << j;
}

TEST(Mca, ScalingAndItsUndefinedEntries) {
    hand::setUp(hand::branched());
    model.ssres = 1e-6;
    model.flux = {2.0, 0.0, -4.0, 5e-7};
    model.xss = {0.5, 1e-7, 2.0, 0.0, 0.0};
    for (int s = 0; s < 4; s++)
        for (int m = 0; m < 5; m++) model.elast[s][m] = 1.0 + s + 10.0 * m;
    for (int m = 0; m < 5; m++)
        for (int j = 0; j < 4; j++) model.ccc[m][j] = 3.0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) model.fcc[i][j] = 0.5;
    scaleControlAnalysis(testEngine());

    const double U = SCALE_UNDEFINED;
    EXPECT_EQ(U, static_cast<double>(std::numeric_limits<float>::max()));
    // Elasticities: rows of steps whose |flux| < ssres (1 and 3) undefined.
    EXPECT_EQ(model.elast[0][0], 1.0 * 0.5 / 2.0);
    EXPECT_EQ(model.elast[0][2], 21.0 * 2.0 / 2.0);
    EXPECT_EQ(model.elast[2][0], 3.0 * 0.5 / -4.0);
    EXPECT_EQ(model.elast[2][3], 0.0);
    for (int m = 0; m < 5; m++) {
        EXPECT_EQ(model.elast[1][m], U);
        EXPECT_EQ(model.elast[3][m], U);
    }
    // Concentration control: rows of |x| < ssres (1, 3, 4) undefined.
    EXPECT_EQ(model.ccc[0][0], 3.0 * 2.0 / 0.5);
    EXPECT_EQ(model.ccc[0][1], 0.0);
    EXPECT_EQ(model.ccc[2][2], 3.0 * -4.0 / 2.0);
    for (int m : {1, 3, 4})
        for (int j = 0; j < 4; j++) EXPECT_EQ(model.ccc[m][j], U);
    // Flux control: defined only between steps 0 and 2.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            bool defined = (i == 0 || i == 2) && (j == 0 || j == 2);
            double expected = defined ? 0.5 * model.flux[j] / model.flux[i] : U;
            EXPECT_EQ(model.fcc[i][j], expected) << i << "," << j;
        }
}

TEST(Mca, Equilibrium) {
    struct Case {
        double r0, r1;
        int expected;
    };
    // ssres 1e-6; a rate counts only when it exceeds ssres (negatives never).
    Case cases[] = {{0.0, 0.0, 1}, {1e-6, -5.0, 1}, {2e-6, 0.0, 0}, {-3.0, 1.0, 0}};
    for (const Case& c : cases) {
        hand::Setup sp;
        sp.nmetab = 2;
        sp.nint = 1;
        sp.nindep = 1;
        sp.stoi = {{1, -1}};
        sp.steps = {{MASS, -1, -1, c.r0, 0.0}, {MASS, -1, 1, c.r1, 0.0}};
        sp.x0 = {1.0, 0.0};
        sp.ssres = 1e-6;
        hand::setUp(sp);
        model.xss = model.x;
        EXPECT_EQ(isEquilibrium(testEngine()), c.expected) << c.r0 << " " << c.r1;
        // A rate that raises the maximum is evaluated a second time.
        EXPECT_EQ(hand::rateCalls[0], c.r0 > 0.0 ? 2 : 1);
        EXPECT_EQ(hand::rateCalls[1], c.r1 > std::max(c.r0, 0.0) ? 2 : 1);
    }
}

}  // namespace
