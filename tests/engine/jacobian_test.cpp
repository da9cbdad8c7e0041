// The Jacobian of the internal metabolites at given concentrations, as the
// Newton search computes it.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "batch/simfixture.h"
#include "engine/core.h"

using namespace enzolt;

TEST(InternalJacobian, IsTheDerivativeOfTheMassBalancesAtTheGivenPoint) {
    // dA/dt = 1 - V A / (Km + A) with Km = 1, V = 2: d/dA = -V Km / (Km + A)^2.
    SimFixture f;
    f.removalType = 21;
    f.removalConstants = "1.0 2.0";
    std::unique_ptr<Engine> e = newEngine();
    ASSERT_EQ(startEngine(*e), 0);
    LoadDiagnostic diag;
    ASSERT_EQ(loadModelText(*e, f.text(), diag), 0) << diag.item;
    std::vector<double> jac;
    for (const auto& [a, expected] : {std::pair{1.0, -0.5}, std::pair{3.0, -0.125}, std::pair{0.0, -2.0}}) {
        internalJacobian(*e, {a, 0.0}, jac);
        EXPECT_EQ(jac, std::vector<double>{expected}) << "A = " << a;
    }
}
