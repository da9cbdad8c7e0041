// A steady state that Newton misses from the start point and finds after the
// integration towards the steady state (end time 1e10), through the real
// executable. A <-> B (k1 = 1, k2 = 0.9) with A + B = 3 conserved: the search
// uses only the independent block of the Jacobian (-k1 instead of the true
// -(k1 + k2)), so each iteration shrinks the error by 0.9 only and 50 are not
// enough from A = 10 ssres; after the integration the second search starts
// within ssres and converges.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/testengine.h"

namespace {

const char* const MODEL =
    "version 2.05\n"
    "Fall-back to the integration towards the steady state\n"
    "1 2\n"
    "-1\n"
    "1\n"
    "4 0 isomerase\n"
    "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0\n"
    "1 A\n"
    "1 B\n"
    "isomerase 1.0 0.9\n"
    "3.0\n"
    "0.0\n"
    "mM s\n"
    "0 0 10 10.0 1e-6 1e-12 1e-9 12 5 1\n"
    "1 0 0 0 0 0 0\n"
    "1 0 24 2 0 1 3 0 0\n"
    "fallback.dat\n"
    "2 A\n"
    "3 B\n"
    "12 tend\n"
    "0 0 0 0 0\n";

}  // namespace

TEST(SteadyStateFallback, NewtonMissesThenFindsItAfterTheIntegration) {
    TempDir dir;
    writeFile(dir.file("fallback.sim"), MODEL);
    writeFile(dir.file("list"), "fallback\n");
    const ProcessResult r = runEnzolt({"list"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string report = readFile(dir.file("fallback.txt"));
    // every rate vanishes there: the steady state is an equilibrium
    EXPECT_NE(report.find("\nEQUILIBRIUM SOLUTION\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("NO STEADY-STATE"), std::string::npos);
    std::istringstream data(readFile(dir.file("fallback.dat")));
    double a = 0, b = 0, tend = 0;
    ASSERT_TRUE(data >> a >> b >> tend);
    const double expected = 0.9 * 3.0 / 1.9;  // k2 T / (k1 + k2)
    EXPECT_NEAR(a, expected, 1e-8);
    EXPECT_NEAR(a + b, 3.0, 1e-12);
    EXPECT_EQ(tend, 1e10);  // the fall-back leaves the end time at 1e10
}

// The trace shows the first search ending after 50 iterations, then the
// integration towards the steady state; the second search starts within
// ssres and needs no iteration.
TEST(SteadyStateFallback, FirstSearchEndsWithoutASolution) {
    TempDir dir;
    std::string traced = MODEL;
    traced.replace(traced.find("0 0 10 10.0"), 11, "1 0 10 10.0");
    writeFile(dir.file("fallback.sim"), traced);
    writeFile(dir.file("list"), "fallback\n");
    const ProcessResult r = runEnzolt({"list"}, dir.path());
    ASSERT_EQ(r.status, 0);
    const size_t miss = r.out.find(" no solution ");
    ASSERT_NE(miss, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nnewton() - iteration 49, "), std::string::npos);
    EXPECT_EQ(r.out.find("\nnewton() - iteration 50, "), std::string::npos);
    const size_t integration = r.out.find(" gear , ", miss);
    EXPECT_NE(integration, std::string::npos);
    EXPECT_EQ(r.out.find("newton() - iteration", miss), std::string::npos);
    EXPECT_NE(r.out.find("\n\n  - ss solution in ", integration), std::string::npos);
}
