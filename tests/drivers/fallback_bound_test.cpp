// The total step bound of the integration towards a steady state: it stops
// after exactly the bound's number of steps with the "istate = -1" message,
// a model that needs no more than the bound is not touched, and the program
// reports no steady state for the switch-like and oscillating models that
// would otherwise integrate for minutes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "drivers/dynamic.h"
#include "lsoda/lsoda.h"
#include "model/model.h"
#include "support/simtext.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

const std::string stopped = "\n  * int_to_ss() - fatal error: istate = -1\n";

// The bound for the lifetime of the object.
struct StepBound {
    explicit StepBound(long n) : saved(fallbackStepLimit) { fallbackStepLimit = n; }
    ~StepBound() { fallbackStepLimit = saved; }
    long saved;
};

// Loads the model at path, runs its time course and then the integration
// towards the steady state (to 1e10, as the run does after a failed search);
// returns int_to_ss's result, its console text in out.
int timeCourseThenFallback(const std::string& path, std::string& out) {
    TempDir dir;
    EXPECT_EQ(simtext::load(path, dir.file("m.dyn")), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(dynamic(testEngine()), 0);
    model.tend = 1e10;
    const int r = int_to_ss(testEngine());
    std::fflush(stdout);
    out = ::testing::internal::GetCapturedStdout();
    return r;
}

TEST(FallbackStepBound, StopsAfterExactlyTheBound) {
    struct Case {
        const char* model;
        long bound;
    } cases[] = {
        {"hill4096.sim", DEFAULT_FALLBACK_STEPS},
        {"hill4096.sim", 2500},
        {"goodwin.sim", DEFAULT_FALLBACK_STEPS},
        {"goodwin.sim", 777},
    };
    for (const Case& c : cases) {
        const StepBound bound(c.bound);
        std::string out;
        const int r = timeCourseThenFallback(sourcePath(std::string("tests/drivers/data/") + c.model), out);
        EXPECT_EQ(r, 5) << c.model << " " << c.bound;
        EXPECT_EQ(integ.nst, c.bound) << c.model;
        EXPECT_EQ(out, stopped) << c.model;
    }
}

TEST(FallbackStepBound, AModelThatNeedsTheBoundReachesItsSteadyState) {
    // The two-step model from its start concentration: K steps unbounded;
    // the same with a bound of K, and a bound of K - 1 stops one step short.
    simtext::Sim sim;
    sim.optionsA = "0 0 10 10.0 1e-6 1e-12 1e-9 12 5 1";
    TempDir dir;
    writeFile(dir.file("m.sim"), sim.text());
    auto run = [&](long n, Vector45d& x, std::string& out) {
        const StepBound bound(n);
        EXPECT_EQ(simtext::load(dir.file("m.sim"), dir.file("m.dyn")), 0);
        model.tend = 1e10;
        ::testing::internal::CaptureStdout();
        const int r = int_to_ss(testEngine());
        out = ::testing::internal::GetCapturedStdout();
        x = model.x;
        return r;
    };
    Vector45d free{}, exact{}, shortOf{};
    std::string out;
    ASSERT_EQ(run(0, free, out), 0);
    const long needed = integ.nst;
    ASSERT_GT(needed, 10);
    EXPECT_EQ(run(needed, exact, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(integ.nst, needed);
    for (int k = 0; k < model.nint; ++k) EXPECT_EQ(exact[k], free[k]) << k;  // bit for bit
    EXPECT_EQ(run(needed - 1, shortOf, out), 5);
    EXPECT_EQ(integ.nst, needed - 1);
    EXPECT_EQ(out, stopped);
}

TEST(FallbackStepBound, ProgramReportsNoSteadyStateAndTakesTheOption) {
    for (const char* bound : {"", "3000"}) {
        TempDir dir;
        writeFile(dir.file("hill.sim"), readFile(sourcePath("tests/drivers/data/hill4096.sim")));
        const ProcessResult r = *bound ? runEnzolt({"--fallback-steps", bound, "hill.sim"}, dir.path())
                                       : runEnzolt({"hill.sim"}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("\n  - ss solution " + stopped + "in "), std::string::npos) << r.out;
        const std::string report = readFile(dir.file("hill.txt"));
        EXPECT_NE(report.find("\n**** NO STEADY-STATE! ****\n\nstuck in local minimum after 1e+10 s\n"),
                  std::string::npos)
            << report;
    }
}

}  // namespace
