// The time-course driver and the integration towards a steady state: output
// times, the final line one interval past the end, titles, the recovery
// after too many steps, failure returns and their messages; concentrations
// checked against the analytic solution and an invariant of the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/dynamic.h"
#include "lsoda/lsoda.h"
#include "rates/rates.h"
#include "model/model.h"
#include "support/columnfile.h"
#include "support/simtext.h"
#include "support/testsupport.h"
#include "support/testengine.h"

using namespace enzolt;

namespace {

using Rows = std::vector<std::vector<double>>;
using columnfile::numberRows;

// A short successful integration of the loaded model: the integrator's
// counts of repeated first calls and of illegal inputs, which carry over from
// one problem to the next, start again from 0.
void settleIntegrator() {
    std::vector<double> y(MAXMET + 1, 0.0), tol(MAXMET + 1, 1e-6);
    for (int k = 0; k < model.nmetab; ++k) y[static_cast<size_t>(k) + 1] = model.x[k];
    double t = 0.0;
    int istate = 1;
    setIntegratorTrace(testEngine(), 0);
    lsoda(testEngine(), integratorRhs, model.nint, y.data(), &t, 1e-6, 1, tol.data(), tol.data(), 1, &istate, 1, 2, 0,
          0, 0, 1000, 0, 12, 5, 0.0, 0.0, 0.0, 0.0);
    releaseIntegratorStorage(testEngine());
}

// A loaded model, run by the driver with stdout and stderr captured.
struct DriverRun {
    TempDir dir;
    int result = -1;
    std::string out, err;

    explicit DriverRun(const simtext::Sim& sim) {
        writeFile(dir.file("m.sim"), sim.text());
        EXPECT_EQ(simtext::load(dir.file("m.sim"), dir.file("m.dyn")), 0);
        settleIntegrator();
    }
    int dyn() {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        result = dynamic(testEngine());
        std::fflush(stdout);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return result;
    }
    int toSteadyState() {
        ::testing::internal::CaptureStdout();
        result = int_to_ss(testEngine());
        std::fflush(stdout);
        out = ::testing::internal::GetCapturedStdout();
        return result;
    }
    std::string dynText() const { return readFile(dir.file("m.dyn")); }
};

// A model whose rates are all zero: every line is exactly predictable.
simtext::Sim constantModel() {
    simtext::Sim sim;
    sim.constants = {"supply 0.0", "removal 0.0"};
    sim.concentrations = {"1.5", "0.0"};
    return sim;
}

// npoints 10, tend 10: lines at 0, 1, ..., 10 and the final line at 11.
TEST(Dynamic, TenIntervalsEndWithTheLineAtEleven) {
    DriverRun run(constantModel());
    ASSERT_EQ(run.dyn(), 0);
    std::string expected = "time         [A]          J(supply)    J(removal)  \n";
    for (int t = 0; t <= 11; ++t) {
        char line[80];
        std::snprintf(line, sizeof line, " %.4e   1.5000e+00   0.0000e+00   0.0000e+00 \n", static_cast<double>(t));
        expected += line;
    }
    EXPECT_EQ(run.dynText(), expected);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");  // the time counter is for a terminal only
    EXPECT_EQ(model.stat_nst, integ.nst);
    EXPECT_EQ(model.stat_nfe, integ.nfe);
    EXPECT_EQ(model.stat_nje, integ.nje);
    EXPECT_GT(model.stat_nst, 0.0);
    EXPECT_EQ(tout, 12.0);
}

// Where the titles go (start, end, nowhere) and the empty line of scans.
TEST(Dynamic, TitlePlacesAndScanSeparator) {
    struct Case {
        int titles, scanMode;
        bool head, tail, blank;
    };
    const Case cases[] = {{0, 0, true, false, false},
                          {1, 0, false, true, false},
                          {2, 0, false, false, false},
                          {2, 1, false, false, true}};
    const std::string titles = "time         [A]          J(supply)    J(removal)  \n";
    std::string body;
    for (int t = 0; t <= 2; ++t) {
        char line[80];
        std::snprintf(line, sizeof line, " %.4e   1.5000e+00   0.0000e+00   0.0000e+00 \n", static_cast<double>(t));
        body += line;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles * 10 + c.scanMode);
        simtext::Sim sim = constantModel();
        sim.optionsA = "0 1 1 1.0 1e-6 1e-12 1e-9 12 5 0";
        sim.optionsC = "0 0 12 " + std::to_string(c.titles) + " 0 0 %n 0 0";
        DriverRun run(sim);
        model.scan_mode = static_cast<int16_t>(c.scanMode);
        ASSERT_EQ(run.dyn(), 0);
        // Appending: a second time course adds its own block.
        ASSERT_EQ(run.dyn(), 0);
        const std::string block = (c.head ? titles : "") + body + (c.tail ? titles : "") + (c.blank ? "\n" : "");
        EXPECT_EQ(run.dynText(), block + block);
    }
}

// The concentrations against A(t) = 2 (1 - exp(-t/2)), the rates against
// the rate laws, the output times by repeated addition of tend/npoints.
TEST(Dynamic, TwoStepAgainstAnalyticSolution) {
    simtext::Sim sim;
    sim.optionsA = "0 1 100 10.0 1e-6 1e-12 1e-9 12 5 0";
    sim.optionsC = "0 0 24 2 0 0 %n 0 0";
    DriverRun run(sim);
    ASSERT_EQ(run.dyn(), 0);
    const Rows rows = numberRows(run.dynText());
    ASSERT_EQ(rows.size(), 102u);
    for (size_t k = 0; k < rows.size(); ++k) {
        const double t = rows[k][0];
        EXPECT_NEAR(t, 0.1 * static_cast<double>(k), 1e-12);
        const double a = 2.0 * (1.0 - std::exp(-t / 2.0));
        EXPECT_NEAR(rows[k][1], a, 1e-5 * a + 1e-10) << "t = " << t;
        EXPECT_EQ(rows[k][2], 1.0);
        EXPECT_NEAR(rows[k][3], 0.5 * rows[k][1], 1e-15);
    }
    EXPECT_NEAR(rows.back()[0], 10.1, 1e-12);
    EXPECT_EQ(model.x[0], rows.back()[1]);
}

// 20 intervals of 0.05 add up to 1.0000000000000002: the line at 1 is
// missing and the final line is the overshooting time.
TEST(Dynamic, EndTimeOvershotByRounding) {
    simtext::Sim sim = constantModel();
    sim.optionsA = "0 1 20 1.0 1e-6 1e-12 1e-9 12 5 0";
    sim.optionsC = "0 0 24 2 0 0 %n 0 0";
    DriverRun run(sim);
    ASSERT_EQ(run.dyn(), 0);
    const std::string text = run.dynText();
    const Rows rows = numberRows(text);
    ASSERT_EQ(rows.size(), 21u);
    const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    EXPECT_EQ(last.substr(0, 24), " 1.0000000000000002e+00 ");
    EXPECT_EQ(text.find(" 1.0000000000000000e+00"), std::string::npos);
}

// A first interval that needs more than 1000 steps: the driver goes on from
// the point reached, whose time is that of the second line; every line lies
// on the model's invariant.
TEST(Dynamic, FirstIntervalBeyondThousandSteps) {
    simtext::Sim sim;
    sim.topology = simtext::predatorPrey;
    sim.constants = {"grow 1.0", "prey 1.0", "die 1.0"};
    sim.concentrations = {"2.0", "0.5", "0.0"};
    sim.optionsA = "0 1 1 100.0 1e-10 1e-14 1e-9 12 5 0";
    sim.optionsC = "0 0 24 2 0 0 %n 0 0";

    // Where 1000 steps of the same problem end.
    DriverRun reference(sim);
    std::vector<double> y(MAXMET + 1, 0.0), rtol(MAXMET + 1, 1e-10), atol(MAXMET + 1, 1e-14);
    for (int k = 0; k < model.nmetab; ++k) y[static_cast<size_t>(k) + 1] = model.x[k];
    double t = 0.0;
    int istate = 1;
    setIntegratorTrace(testEngine(), 0);
    lsoda(testEngine(), integratorRhs, model.nint, y.data(), &t, 100.0, 1, rtol.data(), atol.data(), 1, &istate, 1, 2,
          0, 0, 0, 1000, 0, 12, 5, 0.0, 0.0, 0.0, 0.0);
    ASSERT_EQ(istate, -1);
    const double reached = integ.tcur;
    releaseIntegratorStorage(testEngine());

    DriverRun run(sim);
    ASSERT_EQ(run.dyn(), 0);
    EXPECT_EQ(run.out, "");
    const Rows rows = numberRows(run.dynText());
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], 0.0);
    EXPECT_EQ(rows[1][0], reached);
    EXPECT_LT(reached, 100.0);
    const double h0 = 2.0 - std::log(2.0) + 0.5 - std::log(0.5);
    for (size_t k = 1; k < rows.size(); ++k) {
        EXPECT_GT(rows[k][0], rows[k - 1][0]);
        const double a = rows[k][1], b = rows[k][2];
        EXPECT_NEAR(a - std::log(a) + b - std::log(b), h0, 1e-6) << "t = " << rows[k][0];
    }
    EXPECT_GT(rows.back()[0], 100.0);
}

// tend = 0: the output interval is 0, the integrator is called with tout = t
// until the fifth call is illegal input; one data line, no final line.
TEST(Dynamic, ZeroEndTimeIsIllegalData) {
    simtext::Sim sim = constantModel();
    sim.optionsA = "0 1 10 0.0 1e-6 1e-12 1e-9 12 5 0";
    sim.optionsC = "0 0 12 1 0 0 %n 0 0";
    DriverRun run(sim);
    EXPECT_EQ(run.dyn(), 4);
    EXPECT_EQ(run.out, "\n  * dynamic() - fatal error: illegal data\n");
    EXPECT_EQ(run.dynText(), " 0.0000e+00   1.5000e+00   0.0000e+00   0.0000e+00 \n");
    EXPECT_EQ(run.err, "");
}

// With tracing the failure also shows the progress line and the working
// concentrations.
TEST(Dynamic, IllegalDataUnderTracing) {
    simtext::Sim sim = constantModel();
    sim.optionsA = "1 1 10 0.0 1e-6 1e-12 1e-9 12 5 0";
    DriverRun run(sim);
    EXPECT_EQ(run.dyn(), 4);
    char tail[256];
    std::snprintf(tail, sizeof tail,
                  "\n  * dynamic() - fatal error: illegal data\n"
                  "\n%1d%s %s, hu=%.2le, t=%.2le, tcur=%.2le, s %-4d, f %-4d, j %-4d\n1.50000000e+00",
                  integ.nqu,
                  integ.nqu == 1   ? "st"
                  : integ.nqu == 2 ? "nd"
                  : integ.nqu == 3 ? "rd"
                                   : "th",
                  integ.mused == 1 ? "adams" : "gear ", integ.hu, 0.0, integ.tcur, integ.nst, integ.nfe, integ.nje);
    ASSERT_GE(run.out.size(), std::string(tail).size());
    EXPECT_EQ(run.out.substr(run.out.size() - std::string(tail).size()), tail);
    EXPECT_NE(run.out.find("\nlsoda -- repeated calls with istate = 1 and tout = t"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

// Tolerances beyond the machine precision once the solution grows.
TEST(Dynamic, TooMuchAccuracy) {
    simtext::Sim sim;
    sim.constants = {"supply 1e7", "removal 0.5"};
    sim.optionsA = "0 1 10 10.0 1e-18 1e-10 1e-9 12 5 0";
    DriverRun run(sim);
    EXPECT_EQ(run.dyn(), 3);
    EXPECT_EQ(run.out,
              "\n  * dynamic() - fatal error: too much accuracy requested for"
              "\n                             this computer's precision\n");
    model.opt_dyn = 0;
    EXPECT_EQ(run.toSteadyState(), 3);
    EXPECT_EQ(run.out,
              "\n  * int_to_ss() - fatal error: too much accuracy requested for"
              "\n                               this computer's precision\n");
}

TEST(Dynamic, TimeCourseFileThatDoesNotOpen) {
    DriverRun run(constantModel());
    dynfile = run.dir.file("missing/m.dyn");
    tout = 5.0;
    EXPECT_EQ(run.dyn(), 2);
    EXPECT_EQ(run.out, "\n  * dynamic() - fatal error: couldn't open file " + dynfile + "\n");
    EXPECT_EQ(tout, 0.0);
    // The integration towards the steady state then starts from tout = 0:
    // every call returns at once, the fifth is illegal input.
    EXPECT_EQ(run.toSteadyState(), 4);
    EXPECT_EQ(run.out, "\n  * int_to_ss() - fatal error: illegal data\n");
}

// Without a time course: from x0 at tout = 1e-4, tout x 10 per interval,
// until the largest derivative is not above ssres.
TEST(IntToSs, FromInitialConcentrations) {
    simtext::Sim sim;
    sim.optionsA = "0 0 10 10.0 1e-8 1e-14 1e-9 12 5 1";
    DriverRun run(sim);
    model.tend = 1e10;
    model.x[0] = 123.0;  // ignored: the integration starts from x0
    EXPECT_EQ(run.toSteadyState(), 0);
    EXPECT_EQ(run.out, "");
    computeMassBalances(testEngine(), model.x.data());
    EXPECT_LE(std::fabs(model.dxdt[0]), 1e-9);
    EXPECT_NEAR(model.x[0], 2.0, 1e-8);
    const double exponent = std::log10(tout);
    EXPECT_EQ(exponent, std::round(exponent));
    EXPECT_EQ(model.stat_nst, integ.nst);
}

// Already at the steady state: one interval (1e-4) is integrated.
TEST(IntToSs, AlreadyAtSteadyState) {
    simtext::Sim sim;
    sim.concentrations = {"2.0", "0.0"};
    sim.optionsA = "0 0 10 10.0 1e-8 1e-14 1e-9 12 5 1";
    DriverRun run(sim);
    model.tend = 1e10;
    EXPECT_EQ(run.toSteadyState(), 0);
    EXPECT_EQ(tout, 1e-3);
    EXPECT_EQ(model.x[0], 2.0);
}

// After a time course: t restarts at 0, the state and tout continue; the
// progress lines show the first output time 12 (the time course of 10
// intervals left tout there).
TEST(IntToSs, ContinuesFromTheTimeCourse) {
    simtext::Sim sim;
    sim.optionsA = "1 1 10 10.0 1e-8 1e-14 1e-9 12 5 1";
    DriverRun run(sim);
    ASSERT_EQ(run.dyn(), 0);
    ASSERT_EQ(tout, 12.0);
    const double start = model.x[0];
    model.tend = 1e10;
    EXPECT_EQ(run.toSteadyState(), 0);
    EXPECT_EQ(run.out.find("\n"), 0u);
    EXPECT_NE(run.out.find(", t=1.20e+01, "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(", t=1.20e+01, "), run.out.find(", t="));
    EXPECT_GT(model.x[0], start);
    EXPECT_NEAR(model.x[0], 2.0, 1e-8);
}

}  // namespace
