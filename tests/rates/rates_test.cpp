// Rates, mass balances and Jacobian on hand models: the integrator form against
// the plain form, the conservation rows, call counts, and the Jacobian against
// finite differences of the balances.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "rates/rates.h"
#include "kinetics/binding.h"
#include "support/handmodel.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

constexpr double SENTINEL = -777.0;

// The conserved model plus a step "leak" (A -> X2, rate in A) that appears
// only in the row of the dependent metabolite A, so it must never be evaluated
// and A's derivative must not follow its stoichiometry row.
hand::Setup withLeak() {
    hand::Setup sp = hand::conserved();
    for (auto& row : sp.stoi) row.push_back(0);
    sp.stoi[2][5] = -1;
    sp.steps.push_back({hand::MASS, 2, 5, 0.3, 0.0});
    return sp;
}

// Per-coefficient balances: one rate call per non-zero coefficient of the
// independent rows, dependent rows from the conservation relationships.
void referenceBalances(double* x, double* out) {
    for (int i = 0; i < model.nindep; i++) {
        double sum = 0.0;
        for (int s = 0; s < model.nsteps; s++)
            if (model.stoi[i][s] != 0) sum += model.stoi[i][s] * ratefn[s](testEngine(), x, s);
        out[i] = sum;
    }
    for (int i = model.nindep; i < model.nint; i++) {
        double sum = 0.0;
        for (int j = 0; j < model.nindep; j++) sum -= static_cast<double>(model.conserv[i][j]) * out[j];
        out[i] = sum;
    }
}

// Per-coefficient Jacobian in the same way.
void referenceJacobian(double* x, Matrix45d& jac) {
    for (int i = 0; i < model.nint; i++)
        for (int k = 0; k < model.nint; k++) jac[i][k] = 0.0;
    for (int i = 0; i < model.nindep; i++)
        for (int s = 0; s < model.nsteps; s++)
            if (model.stoi[i][s] != 0)
                for (int k = 0; k < model.nint; k++)
                    jac[i][k] += model.stoi[i][s] * dratefn[s][k](testEngine(), x, s, k);
    for (int i = model.nindep; i < model.nint; i++)
        for (int k = 0; k < model.nint; k++) {
            double sum = 0.0;
            for (int j = 0; j < model.nindep; j++) sum -= static_cast<double>(model.conserv[i][j]) * jac[j][k];
            jac[i][k] = sum;
        }
}

class Rates : public ::testing::Test {
  protected:
    void SetUp() override {
        hand::setUp(withLeak());
        model.x = {0.7, 1.3, 2.1, 1.9, 0.4, 0.2};
    }
};

TEST_F(Rates, IntegratorFormGivesTheNumbersOfTheMassBalances) {
    computeMassBalances(testEngine(), model.x.data());
    Vector45d dxdt = model.dxdt;

    std::array<double, MAXMET + 1> y{}, ydot{};
    y[0] = SENTINEL;
    for (int k = 0; k < model.nmetab; k++) y[k + 1] = model.x[k];
    ydot.fill(SENTINEL);
    model.dxdt.fill(SENTINEL);
    integratorRhs(model.nint, 0.0, y.data(), ydot.data(), static_cast<RatesContext*>(&testEngine()));

    EXPECT_EQ(ydot[0], SENTINEL);
    for (int i = 0; i < model.nint; i++) EXPECT_EQ(ydot[i + 1], dxdt[i]) << i;
    for (int k = model.nint; k < MAXMET; k++) EXPECT_EQ(ydot[k + 1], SENTINEL) << k;
    for (double d : model.dxdt) EXPECT_EQ(d, SENTINEL);
}

TEST_F(Rates, MassBalancesEqualThePerCoefficientSumsWithOneRateCallPerStep) {
    Vector45d ref{};
    referenceBalances(model.x.data(), ref.data());
    hand::resetCounters();

    model.dxdt.fill(SENTINEL);
    computeMassBalances(testEngine(), model.x.data());
    for (int i = 0; i < model.nint; i++) EXPECT_EQ(model.dxdt[i], ref[i]) << i;
    for (int k = model.nint; k < MAXMET; k++) EXPECT_EQ(model.dxdt[k], SENTINEL) << k;

    // Every step with a coefficient in rows B or S once; the leak (only in the
    // dependent row of A) never.
    std::array<int, 6> expected = {1, 1, 1, 1, 1, 0};
    for (int s = 0; s < 6; s++) EXPECT_EQ(hand::rateCalls[s], expected[s]) << s;
    computeMassBalances(testEngine(), model.x.data());
    computeMassBalances(testEngine(), model.x.data());
    for (int s = 0; s < 6; s++) EXPECT_EQ(hand::rateCalls[s], 3 * expected[s]) << s;
}

TEST_F(Rates, DependentDerivativeFollowsTheConservationRelationship) {
    computeMassBalances(testEngine(), model.x.data());
    // A + B conserved: dA/dt = -dB/dt, although A's own row (with the leak)
    // would give a different sum.
    EXPECT_EQ(model.dxdt[2], 0.0 - model.dxdt[0]);
    double fromRow = 0.0;
    for (int s = 0; s < model.nsteps; s++) fromRow += model.stoi[2][s] * hand::lawRate(hand::laws[s], model.x.data());
    EXPECT_GT(std::fabs(fromRow - model.dxdt[2]), 0.1);
}

TEST_F(Rates, ChangedStoichiometryWithTheSameCountsIsFollowedAfterRebinding) {
    computeMassBalances(testEngine(), model.x.data());
    model.stoi[1][4] = 0;  // drain no longer takes S
    model.stoi[1][5] = 2;  // the leak now produces two S
    bindRateIndex(testEngine());
    Vector45d ref{};
    referenceBalances(model.x.data(), ref.data());
    hand::resetCounters();
    computeMassBalances(testEngine(), model.x.data());
    for (int i = 0; i < model.nint; i++) EXPECT_EQ(model.dxdt[i], ref[i]) << i;
    EXPECT_EQ(hand::rateCalls[4], 0);
    EXPECT_EQ(hand::rateCalls[5], 1);
}

TEST_F(Rates, ExternalConcentrationsAreReadButGetNoDerivative) {
    computeMassBalances(testEngine(), model.x.data());
    double before = model.dxdt[1];
    model.dxdt[3] = model.dxdt[4] = model.dxdt[5] = SENTINEL;
    model.x[3] = 5.0;  // X0 feeds S
    computeMassBalances(testEngine(), model.x.data());
    EXPECT_GT(model.dxdt[1], before);
    EXPECT_EQ(model.dxdt[3], SENTINEL);
    EXPECT_EQ(model.dxdt[4], SENTINEL);
    EXPECT_EQ(model.dxdt[5], SENTINEL);
}

TEST_F(Rates, FluxesCallEachRateLawOnce) {
    model.flux.fill(SENTINEL);
    computeFluxes(testEngine(), model.x.data());
    for (int s = 0; s < model.nsteps; s++) {
        EXPECT_EQ(model.flux[s], hand::lawRate(hand::laws[s], model.x.data())) << s;
        EXPECT_EQ(hand::rateCalls[s], 1) << s;
    }
    EXPECT_EQ(model.flux[model.nsteps], SENTINEL);
}

TEST_F(Rates, NoIndependentMetaboliteCallsNoRateLaw) {
    model.nindep = 0;
    bindRateIndex(testEngine());
    model.dxdt.fill(SENTINEL);
    computeMassBalances(testEngine(), model.x.data());
    for (int i = 0; i < model.nint; i++) EXPECT_EQ(model.dxdt[i], 0.0) << i;
    EXPECT_EQ(model.dxdt[model.nint], SENTINEL);
    for (auto& row : model.jac) row.fill(SENTINEL);
    computeJacobian(testEngine(), model.x.data());
    for (int i = 0; i < model.nint; i++)
        for (int k = 0; k < model.nint; k++) EXPECT_EQ(model.jac[i][k], 0.0);
    EXPECT_EQ(hand::totalRateCalls(), 0);
    EXPECT_EQ(hand::totalDerivCalls(), 0);
}

TEST_F(Rates, JacobianEqualsThePerCoefficientSumsWithOneCallPerDerivative) {
    Matrix45d ref{};
    referenceJacobian(model.x.data(), ref);
    hand::resetCounters();

    for (auto& row : model.jac) row.fill(SENTINEL);
    computeJacobian(testEngine(), model.x.data());
    for (int i = 0; i < MAXMET; i++)
        for (int k = 0; k < MAXMET; k++) {
            if (i < model.nint && k < model.nint)
                EXPECT_EQ(model.jac[i][k], ref[i][k]) << i << "," << k;
            else
                EXPECT_EQ(model.jac[i][k], SENTINEL) << i << "," << k;
        }
    for (int s = 0; s < model.nsteps; s++)
        for (int k = 0; k < MAXMET; k++)
            EXPECT_EQ(hand::derivCalls[s][k], s < 5 && k < model.nint ? 1 : 0) << s << "," << k;
    EXPECT_EQ(hand::totalRateCalls(), 0);
}

double infiniteDerivative(const KineticsContext&, double*, int, int) { return INFINITY; }

double negativeDerivative(const KineticsContext&, double*, int, int) { return -2.5; }

// Columns bound to zeroDerivative are neither called nor summed: the entries
// keep the bits of the per-coefficient sums (no -0.0 where those have +0.0),
// next to an infinite and a negative derivative in other columns.
TEST_F(Rates, JacobianPassesOverZeroDerivativeColumns) {
    for (int s = 0; s < model.nsteps; s++)
        for (int k = 0; k < MAXMET; k++) {
            const hand::Law& l = hand::laws[s];
            dratefn[s][k] = k == l.sub || k == l.prod ? &hand::deriv : &zeroDerivative;
        }
    dratefn[1][2] = &infiniteDerivative;  // discharge, column A
    dratefn[3][0] = &negativeDerivative;  // use, column B
    Matrix45d ref{};
    referenceJacobian(model.x.data(), ref);
    hand::resetCounters();

    computeJacobian(testEngine(), model.x.data());
    for (int i = 0; i < model.nint; i++)
        for (int k = 0; k < model.nint; k++)
            EXPECT_EQ(std::memcmp(&model.jac[i][k], &ref[i][k], sizeof(double)), 0)
                << i << "," << k << ": " << model.jac[i][k] << " against " << ref[i][k];
    EXPECT_EQ(model.jac[0][2], -INFINITY);  // B row: discharge with coefficient -1
    for (int s = 0; s < model.nsteps; s++)
        for (int k = 0; k < MAXMET; k++) {
            bool called = s < 5 && k < model.nint && dratefn[s][k] == &hand::deriv;
            EXPECT_EQ(hand::derivCalls[s][k], called ? 1 : 0) << s << "," << k;
        }
}

TEST_F(Rates, JacobianMatchesFiniteDifferencesOfTheBalances) {
    computeJacobian(testEngine(), model.x.data());
    Matrix45d jac = model.jac;
    for (int k = 0; k < model.nint; k++) {
        double h = 1e-6 * model.x[k];
        Vector45d xp = model.x, xm = model.x;
        xp[k] += h;
        xm[k] -= h;
        computeMassBalances(testEngine(), xp.data());
        Vector45d fp = model.dxdt;
        computeMassBalances(testEngine(), xm.data());
        for (int i = 0; i < model.nint; i++) {
            double fd = (fp[i] - model.dxdt[i]) / (xp[k] - xm[k]);
            EXPECT_NEAR(jac[i][k], fd, 1e-8 + 1e-7 * std::fabs(fd)) << i << "," << k;
        }
    }
    // Dependent row: minus the conservation-weighted independent rows.
    for (int k = 0; k < model.nint; k++) EXPECT_EQ(jac[2][k], 0.0 - jac[0][k]);
}

TEST_F(Rates, ClearJacobianTouchesOnlyTheInternalBlock) {
    for (auto& row : model.jac) row.fill(SENTINEL);
    clearJacobian(testEngine());
    for (int i = 0; i < MAXMET; i++)
        for (int k = 0; k < MAXMET; k++) EXPECT_EQ(model.jac[i][k], i < model.nint && k < model.nint ? 0.0 : SENTINEL);
}

}  // namespace
