// Newton steady-state search on hand models: the result codes, the trace texts,
// and steady states checked by their residual and against analytic solutions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "rates/rates.h"
#include "support/handmodel.h"
#include "steadystate/newton.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

using hand::MASS;
using hand::MM;

// dA/dt = supply - drain with a constant supply and a first-order drain,
// A at position 0, the drain's product X at 1.
hand::Setup supplyAndDrain(double supply, double k, double a0) {
    hand::Setup sp;
    sp.nmetab = 2;
    sp.nint = 1;
    sp.nindep = 1;
    sp.stoi = {{1, -1}};
    sp.steps = {{MASS, -1, -1, supply, 0.0}, {MASS, 0, 1, k, 0.0}};
    sp.x0 = {a0, 0.0};
    return sp;
}

// A <-> B by two first-order steps (k1 = 1, k2 = 0.9), A + B conserved.
hand::Setup cycle(double a0, double b0) {
    hand::Setup sp;
    sp.nmetab = 2;
    sp.nint = 2;
    sp.nindep = 1;
    sp.stoi = {{-1, 1}, {1, -1}};
    sp.link = {{-1.0}};
    sp.steps = {{MASS, 0, 1, 1.0, 0.0}, {MASS, 1, 0, 0.9, 0.0}};
    sp.x0 = {a0, b0};
    return sp;
}

// Runs newton with tracing on and returns what it printed.
std::string tracedNewton(int& result) {
    model.opt_trace = 1;
    testing::internal::CaptureStdout();
    result = newton(testEngine());
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

int jacobianCount() {
    // The test laws count each derivative call; one Jacobian calls the
    // derivative of step 0 once per internal column.
    int n = 0;
    for (int k = 0; k < model.nint; k++) n += hand::derivCalls[0][k];
    return n / model.nint;
}

TEST(Newton, StartAtSteadyStateReturnsAtOnceWithoutJacobian) {
    hand::setUp(hand::branched());
    ASSERT_EQ(newton(testEngine()), 0);
    model.x = model.xss;
    hand::resetCounters();
    model.xss.fill(-1.0);
    EXPECT_EQ(newton(testEngine()), 0);
    EXPECT_EQ(hand::totalDerivCalls(), 0);
    for (int k = 0; k < model.nmetab; k++) EXPECT_EQ(model.xss[k], model.x[k]);
}

TEST(Newton, NoIndependentMetabolite) {
    hand::Setup sp = cycle(2.0, 1.0);
    sp.nint = 1;
    sp.nindep = 0;
    sp.stoi = {{1, -1}};
    sp.link = {{}};
    hand::setUp(sp);
    EXPECT_EQ(newton(testEngine()), 0);
    EXPECT_EQ(model.xss[0], 2.0);
    EXPECT_EQ(hand::totalRateCalls(), 0);
}

TEST(Newton, ZeroRowInTheJacobianIsASingularJacobian) {
    hand::Setup sp = supplyAndDrain(2.0, 0.0, 1.0);
    sp.steps[1] = {MASS, -1, 1, 1.0, 0.0};  // constant drain: no dependence on A
    hand::setUp(sp);
    int r = -1;
    std::string out = tracedNewton(r);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(out, "\nnewton() - iteration  0, ");
    EXPECT_EQ(model.x[0], 1.0);
}

double wrongSignDerivative(const KineticsContext&, double*, int, int) { return -1.0; }

TEST(Newton, StepThatNoDampingImprovesIsALocalMinimum) {
    // dA/dt = 2 - A at A = 1, with a Jacobian of the wrong sign: every damped
    // step A = 1 - 2^-k raises the residual 1 + 2^-k.
    hand::setUp(supplyAndDrain(2.0, 1.0, 1.0));
    dratefn[1][0] = wrongSignDerivative;
    int r = -1;
    std::string out = tracedNewton(r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(out, "\nnewton() - iteration  0, " + std::string(32, '.') + " local minima ");
    EXPECT_EQ(model.xss[0], 1.0 - std::ldexp(1.0, -31));
    EXPECT_EQ(model.x[0], 1.0);
    EXPECT_EQ(hand::rateCalls[1], 33);  // start point and 32 trials
}

TEST(Newton, IndependentBlockAloneConvergesSlowlyAndStopsAfterFiftyIterations) {
    // A <-> B with A + B = 3: Newton sees only d(testEngine(), dA/dt)/dA = -1, so each full
    // step takes the error e of A to -0.9 e; after 50 iterations A = A* + 0.9^50 e0.
    hand::setUp(cycle(2.0, 1.0));
    int r = -1;
    std::string out = tracedNewton(r);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(jacobianCount(), 50);
    double astar = 0.9 * 3.0 / 1.9;
    EXPECT_NEAR(model.xss[0], astar + std::pow(0.9, 50) * (2.0 - astar), 1e-13);
    EXPECT_EQ(model.xss[1], model.contotal[1] - static_cast<double>(model.conserv[1][0]) * model.xss[0]);
    EXPECT_EQ(out.substr(0, 26), "\nnewton() - iteration  0, ");
    EXPECT_EQ(out.substr(out.size() - 13), " no solution ");
    EXPECT_NE(out.find("\nnewton() - iteration 49, . re="), std::string::npos);
    EXPECT_EQ(out.find("iteration 50"), std::string::npos);
}

TEST(Newton, TraceOfAOneStepSolutionAndSilenceWithoutTrace) {
    hand::setUp(supplyAndDrain(2.0, 1.0, 1.0));
    int r = -1;
    EXPECT_EQ(tracedNewton(r), "\nnewton() - iteration  0, . re= 0.0000e+00");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(model.xss[0], 2.0);

    hand::setUp(hand::branched());
    model.opt_trace = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(newton(testEngine()), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Newton, OvershootingStepIsHalvedUntilTheResidualFalls) {
    // dA/dt = 1 - 2A/(1 + A) from A = 10: the full step (49.5) and its halves
    // 24.75 and 12.375 raise the residual 9/11; the eighth, A = 3.8125, lowers
    // it to |1 - 7.625/4.8125| = 0.58442.
    hand::Setup sp = supplyAndDrain(1.0, 0.0, 10.0);
    sp.steps[1] = {MM, 0, 1, 2.0, 0.0, 1.0, 1.0};
    sp.ssres = 1e-10;
    hand::setUp(sp);
    int r = -1;
    std::string out = tracedNewton(r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(out.substr(0, 45), "\nnewton() - iteration  0, .... re= 5.8442e-01");
    EXPECT_NEAR(model.xss[0], 1.0, 1e-10);
}

TEST(Newton, LinearChainMatchesTheAnalyticSteadyState) {
    // X0 -> A -> B -> C -> X1, first order: v0 = k0 X0 = k1 A = k2 B = k3 C.
    hand::Setup sp;
    sp.nmetab = 5;
    sp.nint = 3;
    sp.nindep = 3;
    sp.stoi = {{1, -1, 0, 0}, {0, 1, -1, 0}, {0, 0, 1, -1}};
    sp.steps = {{MASS, 3, 0, 2.0, 0.0}, {MASS, 0, 1, 0.5, 0.0}, {MASS, 1, 2, 4.0, 0.0}, {MASS, 2, 4, 0.25, 0.0}};
    sp.x0 = {1.0, 1.0, 1.0, 3.0, 0.0};
    hand::setUp(sp);
    ASSERT_EQ(newton(testEngine()), 0);
    double j = 2.0 * 3.0;
    EXPECT_NEAR(model.xss[0], j / 0.5, 1e-12);
    EXPECT_NEAR(model.xss[1], j / 4.0, 1e-12);
    EXPECT_NEAR(model.xss[2], j / 0.25, 1e-12);
}

TEST(Newton, SteadyStatesHaveResidualsBelowTheResolution) {
    struct Case {
        const char* name;
        hand::Setup setup;
    };
    Case cases[] = {{"branched", hand::branched()}, {"conserved", hand::conserved()}};
    for (Case& c : cases) {
        c.setup.ssres = 1e-10;
        hand::setUp(c.setup);
        Vector45d x = model.x;
        ASSERT_EQ(newton(testEngine()), 0) << c.name;
        EXPECT_TRUE(hand::residualWithinResolution()) << c.name;
        for (int k = 0; k < model.nmetab; k++) EXPECT_EQ(model.x[k], x[k]) << c.name;
        for (int k = model.nint; k < model.nmetab; k++) EXPECT_EQ(model.xss[k], x[k]) << c.name;
        for (int i = model.nindep; i < model.nint; i++) {
            double sum = 0.0;
            for (int k = 0; k < model.nindep; k++) sum += static_cast<double>(model.conserv[i][k]) * model.xss[k];
            EXPECT_EQ(model.xss[i], model.contotal[i] - sum) << c.name;
        }
    }
}

}  // namespace
