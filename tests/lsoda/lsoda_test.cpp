// The integrator's interface: argument checks and their messages, the
// failure returns, the state kept between calls and its counters, the
// storage lifetime, and the switch reports and per-step trace (the latter
// two against the values the Fortran LSODA reports, fixtures of
// tools/reference/lsoda_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lsoda/lsoda.h"
#include "tests/lsoda/lsoda_problems.h"
#include "lsoda/lsoda_state.h"
#include "support/testsupport.h"

using namespace enzolt;

namespace {

// One integrator call; the defaults are a Robertson problem as the
// program's drivers set it up (itol 1, itask 1, iopt 1, jt 2).
struct Call {
    ProblemRhs f = robertsonRhs;
    int neq = 3;
    double tout = 1.0;
    int itol = 1;
    std::vector<double> rtol = std::vector<double>(4, 1e-4);
    std::vector<double> atol = std::vector<double>(4, 1e-6);
    int itask = 1;
    int istate = 1;
    int iopt = 1, jt = 2, ml = 0, mu = 0, ixpr = 0, mxstep = 1000, mxhnil = 0;
    int mxordn = 12, mxords = 5;
    double tcrit = 0.0, h0 = 0.0, hmax = 0.0, hmin = 0.0;
};

// The problem state handed from call to call.
struct Problem {
    std::vector<double> y = {0.0, 1.0, 0.0, 0.0, 0.0};
    double t = 0.0;
};

int run(Problem& p, Call c) {
    lsoda(testIntegrator(), c.f, c.neq, p.y.data(), &p.t, c.tout, c.itol, c.rtol.data(), c.atol.data(), c.itask,
          &c.istate, c.iopt, c.jt, c.ml, c.mu, c.ixpr, c.mxstep, c.mxhnil, c.mxordn, c.mxords, c.tcrit, c.h0, c.hmax,
          c.hmin);
    return c.istate;
}

// Runs the call with tracing on and returns what it printed.
std::string printed(Problem& p, const Call& c, int& istate) {
    setIntegratorTrace(testIntegrator(), 1);
    testing::internal::CaptureStdout();
    istate = run(p, c);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A successful start to t = 1: resets the illegal-input counter.
void startedProblem(Problem& p) {
    setIntegratorTrace(testIntegrator(), 0);
    p = Problem();
    ASSERT_EQ(run(p, Call()), 2);
}

class LsodaInterface : public ::testing::Test {
  protected:
    void SetUp() override { startedProblem(p); }
    void TearDown() override {
        releaseIntegratorStorage(testIntegrator());
        setIntegratorTrace(testIntegrator(), 1);
    }
    Problem p;
};

struct CheckCase {
    const char* name;
    std::function<void(Problem&)> setup;  // silent calls before the checked one
    std::function<void(Call&)> change;    // the checked call
    int istate;
    const char* text;  // exact output with tracing on
};

void fresh(Problem& p) { p = Problem(); }

void failedStart(Problem& p) {
    p = Problem();
    Call c;
    c.rtol[1] = -1.0;
    run(p, c);
}

std::vector<CheckCase> checkCases() {
    return {
        {"istate 0", fresh, [](Call& c) { c.istate = 0; }, 0, "\nlsoda -- illegal istate = 0"},
        {"istate 4", startedProblem, [](Call& c) { c.istate = 4; }, 4, "\nlsoda -- illegal istate = 4"},
        {"itask 6", fresh, [](Call& c) { c.itask = 6; }, 1, "\nlsoda -- illegal itask = 6"},
        {"istate 2 first", failedStart, [](Call& c) { c.istate = 2; }, 2,
         "\nlsoda -- istate > 1 but lsoda not initialized"},
        {"istate 3 first", failedStart, [](Call& c) { c.istate = 3; }, 3,
         "\nlsoda -- istate > 1 but lsoda not initialized"},
        {"neq 0", fresh, [](Call& c) { c.neq = 0; }, 1, "\nlsoda -- neq = 0 is less than 1"},
        {"neq grows", startedProblem,
         [](Call& c) {
             c.istate = 3;
             c.neq = 4;
             c.tout = 2.0;
         },
         3, "\nlsoda -- istate = 3 and neq increased"},
        {"itol 5", fresh, [](Call& c) { c.itol = 5; }, 1, "\nlsoda -- itol = 5 illegal"},
        {"iopt 2", fresh, [](Call& c) { c.iopt = 2; }, 1, "\nlsoda -- iopt = 2 illegal"},
        {"jt 3", fresh, [](Call& c) { c.jt = 3; }, 1, "\nlsoda -- jt = 3 illegal"},
        {"jt 6", fresh, [](Call& c) { c.jt = 6; }, 1, "\nlsoda -- jt = 6 illegal"},
        {"ml", fresh,
         [](Call& c) {
             c.jt = 4;
             c.ml = 3;
         },
         1, "\nlsoda -- _ml = 3 not between 1 and neq"},
        {"mu", fresh,
         [](Call& c) {
             c.jt = 5;
             c.mu = -1;
         },
         1, "\nlsoda -- mu = -1 not between 1 and neq"},
        {"ixpr 3", fresh, [](Call& c) { c.ixpr = 3; }, 1, "\nlsoda -- ixpr = 3 is illegal"},
        {"mxstep", fresh, [](Call& c) { c.mxstep = -1; }, 1, "\nlsoda -- mxstep < 0"},
        {"mxhnil", fresh, [](Call& c) { c.mxhnil = -1; }, 1, "\nlsoda -- mxhnil < 0"},
        {"mxordn", fresh, [](Call& c) { c.mxordn = -1; }, 1, "\nlsoda -- mxordn = -1 is less than 0"},
        {"mxords", fresh, [](Call& c) { c.mxords = -2; }, 1, "\nlsoda -- mxords = -2 is less than 0"},
        {"h0 backwards", fresh, [](Call& c) { c.h0 = -0.5; }, 1,
         "\nlsoda -- tout = 1 behind t = 0\n         integration direction is given by -0.5"},
        {"hmax", fresh, [](Call& c) { c.hmax = -1.0; }, 1, "\nlsoda -- hmax < 0."},
        {"hmin", fresh, [](Call& c) { c.hmin = -1.0; }, 1, "\nlsoda -- hmin < 0."},
        {"memory",
         [](Problem& p) {
             fresh(p);
             lsodaFailAllocationAt(testIntegrator(), 3);
         },
         [](Call&) {}, 1, "\nlsoda -- insufficient memory for your problem"},
        {"rtol", fresh, [](Call& c) { c.rtol[1] = -0.001; }, 1, "\nlsoda -- rtol = -0.001 is less than 0."},
        {"atol", fresh, [](Call& c) { c.atol[1] = -1.0; }, 1, "\nlsoda -- atol = -1 is less than 0."},
        {"vector atol", fresh,
         [](Call& c) {
             c.itol = 2;
             c.atol[3] = -2.0;
         },
         1, "\nlsoda -- atol = -2 is less than 0."},
        {"rtol on istate 3", startedProblem,
         [](Call& c) {
             c.istate = 3;
             c.tout = 2.0;
             c.rtol[1] = -1.0;
         },
         3, "\nlsoda -- rtol = -1 is less than 0."},
        {"tcrit behind tout", fresh,
         [](Call& c) {
             c.itask = 4;
             c.tcrit = 0.5;
         },
         1, "\nlsoda -- itask = 4 or 5 and tcrit behind tout"},
        {"zero weight", fresh,
         [](Call& c) {
             c.rtol[1] = 0.0;
             c.atol[1] = 0.0;
         },
         1, "\nlsoda -- ewt[1] = 0 <= 0."},
        {"tout too close",
         [](Problem& p) {
             fresh(p);
             p.t = 1.0;
         },
         [](Call& c) { c.tout = 1.0 + 2.220446049250313e-16; }, 1,
         "\nlsoda -- tout too close to t to start integration\n "},
        {"tout behind the last step", startedProblem,
         [](Call& c) {
             c.istate = 2;
             c.tout = 0.0;
         },
         2,
         "\nintdy -- t = 0 illegal\n         t not in interval tcur - hu to tcur"
         "\nlsoda -- trouble from intdy, itask = 1, tout = 0"},
        {"itask 3 behind", startedProblem,
         [](Call& c) {
             c.istate = 2;
             c.itask = 3;
             c.tout = 0.0;
         },
         2, "\nlsoda -- itask = 3 and tout behind tcur - hu"},
        {"tcrit behind tcur", startedProblem,
         [](Call& c) {
             c.istate = 2;
             c.itask = 5;
             c.tcrit = 0.5;
         },
         2, "\nlsoda -- itask = 4 or 5 and tcrit behind tcur"},
        {"tcrit behind tout later", startedProblem,
         [](Call& c) {
             c.istate = 2;
             c.itask = 4;
             c.tout = 3.0;
             c.tcrit = 2.0;
         },
         2, "\nlsoda -- itask = 4 or 5 and tcrit behind tout"},
        // ewt = 1e-20 * 1 + 1e-300: tolsf = 200 * eta * 1e20.
        {"too much accuracy at start", fresh,
         [](Call& c) {
             c.rtol[1] = 1e-20;
             c.atol[1] = 1e-300;
         },
         1,
         "\nlsoda -- at start of problem, too much accuracy"
         "\n         requested for precision of machine,"
         "\n         suggested scaling factor = 4.44089e+06"},
    };
}

// One case per message of the failure table that the interface can
// provoke: istate -3, the exact text with tracing, nothing without it, and
// y and t untouched.
TEST(LsodaArguments, EachCheckPrintsItsMessageOnlyWhenTracing) {
    for (const CheckCase& k : checkCases()) {
        SCOPED_TRACE(k.name);
        for (int trace = 1; trace >= 0; --trace) {
            Problem p;
            startedProblem(p);  // resets the illegal-input counter
            k.setup(p);
            Call c;
            c.istate = k.istate;
            k.change(c);
            const Problem before = p;
            setIntegratorTrace(testIntegrator(), trace);
            testing::internal::CaptureStdout();
            const int istate = run(p, c);
            std::fflush(stdout);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(istate, -3);
            EXPECT_EQ(out, trace ? std::string(k.text) : std::string());
            EXPECT_EQ(p.t, before.t);
            if (k.istate == 1) { EXPECT_EQ(p.y, before.y); }
            lsodaFailAllocationAt(testIntegrator(), 0);
        }
    }
    releaseIntegratorStorage(testIntegrator());
    setIntegratorTrace(testIntegrator(), 1);
}

TEST_F(LsodaInterface, TooManyStepsReturnsTheLastPointReached) {
    Call c;
    c.istate = 1;
    c.tout = 40.0;
    c.mxstep = 5;
    p = Problem();
    int istate = 0;
    EXPECT_EQ(printed(p, c, istate), "\nlsoda -- 5 steps taken before reaching tout");
    EXPECT_EQ(istate, -1);
    EXPECT_EQ(integ.nst, 5);
    EXPECT_EQ(p.t, integ.tcur);
    EXPECT_EQ(p.y[1], ls.st.yh[1][1]);
    // Continuing with istate 3 and a larger limit does not start again.
    c.istate = 3;
    c.mxstep = 1000;
    setIntegratorTrace(testIntegrator(), 0);
    EXPECT_EQ(run(p, c), 2);
    EXPECT_GT(integ.nst, 5);
    EXPECT_EQ(p.t, 40.0);
}

void growthRhs(int, double, double* y, double* ydot, void*) { ydot[1] = y[1]; }

// y' = y with a pure absolute tolerance: tolsf = 200 eta |y| / atol grows
// past 0.01 * 200 as y does.
TEST_F(LsodaInterface, TooMuchAccuracyDuringTheIntegration) {
    Call c;
    c.f = growthRhs;
    c.neq = 1;
    c.tout = 10.0;
    c.rtol[1] = 0.0;
    c.atol[1] = 1e-12;
    p = Problem();
    int istate = 0;
    const std::string out = printed(p, c, istate);
    EXPECT_EQ(istate, -2);
    const double tolsf = ETA * (std::fabs(p.y[1]) * (1.0 / 1e-12)) * 200.0;
    char expect[300];
    std::snprintf(expect, sizeof expect,
                  "\nlsoda -- at t = %g, too much accuracy requested"
                  "\n         for precision of machine, suggested"
                  "\n         scaling factor = %g",
                  integ.tcur, tolsf);
    EXPECT_EQ(out, expect);
    EXPECT_GT(tolsf, 2.0);
    EXPECT_EQ(p.t, integ.tcur);
}

// hmin above the steps the problem needs; the Fortran LSODA fails the same
// way at the same point (rigid body: nst 2, nfe 7; Robertson: nst 0, nfe 3).
TEST_F(LsodaInterface, RepeatedFailuresWithHmin) {
    Call c;
    c.f = rigidBodyRhs;
    c.tout = 20.0;
    c.rtol[1] = 1e-8;
    c.atol[1] = 1e-10;
    c.hmin = 0.1;
    p = Problem();
    p.y = {0.0, 0.0, 1.0, 1.0};
    int istate = 0;
    EXPECT_EQ(printed(p, c, istate),
              "\nlsoda -- at t = 2e-06 and step size h = 0.01, the"
              "\n         error test failed repeatedly or"
              "\n         with fabs(h) = hmin");
    EXPECT_EQ(istate, -4);
    EXPECT_EQ(integ.nst, 2);
    EXPECT_EQ(integ.nfe, 7);

    Call r;
    r.tout = 40.0;
    r.hmin = 0.1;
    p = Problem();
    EXPECT_EQ(printed(p, r, istate),
              "\nlsoda -- at t = 0 and step size h = 0.00249995, the"
              "\n         corrector convergence failed repeatedly or"
              "\n         with fabs(h) = hmin");
    EXPECT_EQ(istate, -5);
    EXPECT_EQ(integ.nst, 0);
    EXPECT_EQ(integ.nfe, 3);
}

// Tolerances are checked on istate 1 and 3 calls only; a weight that is
// not positive on a later step ends the call with -6.
TEST_F(LsodaInterface, WeightTurningNegativeDuringTheIntegration) {
    Call c;
    c.istate = 2;
    c.tout = 2.0;
    c.rtol[1] = 0.0;
    c.atol[1] = -1.0;
    int istate = 0;
    EXPECT_EQ(printed(p, c, istate), "\nlsoda -- ewt[1] = -1 <= 0.");
    EXPECT_EQ(istate, -6);
    EXPECT_EQ(p.t, integ.tcur);
}

TEST_F(LsodaInterface, FirstCallsWithToutEqualToT) {
    releaseIntegratorStorage(testIntegrator());
    Call c;
    c.tout = 0.0;
    Problem q;
    const Problem before = q;
    for (int k = 1; k <= 4; ++k) {
        int istate = 0;
        EXPECT_EQ(printed(q, c, istate), "");
        EXPECT_EQ(istate, 1);
        EXPECT_FALSE(ls.st.held);
        EXPECT_EQ(q.y, before.y);
        EXPECT_EQ(q.t, before.t);
    }
    int istate = 0;
    EXPECT_EQ(printed(q, c, istate),
              "\nlsoda -- repeated calls with istate = 1 and tout = t"
              "\n         run aborted.. apparent infinite loop");
    EXPECT_EQ(istate, -3);
    EXPECT_EQ(printed(q, c, istate),
              "\nlsoda -- repeated calls with istate = 1 and tout = t"
              "\n         run aborted.. apparent infinite loop");
    EXPECT_EQ(istate, -3);
    // A later tout starts the problem normally and resets the count.
    c.tout = 1.0;
    EXPECT_EQ(printed(q, c, istate), "");
    EXPECT_EQ(istate, 2);
    c.tout = q.t;
    EXPECT_EQ(printed(q, c, istate), "");
    EXPECT_EQ(istate, 1);
}

// Six problems in a row that fail on illegal input: all end with -3, and
// from the sixth on the repeated-input pair follows the message.
TEST_F(LsodaInterface, IllegalInputCounterSurvivesProblems) {
    Call c;
    c.rtol[1] = -1.0;
    for (int k = 1; k <= 7; ++k) {
        Problem q;
        int istate = 0;
        const std::string out = printed(q, c, istate);
        EXPECT_EQ(istate, -3);
        std::string expect = "\nlsoda -- rtol = -1 is less than 0.";
        if (k >= 6)
            expect +=
                "\nlsoda -- repeated occurrence of illegal input\n"
                "         run aborted.. apparent infinite loop";
        EXPECT_EQ(out, expect) << "problem " << k;
    }
    // A successful call resets the counter.
    Problem q;
    int istate = 0;
    EXPECT_EQ(printed(q, Call(), istate), "");
    EXPECT_EQ(istate, 2);
    Problem r;
    EXPECT_EQ(printed(r, c, istate), "\nlsoda -- rtol = -1 is less than 0.");
}

// mxhnil 0 means ten "t + h = t" warnings, the tenth followed by the
// closing pair. At t = 1e15 the fast decay keeps h far below eta * t.
void fastDecayRhs(int, double, double* y, double* ydot, void*) { ydot[1] = -1e9 * y[1]; }

TEST_F(LsodaInterface, RoundoffWarningsStopAfterMxhnil) {
    for (const int mxhnil : {0, 3}) {
        SCOPED_TRACE(mxhnil);
        Call c;
        c.f = fastDecayRhs;
        c.neq = 1;
        c.tout = 1e15 + 1.0;
        c.rtol[1] = 1e-3;
        c.mxstep = 30;
        c.mxhnil = mxhnil;
        Problem q;
        q.t = 1e15;
        int istate = 0;
        const std::string out = printed(q, c, istate);
        EXPECT_EQ(istate, -1);
        const int limit = mxhnil == 0 ? 10 : mxhnil;
        std::istringstream lines(out);
        std::string line, rebuilt;
        int warnings = 0;
        std::getline(lines, line);  // the text opens with a newline
        while (std::getline(lines, line)) {
            if (line.rfind("lsoda -- warning..internal t = 1e+15 and h = ", 0) == 0) {
                ++warnings;
                double h = 0.0;
                ASSERT_EQ(std::sscanf(line.c_str(), "lsoda -- warning..internal t = 1e+15 and h = %lg are", &h), 1);
                char expect[200];
                std::snprintf(expect, sizeof expect,
                              "\nlsoda -- warning..internal t = %g and h = %g are"
                              "\n         such that in the machine, t + h = t on the next step"
                              "\n         solver will continue anyway.",
                              1e15, h);
                rebuilt += expect;
                if (warnings == limit) {
                    std::snprintf(expect, sizeof expect,
                                  "\nlsoda -- above warning has been issued %d times,"
                                  "\n         it will not be issued again for this problem",
                                  limit);
                    rebuilt += expect;
                }
            }
        }
        EXPECT_EQ(warnings, limit);
        EXPECT_EQ(out, rebuilt + "\nlsoda -- 30 steps taken before reaching tout");
    }
}

TEST_F(LsodaInterface, StorageLifetime) {
    EXPECT_TRUE(ls.st.held);
    EXPECT_EQ(ls.st.yh.size(), 14u);  // 1 + max(12, 5) rows and entry 0
    EXPECT_EQ(ls.st.wm.size(), 4u);   // neq + 1
    EXPECT_EQ(ls.st.ipvt.size(), 4u);
    // Later calls keep the storage, also after a negative result.
    const double* yh1 = ls.st.yh[1];
    Call c;
    c.istate = 2;
    c.tout = 2.0;
    EXPECT_EQ(run(p, c), 2);
    c.istate = 3;  // re-reads mxstep
    c.tout = 1e6;
    c.mxstep = 3;
    EXPECT_EQ(run(p, c), -1);
    EXPECT_EQ(ls.st.yh[1], yh1);
    releaseIntegratorStorage(testIntegrator());
    EXPECT_FALSE(ls.st.held);
    EXPECT_TRUE(ls.st.yh.empty());
    EXPECT_TRUE(ls.st.wm.empty());
    EXPECT_TRUE(ls.st.ewt.empty());
    releaseIntegratorStorage(testIntegrator());  // twice: nothing happens
    EXPECT_FALSE(ls.st.held);
    // A continuation after the release is refused, not run on freed storage.
    int istate = 0;
    c.istate = 3;
    EXPECT_EQ(printed(p, c, istate), "\nlsoda -- istate > 1 but lsoda not initialized");
    EXPECT_EQ(istate, -3);
    // An istate 1 call while storage is held replaces it, sized anew.
    Call small;
    small.mxordn = 4;
    small.mxords = 2;
    Problem q;
    EXPECT_EQ(run(q, small), 2);
    EXPECT_EQ(ls.st.yh.size(), 6u);
    Call again;
    EXPECT_EQ(run(q = Problem(), again), 2);
    EXPECT_EQ(ls.st.yh.size(), 14u);
    // A failed allocation frees what the call had taken.
    setIntegratorTrace(testIntegrator(), 0);
    lsodaFailAllocationAt(testIntegrator(), 16);
    EXPECT_EQ(run(q = Problem(), again), -3);
    EXPECT_FALSE(ls.st.held);
    EXPECT_TRUE(ls.st.yh.empty());
}

// itol 1 reads only element 1 of rtol and atol.
TEST_F(LsodaInterface, ScalarTolerancesReadOnlyTheFirstElement) {
    Call c;
    c.tout = 40.0;
    Problem a;
    setIntegratorTrace(testIntegrator(), 0);
    EXPECT_EQ(run(a, c), 2);
    const int nst = integ.nst;
    c.rtol = {-5.0, 1e-4, NAN, -1.0};
    c.atol = {-5.0, 1e-6, -1.0, NAN};
    Problem b;
    EXPECT_EQ(run(b, c), 2);
    EXPECT_EQ(integ.nst, nst);
    EXPECT_EQ(a.y, b.y);
}

// Iteration methods other than the full difference matrix (jt 1, 4, 5)
// are not built: each evaluation and solve says so and does nothing, and
// the integration still ends.
TEST_F(LsodaInterface, OtherJacobianTypesAreReported) {
    Call c;
    c.jt = 1;
    c.tout = 40.0;
    c.mxstep = 200;
    p = Problem();
    int istate = 0;
    const std::string out = printed(p, c, istate);
    EXPECT_LT(istate, 0);
    EXPECT_NE(out.find("\nprja -- miter != 2"), std::string::npos);
    EXPECT_NE(out.find("\nsolsy -- miter != 2"), std::string::npos);
}

TEST_F(LsodaInterface, InterpolationRefusesAnOrderAboveTheCurrentOne) {
    std::vector<double> dky(4);
    int iflag = 0;
    setIntegratorTrace(testIntegrator(), 1);
    testing::internal::CaptureStdout();
    intdy(ls, p.t, ls.nq + 1, dky.data(), &iflag);
    std::fflush(stdout);
    char expect[60];
    std::snprintf(expect, sizeof expect, "\nintdy -- k = %d illegal", ls.nq + 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expect);
    EXPECT_EQ(iflag, -1);
    // The first derivative at tcur agrees with the right-hand side there.
    intdy(ls, ls.tn, 1, dky.data(), &iflag);
    EXPECT_EQ(iflag, 0);
    std::vector<double> f(4);
    robertsonRhs(3, ls.tn, ls.st.yh[1], f.data(), nullptr);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(dky[i], f[i], 1e-3 * std::fabs(f[i]) + 1e-9);
}

// Reads the trace fixtures: lines "<key> <numbers...>".
std::vector<std::vector<std::string>> fixtureLines(const std::string& name, const std::string& key) {
    std::ifstream in(sourcePath("tests/lsoda/data/" + name + ".ref"));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word != key) continue;
        std::vector<std::string> row;
        while (s >> word) row.push_back(word);
        rows.push_back(row);
    }
    return rows;
}

// ixpr 1: the switch reports carry the time, the tentative step size and
// the step number at which the Fortran LSODA reports its switches.
TEST(LsodaReports, MethodSwitchesAsTheReferenceReportsThem) {
    const auto switches = fixtureLines("van_der_pol_switches", "switch");
    ASSERT_EQ(switches.size(), 8u);
    std::string expect;
    for (const auto& s : switches) {
        expect += std::stoi(s[0]) == 2 ? "\nlsoda -- a switch to the stiff method has occurred"
                                       : "\nlsoda -- a switch to the nonstiff method has occurred";
        char line[200];
        std::snprintf(line, sizeof line, "\n         at t = %g, tentative step size h = %g, step nst = %d",
                      std::stod(s[2]), std::stod(s[3]), std::stoi(s[1]));
        expect += line;
    }
    Problem p;
    p.y = {0.0, 2.0, 0.0};
    Call c;
    c.f = vanDerPolRhs;
    c.neq = 2;
    c.rtol[1] = 1e-6;
    c.atol[1] = 1e-8;
    c.ixpr = 1;
    setIntegratorTrace(testIntegrator(), 1);
    testing::internal::CaptureStdout();
    for (int k = 1; k <= 120; ++k) {
        c.tout = 0.5 * k;
        ASSERT_EQ(run(p, c), 2);
        c.istate = 2;
    }
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expect);
    releaseIntegratorStorage(testIntegrator());
}

// ixpr 2: after every internal step the current method, order, counts,
// time, step size and step number, as the Fortran LSODA has them after
// each of its steps; a switch report comes before the trace of its step.
TEST(LsodaReports, PerStepTraceFollowsEveryStep) {
    const auto steps = fixtureLines("robertson_steps", "step");
    ASSERT_EQ(steps.size(), 72u);
    std::string expect;
    int meth = 1;
    for (const auto& s : steps) {
        char line[300];
        if (std::stoi(s[0]) != meth) {
            meth = std::stoi(s[0]);
            std::snprintf(line, sizeof line,
                          "\nlsoda -- a switch to the %s method has occurred"
                          "\n         at t = %g, tentative step size h = %g, step nst = %d",
                          meth == 2 ? "stiff" : "nonstiff", std::stod(s[4]), std::stod(s[5]), std::stoi(s[6]));
            expect += line;
        }
        std::snprintf(line, sizeof line,
                      "\nmeth= %d,   order= %d,   nfe= %d,   nje= %d"
                      "\nt= %20.15e,   h= %20.15e,   nst=%d",
                      std::stoi(s[0]), std::stoi(s[1]), std::stoi(s[2]), std::stoi(s[3]), std::stod(s[4]),
                      std::stod(s[5]), std::stoi(s[6]));
        expect += line;
    }
    Problem p;
    Call c;
    c.tout = 40.0;
    c.ixpr = 2;
    int istate = 0;
    EXPECT_EQ(printed(p, c, istate), expect);
    EXPECT_EQ(istate, 2);
    // The trace changes nothing in the integration.
    setIntegratorTrace(testIntegrator(), 0);
    Problem q;
    EXPECT_EQ(run(q, c), 2);
    EXPECT_EQ(q.y, p.y);
    releaseIntegratorStorage(testIntegrator());
    setIntegratorTrace(testIntegrator(), 1);
}

// itask 2 returns after every step: the times are those of the Fortran
// LSODA's steps towards the same tout.
TEST(LsodaTasks, OneStepCallsFollowTheReferenceSteps) {
    const auto steps = fixtureLines("robertson_steps", "step");
    Problem p;
    Call c;
    c.tout = 40.0;
    c.itask = 2;
    setIntegratorTrace(testIntegrator(), 0);
    for (const auto& s : steps) {
        ASSERT_EQ(run(p, c), 2);
        c.istate = 2;
        EXPECT_EQ(p.t, std::stod(s[4]));
        EXPECT_EQ(integ.nst, std::stoi(s[6]));
        EXPECT_EQ(p.y[1], ls.st.yh[1][1]);
    }
    releaseIntegratorStorage(testIntegrator());
    setIntegratorTrace(testIntegrator(), 1);
}

// itask 3 stops at the first step at or past tout without interpolating;
// itask 4 and 5 never step past tcrit and end exactly on it.
TEST(LsodaTasks, StopAtStepsAndAtTcrit) {
    setIntegratorTrace(testIntegrator(), 0);
    Problem p;
    Call c;
    c.itask = 3;
    c.tout = 0.5;
    ASSERT_EQ(run(p, c), 2);
    EXPECT_GE(p.t, 0.5);
    EXPECT_EQ(p.t, integ.tcur);
    EXPECT_LT(p.t - integ.hu, 0.5);

    Problem q;
    Call d;
    d.itask = 5;
    d.tout = 0.5;
    d.tcrit = 0.5;
    int calls = 0;
    while (q.t < 0.5 && calls < 1000) {
        ASSERT_EQ(run(q, d), 2);
        d.istate = 2;
        ++calls;
        EXPECT_LE(integ.tcur, 0.5 * (1.0 + 1e-12));
    }
    EXPECT_EQ(q.t, 0.5);

    Problem r;
    Call e;
    e.itask = 4;
    e.tout = 2.0;
    e.tcrit = 2.0;
    ASSERT_EQ(run(r, e), 2);
    EXPECT_EQ(r.t, 2.0);
    EXPECT_LE(integ.tcur, 2.0 * (1.0 + 1e-12));
    // Both agree with an ordinary run to the same time.
    Problem s;
    Call g;
    g.tout = 2.0;
    ASSERT_EQ(run(s, g), 2);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(r.y[i], s.y[i], 1e-4 * std::fabs(s.y[i]) + 1e-6);
    releaseIntegratorStorage(testIntegrator());
    setIntegratorTrace(testIntegrator(), 1);
}

void decayRhs(int, double, double* y, double* ydot, void*) {
    ydot[1] = -y[1];
    ydot[2] = -2.0 * y[2];
    ydot[3] = -3.0 * y[3];
}

// istate 3 may drop trailing equations: the remaining ones go on without a
// restart.
TEST(LsodaTasks, Istate3WithFewerEquations) {
    setIntegratorTrace(testIntegrator(), 0);
    Problem p;
    p.y = {0.0, 1.0, 1.0, 1.0, 7.0};
    Call c;
    c.f = decayRhs;
    c.rtol[1] = 1e-8;
    c.atol[1] = 1e-10;
    ASSERT_EQ(run(p, c), 2);
    const int nst = integ.nst;
    c.istate = 3;
    c.neq = 2;
    c.tout = 2.0;
    ASSERT_EQ(run(p, c), 2);
    EXPECT_GT(integ.nst, nst);
    EXPECT_NEAR(p.y[1], std::exp(-2.0), 1e-6);
    EXPECT_NEAR(p.y[2], std::exp(-4.0), 1e-6);
    EXPECT_NEAR(p.y[3], std::exp(-3.0), 1e-6);  // as left at t = 1
    EXPECT_EQ(p.y[4], 7.0);                     // beyond neq: never touched
    releaseIntegratorStorage(testIntegrator());
    setIntegratorTrace(testIntegrator(), 1);
}

int largestNeqSeen = 0;
void recordingRhs(int neq, double t, double* y, double* ydot, void*) {
    largestNeqSeen = neq > largestNeqSeen ? neq : largestNeqSeen;
    decayRhs(neq, t, y, ydot, nullptr);
}

// A continuation call (istate 2) does not re-read neq: the right-hand side
// keeps getting the number of equations the storage was made for.
TEST(LsodaTasks, ContinuationKeepsTheEquationCount) {
    setIntegratorTrace(testIntegrator(), 0);
    Problem p;
    p.y = {0.0, 1.0, 1.0, 1.0, 0.0};
    Call c;
    c.f = recordingRhs;
    ASSERT_EQ(run(p, c), 2);
    c.istate = 2;
    c.neq = 40;
    c.tout = 3.0;
    largestNeqSeen = 0;
    EXPECT_EQ(run(p, c), 2);
    EXPECT_EQ(largestNeqSeen, 3);
    releaseIntegratorStorage(testIntegrator());
    setIntegratorTrace(testIntegrator(), 1);
}

}  // namespace
