// Events against analytic answers: first-order decay A' = -kA with doses,
// a threshold reset, two events at one instant with priorities, and a delay;
// then the behaviours around them (start, rounds, scans, statistics).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core.h"
#include "model/model.h"
#include "support/testengine.h"

namespace {

// A' = -k A: the reversible mass action step "removal" into the external Z,
// which stays at 0, so that its second constant (k2) only the events use;
// npoints output intervals over 0..endtime.
std::string decayModel(double k, int npoints, double endtime, const std::string& events, double k2 = 0.0) {
    char opts[128];
    std::snprintf(opts, sizeof opts, "0 1 %d %.17g 1e-11 1e-15 1e-9 12 5 0\n", npoints, endtime);
    char consts[128];
    std::snprintf(consts, sizeof consts, "removal %.17g %.17g\n", k, k2);
    return std::string("version 2.05\nDecay with events\n1 2\n-1\n1\n4 0 removal\n") +
           "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0\n1 A\n0 Z\n" + consts + "1.0\n0.0\nmM s\n" + opts +
           "0 0 0 0 0 0 0\n0 0 12 0 0 0 0 0 0\nd.dat\n0 0 0 0 0\n" + events;
}

// Keeps the time points of the time course in memory and writes no file.
class PointSink : public enzolt::RunSink {
  public:
    std::vector<std::pair<double, double>> points;  // (t, A)
    std::string report;                             // what the runs wrote to the report
    std::FILE* open(enzolt::OutputFile, const char*, const char*) override { return std::tmpfile(); }
    void close(enzolt::OutputFile file, std::FILE* f) override {
        if (file == enzolt::OutputFile::report) {
            std::rewind(f);
            for (int c; (c = std::fgetc(f)) != EOF;) report += static_cast<char>(c);
        }
        std::fclose(f);
    }
    void discard(enzolt::OutputFile, const char*) override {}
    void timePoint(double t, const double* x, int) override { points.emplace_back(t, x[0]); }
};

class Events : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(enzolt::startEngine(enzolt::testEngine()), 0);
        enzolt::setRunSink(enzolt::testEngine(), &sink);
    }
    void TearDown() override { enzolt::setRunSink(enzolt::testEngine(), nullptr); }

    // Loads text and runs its one point; the time points are in sink.
    void run(const std::string& text) {
        enzolt::LoadDiagnostic diag;
        ASSERT_EQ(enzolt::loadModelText(enzolt::testEngine(), text, diag), 0) << diag.item;
        sink.points.clear();
        ::testing::internal::CaptureStdout();
        enzolt::runPoint(enzolt::testEngine(), "d.sim", 0);
        std::fflush(stdout);
        out = ::testing::internal::GetCapturedStdout();
    }

    // The largest relative error of A at the output times against exact(t).
    template <typename Exact>
    double worstError(Exact exact) const {
        double worst = 0.0;
        for (const auto& [t, a] : sink.points) worst = std::max(worst, std::fabs(a - exact(t)) / std::fabs(exact(t)));
        return worst;
    }

    PointSink sink;
    std::string out;
};

constexpr double K = 0.5;

TEST_F(Events, DoseOnDecayMatchesTheAnalyticSolution) {
    const std::string dose = "[events 1]\nevent dose\n  when time >= 2.5\n  set A = A + 1\nend\n";
    const auto exact = [](double t) {
        return t < 2.5 ? std::exp(-K * t) : (std::exp(-1.25) + 1.0) * std::exp(-K * (t - 2.5));
    };
    for (int npoints : {40, 20}) {  // output times 0.3 apart, and 0.5 apart: 2.5 is one of them
        SCOPED_TRACE(npoints);
        run(decayModel(K, npoints, 10.0, dose));
        EXPECT_LT(worstError(exact), 1e-9);
        ASSERT_EQ(enzolt::model.events.run.executed.size(), 1u);
        EXPECT_NEAR(enzolt::model.events.run.executed[0].first, 2.5, 1e-12);
    }
    // The row of the output time 2.5 shows the state after the dose.
    EXPECT_EQ(sink.points[5].first, 2.5);
    EXPECT_NEAR(sink.points[5].second, std::exp(-1.25) + 1.0, 1e-9);
}

TEST_F(Events, RepeatedDosesThroughAConstantTheEventAdvances) {
    const double tau = 1.6;
    const std::string dose =
        "[events 1]\nevent dose\n  when time >= removal:k2\n  set A = A + 1\n  set removal:k2 = removal:k2 + 1.6\nend\n";
    run(decayModel(K, 50, 10.0, dose, tau));
    const auto exact = [tau](double t) {
        double a = std::exp(-K * t);
        for (int n = 1; n * tau <= t; ++n) a += std::exp(-K * (t - n * tau));
        return a;
    };
    EXPECT_LT(worstError(exact), 1e-9);
    EXPECT_EQ(enzolt::model.events.run.executed.size(), 6u);  // 1.6 .. 9.6 (the last line is at 10.2)
    // The constant is back at its value of the start once the course ends.
    EXPECT_EQ(enzolt::model.kconst[0][1], tau);
}

TEST_F(Events, ThresholdResetsAtMultiplesOfLn4OverK) {
    const std::string reset = "[events 1]\nevent reset\n  when A < 0.25\n  set A = 1\nend\n";
    run(decayModel(K, 40, 10.0, reset));
    const double period = std::log(4.0) / K;
    const auto exact = [period](double t) { return std::exp(-K * std::fmod(t, period)); };
    EXPECT_LT(worstError(exact), 1e-9);
    const auto& ex = enzolt::model.events.run.executed;
    ASSERT_EQ(ex.size(), 3u);
    for (std::size_t n = 0; n < ex.size(); ++n) EXPECT_NEAR(ex[n].first / ((n + 1) * period), 1.0, 1e-9);
}

TEST_F(Events, PrioritiesAndPersistenceAtOneInstant) {
    const double a = std::exp(-K);  // A(1-)
    struct Case {
        const char* name;
        const char* plusOptions;
        double after;
    } cases[] = {
        {"persistent", "priority 1 at-execution", 2 * a + 1},
        {"transient", "priority 1 at-execution transient", 2 * a},
        {"first", "priority 3 at-execution", 2 * a + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string events =
            std::string("[events 1]\nevent double priority 2 at-execution\n  when time >= 1\n  set A = 2 * A\n") +
            "event plus " + c.plusOptions + "\n  when time >= 1 and A < 1\n  set A = A + 1\nend\n";
        // Output times 0.25 apart (1 is one of them) up to 1.25, before A falls
        // below 1 again and "plus" would trigger anew.
        run(decayModel(K, 4, 1.0, events));
        EXPECT_LT(worstError([&](double t) { return t < 1 ? std::exp(-K * t) : c.after * std::exp(-K * (t - 1)); }),
                  1e-9);
        EXPECT_NEAR(sink.points[4].second, c.after, 1e-9 * c.after);
    }
}

TEST_F(Events, DelayWithTriggerAndExecutionTimeValues) {
    const double k = 1.0;
    for (bool atExecution : {false, true}) {
        SCOPED_TRACE(atExecution);
        const std::string events = std::string("[events 1]\nevent late delay 0.5") +
                                   (atExecution ? " at-execution" : "") + "\n  when time >= 1\n  set A = A + 1\nend\n";
        run(decayModel(k, 10, 5.0, events));
        const double after = (atExecution ? std::exp(-1.5 * k) : std::exp(-k)) + 1.0;
        EXPECT_LT(worstError([&](double t) { return t < 1.5 ? std::exp(-k * t) : after * std::exp(-k * (t - 1.5)); }),
                  1e-9);
        EXPECT_NEAR(sink.points[3].second, after, 1e-9);  // the row at 1.5
    }
}

TEST_F(Events, StartOfTheCourse) {
    // A trigger true at 0 fires there only with fire-at-start; the row of 0
    // shows the state after it. A comparison at 0 exactly (time > 0) waits
    // until it leaves 0 and then fires at once.
    const struct {
        const char* events;
        double at0, fired;
    } cases[] = {
        {"event s fire-at-start\n  when time >= 0\n  set A = 2\n", 2.0, 0.0},
        {"event s\n  when time >= 0\n  set A = 2\n", 1.0, -1.0},
        {"event s\n  when time > 0\n  set A = 2\n", 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events);
        run(decayModel(K, 10, 5.0, std::string("[events 1]\n") + c.events + "end\n"));
        EXPECT_EQ(sink.points[0].second, c.at0);
        const auto& ex = enzolt::model.events.run.executed;
        if (c.fired < 0) {
            EXPECT_TRUE(ex.empty());
            EXPECT_LT(worstError([](double t) { return std::exp(-K * t); }), 1e-9);
        } else {
            ASSERT_EQ(ex.size(), 1u);
            EXPECT_NEAR(ex[0].first, c.fired, 1e-12);
            EXPECT_LT(worstError([&](double t) { return t == 0 ? c.at0 : 2.0 * std::exp(-K * t); }), 1e-9);
        }
    }
}

TEST_F(Events, TransientDelayedExecutionIsDroppedWhenItsTriggerTurnsFalse) {
    // Triggered at 1 (A = e^-0.5 > 0.5), due at 2; A falls below 0.5 at 2 ln 2
    // (and the value 0.4 keeps the trigger false after the execution).
    for (bool transient : {true, false}) {
        SCOPED_TRACE(transient);
        run(decayModel(K, 10, 5.0,
                       std::string("[events 1]\nevent e delay 1") + (transient ? " transient" : "") +
                           "\n  when time >= 1 and A > 0.5\n  set A = 0.4\nend\n"));
        EXPECT_EQ(enzolt::model.events.run.executed.size(), transient ? 0u : 1u);
        EXPECT_LT(
            worstError([&](double t) { return transient || t < 2 ? std::exp(-K * t) : 0.4 * std::exp(-K * (t - 2)); }),
            1e-9);
    }
}

// Two comparisons that cross together are found at one instant: the
// triggers are taken together, the executions run by priority there.
TEST_F(Events, SimultaneousCrossingsAreOneInstant) {
    run(decayModel(K, 7, 3.5,
                   "[events 1]\nevent a priority 1 at-execution\n  when time * 3 >= 3.3\n  set A = 2 * A\n"
                   "event b priority 2 at-execution\n  when 1.1 - time <= 0\n  set A = A + 1\nend\n"));
    const auto& ex = enzolt::model.events.run.executed;
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_EQ(ex[0].first, ex[1].first);
    EXPECT_NEAR(ex[0].first, 1.1, 1e-12);
    EXPECT_EQ(ex[0].second, 1);  // b first: 2 (a + 1)
    const double after = 2 * (std::exp(-K * 1.1) + 1);
    EXPECT_LT(worstError([&](double t) { return t < 1.1 ? std::exp(-K * t) : after * std::exp(-K * (t - 1.1)); }),
              1e-9);
}

// Courses that events would keep from ending: at 2 ln 2 (A = 0.5) two events
// undo each other without end, or one resets A to where its trigger turns
// true again at once; a delayed event that triggers faster than it executes
// fills its queue. Each ends the course with its message.
TEST_F(Events, EventsThatWouldNotLetTheCourseEndStopIt) {
    const struct {
        const char* events;
        const char* message;
    } cases[] = {
        {"event down\n  when A > 0.5\n  set A = 0\nevent up\n  when A < 0.5\n  set A = 1\n",
         "the events at t = 1.386294e+00 did not settle in 1000 rounds"},
        {"event hold\n  when A < 0.5\n  set A = 0.5\n",
         "the events at t = 1.386294e+00 follow each other 1000 times without the time advancing"},
        {"event tick delay 1000\n  when sin(10 * time) > 0\n  set A = A\n",
         "more than 64 delayed executions of an event are waiting"},
    };
    for (const auto& c : cases) {
        run(decayModel(K, 10, 50.0, std::string("[events 1]\n") + c.events + "end\n"));
        EXPECT_NE(out.find(std::string("\n  * dynamic() - fatal error: ") + c.message + "\n"), std::string::npos)
            << out;
    }
}

// A <-> B (reversible mass action, k1 = 1, k2 = 0.5): A + B is conserved
// until an event adds to A; the steady state then has the new total, and the
// report says that it ran without the events.
TEST_F(Events, SteadyStateStartsFromTheTotalsTheEventsLeave) {
    const std::string text =
        "version 2.05\nExchange\n1 2\n-1\n1\n4 0 exchange\n-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0\n1 A\n1 B\n"
        "exchange 1 0.5\n1.0\n0.0\nmM s\n0 1 10 5 1e-10 1e-14 1e-12 12 5 1\n1 0 0 0 0 0 0\n0 0 12 0 0 0 0 0 0\nd.dat\n"
        "0 0 0 0 0\n[events 1]\nevent dose\n  when time >= 1\n  set A = A + 1\nend\n";
    run(text);
    ASSERT_EQ(enzolt::model.nindep, 1);
    EXPECT_NEAR(enzolt::model.xss[0], 2.0 / 3.0, 1e-9);  // A = total k2 / (k1 + k2), total 2
    EXPECT_NEAR(enzolt::model.xss[1], 4.0 / 3.0, 1e-9);
    EXPECT_NE(sink.report.find("\nevents were not applied to the steady state\n"), std::string::npos);
}

}  // namespace
